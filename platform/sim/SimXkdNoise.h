// The noise an XKD generator plays beside its lines: from a block of played samples, the noise
// density over the band (what the block holds besides its lines), whether a line found in the
// block stands out of that noise, and the carrier's share of it as a phase-noise profile. Half
// of a noise density relative to the carrier is phase noise, half amplitude noise.
#pragma once

#include "Curve.h"
#include "SimXkdLines.h"

#include <complex>
#include <optional>
#include <vector>

namespace vtsim {

class SimXkdNoise
{
public:
    // lines: what SimXkdLines found in the samples. A block whose power besides its lines is
    // more than 60 dB under the strongest line holds no noise worth a profile (quantisation).
    SimXkdNoise(const std::vector<std::complex<double>>& samples,
                const std::vector<SimXkdLines::Line>& lines);

    bool holdsNoise() const { return m_holdsNoise; }

    // The noise density at a frequency in cycles per sample (-0.5..0.5), in squared sample
    // units per cycle per sample (white noise of variance v reads v everywhere).
    double density(double cycles) const;
    // Whether a line of that amplitude at that frequency stands 20 dB above the noise in the
    // analysis window's bandwidth (a noise peak does not).
    bool standsOut(double cycles, double amplitude) const;
    // The phase noise the noise puts on a carrier: half its density relative to the carrier,
    // both sides of it averaged, in dBc/Hz over the offset in Hz (10 Hz up to half the rate).
    Curve phaseNoise(double carrierCycles, double carrierAmplitude, double sampleRateHz) const;

    static constexpr int kBands = 32;

private:
    bool m_holdsNoise = false;
    std::vector<double> m_bandDensity; // kBands bands over -0.5..0.5
    double m_windowBandwidth = 0.0;    // the window's noise bandwidth, in cycles per sample
};

// L(f) of two profiles together (their powers added), at the points of both.
Curve sumOfProfiles(const Curve& a, const Curve& b);

} // namespace vtsim
