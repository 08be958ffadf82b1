#include "SweptTraceRenderer.h"

#include "CounterNoise.h"
#include "RfModel.h"
#include "SweptLevelPasses.h"

#include <algorithm>
#include <cmath>

namespace vtsim {
namespace {

// A phase-noise skirt over bin offsets on a grid that is dense near the line and 1 % apart
// further out, drawn straight between grid points: the profile is smooth on that scale, and
// a sweep of a million bins needs a few thousand evaluations instead of a million.
struct Skirt
{
    std::vector<double> k;       // grid offsets in bins, from 1; whole numbers
    std::vector<double> value;   // power per resolution bandwidth relative to the line
    std::vector<double> tailMax; // the largest value at or beyond each grid point
};

// The offset beyond which a curve reads the same everywhere: above its last point (or anywhere,
// for a curve of one number).
double flatAbove(const Curve& curve)
{
    return curve.points().size() <= 1 ? 0.0 : curve.points().back().frequencyHz;
}

// A skirt's value (power per resolution bandwidth relative to its line, by the profiles at an
// offset) computed once for every offset beyond both profiles' last points, where it is one
// number: most of a wide sweep's offsets lie there, and each would cost two powers of ten.
class SkirtValue
{
public:
    SkirtValue(const Curve& profile, const Curve& lo, double rbwHz)
        : profile(profile), lo(lo), rbwDb(10.0 * std::log10(rbwHz)),
          flatFrom(std::max(flatAbove(profile), flatAbove(lo)))
    {
    }

    double at(double offsetHz)
    {
        if (!(offsetHz > flatFrom))
            return of(offsetHz);
        if (!haveFlat) {
            flat = of(offsetHz);
            haveFlat = true;
        }
        return flat;
    }

private:
    double of(double offsetHz) const
    {
        return dbToLinear(profile.at(offsetHz) + rbwDb) + dbToLinear(lo.at(offsetHz) + rbwDb);
    }

