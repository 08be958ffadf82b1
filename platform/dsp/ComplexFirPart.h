// FIR filter with complex taps over a stream of complex samples that keeps one part of its
// output, the real or the imaginary: half the work of the whole complex filter where only that
// part is used. The delay line carries from call to call. filter() and setTaps() allocate nothing.
//
// Threads: one object filters one stream on one thread at a time.
#pragma once

#include "AlignedBuffer.h"

#include <complex>

namespace vtdsp {

enum class ComplexPart
{
    Real,
    Imaginary,
};

class ComplexFirPart
{
public:
    // count >= 1 taps, all 0 until setTaps(); the delay line starts as zeros. Throws
    // std::bad_alloc when the buffers cannot be had.
    ComplexFirPart(int count, ComplexPart part);

    int tapCount() const { return count_; }
    ComplexPart part() const { return part_; }

    // Replaces the tapCount() taps and clears the delay line.
    void setTaps(const std::complex<float>* taps);

    // out[i] = the kept part of sum over k of taps[k] x[i - k], x being the stream so far;
    // out must not overlap in. n <= 0 filters nothing.
    void filter(const std::complex<float>* in, float* out, int n);

private:
    int count_;
    ComplexPart part_;
    // The kept part is onI (x) I + onQ (x) Q, both correlations with taps stored last first:
    // real: Re h on I, -Im h on Q; imaginary: Im h on I, Re h on Q.
    AlignedBuffer<float> onI_;
    AlignedBuffer<float> onQ_;
    AlignedBuffer<float> lineI_; // count - 1 samples of history, then one tile of input
    AlignedBuffer<float> lineQ_;
    AlignedBuffer<float> product_; // one tile of the Q correlation
};

} // namespace vtdsp
