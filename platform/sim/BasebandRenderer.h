// The block of complex baseband samples every I/Q stand-in returns: the lines in the band
// around the centre, after the receiver's response, with one phase-noise process shaped from
// the strongest line's L(f) and the receiver's LO, and the receiver's noise floor. A carrier
// with AM, FM or pulse modulation is drawn in the time domain (its envelope, phase or gate, the
// modulation running on from a point of its own in each capture) instead of as its lines.
// |s|^2 is in mW. Pure: no bench access, safe from any thread.
#pragma once

#include "ReceiverResponse.h"
#include "SimRecords.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace vtsim {

struct BasebandSettings
{
    double centreHz = 0.0;
    double sampleRateHz = 0.0;
    ReceiverSettings receiver;
    // The capturing caller's sleep, asked for 0 ms as the block is made: when it says its caller
    // was stopped (false), the block ends early, the rest of the samples left as they are.
    bool (*sleep)(double ms) = nullptr;
};

class BasebandRenderer
{
public:
    struct Input
    {
        const ReceiverModel& receiver;
        std::vector<Tone> tones; // at the receiver's input
        double timebasePpm = 0.0;
        std::uint64_t noiseKey = 0; // one key per capture (see CounterNoise)
    };

    // Writes count samples into out (the caller's storage; nothing of its size is allocated);
    // returns whether the converter overflowed.
    static bool render(const BasebandSettings& settings, const Input& input,
                       std::complex<float>* out, size_t count);

    // Two-sided phase-noise density in rad^2/Hz equals L(f) for small angles: the synthesis
    // gives each FFT bin of the phase process this mean power (see render()).
    static void shapePhaseSpectrum(const Curve& profile, double binHz, std::complex<float>* bins,
                                   size_t count);
};

} // namespace vtsim
