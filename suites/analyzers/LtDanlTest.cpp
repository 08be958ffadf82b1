/*
 * Measures the LT analyzers' displayed noise level band by band and writes the report table.
 * noiseBands builds the class's bands from its Row: generated whole-MHz bands for the LT390, fixed
 * edges for the LT12. run sweeps each band broadly and feeds the trace to addGroupMedians. It then
 * either reads the highest median directly or passes it to narrowReading, which sizes its sweep
 * with narrowWindow. The Median accumulator and the no-data flag carry across consecutive LT12
 * bands that keep medians, so those bands must be walked in rising order, and only the last of
 * them gives a point. writeReport formats the points in the order run appended them.
 */
#include "suites/analyzers/LtDanlTest.h"

#include "core/LogCategories.h"
#include "core/MeasurementHelpers.h"
#include "instruments/dut/AnalyzerDevice.h"
#include "report/ReportDocument.h"

#include <QtDebug>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

// The per-class constants, found by class name. run compares the LT12 thresholds against a band's
// start s; the LT390 rows carry zeros there, and run never reads them for those rows.
struct LtDanlTest::Row
{
    const char* className;
    bool lt390;                      // the generated LT390 bands, each with its narrow sweep
    std::vector<double> fixedLimits; // by limit index; empty: the file's
    std::vector<double> edgesHz;     // the LT12's bands, edge to edge
    // The LT12 thresholds (Hz), by band start s.
    double finerResolutionBelowHz; // RBW 30 Hz below, 300 Hz from here to 500 kHz
    double twentiethGroupsBelowHz; // groups of n/20 bins below, of 100 from here
    double keepMediansUpToHz;      // bands from 200 kHz up to here keep the medians before
    double collectOnlyBelowHz;     // bands above 100 Hz and below this give no point
    double narrowSweepFromHz;      // below: the point is read from the highest median
    double groupRangeLowHz;        // the range low of a point above 200 kHz read so
    LimitRule rule;
};

namespace {

// The reference level of every broad and narrow sweep in the run.
constexpr double kLtDanlReferenceDbm = -70.0;
constexpr double kLtDanlNarrowRbwHz = 1e3;
constexpr double kLtDanlNarrowSpanHz = 100e3;
constexpr double kLtDanlMinimumNarrowSpanHz = 2e3;
constexpr double kLtDanlBroadTrimHz = 100e3; // the LT390's broad sweeps stop 50 kHz short
// The bins per median group, except for LT12 bands starting below twentiethGroupsBelowHz, which
// use n/20 instead.
constexpr int kLtDanlGroupBins = 100;
constexpr double kLtDanlFirstBandLimit = -147.0; // the LT390's 0.1-1 MHz band, in every mode

// The LT390's limit index for a generated band starting at b MHz.
int lt390DanlLimitIndex(int b)
{
    // Lower b gives a higher index. Bands below 10 MHz use index 7, which on the LT390A is -147,
    // the same as the fixed first band. From 11 GHz the index is 0.
    if (b < 10)
        return 7;
    if (b < 100)
        return 6;
    if (b < 3000)
        return 5;
    if (b < 5500)
        return 4;
    if (b < 7000)
        return 3;
    if (b < 8000)
        return 2;
    if (b < 11000)
        return 1;
    return 0;
}

QString ltDanlResult(bool pass)
{
    return pass ? QStringLiteral("Pass") : QStringLiteral("Fail");
}

} // namespace

// A linear search by exact name match. An unknown class stops the program through qFatal, so
// construction never goes on without a row. The rows are a function-local static, so the reference
// kept in row stays valid for the program's lifetime.
const LtDanlTest::Row& LtDanlTest::rowOf(const char* className)
{
    static const Row rows[] = {
        {"TestDANL_LT390A",
         true,
         {-129.0, -134.0, -147.0, -149.0, -145.0, -152.0, -151.0, -147.0},
         {},
         0.0,
         0.0,
         0.0,
         0.0,
         0.0,
         0.0,
         LimitRule::File},
        {"TestDANL_LT390B", true, {}, {}, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, LimitRule::MinusOne},
        {"TestDANL_LT12A",
         false,
         {-123.0, -133.0, -138.0, -138.0, -138.0, -138.0, -148.0, -138.0, -124.0},
         {10.0, 100.0, 1e3, 200e3, 350e3, 500e3, 10e6, 100e6, 1e9, 4.4e9},
         1e3,
         10e6,
         500e3,
         500e3,
         10e6,
         1e3,
         LimitRule::File},
        {"TestDANL_LT12B",
         false,
         {},
         {10.0, 100.0, 10e3, 200e3, 350e3, 500e3, 10e6, 100e6, 1e9, 2.6e9, 3.3e9, 4.4e9},
         10e3,
         500e3,
         350e3,
         350e3,
         500e3,
         10e3,
         LimitRule::MinusOne},
    };
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    qFatal("No DANL row for %s", className);
}

