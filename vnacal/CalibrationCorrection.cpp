// Applying a calibration's error terms to raw sweeps, and handing out its traces.
#include "vnacal/Calibration.h"

#include "core/LogCategories.h"
#include "vnacal/SweepData.h"
#include "vnacal/TwelveTermCorrection.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vnacal {

namespace {

using cd = std::complex<double>;

template <size_t N> bool allHold(const std::array<Trace, N>& traces, int n)
{
    return std::all_of(traces.begin(), traces.end(),
                       [n](const Trace& trace) { return trace.size() == n; });
}

// Traces first..last of the sweep all hold as many points as trace 0.
bool sweepHolds(const SweepData& sweep, int first, int last)
{
    for (int t = first; t <= last; ++t)
        if (sweep.traces[size_t(t)].size() != sweep.points())
            return false;
    return true;
}

void reportZeroDivisors(const ZeroDivisors& zeros)
{
    if (zeros.count > 0)
        qCWarning(lcVnaCal) << "Correction divided by 0 at" << zeros.count
                            << "sweep points, first at point" << zeros.first
                            << "; they are not a number";
}

ZeroDivisors combined(const ZeroDivisors& a, const ZeroDivisors& b)
{
    if (a.count == 0)
        return b;
    if (b.count == 0)
        return a;
    return {a.count + b.count, std::min(a.first, b.first)};
}

// The main receivers alone down to -25 dB, the high-dynamic-range ones alone from -35 dB down,
// moving linearly in magnitude and phase from one to the other in between. The level is that
// of the corrected main value; the bounds are compared as |z|^2, and only a value between them
// takes its level in dB.
constexpr double kMainAloneNorm = 3.16227766016837933e-3; // 10^(-25 / 10)
constexpr double kHdrAloneNorm = 3.16227766016837933e-4;  // 10^(-35 / 10)

inline double power(cd z)
{
    return z.real() * z.real() + z.imag() * z.imag();
}

inline bool needsHdr(cd main)
{
    return power(main) < kMainAloneNorm;
}

// A value between the bounds (mainPower its |z|^2): moved from the main value towards the HDR one
// in magnitude, and turned by t of the angle from it to the HDR value (within half a turn either
// way).
cd blendBetween(cd main, double mainPower, cd hdr)
{
    const double t = (-10.0 * std::log10(mainPower) - 25.0) / 10.0;
    const double mainMagnitude = std::sqrt(mainPower);
    const double magnitude = mainMagnitude * (1.0 - t) + std::sqrt(power(hdr)) * t;
    // hdr x conj(main): its angle is the HDR value's less the main value's.
    const double acrossRe = hdr.real() * main.real() + hdr.imag() * main.imag();
    const double acrossIm = hdr.imag() * main.real() - hdr.real() * main.imag();
    const double turn = std::atan2(acrossIm, acrossRe) * t;
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    const double scale = magnitude / mainMagnitude;
    return {(main.real() * c - main.imag() * s) * scale,
            (main.real() * s + main.imag() * c) * scale};
}

// The blended value of a point whose main value needs the HDR one (see needsHdr).
inline cd blendHdr(cd main, cd hdr)
{
    const double mainPower = power(main);
    if (!(mainPower < kMainAloneNorm))
        return main;
    if (mainPower <= kHdrAloneNorm)
        return hdr;
    return blendBetween(main, mainPower, hdr);
}

} // namespace

SParams& Calibration::applyCorrection(SParams& out, const SweepData& sweep, bool force) const
{
    if (correctionOn && (!interpolated || force)) {
        switch (CalType) {
        case Solt:
            applySolt(out, sweep);
            return out;
        case Sol:
            applySol(out, sweep);
            return out;
        case Solr:
            applySolr(out, sweep);
            return out;
        default:
            break;
        }
    }
    out = sweep.toSParams();
    return out;
}

