// Whole-array operations of the kit. Complex arrays are interleaved (re, im) pairs; out may be
// one of the inputs. A count of 0 or less does nothing.
#pragma once

#include <complex>
#include <cstddef>

namespace vtdsp {

// out[i] = a[i] * b[i]
void multiply(const std::complex<float>* a, const std::complex<float>* b, std::complex<float>* out,
              int n);
// out[i] = a[i] * w[i], w real
void multiply(const std::complex<float>* a, const float* w, std::complex<float>* out, int n);
// out[i] = re(in[i])^2 + im(in[i])^2
void magnitudeSquared(const std::complex<float>* in, float* out, int n);
// out[i] = ln(in[i]): -inf for 0, NaN for negatives
void naturalLog(const float* in, float* out, int n);
// data[i] *= factor
void scale(float* data, int n, float factor);
// out[i] = in[i] rounded to float (to nearest), and out[i] = in[i] widened: whole traces of a
// million values and more, converted on every sweep.
void narrow(const double* in, float* out, std::size_t n);
void widen(const float* in, double* out, std::size_t n);
// The sum of n values, accumulated in double with compensation (Neumaier), so that the order and
// the length of the array do not change the result beyond its float rounding.
float sumAccurate(const float* data, int n);

} // namespace vtdsp
