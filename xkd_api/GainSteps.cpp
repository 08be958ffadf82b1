#include "GainSteps.h"

namespace xkd {
namespace {

// Runs of steps sharing a gain index, the attenuator counting up by one per step from `first`.
struct StepRun
{
    int count;
    int gainIndex;
    int firstAttenuatorStep;
};

constexpr std::array<GainStep, gainStepCount> makeGainSteps()
{
    std::array<GainStep, gainStepCount> steps{};
    // The three strongest steps differ only in their digital scale.
    steps[0] = {2, 0, 0.9};
    steps[1] = {2, 0, 0.7};
    steps[2] = {2, 0, 0.5};
    constexpr StepRun runs[] = {{11, 2, 1}, {11, 1, 1}, {15, 0, 1}};
    int next = 3;
    for (const StepRun& run : runs) {
        for (int i = 0; i < run.count; ++i)
            steps[next++] = {run.gainIndex, run.firstAttenuatorStep + i, 0.5};
    }
    return steps;
}

constexpr std::array<GainStep, gainStepCount> gainStepTable = makeGainSteps();

} // namespace

const std::array<GainStep, gainStepCount>& gainSteps()
{
    return gainStepTable;
}

} // namespace xkd
