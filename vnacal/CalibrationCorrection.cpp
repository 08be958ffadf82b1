// Applying a calibration's error terms to raw sweeps, and handing out its traces.
#include "vnacal/Calibration.h"

#include "core/LogCategories.h"
#include "vnacal/Angles.h"
#include "vnacal/BatchMath.h"
#include "vnacal/SweepData.h"
#include "vnacal/TraceMath.h"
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
// moving linearly in magnitude and phase from one to the other in between. The level is that of
// the corrected main value, 10 log10 |z|^2, and only a value between the bounds takes it: the
// bounds are compared as |z|^2. Each is the power at which the level, as the logarithm rounds it,
// crosses its bound, so that every value takes the branch the level gives it; 10^-2.5 and
// 10^-3.5 lie a few units in the last place away, and the logarithm rounds several powers around
// each to the bound itself.
constexpr double kMainAlonePower = 0x1.9e7c6e43390b3p-9; // the least power at -25 dB or above
constexpr double kHdrAlonePower = 0x1.4b96be9c2da2ep-12; // the greatest power at -35 dB or below

// The HDR powers whose magnitude and product with a blended main value hold in a double without
// overflow or loss of digits.
constexpr double kLeastPlainHdrPower = 1e-250;
constexpr double kGreatestPlainHdrPower = 1e250;
// Within this of half a turn apart, the two values' own angles may wrap the other way than their
// difference does.
constexpr double kNearHalfTurn = kPi - 1e-9;

inline double power(cd z)
{
    return z.real() * z.real() + z.imag() * z.imag();
}

inline bool needsHdr(cd main)
{
    return power(main) < kMainAlonePower;
}

// The points of a chunk that lie between the bounds, gathered so that their angles and turns are
// taken many at a time.
struct BetweenPoints
{
    static constexpr int kMost = 256;
    int count = 0;
    std::array<int, kMost> at;
    std::array<double, kMost> power;    // |main|^2
    std::array<double, kMost> acrossRe; // hdr x conj(main): its angle is the HDR value's less
    std::array<double, kMost> acrossIm; // the main value's
    std::array<double, kMost> angle;
    std::array<double, kMost> t; // 0 at the main bound, 1 at the HDR one
    std::array<double, kMost> turn;
    std::array<double, kMost> sine;
    std::array<double, kMost> cosine;
};

// Blends count points of HDR values into the main ones: the main value above the main bound, the
// HDR one at and below the HDR bound, and between them a value moved from the main value towards
// the HDR one in magnitude and turned by t of the angle from it to the HDR value, the short way
// round.
void blendHdr(cd* main, const cd* hdr, int count, BetweenPoints& between)
{
    // Without a branch per point: levels of a noisy trace cross the bounds at random.
    int m = 0;
    for (int j = 0; j < count; ++j) {
        const double mainPower = power(main[j]);
        const bool hdrAlone = mainPower <= kHdrAlonePower;
        between.at[size_t(m)] = j;
        between.power[size_t(m)] = mainPower;
        m += int(mainPower < kMainAlonePower && !hdrAlone);
        main[j] = hdrAlone ? hdr[j] : main[j];
    }
    between.count = m;
    for (int k = 0; k < m; ++k) {
        const cd value = main[between.at[size_t(k)]];
        const cd h = hdr[between.at[size_t(k)]];
        between.acrossRe[size_t(k)] = h.real() * value.real() + h.imag() * value.imag();
        between.acrossIm[size_t(k)] = h.imag() * value.real() - h.real() * value.imag();
        between.t[size_t(k)] = (-10.0 * std::log10(between.power[size_t(k)]) - 25.0) / 10.0;
    }
    if (m == 0)
        return;
    atan2Batch(between.acrossIm.data(), between.acrossRe.data(), between.angle.data(), m);
    for (int k = 0; k < m; ++k)
        between.turn[size_t(k)] = between.angle[size_t(k)] * between.t[size_t(k)];
    sinCosBatch(between.turn.data(), between.sine.data(), between.cosine.data(), m);
    for (int k = 0; k < m; ++k) {
        cd& value = main[between.at[size_t(k)]];
        const cd h = hdr[between.at[size_t(k)]];
        const double t = between.t[size_t(k)];
        const double hdrPower = power(h);
        // An HDR value of 0 (which has no angle of its own to turn towards, but 0), of a magnitude
        // whose square a double does not hold, or about half a turn away: the magnitudes and
        // angles of both are taken apart, each on its own.
        if (!(hdrPower > kLeastPlainHdrPower && hdrPower < kGreatestPlainHdrPower) ||
            std::abs(between.angle[size_t(k)]) > kNearHalfTurn) {
            value = interpolateMagPhase(value, h, t);
            continue;
        }
        const double mainMagnitude = std::sqrt(between.power[size_t(k)]);
        const double magnitude = mainMagnitude * (1.0 - t) + std::sqrt(hdrPower) * t;
        const double scale = magnitude / mainMagnitude;
        const double c = between.cosine[size_t(k)];
        const double s = between.sine[size_t(k)];
        value = {(value.real() * c - value.imag() * s) * scale,
                 (value.real() * s + value.imag() * c) * scale};
    }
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
    constexpr int kChunk = BetweenPoints::kMost;
    std::array<std::array<cd, kChunk>, 4> hdr;
    BetweenPoints between;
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
        blendHdr(s21 + first, hdr[1].data(), count, between);
        blendHdr(s12 + first, hdr[2].data(), count, between);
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
