#include "SweptTraceRenderer.h"

#include "CounterNoise.h"
#include "RfModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace vtsim {
namespace {

// Linear power of a skirt relative to its line, per bin offset k (k >= 1) in the resolution
// bandwidth, shared by the lines of one profile.
std::vector<double> skirtTable(const Curve& profile, const Curve& lo, double binHz, double rbwHz,
                               size_t count)
{
    std::vector<double> dbc(count + 1);
    std::vector<double> loDbc(count + 1);
    profile.sample(0.0, binHz, count + 1, dbc.data());
    lo.sample(0.0, binHz, count + 1, loDbc.data());
    const double rbwDb = 10.0 * std::log10(rbwHz);
    std::vector<double> table(count + 1);
    table[0] = 0.0;
    for (size_t k = 1; k <= count; ++k)
        table[k] = dbToLinear(dbc[k] + rbwDb) + dbToLinear(loDbc[k] + rbwDb);
    return table;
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

    // Noise floor in dB, sampled every 64 bins and drawn straight between (the curves are
    // smooth on that scale), plus seeded jitter.
    constexpr size_t kStride = 64;
    const size_t coarse = (n + kStride - 1) / kStride + 1;
    std::vector<double> floorDb(coarse);
    rx.danlDbmHz.sample(settings.startHz, settings.binHz * kStride, coarse, floorDb.data());
    const double offsetDb = 10.0 * std::log10(settings.rbwHz) + std::max(rs.attenuationDb, 0.0);
    std::vector<float> jitter(n);
    const float sigma = static_cast<float>(
        rx.noiseJitterDb * (settings.detector == SweepSettings::Detector::Average ? 0.25 : 1.0));
    CounterNoise::fillGaussian(input.noiseKey, sigma, jitter.data(), n);
    double lowestFloor = 1e300;
    for (size_t i = 0; i < n; ++i) {
        const size_t c = i / kStride;
        const double t = static_cast<double>(i % kStride) / kStride;
        out[i] = floorDb[c] + t * (floorDb[c + 1] - floorDb[c]) + offsetDb + jitter[i];
        lowestFloor = std::min(lowestFloor, out[i]);
    }

    // The lines, in linear power per bin.
    std::vector<double> added(n, 0.0);
    bool anyAdded = false;
    const double negligible = dbToLinear(lowestFloor - kNegligibleDb);
    const Curve loProfile =
        rx.phaseNoiseDbcHz.shifted(20.0 * std::log10(std::max(centreHz, 1.0) / rx.phaseNoiseAtHz));
    // A skirt table per distinct profile, with the largest value at or beyond each offset, so
    // that a line's skirt is only added as far out as it can still show above the floor.
    struct Skirt
    {
        std::vector<double> table;
        std::vector<double> tailMax;
    };
    std::vector<std::pair<const Curve*, std::shared_ptr<Skirt>>> byValue;
    auto skirtOf = [&](const Curve& profile) {
        for (const auto& [curve, table] : byValue) {
            if (curve->points().size() == profile.points().size() &&
                std::equal(curve->points().begin(), curve->points().end(), profile.points().begin(),
                           [](const Curve::Point& a, const Curve::Point& b) {
                               return a.frequencyHz == b.frequencyHz && a.db == b.db;
                           }))
                return table;
        }
        auto skirt = std::make_shared<Skirt>();
        skirt->table = skirtTable(profile, loProfile, settings.binHz, settings.rbwHz, n);
        skirt->tailMax = skirt->table;
        for (size_t k = n; k-- > 0;)
            skirt->tailMax[k] = std::max(skirt->tailMax[k], skirt->tailMax[k + 1]);
        byValue.emplace_back(&profile, skirt);
        return skirt;
    };

    // The resolution filter: Gaussian, 3 dB down at half the RBW either side.
    const double halfRbw = settings.rbwHz / 2.0;
    const double shapeReachHz = 3.2 * settings.rbwHz;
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
            for (size_t i = static_cast<size_t>(first); i < n; ++i) {
                const double f = settings.startHz + settings.binHz * static_cast<double>(i);
                if (f > hi)
                    break;
                added[i] += density;
            }
            continue;
        }
        const double position = (line.frequencyHz - settings.startHz) / settings.binHz;
        const auto nearest = static_cast<long long>(std::llround(position));
        const long long reachBins =
            static_cast<long long>(std::ceil(shapeReachHz / settings.binHz));
        // Main lobe.
        for (long long i = std::max<long long>(0, nearest - reachBins);
             i <= std::min<long long>(static_cast<long long>(n) - 1, nearest + reachBins); ++i) {
            const double x =
                (settings.startHz + settings.binHz * static_cast<double>(i) - line.frequencyHz) /
                halfRbw;
            added[static_cast<size_t>(i)] += power * std::pow(10.0, -0.30103 * x * x);
        }
        // Skirt beyond the main lobe.
        const std::shared_ptr<Skirt> skirt = skirtOf(line.phaseNoiseDbcHz);
        const long long skirtFrom = std::max<long long>(
            1, static_cast<long long>(std::ceil(settings.rbwHz / settings.binHz)));
        const auto shows =
            std::partition_point(skirt->tailMax.begin(), skirt->tailMax.end(),
                                 [power, negligible](double v) { return power * v >= negligible; });
        const long long reach = shows == skirt->tailMax.end()
                                    ? std::numeric_limits<long long>::max() / 4
                                    : static_cast<long long>(shows - skirt->tailMax.begin()) - 1;
        const long long firstBin = std::max<long long>(0, nearest - reach);
        const long long lastBin =
            std::min<long long>(static_cast<long long>(n) - 1, nearest + reach);
        for (long long i = firstBin; i <= lastBin; ++i) {
            // Beyond the table (a line far outside the span) the skirt stays at its far end.
            const long long k = std::min(std::llabs(i - nearest), static_cast<long long>(n));
            if (k >= skirtFrom)
                added[static_cast<size_t>(i)] += power * skirt->table[static_cast<size_t>(k)];
        }
    }
    if (!anyAdded)
        return response.overflow;
    for (size_t i = 0; i < n; ++i) {
        if (added[i] > 0.0 && added[i] * dbToLinear(kNegligibleDb) > dbToLinear(out[i]))
            out[i] = linearToDb(dbToLinear(out[i]) + added[i]);
    }
    return response.overflow;
}

} // namespace vtsim