void Calibration::applySol(SParams& out, const SweepData& sweep) const
{
    const int n = sweep.points();
    const int trace = CalPort == 0 ? 0 : 3;
    if (!correctionOn || !allHold(solTerms, n) || !sweepHolds(sweep, trace, trace)) {
        out = sweep.toSParams();
        return;
    }
    for (Trace* trace : {&out.S11, &out.S21, &out.S12, &out.S22})
        trace->fill(cd(), n);
    Trace& s = CalPort == 0 ? out.S11 : out.S22;
    const Trace& m = sweep.traces[size_t(trace)];
    ZeroDivisors zeros;
    for (int i = 0; i < n; ++i) {
        const cd tracking = solTerms[ReflectionTracking][i];
        const cd x = (m[i] - solTerms[Directivity][i]) / tracking;
        const cd d = 1.0 + solTerms[SourceMatch][i] * x;
        s[i] = x / d;
        if (tracking == cd() || d == cd()) {
            // The library's division gives infinities here; a failed point is not a number.
            s[i] = cd(std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::quiet_NaN());
            zeros = combined(zeros, {1, i});
        }
    }
    reportZeroDivisors(zeros);
}

void Calibration::applySolt(SParams& out, const SweepData& sweep) const
{
    const int n = sweep.points();
    if (!correctionOn || !allHold(terms, n) || !allHold(hdrTerms, n) || !sweepHolds(sweep, 0, 7)) {
        out = sweep.toSParams();
        return;
    }
    const auto& t = sweep.traces;
    ZeroDivisors zeros = correctTwelveTerms(terms, {&t[0], &t[1], &t[2], &t[3]}, out);
    // The HDR receivers chunk by chunk, over the points of each whose main S21 or S12 lies
    // low enough to take them, blended into the main values as they come.
    constexpr int kChunk = 256;
    std::array<std::array<cd, kChunk>, 4> hdr;
    cd* s21 = out.S21.data();
    cd* s12 = out.S12.data();
    for (int start = 0; start < n; start += kChunk) {
        const int end = std::min(start + kChunk, n);
        int first = start;
        while (first < end && !needsHdr(s21[first]) && !needsHdr(s12[first]))
            ++first;
        if (first == end)
            continue;
        int last = end - 1;
        while (!needsHdr(s21[last]) && !needsHdr(s12[last]))
            --last;
        const int count = last - first + 1;
        zeros = combined(zeros, correctTwelveTerms(
                                    hdrTerms, {&t[4], &t[5], &t[6], &t[7]}, first, count,
                                    {hdr[0].data(), hdr[1].data(), hdr[2].data(), hdr[3].data()}));
        for (int j = 0; j < count; ++j) {
            s21[first + j] = blendHdr(s21[first + j], hdr[1][size_t(j)]);
            s12[first + j] = blendHdr(s12[first + j], hdr[2][size_t(j)]);
        }
    }
    reportZeroDivisors(zeros);
}

void Calibration::applySolr(SParams& out, const SweepData& sweep) const
{
    const int n = sweep.points();
    if (!correctionOn || !allHold(terms, n) || !sweepHolds(sweep, 0, 3)) {
        out = sweep.toSParams();
        return;
    }
    const auto& t = sweep.traces;
    reportZeroDivisors(correctTwelveTerms(terms, {&t[0], &t[1], &t[2], &t[3]}, out));
}

void Calibration::termTrace(Trace& out, int kind, int channel, int term) const
{
    if (!valid)
        return;
    const Trace* source = nullptr;
    if (CalType == Sol) {
        if (kind == 0 && channel >= 0 && channel <= 5) {
            source = &solMeasured[size_t(channel / 2)];
        } else if (kind == 1) {
            // Terms of port 1 (0, 1, 3) and port 2 (6, 7, 9) name the one port's terms.
            switch (term) {
            case 0:
            case 6:
                source = &solTerms[Directivity];
                break;
            case 1:
            case 7:
                source = &solTerms[SourceMatch];
                break;
            case 3:
            case 9:
                source = &solTerms[ReflectionTracking];
                break;
            default:
                break;
            }
        }
    } else if (CalType == Solt || CalType == Solr) {
        // Channels 0-5 are 2 x standard + port.
        static constexpr int reflection[] = {Port1Short, Port2Short, Port1Open,
                                             Port2Open,  Port1Load,  Port2Load};
        if (kind == 0 && channel >= 0 && channel <= 5)
            source = &measured[size_t(reflection[channel])];
        else if (kind == 0 && channel >= 6 && channel <= 11)
            source = &measured[size_t(channel)];
        else if (kind == 1 && term >= 0 && term <= 11)
            source = &terms[size_t(term)];
    }
    if (source != nullptr)
        out = *source;
}

} // namespace vnacal
