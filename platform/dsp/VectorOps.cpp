/*
 * Implements the whole-array operations as thin public wrappers over internal loop kernels.
 * Complex arrays are reinterpreted as flat float arrays of (re, im) pairs, which
 * std::complex<float> permits by its layout, and passed to plain index loops. The conversions take
 * size_t counts; the others take int counts, so a count of zero or less skips every loop.
 * naturalLog runs its own loop, and sumAccurate accumulates in double with a running compensation
 * term.
 */
#include "VectorOps.h"

#include "KernelClones.h"

#include <cmath>
#include <cstddef>

namespace vtdsp {

namespace {

// Plain float loops over the interleaved values: the compiler vectorises them, where the
// std::complex operators would stop for the NaN corner cases of Annex G.
VTDSP_KERNEL void multiplyInterleaved(const float* a, const float* b, float* out, int n)
{
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        // Both factors of pair i are read before either output is written, so out may be the same
        // array as a or b.
        const float ar = a[2 * i], ai = a[2 * i + 1];
        const float br = b[2 * i], bi = b[2 * i + 1];
        out[2 * i] = ar * br - ai * bi;
        out[2 * i + 1] = ar * bi + ai * br;
    }
}

VTDSP_KERNEL void multiplyByReal(const float* a, const float* w, float* out, int n)
{
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        // w holds one real weight per complex value, so w[i] scales both halves of pair i.
        out[2 * i] = a[2 * i] * w[i];
        out[2 * i + 1] = a[2 * i + 1] * w[i];
    }
}

VTDSP_KERNEL void magnitudeSquaredInterleaved(const float* __restrict in, float* __restrict out,
                                              int n)
{
    for (std::ptrdiff_t i = 0; i < n; ++i)
        out[i] = in[2 * i] * in[2 * i] + in[2 * i + 1] * in[2 * i + 1];
}

VTDSP_KERNEL void scaleValues(float* data, int n, float factor)
{
    for (int i = 0; i < n; ++i)
        data[i] *= factor;
}

VTDSP_KERNEL void narrowValues(const double* __restrict in, float* __restrict out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(in[i]);
}

VTDSP_KERNEL void widenValues(const float* __restrict in, double* __restrict out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i];
}

} // namespace

void narrow(const double* in, float* out, std::size_t n)
{
    narrowValues(in, out, n);
}

void widen(const float* in, double* out, std::size_t n)
{
    widenValues(in, out, n);
}

void multiply(const std::complex<float>* a, const std::complex<float>* b, std::complex<float>* out,
              int n)
{
    multiplyInterleaved(reinterpret_cast<const float*>(a), reinterpret_cast<const float*>(b),
                        reinterpret_cast<float*>(out), n);
}

void multiply(const std::complex<float>* a, const float* w, std::complex<float>* out, int n)
{
    multiplyByReal(reinterpret_cast<const float*>(a), w, reinterpret_cast<float*>(out), n);
}

void magnitudeSquared(const std::complex<float>* in, float* out, int n)
{
    magnitudeSquaredInterleaved(reinterpret_cast<const float*>(in), out, n);
}

void naturalLog(const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::log(in[i]);
}

void scale(float* data, int n, float factor)
{
    scaleValues(data, n, factor);
}

float sumAccurate(const float* data, int n)
{
    double sum = 0.0;
    double compensation = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = data[i];
        const double t = sum + x;
        // The correction takes the low-order part that the addition just lost, worked out from the
        // operand of smaller magnitude. Example: sum = 1e16 and x = 1 give t = 1e16, because the
        // spacing of doubles there is 2, so (sum - t) + x = 1 goes into compensation.
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    // The lost parts are added back once, at the end, and only then is the total rounded to float.
    return static_cast<float>(sum + compensation);
}

} // namespace vtdsp
