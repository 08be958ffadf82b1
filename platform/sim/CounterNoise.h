// Counter-based noise: every value is a pure function of a key and a draw index, so a
// measurer's sequence never depends on who else drew, in which order, or on which thread.
// A key is made from the bench seed, the measurer and the quantity it measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vtsim {

class CounterNoise
{
public:
    static std::uint64_t key(std::uint64_t seed, std::string_view measurer,
                             std::string_view quantity);
    // A key derived from another and a number (one sweep of many, one capture of many).
    static std::uint64_t subKey(std::uint64_t key, std::uint64_t index);

    // 64 random bits of draw index of a key.
    static std::uint64_t bits(std::uint64_t key, std::uint64_t index);
    // Uniform in (0, 1).
    static double uniform(std::uint64_t key, std::uint64_t index);
    // Standard normal, exact (Box-Muller), for single readings.
    static double gaussian(std::uint64_t key, std::uint64_t index);

    // n standard normal floats (times sigma) for the renderers: four values per 64 random bits
    // from a table of the normal quantiles, with unit variance. Value i of a block is the same
    // whatever n, so a longer block extends a shorter one.
    static void fillGaussian(std::uint64_t key, float sigma, float* out, std::size_t n);
    // out[i] = base[i] + value i of fillGaussian's block, without storing the block; returns the
    // smallest value drawn (+infinity for n = 0).
    static float addGaussian(std::uint64_t key, float sigma, const double* base, double* out,
                             std::size_t n);
};

} // namespace vtsim