// rowOf is called twice, once for the base's limit rule and once to bind row. Both calls return
// the same static entry.
LtDanlTest::LtDanlTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::LT, {}, rowOf(className).rule),
      row(rowOf(className))
{
}

double LtDanlTest::limitOf(int index) const
{
    // A non-empty fixed table wins over the file and is indexed unchecked. Its length must
    // therefore cover every index noiseBands asks for: 8 for the LT390A (0-7) and 9 for the
    // LT12A's nine bands.
    return row.fixedLimits.empty() ? limits.value(index) : row.fixedLimits[size_t(index)];
}

std::vector<LtDanlTest::NoiseBand> LtDanlTest::noiseBands() const
{
    std::vector<NoiseBand> bands;
    if (row.lt390) {
        // The first LT390 band is fixed at -147 dBm/Hz, whether the other limits come from the
        // table or the file.
        bands.push_back({100e3, 1e6, kLtDanlFirstBandLimit});
        // Whole MHz: 1 MHz wide up to 10 MHz, 10 MHz up to 100 MHz, then 100 MHz to 12.4 GHz.
        for (int b = 1;;) {
            // The band width grows with b. b = 9 gives 9-10 MHz, then b = 10 gives 10-20 MHz, and
            // b = 90 gives 90-100 MHz, followed by 100 MHz steps. At b = 12300 the band
            // 12300-12400 MHz is still added. At b = 12400, 12500 exceeds the limit and the loop
            // stops.
            const int w = b < 10 ? 1 : b < 100 ? 10 : 100;
            if (b + w > 12400)
                break;
            bands.push_back({b * 1e6, (b + w) * 1e6, limitOf(lt390DanlLimitIndex(b))});
            b += w;
        }
        return bands;
    }
    const std::vector<double>& edges = row.edgesHz;
    // Band i runs from edge i to edge i+1 with limit index i, so n edges give n-1 bands: nine for
    // the LT12A and eleven for the LT12B.
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        bands.push_back({edges[i], edges[i + 1], limitOf(int(i))});
    return bands;
}

bool LtDanlTest::addGroupMedians(const std::vector<double>& levels, double startHz, double binHz,
                                 int groupBins, const std::function<bool()>& pollAbort,
                                 Median& highest)
{
    const size_t n = levels.size();
    // A trace too short for the group size is one group: a size of 0 would never advance.
    const size_t size = groupBins > 0 ? size_t(groupBins) : std::max<size_t>(n, 1);
    std::vector<LevelPoint> group;
    group.reserve(size);
    // Groups start every size bins. With 250 bins and size 100 the groups are 0-99, 100-199 and
    // 200-249, the last holding 50 bins.
    for (size_t first = 0; first < n; first += size) {
        // Polling per group lets an abort stop a long trace midway. run then returns without
        // completing.
        if (pollAbort && pollAbort())
            return false;
        group.clear();
        const size_t end = std::min(n, first + size);
        for (size_t i = first; i < end; ++i)
            group.emplace_back(startHz + double(i) * binHz, levels[i]);
        std::stable_sort(group.begin(), group.end(), levelLess);
        // Index size/2 of the sorted group is the upper middle for an even count, e.g. index 50 of
        // 100.
        const LevelPoint& median = group[group.size() / 2];
        // The test is strictly greater, so of equal medians the earliest is kept, across traces as
        // well as groups. The first median always sets highest while found is false.
        if (!highest.found || median.second > highest.level) {
            highest.frequency = median.first;
            highest.level = median.second;
            highest.found = true;
        }
    }
    return true;
}

std::pair<double, double> LtDanlTest::narrowWindow(const NoiseBand& band, double p)
{
    double span = kLtDanlNarrowSpanHz;
    // The span shrinks symmetrically so neither half crosses an edge. For a 1-2 MHz band and p =
    // 1.02 MHz, p - 50 kHz falls below the start, so the span becomes 40 kHz about 1.02 MHz.
    if (band.start > p - span / 2)
        span = 2.0 * (p - band.start);
    if (p + span / 2 > band.stop)
        span = 2.0 * (band.stop - p);
    if (span >= kLtDanlMinimumNarrowSpanHz)
        return {p, span};
    // A median on the band's edge would give no window at all.
    span = kLtDanlMinimumNarrowSpanHz;
    // The centre moves at least 1 kHz inside the band. For example, p = 1.0005 MHz in a 1-2 MHz
    // band gives a 1 kHz span, below the minimum, so the window becomes 2 kHz centred at 1.001
    // MHz. The max keeps the clamp's bounds ordered when the band is narrower than 2 kHz.
    return {std::clamp(p, band.start + span / 2, std::max(band.start + span / 2,
                                                            band.stop - span / 2)),
            span};
}

