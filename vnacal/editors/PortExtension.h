// The port-extension settings of a measurement channel: per port a one-way delay and up to two
// loss points that move the port's reference plane to the end of a cable or fixture, with the
// velocity factor that turns the delay into a length and a DC loss. Of each pair, the first is
// port 1.
#pragma once

#include <array>

struct PortExtension
{
    bool enabled = false;
    double velocityFactor = 1.0;             // 0.01 to 1
    std::array<double, 2> delay{{0.0, 0.0}}; // seconds, one-way
    std::array<bool, 2> useLoss1{{false, false}};
    std::array<double, 2> freq1{{1e9, 1e9}};      // Hz
    std::array<double, 2> loss1{{0.0, 0.0}};      // dB at freq1
    std::array<bool, 2> useLoss2{{false, false}}; // meaningful with useLoss1 only
    std::array<double, 2> freq2{{1e9, 1e9}};
    std::array<double, 2> loss2{{0.0, 0.0}};
    double dcLoss = 0.0;
};
