// What a receiver makes of the lines at its input, shared by the swept and the baseband
// renderer: its amplitude error, compression, second- and third-order products, image,
// residual spurs, LO leakage and timebase, and whether its converter overflows. Pure: no bench
// access, safe from any thread.
#pragma once

#include "SimRecords.h"

#include <cmath>
#include <vector>

namespace vtsim {

// How the caller has set the receiver up for one sweep or capture.
struct ReceiverSettings
{
    double referenceLevelDbm = NAN; // NaN: the receiver's own
    double attenuationDb = 0.0;
    bool preselector = false;
    // The unit's own codes, which faults may be limited to (see Fault).
    ReceiverState state;
    double tunedHz = NAN; // where its LO leaks; NaN: the centre of the sweep
    // A sweep's centre and span, for the IF roll-off; span 0 (a capture): none.
    double sweepCentreHz = 0.0;
    double sweepSpanHz = 0.0;
};

class ReceiverResponse
{
public:
    struct Result
    {
        std::vector<Tone> lines; // as displayed: read frequency and level, input-referred
        bool overflow = false;
    };

    // tones: what reaches the receiver's input (with any gain fault of the unit already in).
    static Result lines(const ReceiverModel& receiver, const ReceiverSettings& settings,
                        const std::vector<Tone>& tones, double timebasePpm);

    // The noise floor per Hz the receiver shows at a frequency with this attenuation.
    static double noiseFloorDbmHz(const ReceiverModel& receiver, double attenuationDb,
                                  double frequencyHz);

    // At most this many of the strongest carriers take part in the intermodulation products.
    static constexpr size_t kMaxMixingTones = 16;
};

} // namespace vtsim
