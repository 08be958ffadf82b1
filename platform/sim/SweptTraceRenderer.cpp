#include "SweptTraceRenderer.h"

#include "CounterNoise.h"
#include "RfModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vtsim {
namespace {

constexpr double kDbToNeper = 0.230258509299404568; // ln(10) / 10

// A phase-noise skirt over bin offsets on a grid that is dense near the line and 1 % apart
// further out, drawn straight between grid points: the profile is smooth on that scale, and
// a sweep of a million bins needs a few thousand evaluations instead of a million.
struct Skirt
{
    std::vector<double> k;       // grid offsets in bins, from 1
    std::vector<double> value;   // power per resolution bandwidth relative to the line
    std::vector<double> tailMax; // the largest value at or beyond each grid point
};

Skirt makeSkirt(const Curve& profile, const Curve& lo, double binHz, double rbwHz, double lastK)
{
    Skirt s;
    for (double k = 1.0; k < lastK; k = std::max(k + 1.0, std::floor(k * 1.01)))
        s.k.push_back(k);
    s.k.push_back(lastK);
    const double rbwDb = 10.0 * std::log10(rbwHz);
    for (const double k : s.k)
        s.value.push_back(dbToLinear(profile.at(k * binHz) + rbwDb) +
                          dbToLinear(lo.at(k * binHz) + rbwDb));
    s.tailMax = s.value;
    for (size_t j = s.tailMax.size() - 1; j-- > 0;)
        s.tailMax[j] = std::max(s.tailMax[j], s.tailMax[j + 1]);
    return s;
}

bool sameCurve(const Curve& a, const Curve& b)
{
    return a.points().size() == b.points().size() &&
           std::equal(a.points().begin(), a.points().end(), b.points().begin(),
                      [](const Curve::Point& p, const Curve::Point& q) {
                          return p.frequencyHz == q.frequencyHz && p.db == q.db;
                      });
}

// Adds power x skirt to the bins nearest + side x k for k in [from, to].
void addSkirt(const Skirt& skirt, double power, long long nearest, int side, long long from,
              long long to, double* added)
{
    size_t j = 0;
    const size_t last = skirt.k.size() - 1;
    for (long long k = from; k <= to; ++k) {
        const auto kk = static_cast<double>(k);
        while (j < last && skirt.k[j + 1] <= kk)
            ++j;
        double v = skirt.value[j];
        if (j < last) {
            const double t = (kk - skirt.k[j]) / (skirt.k[j + 1] - skirt.k[j]);
            v += t * (skirt.value[j + 1] - v);
        }
        added[nearest + side * k] += power * v;
    }
}

} // namespace

