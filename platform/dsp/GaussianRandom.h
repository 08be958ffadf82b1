// Seeded Gaussian pseudo-random numbers: the 64-bit Mersenne twister (whose sequence the C++
// standard fixes) and the polar method, both ours, so a seed gives the same numbers with every
// standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace vtdsp {

class GaussianRandom
{
public:
    explicit GaussianRandom(std::uint64_t seed);

    // The next value of mean 0 and standard deviation 1.
    double next();

    // n values of the given mean and standard deviation, continuing the sequence.
    void fill(float* out, std::size_t n, double mean, double standardDeviation);

private:
    std::mt19937_64 engine_;
    double spare_ = 0.0;
    bool hasSpare_ = false;
};

} // namespace vtdsp
