// The 40 output steps of the generator's front end, strongest first.
#pragma once

#include <array>
#include <cstdint>

namespace xkd {

// One output step: amplifier gain index (0..2), attenuator step (0..15) and the digital scale at
// which the image's level table was measured.
struct GainStep
{
    int32_t gainIndex;
    int32_t attenuatorStep;
    double scale;
};

constexpr int gainStepCount = 40;

const std::array<GainStep, gainStepCount>& gainSteps();

} // namespace xkd
