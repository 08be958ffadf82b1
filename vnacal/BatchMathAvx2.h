// The four-at-a-time loops of BatchMath, compiled for AVX2 in a source of their own: glibc's
// four-wide vector maths takes and returns its values in AVX registers, and a compiler passes
// them there only where the whole source is compiled for AVX. Call only where the processor has
// AVX2.
#pragma once

namespace vnacal {

// angle[i] = atan2(y[i], x[i]) for i < n - n % 4; returns the first index left.
int atan2Fours(const double* y, const double* x, double* angle, int n);
// s[i] = sin(a[i]), c[i] = cos(a[i]) for i < n - n % 4; returns the first index left.
int sinCosFours(const double* a, double* s, double* c, int n);

} // namespace vnacal
