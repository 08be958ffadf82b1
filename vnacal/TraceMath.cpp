/*
 * Interpolation and display helpers on complex traces. segmentIndex finds the bracketing pair by
 * binary search. blendMagPhase moves magnitude linearly and phase the short way, and
 * interpolateComplex and the cached interpolators both use it. The display functions give dB, raw
 * phase and group delay, the last by unwrapping the phase and differencing neighbours.
 */
#include "vnacal/TraceMath.h"

#include "vnacal/TraceInterpolator.h"

#include <algorithm>
#include <cmath>

namespace vnacal {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kFullTurn = 6.283185307179586;

// Adds or removes one turn to bring a difference into [-π, π]; one turn is enough for differences
// of std::arg values. For example, p0 = 3.0 and p1 = -3.0 differ by -6.0, which wraps to about
// 0.283, so the phase crosses π rather than going back through 0.
double wrapped(double d)
{
    if (d < -kPi)
        d += kFullTurn;
    if (d > kPi)
        d -= kFullTurn;
    return d;
}

} // namespace

int segmentIndex(const double* xs, int n, double x)
{
    // The first element above x closes the segment; binary search gives the same b as a scan
    // from the start for an ascending list.
    const double* above = std::upper_bound(xs, xs + n, x);
    const int b = int(above - xs) - 1;
    // x below xs[0] gives b = -1, and x at or above the last value gives n - 1; both fall back to
    // segment 0.
    return (b < 0 || b > n - 2) ? 0 : b;
}

std::complex<double> blendMagPhase(double m0, double p0, double m1, double p1, double u)
{
    const double magnitude = m0 * (1.0 - u) + m1 * u;
    const double phase = p0 + wrapped(p1 - p0) * u;
    return {magnitude * std::cos(phase), magnitude * std::sin(phase)};
}

std::complex<double> interpolateComplex(const QVector<double>& xs, const Trace& ys, double x)
{
    const int n = xs.size();
    if (n != ys.size() || n == 0)
        return {};
    if (n == 1 || x <= xs[0])
        return ys[0];
    if (x >= xs[n - 1])
        return ys[n - 1];
    const int b = segmentIndex(xs.constData(), n, x);
    const double u = (x - xs[b]) / (xs[b + 1] - xs[b]);
    return blendMagPhase(std::abs(ys[b]), std::arg(ys[b]), std::abs(ys[b + 1]), std::arg(ys[b + 1]),
                         u);
}

std::complex<double> interpolateMagPhase(std::complex<double> a, std::complex<double> b, double t)
{
    return blendMagPhase(std::abs(a), std::arg(a), std::abs(b), std::arg(b), t);
}

double interpolateReal(const QVector<double>& xs, const QVector<double>& ys, double x)
{
    const int n = xs.size();
    if (n != ys.size() || n == 0)
        return 0.0;
    if (n == 1 || x <= xs[0])
        return ys[0];
    if (x >= xs[n - 1])
        return ys[n - 1];
    const int b = segmentIndex(xs.constData(), n, x);
    // u is rounded to float, so positions within float resolution of a segment end return that
    // end's value exactly.
    const float u = float((x - xs[b]) / (xs[b + 1] - xs[b]));
    if (u == 0.0f)
        return ys[b];
    if (u == 1.0f)
        return ys[b + 1];
    return ys[b] * (1.0 - u) + double(u) * ys[b + 1];
}

double complexDb(std::complex<double> z)
{
    return 10.0 * std::log10(z.real() * z.real() + z.imag() * z.imag());
}

double complexArg(std::complex<double> z)
{
    return std::atan2(z.imag(), z.real());
}

void toDb(const QVector<double>& freqs, const Trace& trace, QVector<double>& freqsOut,
          QVector<double>& dbOut)
{
    freqsOut = freqs;
    dbOut.resize(trace.size());
    for (int i = 0; i < trace.size(); ++i) {
        const std::complex<double> z = trace[i];
        // An exact 0 would give log10(0) = -inf, so it is shown as -200 dB instead.
        dbOut[i] = (z.real() == 0.0 && z.imag() == 0.0) ? -200.0 : complexDb(z);
    }
}

void tracePhase(const QVector<double>& freqs, const Trace& trace, QVector<double>& freqsOut,
                QVector<double>& phaseOut)
{
    const int n = std::min(freqs.size(), trace.size());
    freqsOut.resize(n);
    phaseOut.resize(n);
    for (int i = 0; i < n; ++i) {
        freqsOut[i] = freqs[i];
        phaseOut[i] = complexArg(trace[i]);
    }
}

void groupDelay(const QVector<double>& freqs, const Trace& trace, QVector<double>& freqsOut,
                QVector<double>& delayOut, double step)
{
    // delayOut first receives the wrapped phase, then is unwrapped and differenced in place.
    tracePhase(freqs, trace, freqsOut, delayOut);
    const int n = delayOut.size();
    if (n < 2) {
        delayOut.fill(0.0);
        return;
    }
    // offset carries every turn added so far. Each point is shifted by all earlier corrections
    // before its jump is compared with the unwrapped previous value.
    double offset = 0.0;
    for (int i = 1; i < n; ++i) {
        delayOut[i] += offset;
        const double jump = delayOut[i] - delayOut[i - 1];
        if (jump < -kPi) {
            delayOut[i] += kFullTurn;
            offset += kFullTurn;
        } else if (jump > kPi) {
            delayOut[i] -= kFullTurn;
            offset -= kFullTurn;
        }
    }
    // Runs downward so each step reads the not-yet-differenced phase at i - 1; previous minus
    // current makes a falling phase a positive delay.
    for (int i = n - 1; i >= 1; --i)
        delayOut[i] = delayOut[i - 1] - delayOut[i];
    // Point 0 has no predecessor, so it copies point 1's delay.
    delayOut[0] = delayOut[1];
    // Dividing by 2π gives cycles, dividing by step gives seconds, and 1e9 gives ns; a drop of π/2
    // over 1e6 Hz is 0.25 / 1e6 s = 250 ns.
    for (double& value : delayOut)
        value = value / kFullTurn / step * 1e9;
}

} // namespace vnacal
