#include "vnacal/StandardModels.h"

#include "vnacal/Angles.h"
#include "vnacal/CalStandard.h"
#include "vnacal/TraceMath.h"

#include <cmath>
#include <limits>

namespace vnacal {

namespace {

using cd = std::complex<double>;

// The line impedance's loss term l / (2 w) * sqrt(f / 1 GHz); 0 at 0 Hz, where the line has no
// loss to show (the term's limit).
double lossTerm(double loss, double omega, double s)
{
    return omega == 0.0 ? 0.0 : loss / (2.0 * omega) * s;
}

} // namespace

cd responseOfStandard(double Z0, cd ZT, double delay, double loss, double f)
{
    const double omega = kTwoPi * f;
    const double s = std::sqrt(f / 1e9);
    const double alphaL = loss * delay / (2.0 * Z0) * s;
    const cd gammaL(alphaL, omega * delay + alphaL);
    const cd Zc = Z0 + cd(1.0, -1.0) * lossTerm(loss, omega, s);
    const cd t = std::tanh(gammaL);
    cd Zin;
    if (std::isinf(ZT.real()) || std::isinf(ZT.imag())) {
        // Open end: Zin = Zc / tanh(gl); without any line in front, an ideal open.
        if (t == cd())
            return 1.0;
        Zin = Zc / t;
    } else {
        Zin = Zc * (ZT + Zc * t) / (Zc + ZT * t);
    }
    // Normalised to the standard's own Z0, as the stored kits are characterised.
    return (Zin - Z0) / (Zin + Z0);
}

cd reflectionOf(const CalStandard& standard, ReflectionModel model, double f)
{
    if (standard.Type == CalStandard::Data)
        return interpolateComplex(standard.DataFreqs, standard.data.S11, f);
    const double omega = kTwoPi * f;
    const double delay = standard.Delay * 1e-12;
    const double loss = standard.Loss * 1e9;
    switch (model) {
    case ReflectionModel::Short: {
        const double L = standard.L0 * 1e-12 + standard.L1 * 1e-24 * f +
                         standard.L2 * 1e-33 * f * f + standard.L3 * 1e-42 * f * f * f;
        return responseOfStandard(standard.Z0, cd(0.0, omega * L), delay, loss, f);
    }
    case ReflectionModel::Open: {
        const double C = standard.C0 * 1e-15 + standard.C1 * 1e-27 * f +
                         standard.C2 * 1e-36 * f * f + standard.C3 * 1e-45 * f * f * f;
        // Without capacitance (or at 0 Hz) the end is an ideal open: ZT is infinite.
        const double omegaC = omega * C;
        const cd ZT = omegaC == 0.0 ? cd(std::numeric_limits<double>::infinity(), 0.0)
                                    : cd(0.0, -1.0 / omegaC);
        return responseOfStandard(standard.Z0, ZT, delay, loss, f);
    }
    case ReflectionModel::Load:
        break;
    }
    // A load is taken as ideal: its offset is not applied.
    return 0.0;
}

ThruResponse thruModel(const CalStandard& standard, double f)
{
    if (standard.Type == CalStandard::Data) {
        const SParams& d = standard.data;
        const QVector<double>& x = standard.DataFreqs;
        return {interpolateComplex(x, d.S11, f), interpolateComplex(x, d.S21, f),
                interpolateComplex(x, d.S12, f), interpolateComplex(x, d.S22, f)};
    }
    const double omega = kTwoPi * f;
    const double tau = standard.Delay * 1e-12;
    const double loss = standard.Loss * 1e9;
    const double s = std::sqrt(f / 1e9);
    const double alphaL = tau * loss / (2.0 * standard.Z0) * s;
    const double theta = -(omega * tau + alphaL);
    const cd T = std::exp(-alphaL) * cd(std::cos(theta), std::sin(theta));
    const cd Zc = standard.Z0 + cd(1.0, -1.0) * lossTerm(loss, omega, s);
    // Mismatch against the analyzer's 50 Ohm, not the standard's own Z0.
    const cd G = (Zc - 50.0) / (Zc + 50.0);
    const cd T2 = T * T;
    const cd denominator = G * G * T2 - 1.0;
    const cd T11 = G * (T2 - 1.0) / denominator;
    const cd T21 = T * (G * G - 1.0) / denominator;
    return {T11, T21, T21, T11};
}

} // namespace vnacal
