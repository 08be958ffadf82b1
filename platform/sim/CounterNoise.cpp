#include "CounterNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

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

// Calls put(i, value) for the n values of fillGaussian's block, in order.
template <typename Put> void forEachGaussian(std::uint64_t key, float sigma, std::size_t n, Put put)
{
    const float* table = quantileTable();
    std::size_t i = 0;
    for (std::uint64_t word = 0; i < n; ++word) {
        std::uint64_t r = splitMix(key + word * kDrawStride); // bits(key, word), inlined
        for (int part = 0; part < 4 && i < n; ++part, ++i) {
            put(i, sigma * table[r & (kTableSize - 1)]);
            r >>= kTableBits;
        }
    }
}

} // namespace

void CounterNoise::fillGaussian(std::uint64_t key, float sigma, float* out, std::size_t n)
{
    forEachGaussian(key, sigma, n, [out](std::size_t i, float value) { out[i] = value; });
}

float CounterNoise::addGaussian(std::uint64_t key, float sigma, const double* base, double* out,
                                std::size_t n)
{
    float lowest = std::numeric_limits<float>::infinity();
    forEachGaussian(key, sigma, n, [&](std::size_t i, float value) {
        out[i] = base[i] + value;
        lowest = std::min(lowest, value);
    });
    return lowest;
}

} // namespace vtsim
