#include "GaussianRandom.h"

#include <cmath>

namespace vtdsp {

GaussianRandom::GaussianRandom(std::uint64_t seed) : engine_(seed) {}

double GaussianRandom::next()
{
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    // A point uniform in the square [-1, 1)^2 (53 random bits per coordinate), kept when it lies
    // inside the unit circle and off the centre; its two coordinates give two values.
    constexpr double kUnit = 1.0 / 9007199254740992.0; // 2^-53
    double u = 0.0, v = 0.0, s = 0.0;
    do {
        u = 2.0 * static_cast<double>(engine_() >> 11) * kUnit - 1.0;
        v = 2.0 * static_cast<double>(engine_() >> 11) * kUnit - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double factor = std::sqrt(-2.0 * std::log(s) / s);
    spare_ = v * factor;
    hasSpare_ = true;
    return u * factor;
}

void GaussianRandom::fill(float* out, std::size_t n, double mean, double standardDeviation)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(mean + standardDeviation * next());
}

} // namespace vtdsp