    const Curve& profile;
    const Curve& lo;
    const double rbwDb;
    const double flatFrom;
    double flat = 0.0;
    bool haveFlat = false;
};

Skirt makeSkirt(const Curve& profile, const Curve& lo, double binHz, double rbwHz, double lastK)
{
    Skirt s;
    for (double k = 1.0; k < lastK; k = std::max(k + 1.0, std::floor(k * 1.01)))
        s.k.push_back(k);
    s.k.push_back(lastK);
    // The bins either side of the profiles' corners on the grid too: a straight line across a
    // corner would miss it.
    for (const Curve* curve : {&profile, &lo}) {
        for (const Curve::Point& p : curve->points()) {
            for (const double k :
                 {std::floor(p.frequencyHz / binHz), std::ceil(p.frequencyHz / binHz)}) {
                if (k > 1.0 && k < lastK)
                    s.k.push_back(k);
            }
        }
    }
    std::sort(s.k.begin(), s.k.end());
    s.k.erase(std::unique(s.k.begin(), s.k.end()), s.k.end());
    SkirtValue value(profile, lo, rbwHz);
    for (const double k : s.k)
        s.value.push_back(value.at(k * binHz));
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

// The skirt of a line's profile with the receiver's LO profile, for a sweep geometry. A run
// sweeps the same geometry with the same sources hundreds of times, so the last few skirts
// are kept per thread instead of drawn again for every sweep.
const Skirt& skirtOf(const Curve& profile, const Curve& lo, double binHz, double rbwHz,
                     double lastK)
{
    struct Entry
    {
        Curve profile;
        Curve lo;
        double binHz;
        double rbwHz;
        double lastK;
        Skirt skirt;
    };
    constexpr size_t kKept = 8;
    thread_local std::vector<Entry> kept;
    for (const Entry& e : kept) {
        if (e.binHz == binHz && e.rbwHz == rbwHz && e.lastK == lastK &&
            sameCurve(e.profile, profile) && sameCurve(e.lo, lo))
            return e.skirt;
    }
    if (kept.size() == kKept)
        kept.erase(kept.begin());
    kept.push_back({profile, lo, binHz, rbwHz, lastK, makeSkirt(profile, lo, binHz, rbwHz, lastK)});
    return kept.back().skirt;
}

// Adds power x skirt to the bins nearest + side x k for k in [from, to], segment by segment
// of the grid (from >= 1, the first grid offset).
void addSkirt(const Skirt& skirt, double power, long long nearest, int side, long long from,
              long long to, double* added)
{
    const size_t last = skirt.k.size() - 1;
    auto j = static_cast<size_t>(
        std::upper_bound(skirt.k.begin(), skirt.k.end(), static_cast<double>(from)) -
        skirt.k.begin() - 1);
    for (long long k = from; k <= to; ++j) {
        if (j >= last) {
            const double v = power * skirt.value[last];
            for (; k <= to; ++k)
                added[nearest + side * k] += v;
            break;
        }
        const auto gridK = static_cast<long long>(skirt.k[j]);
        const long long end = std::min(to, static_cast<long long>(skirt.k[j + 1]) - 1);
        const double start = power * skirt.value[j];
        const double slope =
            power * (skirt.value[j + 1] - skirt.value[j]) / (skirt.k[j + 1] - skirt.k[j]);
        if (k <= end) {
            sweptlevels::addStraight(added, nearest + side * k, side, start, slope, k - gridK,
                                     end - k + 1);
            k = end + 1;
        }
    }
}

// The skirt of a line several spans away, sampled every 64 bins and drawn straight between
// (it changes little across the span); false when it does not reach above the floor.
bool addDistantSkirt(const Tone& line, double power, const Curve& lo, const SweepSettings& settings,
                     double negligible, double* added)
{
    SkirtValue value(line.phaseNoiseDbcHz, lo, settings.rbwHz);
    auto skirtAt = [&](size_t bin) {
        const double offset = std::fabs(
            settings.startHz + settings.binHz * static_cast<double>(bin) - line.frequencyHz);
        return power * value.at(offset);
    };
    const size_t n = settings.points;
    const size_t nearest = line.frequencyHz < settings.startHz ? 0 : n - 1;
    if (skirtAt(nearest) < negligible)
        return false;
    constexpr size_t kStride = 64;
    for (size_t from = 0, end = 0; from < n; from = end) {
        const size_t to = std::min(n - 1, from + kStride);
        end = to == n - 1 ? n : to; // the last segment takes its end bin too
        const double first = skirtAt(from);
        const double step =
            to > from ? (skirtAt(to) - first) / static_cast<double>(to - from) : 0.0;
        sweptlevels::addStraight(added, static_cast<long long>(from), 1, first, step, 0,
                                 static_cast<long long>(end - from));
    }
    return true;
}

// The noise floor of a sweep before its jitter, in dBm per bin: the receiver's curve sampled
// every 64 bins and drawn straight between (it is smooth on that scale), with the resolution
// bandwidth and the attenuation. A run sweeps the same geometry hundreds of times, so the last
// few floors are kept per thread instead of drawn again for every sweep.
struct NoiseFloor
{
    Curve danl;
    double startHz = 0.0;
    double binHz = 0.0;
    size_t points = 0;
    double offsetDb = 0.0;
    std::vector<double> level;
    double lowest = 0.0; // the curve's lowest sample with the offset: no bin lies below it
    // Per segment of kSegment bins: the power (mW) of the segment's lowest level, a little less,
    // so that a line's power weaker than 40 dB below it (with the sweep's lowest jitter) can
    // be known not to show in any bin of the segment without computing it.
    std::vector<double> segmentFloorMw;
    static constexpr size_t kSegment = sweptlevels::kSegment;
};

const NoiseFloor& noiseFloorOf(const Curve& danl, const SweepSettings& settings, double offsetDb)
{
    constexpr size_t kKept = 4;
    // The most recently used last: a run that sweeps its wide span between narrow sweeps at
    // ever new centres keeps the wide span's floor.
    thread_local std::vector<NoiseFloor> kept;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->startHz == settings.startHz && it->binHz == settings.binHz &&
            it->points == settings.points && it->offsetDb == offsetDb &&
            sameCurve(it->danl, danl)) {
            std::rotate(it, it + 1, kept.end());
            return kept.back();
        }
    }
    if (kept.size() == kKept)
        kept.erase(kept.begin());
    NoiseFloor f{danl, settings.startHz, settings.binHz, settings.points, offsetDb, {}, 0.0, {}};
    const size_t n = settings.points;
    constexpr size_t kStride = 64;
    const size_t coarse = (n + kStride - 1) / kStride + 1;
    std::vector<double> floorDb(coarse);
    danl.sample(settings.startHz, settings.binHz * kStride, coarse, floorDb.data());
    f.level.resize(n);
    for (size_t c = 0, from = 0; from < n; ++c, from += kStride) {
        const double first = floorDb[c] + offsetDb;
        const double step = (floorDb[c + 1] - floorDb[c]) / kStride;
        const size_t to = std::min(n, from + kStride);
        for (size_t i = from; i < to; ++i)
            f.level[i] = first + step * static_cast<double>(i - from);
    }
    f.lowest = *std::min_element(floorDb.begin(), floorDb.end()) + offsetDb;
    // 1e-6 below: far more than the roundings of the powers and of the bins' exp, far less than
    // any line that shows.
    constexpr double kMargin = 1.0 - 1e-6;
    for (size_t from = 0; from < n; from += NoiseFloor::kSegment) {
        const size_t last = std::min(n, from + NoiseFloor::kSegment) - 1;
        f.segmentFloorMw.push_back(
            dbToLinear(std::min(f.level[from], f.level[last]) - SweptTraceRenderer::kNegligibleDb) *
            kMargin);
    }
    kept.push_back(std::move(f));
    return kept.back();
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
    rs.sweepCentreHz = centreHz;
    rs.sweepSpanHz = settings.binHz * static_cast<double>(n - 1);
    const ReceiverResponse::Result response =
        ReceiverResponse::lines(rx, rs, input.tones, input.timebasePpm);

