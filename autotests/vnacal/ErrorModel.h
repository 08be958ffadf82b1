// Forward models of a network analyzer for the calibration tests: smooth error terms, what the
// analyzer measures through them, and calibrations whose standards were measured that way.
// Nothing here inverts a model: the engine's solutions are checked against these.
#pragma once

#include "vnacal/Calibration.h"
#include "vnacal/SweepData.h"

#include <array>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace errormodel {

using cd = std::complex<double>;
using vnacal::Calibration;
using vnacal::CalKit;
using vnacal::Stimulus;
using vnacal::SweepData;
using vnacal::Trace;

// (a + b e^(-j 2 pi f tau)) e^(-j 2 pi f delay): a term that ripples and turns smoothly with
// frequency, behind a line of the given delay.
struct SmoothTerm
{
    cd a;
    cd b;
    double tau = 0.0;
    double delay = 0.0;

    cd at(double f) const;
    // Magnitude about `size` around `centre`, behind a line of up to `maxDelay` seconds.
    static SmoothTerm random(std::mt19937& random, double size, cd centre = 0.0,
                             double maxDelay = 0.0);
};

using Terms = std::array<cd, 12>;      // EDF ... EXR
using SParameters = std::array<cd, 4>; // S11, S21, S12, S22

// The twelve-term model.
struct TwelveTermModel
{
    std::array<SmoothTerm, 12> terms;

    Terms at(double f) const;
    static TwelveTermModel random(std::mt19937& random, bool isolation);
};

// What the analyzer reads through twelve terms for a two-port of S-parameters s.
SParameters measureTwoPort(const Terms& e, const SParameters& s);
// What a port of directivity ed, source match es and tracking er reads for a reflection.
cd measureOnePort(cd ed, cd es, cd er, cd gamma);

// Error boxes of both ports and the reflections the idle port's receiver side shows (switch).
struct EightTermModel
{
    SmoothTerm e00, e11, e10, e01; // port 1, receiver side first
    SmoothTerm e33, e22, e23, e32; // port 2, receiver side first
    SmoothTerm gammaF, gammaR;     // a2/b2 with port 1 driving, a1/b1 with port 2 driving

    // Raw ratios of one two-port measurement: S11 = b1/a1 and S21 = b2/a1 with port 1
    // driving, S12 = b1/a2 and S22 = b2/a2 with port 2 driving, and the switch terms a2/a1
    // (port 1 driving) and a1/a2 (port 2 driving).
    struct Raw
    {
        SParameters s;
        cd switchFwd;
        cd switchRev;
    };
    Raw measure(double f, const SParameters& dut) const;
    // The twelve terms this model is equivalent to.
    Terms twelveTerms(double f) const;
    static EightTermModel random(std::mt19937& random);
    // Of the two equivalent signs of port 2's transmission, takes the one a build's principal
    // root gives at f (the first point keeps that root).
    void takePrincipalRootAt(double f);
};

// A kit with an offset short (L0-L3), an offset open (C0-C3), a load and a thru of the given
// delay (ps), loss (GOhm/s) and impedance; IDs 1-4, each mapped over 0-50 GHz.
CalKit offsetKit(double thruDelay, double thruLoss, double thruZ0);
void mapKit(Calibration& c);

// The actual S-parameters of the kit's thru, and the actual reflections of its standards in map
// order (port 1 short, open, load, port 2 short, open, load).
SParameters actualThru(const Calibration& c, double f);
std::array<cd, 6> actualReflections(const Calibration& c, double f);

Stimulus stimulus(double start, double stop, int points);

// Two-port calibrations whose standards were measured through the models.
Calibration soltCalibration(const Stimulus& s, const CalKit& kit, const TwelveTermModel& main,
                            const TwelveTermModel& hdr, bool isolation);
Calibration solrCalibration(const Stimulus& s, const CalKit& kit, const EightTermModel& model,
                            const std::function<SParameters(double f)>& thru);
// A one-port calibration of port 0 or 1 through directivity, source match and tracking.
Calibration solCalibration(const Stimulus& s, const CalKit& kit, int port,
                           const std::array<SmoothTerm, 3>& terms);

// A DUT of random S-parameters (|Sij| < 1) at each point, and its sweep through a model.
std::vector<SParameters> randomDut(std::mt19937& random, int points);
SweepData measureDut(const std::vector<SParameters>& dut, const QVector<double>& f,
                     const TwelveTermModel& main, const TwelveTermModel& hdr);

// Largest |a - b| / max(|b|, floor) over a trace.
double relativeError(const Trace& got, const Trace& expected, double floor = 1e-3);
// |got - expected| / |expected| of every term at every point, the largest; 0-valued expected
// terms count absolutely.
double termError(const std::array<Trace, 12>& got, const std::vector<Terms>& expected);
bool anyNan(const vnacal::SParams& s);

} // namespace errormodel
