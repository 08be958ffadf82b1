// Interpolation of a complex stream by an integer factor with real taps. It gives what zero
// insertion followed by the FIR gives, but sums only the taps that meet a sample:
//   out[n L + p] = sum over j of taps[p + j L] in[n - j]
// so a stage of N taps costs at most ceil(N / L) taps per output, and taps that are exactly zero at
// either end of a phase cost nothing (a windowed sinc that cuts off at half the input rate puts
// its zeros on every L-th tap, so one phase is a plain scaled delay). The history carries from
// call to call, so a stream cut into pieces interpolates as if whole. process() allocates nothing.
//
// Threads: one object interpolates one stream on one thread at a time.
#pragma once

#include "AlignedBuffer.h"
#include "SplitDelayLine.h"

#include <complex>

namespace vtdsp {

class PolyphaseInterpolator
{
public:
    // factor >= 1 (a smaller one counts as 1). The history starts as zeros. A count of 0 or less
    // gives a filter of no taps, whose outputs are 0. Throws std::bad_alloc when the buffers
    // cannot be had.
    PolyphaseInterpolator(const float* taps, int count, int factor);

    int factor() const { return factor_; }
    int tapCount() const { return count_; }
    // Taps one output sums at most: ceil(count / factor).
    int phaseTapCount() const { return phaseTaps_; }

    // n inputs give n x factor outputs; out must not overlap in. n <= 0 does nothing.
    void process(const std::complex<float>* in, std::complex<float>* out, int n);

private:
    int count_;
    int factor_;
    int phaseTaps_;
    AlignedBuffer<float> phases_; // per phase, its taps last first, zero-padded to phaseTaps_
    AlignedBuffer<int> firstTap_; // per phase, the first and the number of taps not trimmed
    AlignedBuffer<int> usedTaps_;
    SplitDelayLine line_;       // phaseTaps_ - 1 inputs
    AlignedBuffer<float> outI_; // every phase's outputs of a chunk of inputs
    AlignedBuffer<float> outQ_;
};

} // namespace vtdsp