    // Working storage kept per thread: a sweep allocates nothing once a thread has swept as
    // many points before. The lines' power is all zero between sweeps: each sweep clears the
    // bins it touched.
    thread_local std::vector<double> added;
    thread_local std::vector<std::pair<long long, long long>> touched;
    if (added.size() < n)
        added.resize(n, 0.0);
    touched.clear();

    // The noise floor plus seeded jitter.
    const double offsetDb = 10.0 * std::log10(settings.rbwHz) + std::max(rs.attenuationDb, 0.0);
    const NoiseFloor& floor = noiseFloorOf(rx.danlDbmHz, settings, offsetDb);
    const float sigma = static_cast<float>(
        rx.noiseJitterDb * (settings.detector == SweepSettings::Detector::Average ? 0.25 : 1.0));
    const float lowestJitter =
        CounterNoise::addGaussian(input.noiseKey, sigma, floor.level.data(), out, n);
    for (const FloorRaise& band : input.floorRaises) {
        for (size_t i = 0; i < n; ++i) {
            const double f = settings.startHz + settings.binHz * static_cast<double>(i);
            if (f >= band.minHz && (band.maxHz <= 0.0 || f <= band.maxHz))
                out[i] += band.db;
        }
    }
    // No bin lies below this: the curve's lowest sample with the lowest jitter.
    const double lowestFloor = floor.lowest + lowestJitter;

