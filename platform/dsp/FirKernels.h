// The inner loops of the FIR states (internal to the kit).
#pragma once

namespace vtdsp::kernels {

// Samples a direct filter takes per pass: its line buffer is the history plus one tile.
constexpr int kTile = 2048;

// y[i] = sum over k < count of g[k] x[i + k], for i < n; x holds n + count - 1 samples. Each y[i]
// is summed in the order of k whatever n is, so a stream cut anywhere gives the same numbers.
void correlate(const float* x, const float* g, int count, float* y, int n);

// y[i] -= t[i] (subtract) or y[i] += t[i]
void subtract(float* y, const float* t, int n);
void add(float* y, const float* t, int n);

// Complex samples to and from separate I and Q arrays.
void deinterleave(const float* iq, float* i, float* q, int n);
void interleave(const float* i, const float* q, float* iq, int n);

} // namespace vtdsp::kernels