double LtDanlTest::narrowReading(const NoiseBand& band, double p)
{
    const auto [centre, span] = narrowWindow(band, p);
    Sweep sweep;
    sweep.centre = centre;
    sweep.span = span;
    sweep.rbw = kLtDanlNarrowRbwHz;
    sweep.vbw = 100.0;
    sweep.referenceLevel = kLtDanlReferenceDbm;
    std::vector<double> levels = sweepTrace(sweep);
    // An empty trace gives NaN, which run turns into a point with the line "No sweep data".
    if (levels.empty())
        return NAN;
    const auto middle = levels.begin() + std::ptrdiff_t(levels.size() / 2);
    // nth_element reorders the local vector only enough to put the upper-middle level at middle;
    // the order of the rest is unspecified.
    std::nth_element(levels.begin(), middle, levels.end(), [](double a, double b) {
        return compareDoubles(&a, &b) < 0;
    });
    if (!isLevelReading(*middle))
        return NAN;
    // The median is made per hertz of the 1 kHz RBW, so a median of -120 dBm gives -150 dBm/Hz.
    return *middle - 10.0 * std::log10(kLtDanlNarrowRbwHz);
}

void LtDanlTest::run()
{
    QVector<TestPoint> points;
    // This margin is only logged; 1000 remains if no band gave a reading.
    double smallestMargin = 1000.0;
    Median highest;
    bool groupWithoutData = false; // a sweep of the kept medians' bands gave none
    // An abort returns from run without completeRun, so no points of this run are stored.
    const auto poll = [this] { return consumeAbortRequest(); };

    for (const NoiseBand& band : noiseBands()) {
        const double s = band.start;
        const double e = band.stop;
        double rbw = 100e3;
        double vbw = 10e3;
        int groupBins = kLtDanlGroupBins;
        bool keepMedians = false;
        bool collectOnly = false;
        bool narrow = true;
        double rangeLow = s;
        // The LT390 keeps the defaults: 100 kHz RBW, groups of 100, a point per band, and a narrow
        // reading.
        if (!row.lt390) {
            if (s < 100.0) {
                rbw = 3.0;
                vbw = 0.5;
            } else if (s < row.finerResolutionBelowHz) {
                rbw = 30.0;
                vbw = 5.0;
            } else if (s < 500e3) {
                rbw = 300.0;
                vbw = 30.0;
            }
            // On the LT12A this marks the 200k, 350k and 500k bands as keeping medians, and the
            // 1k, 200k and 350k bands as collect-only. The 1 kHz band resets highest and adds its
            // medians, and the next two add theirs. The 500 kHz band then adds its own and gives
            // the one point, ranged from 1 kHz to 10 MHz. On the LT12B the 10k, 200k and 350k
            // bands share a point the same way.
            keepMedians = s >= 200e3 && s <= row.keepMediansUpToHz;
            collectOnly = s > 100.0 && s < row.collectOnlyBelowHz;
            narrow = s >= row.narrowSweepFromHz;
            if (s > 200e3)
                rangeLow = row.groupRangeLowHz;
        }

        Sweep broad;
        broad.centre = s + (e - s) / 2;
        // The LT390's broad sweep keeps the band's centre but stops 50 kHz short of each edge; the
        // LT12 sweeps edge to edge.
        broad.span = row.lt390 ? (e - s) - kLtDanlBroadTrimHz : e - s;
        broad.rbw = rbw;
        broad.vbw = vbw;
        broad.referenceLevel = kLtDanlReferenceDbm;
        const std::vector<double> levels = sweepTrace(broad);
        // The group size comes from the actual trace. 401 bins give groups of 20, the last holding
        // 1. Fewer than 20 bins give 0, which addGroupMedians treats as one group.
        if (!row.lt390 && s < row.twentiethGroupsBelowHz)
            groupBins = int(levels.size() / 20);
        // A band that keeps medians continues the previous band's highest and no-data flag; every
        // other band starts afresh. The first band of a shared group does not keep medians, so it
        // clears what earlier bands left.
        if (!keepMedians) {
            highest = Median();
            groupWithoutData = false;
        }
        if (levels.empty()) {
            groupWithoutData = true;
            // No group to look before: the abort is looked at in its place.
            if (poll())
                return;
        } else {
            // The bins' start and spacing are read from the DUT's last trace, so no other sweep
            // may run between sweepTrace and here.
            const Trace& trace = dut().lastTrace();
            if (!addGroupMedians(levels, trace.startFrequency(), trace.binSize(), groupBins, poll,
                                 highest))
                return;
        }
        if (collectOnly)
            continue;

        TestPoint point;
        // Narrow points sit at the highest median and the others at the band's centre, e.g. 5.25
        // MHz for the LT12A's 500 kHz-10 MHz band.
        point.frequency = narrow && highest.found ? highest.frequency : s + (e - s) / 2;
        point.max_val = band.limit;
        point.range.lo = narrow ? s : rangeLow;
        point.range.hi = e;
        double reading = NAN;
        // An empty trace in any of the shared bands, no median, or a median that is no level
        // leaves the reading NaN. The direct reading uses the current band's rbw only: 100 kHz in
        // the LT12A's 500 kHz band, so a median of -90 dBm gives -140 dBm/Hz.
        if (!groupWithoutData && highest.found && isLevelReading(highest.level))
            reading = narrow ? narrowReading(band, highest.frequency)
                             : highest.level - 10.0 * std::log10(rbw);
        if (std::isnan(reading)) {
            // The point is appended without actual_val, so that field keeps TestPoint's default.
            points.append(point);
            emit addText(QStringLiteral("No sweep data"));
            continue;
        }
        point.actual_val = reading;
        // The test is strictly below, so a reading equal to the limit fails.
        point.pass = reading < band.limit;
        points.append(point);
        if (narrow)
            emit addText(QString::asprintf("Range %.2f - %.2f MHz Reading %.2f dBm/Hz %s", s / 1e6,
                                           e / 1e6, reading, point.pass ? "Pass" : "Fail"));
        else
            emit addText(QString::asprintf("Range %.2f - %.2f kHz Reading %.2f dBm/Hz %s",
                                           rangeLow / 1e3, e / 1e3, reading,
                                           point.pass ? "Pass" : "Fail"));
        // The margin is positive for a passing band and negative for a failing one.
        smallestMargin = std::min(smallestMargin, band.limit - reading);
    }
    qCDebug(lcSuites) << "Min diff: " << smallestMargin;
    completeRun(std::move(points));
}

