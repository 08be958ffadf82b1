// Two FIR filters with complex taps over one stream of complex samples, of which only the real
// part of the first's output and the imaginary part of the second's are wanted: the output sample
// takes one from each. Half the work of the two whole filters, in one pass over the stream. The
// delay line carries from call to call. filter() and setTaps() allocate nothing.
//
// Threads: one object filters one stream on one thread at a time.
#pragma once

#include "AlignedBuffer.h"
#include "SplitDelayLine.h"

#include <complex>

namespace vtdsp {

class ComplexFirParts
{
public:
    // count >= 1 taps per filter (a smaller count counts as 1), all 0 until setTaps(); the delay
    // line starts as zeros. Throws std::bad_alloc when the buffers cannot be had.
    explicit ComplexFirParts(int count);

    int tapCount() const { return count_; }

    // Replaces both filters' tapCount() taps and clears the delay line.
    void setTaps(const std::complex<float>* realFrom, const std::complex<float>* imaginaryFrom);

    // out[i] = Re(sum over k of realFrom[k] x[i - k]) + j Im(sum over k of imaginaryFrom[k]
    // x[i - k]), x being the stream so far; out may be in. n <= 0 filters nothing.
    void filter(const std::complex<float>* in, std::complex<float>* out, int n);

private:
    int count_;
    // Each kept part sums two real correlations, one over I and one over Q, with the taps stored
    // last first: real part Re h1 on I and -Im h1 on Q; imaginary part Im h2 on I and Re h2 on Q.
    AlignedBuffer<float> realOnI_;
    AlignedBuffer<float> realOnQ_;
    AlignedBuffer<float> imaginaryOnI_;
    AlignedBuffer<float> imaginaryOnQ_;
    SplitDelayLine line_; // count - 1 samples
};

} // namespace vtdsp
