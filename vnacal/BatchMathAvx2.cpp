/*
 * Runs glibc's four-wide AVX2 atan2, sin and cos over whole groups of four, with unaligned loads
 * and stores so any array offset works. Each returns where it stopped, so the caller finishes the
 * tail.
 */
#include "vnacal/BatchMathAvx2.h"

#include <immintrin.h>

extern "C" {
__m256d _ZGVdN4vv_atan2(__m256d y, __m256d x);
__m256d _ZGVdN4v_sin(__m256d x);
__m256d _ZGVdN4v_cos(__m256d x);
}

namespace vnacal {

int atan2Fours(const double* y, const double* x, double* angle, int n)
{
    int i = 0;
    // With n = 10 this covers indices 0 to 7 and returns 8.
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(angle + i,
                         _ZGVdN4vv_atan2(_mm256_loadu_pd(y + i), _mm256_loadu_pd(x + i)));
    return i;
}

int sinCosFours(const double* a, double* s, double* c, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d v = _mm256_loadu_pd(a + i);
        _mm256_storeu_pd(s + i, _ZGVdN4v_sin(v));
        _mm256_storeu_pd(c + i, _ZGVdN4v_cos(v));
    }
    return i;
}

} // namespace vnacal
