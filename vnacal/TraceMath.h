// Operations on traces that the error-term builders, the correction and the displays share:
// interpolation over a frequency list, dB, phase and group delay.
#pragma once

#include "vnacal/Trace.h"

#include <QVector>

#include <complex>

namespace vnacal {

// The trace at x, interpolated in magnitude and phase between the two points around it; the
// first or last value outside the list; 0 when the lists differ in length or are empty. `xs`
// must be ascending.
std::complex<double> interpolateComplex(const QVector<double>& xs, const Trace& ys, double x);
// Magnitude and phase moved from a to b by t, the phase the short way round.
std::complex<double> interpolateMagPhase(std::complex<double> a, std::complex<double> b, double t);
// Linear interpolation with the position held in single precision; the same edge rules.
double interpolateReal(const QVector<double>& xs, const QVector<double>& ys, double x);

// 10 log10(re^2 + im^2).
double complexDb(std::complex<double> z);
// atan2(im, re).
double complexArg(std::complex<double> z);
// dB of every point, -200 for an exact 0.
void toDb(const QVector<double>& freqs, const Trace& trace, QVector<double>& freqsOut,
          QVector<double>& dbOut);
// Phase in radians of every point that has a frequency.
void tracePhase(const QVector<double>& freqs, const Trace& trace, QVector<double>& freqsOut,
                QVector<double>& phaseOut);
// Group delay in ns from the unwrapped phase, `step` Hz apart; all 0 below two points.
void groupDelay(const QVector<double>& freqs, const Trace& trace, QVector<double>& freqsOut,
                QVector<double>& delayOut, double step);

// The interpolation step shared by interpolateComplex and the builders' own interpolators.
// Index b of the segment xs[b] <= x < xs[b + 1] of an ascending list (0 when none is); needs
// two points or more and xs[0] < x < xs.last().
int segmentIndex(const double* xs, int n, double x);
// Magnitude m0 -> m1 and phase p0 -> p1 (wrapped to the short way) at position u.
std::complex<double> blendMagPhase(double m0, double p0, double m1, double p1, double u);

} // namespace vnacal
