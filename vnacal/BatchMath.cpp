#include "vnacal/BatchMath.h"

#include <cmath>

// With glibc's vector maths two values go through each call (the SSE2 forms, which every x86-64
// runs), each within 4 units in the last place as the C library's own functions are within 1.
#if defined(VNACAL_VECTOR_MATH) && defined(__x86_64__)
#include <emmintrin.h>

extern "C" {
__m128d _ZGVbN2vv_atan2(__m128d y, __m128d x);
__m128d _ZGVbN2v_sin(__m128d x);
__m128d _ZGVbN2v_cos(__m128d x);
}
#define VNACAL_PAIRS 1
#endif

namespace vnacal {

void atan2Batch(const double* y, const double* x, double* angle, int n)
{
    int i = 0;
#ifdef VNACAL_PAIRS
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(angle + i, _ZGVbN2vv_atan2(_mm_loadu_pd(y + i), _mm_loadu_pd(x + i)));
#endif
    for (; i < n; ++i)
        angle[i] = std::atan2(y[i], x[i]);
}

void sinCosBatch(const double* a, double* s, double* c, int n)
{
    int i = 0;
#ifdef VNACAL_PAIRS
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
