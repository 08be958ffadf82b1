#pragma once

namespace vnacal {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

// A phase difference brought back by one turn when it lies beyond half a turn.
inline double wrappedOnce(double d)
{
    if (d < -kPi)
        return d + kTwoPi;
    if (d > kPi)
        return d - kTwoPi;
    return d;
}

} // namespace vnacal
