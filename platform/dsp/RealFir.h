// FIR filter with real taps over a stream of real samples. The delay line carries from call to
// call, so a stream cut into pieces filters as if whole. filter() allocates nothing.
//
// Threads: one object filters one stream on one thread at a time.
#pragma once

#include "AlignedBuffer.h"
#include "FftConvolver.h"
#include "FirMethod.h"

#include <optional>

namespace vtdsp {

class RealFir
{
public:
    // The delay line starts as zeros. A count of 0 or less gives a filter of no taps, whose
    // outputs are 0. Throws std::bad_alloc when the buffers cannot be had.
    RealFir(const float* taps, int count, FirMethod method = FirMethod::Automatic);

    int tapCount() const { return count_; }

    // out[i] = sum over k of taps[k] x[i - k], x being the stream so far; out may be in.
    // n <= 0 filters nothing.
    void filter(const float* in, float* out, int n);

private:
    void filterDirect(const float* in, float* out, int n);
    void filterFft(const float* in, float* out, int n);

    int count_;
    FirMethod method_;
    AlignedBuffer<float> reversed_; // taps, last first
    AlignedBuffer<float> line_;     // count - 1 samples of history, then one tile of input
    std::optional<FftConvolver> convolver_;
};

} // namespace vtdsp