    // The lines, in linear power per bin, over the bins each reaches.
    auto touch = [](long long from, long long to) {
        if (from <= to)
            touched.emplace_back(from, to);
    };
    const double negligible = dbToLinear(lowestFloor - kNegligibleDb);
    // The LO's noise on a line grows with the frequency the LO is tuned to for it, which a wide
    // sweep moves across its span: each line takes the profile scaled to its own frequency.
    auto loProfileAt = [&rx](double lineHz) {
        return rx.phaseNoiseDbcHz.shifted(20.0 *
                                          std::log10(std::max(lineHz, 1.0) / rx.phaseNoiseAtHz));
    };
    const double lastK = 2.0 * static_cast<double>(n);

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
        if (line.spreadHz > 0.0) {
            // A spread carrier: flat over its width, its power per resolution bandwidth; its
            // shoulders flat over one width either side.
            auto addFlat = [&](double lo, double hi, double density) {
                const double first =
                    std::max(0.0, std::ceil((lo - settings.startHz) / settings.binHz));
                long long i = static_cast<long long>(std::min(first, static_cast<double>(n)));
                const long long from = i;
                for (; i <= lastBin; ++i) {
                    if (settings.startHz + settings.binHz * static_cast<double>(i) > hi)
                        break;
                    added[static_cast<size_t>(i)] += density;
                }
                touch(from, i - 1);
            };
            const double density = power * settings.rbwHz / line.spreadHz;
            const double half = line.spreadHz / 2.0;
            addFlat(line.frequencyHz - half, line.frequencyHz + half, density);
            const double shoulder = density * dbToLinear(line.shoulderDbc);
            if (shoulder >= negligible) {
                addFlat(line.frequencyHz - 3.0 * half, line.frequencyHz - half, shoulder);
                addFlat(line.frequencyHz + half, line.frequencyHz + 3.0 * half, shoulder);
            }
            continue;
        }
        const double position = (line.frequencyHz - settings.startHz) / settings.binHz;
        // Beyond a span's width outside it (a narrow sweep beside a strong line) the skirt's
        // grid of 2n bins would not reach across the span: only the skirt shows there, at each
        // bin's own offset.
        const double outside = static_cast<double>(std::max<long long>(lastBin + 1, reachBins));
        if (position < -outside || position > static_cast<double>(lastBin) + outside) {
            if (addDistantSkirt(line, power, loProfileAt(line.frequencyHz), settings, negligible,
                                added.data()))
                touch(0, lastBin);
            continue;
        }
        const auto nearest = static_cast<long long>(std::llround(position));
        const long long lobeFrom = std::max<long long>(0, nearest - reachBins);
        const long long lobeTo = std::min(lastBin, nearest + reachBins);
        // A peak-detecting bin wider than the resolution filter holds the filter's highest
        // response within the bin: a line inside it shows at its full level.
        const double peakHalfBin =
            settings.binHz > settings.rbwHz && settings.detector == SweepSettings::Detector::Peak
                ? settings.binHz / 2.0
                : 0.0;
        for (long long i = lobeFrom; i <= lobeTo; ++i) {
            const double offset =
                settings.startHz + settings.binHz * static_cast<double>(i) - line.frequencyHz;
            const double x = std::max(std::fabs(offset) - peakHalfBin, 0.0) / halfRbw;
            added[static_cast<size_t>(i)] += power * std::exp2(-x * x);
        }
        touch(lobeFrom, lobeTo);
        // The skirt beyond the main lobe, as far out as it can still show above the floor.
        const Skirt& skirt = skirtOf(line.phaseNoiseDbcHz, loProfileAt(line.frequencyHz),
                                     settings.binHz, settings.rbwHz, lastK);
        const auto fades =
            std::partition_point(skirt.tailMax.begin(), skirt.tailMax.end(),
                                 [power, negligible](double v) { return power * v >= negligible; });
        if (fades == skirt.tailMax.begin())
            continue;
        const auto reach =
            static_cast<long long>(skirt.k[static_cast<size_t>(fades - skirt.tailMax.begin() - 1)]);
        const long long aboveTo = std::min(reach, lastBin - nearest);
        const long long belowTo = std::min(reach, nearest);
        addSkirt(skirt, power, nearest, 1, std::max(skirtFrom, -nearest), aboveTo, added.data());
        addSkirt(skirt, power, nearest, -1, std::max(skirtFrom, nearest - lastBin), belowTo,
                 added.data());
        touch(nearest - belowTo, nearest + aboveTo);
    }

    // Each touched bin: the noise the floor made plus the lines, where they show. The lines'
    // ranges merged into runs of bins; over each, two passes, each a short chain of operations
    // per bin that the processor overlaps: the lines' power relative to the noise, then the sum
    // where it shows. The other bins hold no line's power: the noise alone.
    std::sort(touched.begin(), touched.end());
    // The segments' bounds with this sweep's lowest jitter; a band lowered below the floor
    // leaves no bound (every touched bin is computed).
    thread_local std::vector<double> segmentFloor;
    const bool lowered = std::any_of(input.floorRaises.begin(), input.floorRaises.end(),
                                     [](const FloorRaise& band) { return !(band.db >= 0.0); });
    const double jitterMw = dbToLinear(static_cast<double>(lowestJitter)) * (1.0 - 1e-6);
    segmentFloor.resize(floor.segmentFloorMw.size());
    for (size_t k = 0; k < segmentFloor.size(); ++k)
        segmentFloor[k] = lowered ? 0.0 : floor.segmentFloorMw[k] * jitterMw;
    const double showsAbove = dbToLinear(-kNegligibleDb);
    for (size_t r = 0; r < touched.size();) {
        const long long from = std::max<long long>(touched[r].first, 0);
        long long to = touched[r].second;
        for (++r; r < touched.size() && touched[r].first <= to + 1; ++r)
            to = std::max(to, touched[r].second);
        to = std::min(to, lastBin);
        if (from > to)
            continue;
        // A bin weaker than 40 dB below the least noise its segment can hold stays as the noise
        // made it (the comparison in the second pass could not hold), with nothing computed.
        // Both passes run over one block of bins after the other, while the block is in cache:
        // each bin's operations are its own, so the order of the blocks changes no bit.
        constexpr long long kBlock = 4096;
        for (long long block = from; block <= to; block += kBlock) {
            const long long last = std::min(to, block + kBlock - 1);
            sweptlevels::relativeToNoise(added.data(), out, segmentFloor.data(), size_t(block),
                                         size_t(last));
            sweptlevels::addShowing(added.data(), out, showsAbove, size_t(block), size_t(last));
        }
    }
    return response.overflow;
}

} // namespace vtsim
