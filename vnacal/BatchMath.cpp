#include "vnacal/BatchMath.h"

#include <cmath>

// With glibc's vector maths several values go through each call, each within 4 units in the last
// place as the C library's own functions are within 1: four at a time where the processor has
// AVX2, two otherwise (the SSE2 forms, which every x86-64 runs).
#if defined(VNACAL_VECTOR_MATH) && defined(__x86_64__) && defined(__GNUC__)
#include "vnacal/BatchMathAvx2.h"

#include <immintrin.h>

extern "C" {
__m128d _ZGVbN2vv_atan2(__m128d y, __m128d x);
__m128d _ZGVbN2v_sin(__m128d x);
__m128d _ZGVbN2v_cos(__m128d x);
}
#define VNACAL_SEVERAL_AT_A_TIME 1
#endif

namespace vnacal {

namespace {

#ifdef VNACAL_SEVERAL_AT_A_TIME
bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

} // namespace

void atan2Batch(const double* y, const double* x, double* angle, int n)
{
    int i = 0;
#ifdef VNACAL_SEVERAL_AT_A_TIME
    if (hasAvx2())
        i = atan2Fours(y, x, angle, n);
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(angle + i, _ZGVbN2vv_atan2(_mm_loadu_pd(y + i), _mm_loadu_pd(x + i)));
#endif
    for (; i < n; ++i)
        angle[i] = std::atan2(y[i], x[i]);
}

void sinCosBatch(const double* a, double* s, double* c, int n)
{
    int i = 0;
#ifdef VNACAL_SEVERAL_AT_A_TIME
    if (hasAvx2())
        i = sinCosFours(a, s, c, n);
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_loadu_pd(a + i);
        _mm_storeu_pd(s + i, _ZGVbN2v_sin(v));
        _mm_storeu_pd(c + i, _ZGVbN2v_cos(v));
    }
#endif
    for (; i < n; ++i) {
        s[i] = std::sin(a[i]);
        c[i] = std::cos(a[i]);
    }
}

} // namespace vnacal
