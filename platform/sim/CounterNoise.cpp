#include "CounterNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace vtsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::uint64_t splitMix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t hashText(std::uint64_t h, std::string_view text)
{
    // FNV-1a, then mixed, with the length so that ("ab", "c") and ("a", "bc") differ.
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ull;
    }
    return splitMix(h ^ text.size());
}

// Quantile of the standard normal distribution (Acklam's rational approximation; about 1e-9
// relative, far below what a simulated reading needs).
double normalQuantile(double p)
{
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                               -2.759285104469687e+02, 1.383577518672690e+02,
                               -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                               -1.556989798598866e+02, 6.680131188771972e+01,
                               -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                               -2.400758277161838e+00, -2.549732539343734e+00,
                               4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425;
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    if (p > 1 - low)
        return -normalQuantile(1 - p);
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

constexpr std::uint64_t kDrawStride = 0xD1B54A32D192ED03ull; // draw i of a key: key + i x this

constexpr std::size_t kTableBits = 16;
constexpr std::size_t kTableSize = std::size_t{1} << kTableBits;

// The normal quantiles at the middles of 65,536 equal-probability cells, scaled to unit variance.
const float* quantileTable()
{
    static const std::unique_ptr<float[]> table = [] {
        std::unique_ptr<float[]> t(new float[kTableSize]);
        double sumSquares = 0.0;
        for (std::size_t i = 0; i < kTableSize; ++i) {
            const double z = normalQuantile((static_cast<double>(i) + 0.5) / kTableSize);
            t[i] = static_cast<float>(z);
            sumSquares += z * z;
        }
        const double scale = std::sqrt(kTableSize / sumSquares);
        for (std::size_t i = 0; i < kTableSize; ++i)
            t[i] = static_cast<float>(t[i] * scale);
        return t;
    }();
    return table.get();
}

} // namespace

std::uint64_t CounterNoise::key(std::uint64_t seed, std::string_view measurer,
                                std::string_view quantity)
{
    return hashText(hashText(splitMix(seed), measurer), quantity);
}

std::uint64_t CounterNoise::subKey(std::uint64_t key, std::uint64_t index)
{
    return splitMix(key ^ splitMix(index + 0x632BE59BD9B4E019ull));
}

std::uint64_t CounterNoise::bits(std::uint64_t key, std::uint64_t index)
{
    return splitMix(key + index * kDrawStride);
}

double CounterNoise::uniform(std::uint64_t key, std::uint64_t index)
{
    return (static_cast<double>(bits(key, index) >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

double CounterNoise::gaussian(std::uint64_t key, std::uint64_t index)
{
    const double u1 = uniform(key, 2 * index);
    const double u2 = uniform(key, 2 * index + 1);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

namespace {

// Calls put(i, value) for the values of fillGaussian's block from the first of a word on, up to
// n, in order.
template <typename Put>
void forEachGaussian(std::uint64_t key, float sigma, std::uint64_t firstWord, std::size_t n,
                     Put put)
{
    const float* table = quantileTable();
    std::size_t i = static_cast<std::size_t>(firstWord) * 4;
    for (std::uint64_t word = firstWord; i < n; ++word) {
        std::uint64_t r = splitMix(key + word * kDrawStride); // bits(key, word), inlined
        for (int part = 0; part < 4 && i < n; ++part, ++i) {
            put(i, sigma * table[r & (kTableSize - 1)]);
            r >>= kTableBits;
        }
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VTSIM_NOISE_AVX512 1

bool hasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return has;
}

// GCC 12 takes the AVX-512 intrinsics' own undefined vectors (a value set from itself) for
// uninitialized values; they are not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// addGaussian's values of whole groups of eight words (32 values) from the start, eight words at
// a time with AVX-512: the same words, table entries and roundings as the plain loop. A word's
// four 16-bit parts lie in memory in the order of the values they draw. Returns the number of
// words done; lowest is the smallest value drawn.
__attribute__((target("avx512f,avx512dq"))) std::uint64_t
addGaussianAvx512(std::uint64_t key, float sigma, const double* base, double* out, std::size_t n,
                  float& lowest)
{
    const float* table = quantileTable();
    const std::uint64_t groups = n / 32;
    const __m512i stride = _mm512_set1_epi64(static_cast<long long>(kDrawStride));
    // key + word x kDrawStride for the group's eight words, modulo 2^64 as the plain loop.
    __m512i counter =
        _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(key)),
                         _mm512_mullo_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), stride));
    const __m512i step = _mm512_slli_epi64(stride, 3);
    const __m512 scale = _mm512_set1_ps(sigma);
    __m512 least = _mm512_set1_ps(std::numeric_limits<float>::infinity());
    for (std::uint64_t g = 0; g < groups; ++g) {
        __m512i x = _mm512_add_epi64(counter, _mm512_set1_epi64(0x9E3779B97F4A7C15ll));
        x = _mm512_mullo_epi64(_mm512_xor_si512(x, _mm512_srli_epi64(x, 30)),
                               _mm512_set1_epi64(static_cast<long long>(0xBF58476D1CE4E5B9ull)));
        x = _mm512_mullo_epi64(_mm512_xor_si512(x, _mm512_srli_epi64(x, 27)),
                               _mm512_set1_epi64(static_cast<long long>(0x94D049BB133111EBull)));
        x = _mm512_xor_si512(x, _mm512_srli_epi64(x, 31));
        counter = _mm512_add_epi64(counter, step);
        const std::size_t i = static_cast<std::size_t>(g) * 32;
        for (int half = 0; half < 2; ++half) {
            const __m256i parts =
                half == 0 ? _mm512_castsi512_si256(x) : _mm512_extracti64x4_epi64(x, 1);
            const __m512 value =
                _mm512_mul_ps(scale, _mm512_i32gather_ps(_mm512_cvtepu16_epi32(parts), table, 4));
            least = _mm512_min_ps(value, least);
            const std::size_t at = i + 16 * static_cast<std::size_t>(half);
            const __m256 first = _mm512_castps512_ps256(value);
            const __m256 second =
                _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(value), 1));
            _mm512_storeu_pd(out + at,
                             _mm512_add_pd(_mm512_loadu_pd(base + at), _mm512_cvtps_pd(first)));
            _mm512_storeu_pd(out + at + 8, _mm512_add_pd(_mm512_loadu_pd(base + at + 8),
                                                         _mm512_cvtps_pd(second)));
        }
    }
    lowest = std::min(lowest, _mm512_reduce_min_ps(least));
    return groups * 8;
}
#pragma GCC diagnostic pop

#endif

} // namespace

void CounterNoise::fillGaussian(std::uint64_t key, float sigma, float* out, std::size_t n)
{
    forEachGaussian(key, sigma, 0, n, [out](std::size_t i, float value) { out[i] = value; });
}

float CounterNoise::addGaussian(std::uint64_t key, float sigma, const double* base, double* out,
                                std::size_t n)
{
    float lowest = std::numeric_limits<float>::infinity();
    std::uint64_t firstWord = 0;
#ifdef VTSIM_NOISE_AVX512
    // A zero or non-finite sigma keeps the plain loop: the order in which equal values (0 and -0)
    // are met then decides which one is the lowest.
    if (hasAvx512() && std::isfinite(sigma) && sigma != 0.0f)
        firstWord = addGaussianAvx512(key, sigma, base, out, n, lowest);
#endif
    forEachGaussian(key, sigma, firstWord, n, [&](std::size_t i, float value) {
        out[i] = base[i] + value;
        lowest = std::min(lowest, value);
    });
    return lowest;
}

} // namespace vtsim
