// The swept trace every analyzer stand-in returns: per bin, the receiver's noise floor with
// seeded noise, and each line shaped by the resolution filter with its phase-noise skirt, after
// the receiver's response (ReceiverResponse). Pure: no bench access, safe from any thread.
#pragma once

#include "ReceiverResponse.h"
#include "SimRecords.h"

#include <cstdint>
#include <vector>

namespace vtsim {

struct SweepSettings
{
    double startHz = 0.0;
    double binHz = 0.0;
    size_t points = 0;
    double rbwHz = 10e3;
    enum class Detector
    {
        Peak,
        Sample,
        Average // video averaging: the noise jitter is a quarter
    } detector = Detector::Peak;
    ReceiverSettings receiver;
};

class SweptTraceRenderer
{
public:
    // A band in which the noise floor is raised, bin by bin (a ranged "danl" fault).
    struct FloorRaise
    {
        double minHz = 0.0;
        double maxHz = 0.0; // 0: no upper edge
        double db = 0.0;
    };

    struct Input
    {
        const ReceiverModel& receiver;
        std::vector<Tone> tones; // at the receiver's input
        double timebasePpm = 0.0;
        std::uint64_t noiseKey = 0; // one key per sweep (see CounterNoise)
        std::vector<FloorRaise> floorRaises = {};
    };

    // Writes settings.points levels in dBm into out; returns whether the converter overflowed.
    static bool render(const SweepSettings& settings, const Input& input, double* out);

    // A line, or the part of its skirt, weaker than the noise floor by more than this leaves a
    // bin as the noise made it: it would move the bin by less than 0.0005 dB, far below the
    // noise's own jitter and anything a reading resolves.
    static constexpr double kNegligibleDb = 40.0;
};

} // namespace vtsim