void LtDanlTest::writeReport(ReportDocument* document)
{
    const bool lt390 = row.lt390;
    // The LT390 table gives the range column more room and the result column less.
    const float rangeWidth = lt390 ? 30.0f : 20.0f;
    const float resultWidth = lt390 ? 10.0f : 20.0f;
    document->beginTable({{QStringLiteral("Frequency Range\n(MHz)"), rangeWidth},
                          {QStringLiteral("Peak Frequency\n(MHz)"), 20.0f},
                          {QStringLiteral("Peak Amplitude\n(dBm/Hz)"), 20.0f},
                          {QStringLiteral("Test Limit\n(dBm/Hz)"), 20.0f},
                          {QStringLiteral("Result"), resultWidth}},
                         true, true);
    for (int i = 0; i < testPoints.size(); ++i) {
        const TestPoint& p = testPoints[i];
        const double lo = p.range.lo / 1e6;
        const double hi = p.range.hi / 1e6;
        const double mhz = p.frequency / 1e6;
        QString range;
        QString frequency;
        if (lt390) {
            range = QString::asprintf("%.2f - %.2f", lo, hi);
            // Lower frequencies get more decimals so the MHz figure keeps resolution: 1.5 MHz
            // prints as 1.50000, 250 MHz as 250.000 and 3 GHz as 3000.00.
            const int decimals =
                p.frequency > 1e9 ? 2 : p.frequency > 100e6 ? 3 : p.frequency > 10e6 ? 4 : 5;
            frequency = QString::asprintf("%.*f", decimals, mhz);
        } else if (i < 2) {
            range = QString::asprintf("%.5f - %.5f", lo, hi);
            frequency = QString::asprintf("%.5f", mhz);
        } else {
            range = QString::asprintf("%.2f - %.2f", lo, hi);
            frequency = QString::asprintf("%.2f", mhz);
        }
        document->addRow({range, frequency, QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("%.2f", p.max_val), ltDanlResult(p.pass)});
    }
    document->endTable();
}
