// Angles, sines and cosines of whole arrays at once, for the loops that take many of them.
#pragma once

namespace vnacal {

// angle[i] = atan2(y[i], x[i]) for i < n.
void atan2Batch(const double* y, const double* x, double* angle, int n);
// s[i] = sin(a[i]) and c[i] = cos(a[i]) for i < n.
void sinCosBatch(const double* a, double* s, double* c, int n);

} // namespace vnacal
