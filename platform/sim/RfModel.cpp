/*
 * Turns each source into the lines it puts out and carries them to a port, then sums the power in
 * a band. linesOf puts the carrier first so that addModulationLines can change its level or mark
 * it as spread, and then appends sidebands, multitone tones, harmonics and spurs. tonesAt takes
 * the fixed sources and then the live ones, skips the asking unit's own, and routes each line,
 * applying path loss and any "gainError". powerIn adds each line's share inside the band to the
 * noise over that band.
 */
#include "RfModel.h"

#include <algorithm>
#include <cmath>

namespace vtsim {

double dbToLinear(double db)
{
    return std::pow(10.0, db / 10.0);
}

double linearToDb(double linear)
{
    // Returning -300 keeps log10 away from zero and negative totals.
    return linear > 0.0 ? 10.0 * std::log10(linear) : -300.0;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sidebands further below the carrier than this are left out.
constexpr double kSmallestSidebandDbc = -100.0;

void addModulationLines(const Source& s, double carrierHz, std::vector<Tone>& lines)
{
    const Modulation& m = s.modulation;
    Tone& carrier = lines.front();
    // The profile is copied because push_back in sideband can reallocate the list and move the
    // carrier.
    const Curve profile = carrier.phaseNoiseDbcHz;
    auto sideband = [&](double offsetHz, double dbc) {
        if (dbc > kSmallestSidebandDbc) {
            lines.push_back({carrierHz + offsetHz, s.levelDbm + dbc, profile, s.id, 0.0});
            lines.back().modulationLine = true;
        }
    };
    // The carrier that a time-domain renderer modulates itself (the reference stays valid: the
    // sidebands are added after these lines).
    auto analog = [&](double shareDb) {
        lines.front().modulation = m;
        lines.front().modulationShareDb = shareDb;
    };
    if (m.kind == "AM" && m.rateHz > 0.0 && m.depth > 0.0) {
        // The carrier keeps its level; each sideband carries (m/2)^2 of it.
        const double dbc = 20.0 * std::log10(m.depth / 2.0);
        analog(0.0);
        sideband(m.rateHz, dbc);
        sideband(-m.rateHz, dbc);
    } else if (m.kind == "FM" && m.rateHz > 0.0 && m.depth > 0.0) {
        // Bessel lines of index beta; the carrier's share is J0^2.
        const double beta = m.depth / m.rateHz;
        // With depth 5 kHz and rate 1 kHz, beta is 5 and orders run to 15. The carrier becomes
        // |J0(5)| = 0.1776, which is about -15.0 dB. The 1e-10 floor keeps the log finite at a
        // zero of J0.
        const int lastOrder = static_cast<int>(beta + 10.0);
        carrier.levelDbm =
            s.levelDbm +
            20.0 * std::log10(std::max(std::fabs(std::cyl_bessel_j(0.0, beta)), 1e-10));
        analog(carrier.levelDbm - s.levelDbm);
        for (int n = 1; n <= lastOrder; ++n) {
            const double j = std::fabs(std::cyl_bessel_j(static_cast<double>(n), beta));
            if (j <= 0.0)
                continue;
            sideband(n * m.rateHz, 20.0 * std::log10(j));
            sideband(-n * m.rateHz, 20.0 * std::log10(j));
        }
    } else if (m.kind == "pulse" && m.rateHz > 0.0 && m.depth > 0.0 && m.depth < 1.0) {
        // Lines at multiples of the repetition rate under a sinc envelope of the duty cycle.
        const double duty = m.depth;
        // With duty 0.1 the carrier drops 20 dB and the first pair of sidebands reads about -20.1
        // dBc. At k = 10, sin(pi) leaves a level far below kSmallestSidebandDbc, so sideband drops
        // it.
        carrier.levelDbm = s.levelDbm + 20.0 * std::log10(duty);
        analog(carrier.levelDbm - s.levelDbm);
        for (int k = 1; k <= 50; ++k) {
            const double x = kPi * k * duty;
            const double a = std::fabs(duty * std::sin(x) / x);
            if (a <= 0.0)
                continue;
            sideband(k * m.rateHz, 20.0 * std::log10(a));
            sideband(-k * m.rateHz, 20.0 * std::log10(a));
        }
    } else if ((m.kind == "PSK" || m.kind == "QAM") && m.symbolRateHz > 0.0) {
        // Digital modulation adds no sidebands: the carrier is only widened to the symbol rate,
        // and powerIn spreads it over that width.
        carrier.spreadHz = m.symbolRateHz;
        carrier.shoulderDbc = m.shoulderDbc;
    }
}

} // namespace

void RfModel::reset(const BenchConfig& config)
{
    m_sources = config.sources;
}

void RfModel::setSource(const Source& source)
{
    auto it = std::find_if(m_sources.begin(), m_sources.end(),
                           [&source](const Source& s) { return s.id == source.id; });
    // Replacing a source in place keeps the order of the sources. An unknown id is appended at the
    // end.
    if (it != m_sources.end())
        *it = source;
    else
        m_sources.push_back(source);
}

void RfModel::removeSource(const std::string& id)
{
    m_sources.erase(std::remove_if(m_sources.begin(), m_sources.end(),
                                   [&id](const Source& s) { return s.id == id; }),
                    m_sources.end());
}

std::optional<Source> RfModel::source(const std::string& id) const
{
    for (const Source& s : m_sources) {
        if (s.id == id)
            return s;
    }
    return std::nullopt;
}

std::vector<Tone> RfModel::linesOf(const Source& s, double ppm)
{
    // A 10 ppm timebase moves a 1 GHz carrier up by 10 kHz. Tone and spur offsets are scaled by
    // the same factor.
    const double scale = 1.0 + ppm * 1e-6;
    const double carrierHz = s.frequencyHz * scale;
    std::vector<Tone> lines;
    lines.push_back({carrierHz, s.levelDbm, s.phaseNoiseDbcHz, s.id, 0.0});
    addModulationLines(s, carrierHz, lines);
    for (const Source::Line& t : s.tones)
        lines.push_back(
            {carrierHz + t.offsetHz * scale, s.levelDbm + t.dbc, s.phaseNoiseDbcHz, s.id, 0.0});
    for (const Source::Harmonic& h : s.harmonics) {
        // A multiplied carrier's phase noise rises by 20 log10 of the order.
        lines.push_back({carrierHz * h.order, s.levelDbm + h.dbc,
                         s.phaseNoiseDbcHz.shifted(20.0 * std::log10(h.order)), s.id, 0.0});
    }
    for (const Source::Line& spur : s.spurs)
        lines.push_back({carrierHz + spur.offsetHz * scale, s.levelDbm + spur.dbc,
                         s.phaseNoiseDbcHz, s.id, 0.0});
    return lines;
}

std::vector<Source> RfModel::liveSources(const Context& context) const
{
    return m_live ? m_live(context) : std::vector<Source>{};
}

bool RfModel::ownedBy(const std::string& sourceId, const std::string& owner)
{
    // Owner "MZ1" owns "MZ1" and "MZ1.lo" but not "MZ10". An empty owner owns nothing.
    return !owner.empty() && sourceId.compare(0, owner.size(), owner) == 0 &&
           (sourceId.size() == owner.size() || sourceId[owner.size()] == '.');
}

std::vector<Tone> RfModel::tonesAt(const Context& context, const std::string& port,
                                   const std::string& owner) const
{
    std::vector<Tone> tones;
    // Working on a copy leaves m_sources untouched while the live sources are appended after the
    // fixed ones.
    std::vector<Source> all = m_sources;
    for (Source& live : liveSources(context))
        all.push_back(std::move(live));
    for (const Source& s : all) {
        if (ownedBy(s.id, owner))
            continue;
        for (Tone& t : linesOf(s, context.timebasePpm(s.id))) {
            // Lines at or below 0 Hz, such as lower sidebands wider than the carrier frequency,
            // cannot be routed and are dropped.
            if (t.frequencyHz <= 0.0)
                continue;
            const auto way =
                context.wiring.route(s.port, port, t.frequencyHz, context.isCut, context.fault);
            // With no way from the source's port to this port at this frequency, the line does not
            // arrive.
            if (!way)
                continue;
            // The fault is looked up at the line's own frequency, so it can be limited to a range.
            t.levelDbm +=
                context.fault("gainError", s.id, t.frequencyHz).value_or(0.0) - way->lossDb;
            tones.push_back(std::move(t));
        }
    }
    return tones;
}

double RfModel::powerIn(const std::vector<Tone>& tones, double noiseFloorDbmHz, double centreHz,
                        double bandwidthHz)
{
    const bool broadband = bandwidthHz <= 0.0;
    // A broadband reading counts every line in full, against noise over 1 GHz.
    const double noiseBandwidthHz = broadband ? kBroadbandNoiseHz : bandwidthHz;
    double milliwatt = dbToLinear(noiseFloorDbmHz + 10.0 * std::log10(noiseBandwidthHz));
    for (const Tone& t : tones) {
        // The part of a flat band [from, to] that lies inside the reading's band.
        auto inside = [&](double from, double to) {
            if (broadband)
                return 1.0;
            const double lo = std::max(centreHz - bandwidthHz / 2.0, from);
            const double hi = std::min(centreHz + bandwidthHz / 2.0, to);
            // For a 10 MHz spread at 1 GHz read in a 2 MHz band centred there, the band runs from
            // 999 to 1001 MHz, giving a share of 2/10 = 0.2.
            return std::max(0.0, hi - lo) / (to - from);
        };
        double share = 1.0;
        if (t.spreadHz > 0.0) {
            const double half = t.spreadHz / 2.0;
            share = inside(t.frequencyHz - half, t.frequencyHz + half);
            const double shoulder = dbToLinear(t.shoulderDbc);
            // The shoulders are one spread wide on each side, at shoulderDbc below the main band.
            share += shoulder * (inside(t.frequencyHz - 3.0 * half, t.frequencyHz - half) +
                                 inside(t.frequencyHz + half, t.frequencyHz + 3.0 * half));
        } else if (!broadband) {
            // An unspread line counts in full when it lies within half the bandwidth of the
            // centre, and otherwise not at all.
            share = std::fabs(t.frequencyHz - centreHz) <= bandwidthHz / 2.0 ? 1.0 : 0.0;
        }
        milliwatt += share * dbToLinear(t.levelDbm);
    }
    return linearToDb(milliwatt);
}

} // namespace vtsim
