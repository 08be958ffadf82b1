// Two correlations in one pass (internal to the kit): the I and Q streams of a complex signal,
// each with its own taps. Twice the sums in flight of a single correlation keep both multiply-add
// units busy where one stream alone waits on each sum's previous step.
#pragma once

namespace vtdsp::kernels {

// yI[i] = sum over k < count of gI[k] xI[i + k], and the same for Q, for i < n; xI and xQ hold
// n + count - 1 samples. Each output is summed in the order of k whatever n is, so a stream cut
// anywhere gives the same numbers.
void correlatePair(const float* xI, const float* gI, const float* xQ, const float* gQ, int count,
                   float* yI, float* yQ, int n);

} // namespace vtdsp::kernels