bool SweptTraceRenderer::render(const SweepSettings& settings, const Input& input, double* out)
{
    const size_t n = settings.points;
    if (n == 0 || settings.binHz <= 0.0 || settings.rbwHz <= 0.0)
        return false;
    const ReceiverModel& rx = input.receiver;
    ReceiverSettings rs = settings.receiver;
    const double centreHz = settings.startHz + settings.binHz * static_cast<double>(n - 1) / 2.0;
    if (std::isnan(rs.tunedHz) && rx.loLeakageDbm > -200.0)
        rs.tunedHz = centreHz;
    const ReceiverResponse::Result response =
        ReceiverResponse::lines(rx, rs, input.tones, input.timebasePpm);

    // Working storage kept per thread: a sweep allocates nothing once a thread has swept as
    // many points before.
    thread_local std::vector<float> jitter;
    thread_local std::vector<double> added;
    jitter.resize(n);
    added.assign(n, 0.0);

    // Noise floor in dB, sampled every 64 bins and drawn straight between (the curves are
    // smooth on that scale), plus seeded jitter.
    constexpr size_t kStride = 64;
    const size_t coarse = (n + kStride - 1) / kStride + 1;
    std::vector<double> floorDb(coarse);
    rx.danlDbmHz.sample(settings.startHz, settings.binHz * kStride, coarse, floorDb.data());
    const double offsetDb = 10.0 * std::log10(settings.rbwHz) + std::max(rs.attenuationDb, 0.0);
    const float sigma = static_cast<float>(
        rx.noiseJitterDb * (settings.detector == SweepSettings::Detector::Average ? 0.25 : 1.0));
    CounterNoise::fillGaussian(input.noiseKey, sigma, jitter.data(), n);
    double lowestFloor = std::numeric_limits<double>::max();
    for (size_t i = 0; i < n; ++i) {
        const size_t c = i / kStride;
        const double t = static_cast<double>(i % kStride) / kStride;
        out[i] = floorDb[c] + t * (floorDb[c + 1] - floorDb[c]) + offsetDb + jitter[i];
        lowestFloor = std::min(lowestFloor, out[i]);
    }

    // The lines, in linear power per bin.
    bool anyAdded = false;
    const double negligible = dbToLinear(lowestFloor - kNegligibleDb);
    const Curve loProfile =
        rx.phaseNoiseDbcHz.shifted(20.0 * std::log10(std::max(centreHz, 1.0) / rx.phaseNoiseAtHz));
    std::vector<std::pair<const Curve*, Skirt>> skirts; // one per distinct profile
    auto skirtOf = [&](const Curve& profile) -> const Skirt& {
        for (const auto& [curve, skirt] : skirts) {
            if (sameCurve(*curve, profile))
                return skirt;
        }
        skirts.emplace_back(&profile, makeSkirt(profile, loProfile, settings.binHz, settings.rbwHz,
                                                2.0 * static_cast<double>(n)));
        return skirts.back().second;
    };

    // The resolution filter: Gaussian, 3 dB down at half the RBW either side.
    const double halfRbw = settings.rbwHz / 2.0;
    const auto lastBin = static_cast<long long>(n) - 1;
    const auto reachBins = static_cast<long long>(std::ceil(3.2 * settings.rbwHz / settings.binHz));
    const long long skirtFrom =
        std::max<long long>(1, static_cast<long long>(std::ceil(settings.rbwHz / settings.binHz)));
    for (const Tone& line : response.lines) {
        const double power = dbToLinear(line.levelDbm);
        if (power < negligible)
            continue;
        anyAdded = true;
        if (line.spreadHz > 0.0) {
            // A spread carrier: flat over its width, its power per resolution bandwidth.
            const double density = power * settings.rbwHz / line.spreadHz;
            const double lo = line.frequencyHz - line.spreadHz / 2.0;
            const double hi = line.frequencyHz + line.spreadHz / 2.0;
            const double first = std::max(0.0, std::ceil((lo - settings.startHz) / settings.binHz));
            for (auto i = static_cast<size_t>(first); i < n; ++i) {
                if (settings.startHz + settings.binHz * static_cast<double>(i) > hi)
                    break;
                added[i] += density;
            }
            continue;
        }
        const double position = (line.frequencyHz - settings.startHz) / settings.binHz;
        if (position < -4.0 * static_cast<double>(n) || position > 5.0 * static_cast<double>(n))
            continue; // too far from the span for its skirt to be told from the floor's shape
        const auto nearest = static_cast<long long>(std::llround(position));
        for (long long i = std::max<long long>(0, nearest - reachBins);
             i <= std::min(lastBin, nearest + reachBins); ++i) {
            const double x =
                (settings.startHz + settings.binHz * static_cast<double>(i) - line.frequencyHz) /
                halfRbw;
            added[static_cast<size_t>(i)] += power * std::exp2(-x * x);
        }
        // The skirt beyond the main lobe, as far out as it can still show above the floor.
        const Skirt& skirt = skirtOf(line.phaseNoiseDbcHz);
        const auto shows =
            std::partition_point(skirt.tailMax.begin(), skirt.tailMax.end(),
                                 [power, negligible](double v) { return power * v >= negligible; });
        if (shows == skirt.tailMax.begin())
            continue;
        const auto reach =
            static_cast<long long>(skirt.k[static_cast<size_t>(shows - skirt.tailMax.begin() - 1)]);
        addSkirt(skirt, power, nearest, 1, std::max(skirtFrom, -nearest),
                 std::min(reach, lastBin - nearest), added.data());
        addSkirt(skirt, power, nearest, -1, std::max(skirtFrom, nearest - lastBin),
                 std::min(reach, nearest), added.data());
    }
    if (!anyAdded)
        return response.overflow;
    for (size_t i = 0; i < n; ++i) {
        if (added[i] <= 0.0)
            continue;
        const double noise = std::exp(out[i] * kDbToNeper);
        if (added[i] > noise * 1e-3)
            out[i] = std::log(noise + added[i]) / kDbToNeper;
    }
    return response.overflow;
}

} // namespace vtsim
