/*
 * Builds windowed-sinc FIR taps in double precision: maps window numbers to windows, evaluates
 * each window point by point, and designs a low-pass or high-pass by multiplying the ideal
 * response by the window, then optionally scaling it to unit gain.
 */
#include "FirDesign.h"

#include <cmath>

namespace vtdsp {

namespace {

constexpr double kPi = 3.14159265358979323846;

double sinc(double x)
{
    // The limit of sin(pi x)/(pi x) at 0, which avoids 0/0 at the centre tap of an odd-length
    // design.
    if (x == 0.0)
        return 1.0;
    return std::sin(kPi * x) / (kPi * x);
}

} // namespace

FirWindow firWindowFromNumber(int number)
{
    switch (number) {
    case 0:
        return FirWindow::Bartlett;
    case 2:
        return FirWindow::Hamming;
    case 3:
        return FirWindow::Hann;
    case 4:
        return FirWindow::Rectangular;
    default:
        // Number 1 and every out-of-range number land here.
        return FirWindow::Blackman;
    }
}

double firWindowValue(FirWindow window, int k, int n)
{
    // Also keeps the division by n - 1 below away from zero.
    if (n <= 1)
        return 1.0;
    const double x = 2.0 * kPi * k / (n - 1);
    switch (window) {
    case FirWindow::Bartlett:
        // For example, n = 5 and k = 1 give 1 - |0.5 - 1| = 0.5.
        return 1.0 - std::abs(2.0 * k / (n - 1) - 1.0);
    case FirWindow::Blackman:
        return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x);
    case FirWindow::Hamming:
        return 0.54 - 0.46 * std::cos(x);
    case FirWindow::Hann:
        return 0.5 - 0.5 * std::cos(x);
    case FirWindow::Rectangular:
        break;
    }
    return 1.0;
}

bool designWindowedSinc(double* taps, int n, double cutoff, FirWindow window, bool normalise,
                        FirBand band)
{
    // Written as a negated test so that a NaN cutoff is also rejected.
    if (n <= 0 || !(cutoff > 0.0 && cutoff <= 0.5))
        return false;
    const double middle = (n - 1) / 2.0;
    for (int k = 0; k < n; ++k) {
        const double t = k - middle;
        double ideal = 2.0 * cutoff * sinc(2.0 * cutoff * t);
        if (band == FirBand::HighPass)
            ideal = sinc(t) - ideal;
        taps[k] = ideal * firWindowValue(window, k, n);
    }
    if (!normalise)
        return true;
    // Gain at 0 Hz for a low-pass; at half the sample rate for a high-pass, whose alternating sum
    // takes the sign of (-1)^m, so only its magnitude scales.
    double gain = 0.0;
    for (int k = 0; k < n; ++k)
        gain += (band == FirBand::HighPass && (k % 2 == 1)) ? -taps[k] : taps[k];
    if (band == FirBand::HighPass)
        gain = std::abs(gain);
    // A near-zero gain, as in an even-length high-pass, leaves the taps unscaled.
    if (std::abs(gain) > 1e-12) {
        for (int k = 0; k < n; ++k)
            taps[k] /= gain;
    }
    return true;
}

} // namespace vtdsp
