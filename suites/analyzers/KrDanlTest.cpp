/*
 * Runs the KR80 DANL test from a per-class row. rowOf picks the row by class name at construction.
 * run sweeps each low band and reads it with highestGroupMedian, then readHighBand averages the
 * high sweeps into twelve sub-band peaks. addReading turns each reading into a per-hertz point
 * judged against limitAt, and writeReport tabulates the points. An abort seen where the row polls
 * returns without completeRun; failed readings fail only their own point.
 */
#include "suites/analyzers/KrDanlTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/AnalyzerDevice.h"
#include "report/ReportDocument.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

// One low band: its edges (Hz) and reference level; swept centred on the band, spanning it.
struct KrDanlTest::Band
{
    double lowHz;
    double highHz;
    double referenceDbm;
};

struct KrDanlTest::Row
{
    const char* className;
    std::vector<Band> bands; // in rising frequency; the last starts at 500 kHz
    double highBandLowHz;    // the high sweeps run from here to 6 GHz
    bool steppedLimits;      // KR80A: by frequency up to 300 kHz; else by band, sloped above
    bool pollEverywhere;     // KR80A: every low-band group, every high sweep and sub-band
    // This rule is handed to AnalyzerTest for deriveTestLimit.
    LimitRule rule;
};

namespace {

// Twelve 500 MHz sub-bands reach exactly 6 GHz.
constexpr double kDanlSubBandHz = 500e6;
constexpr int kDanlSubBands = 12;
constexpr double kDanlTopHz = 6e9;
// The per-hertz correction is 10 log10 of the bandwidth: 20 dB at 100 Hz and 60 dB at 1 MHz.
constexpr double kDanlLowRbwHz = 100.0;
constexpr double kDanlHighRbwHz = 1e6;
// Of seven high sweeps the first two are discarded, so five are averaged at a weight of 1/5 each.
constexpr int kDanlHighSweeps = 7;
constexpr int kDanlDiscardedSweeps = 2;
constexpr double kDanlBandSplitHz = 500e3; // groups of 100 below, of 50 from here

int groupBinsOf(double bandHighHz)
{
    // Example: the KR80C band 9 kHz to 500 kHz ends at 500 kHz and takes groups of 100, while 500
    // kHz to 10 MHz takes groups of 50.
    return bandHighHz <= kDanlBandSplitHz ? 100 : 50;
}

QString danlNumber(double value)
{
    return QString::asprintf("%.2f", value);
}

} // namespace

const KrDanlTest::Row& KrDanlTest::rowOf(const char* className)
{
    static const Row rows[] = {
        {"TestDANL_KR80A",
         {{9e3, 100e3, -60.0},
          {100e3, 200e3, -60.0},
          {200e3, 300e3, -60.0},
          {300e3, 400e3, -60.0},
          {400e3, 500e3, -60.0},
          {500e3, 10e6, -60.0}},
         10e6,
         true,
         true,
         LimitRule::File},
        {"TestDANL_KR80C",
         {{9e3, 500e3, -50.0}, {500e3, 10e6, -50.0}},
         10e6,
         false,
         false,
         LimitRule::MinusOne},
        {"TestDANL_KR80D",
         {{9e3, 500e3, -50.0}, {500e3, 30e6, -50.0}},
         30e6,
         false,
         false,
         LimitRule::MinusOne},
    };
    // The lookup is an exact name match; an unknown class stops the program through qFatal.
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    qFatal("No DANL row for %s", className);
}

// rowOf returns a reference into a static table, so row stays valid for the object's whole life.
KrDanlTest::KrDanlTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::KR, {}, rowOf(className).rule),
      row(rowOf(className))
{
}

KrDanlTest::Reading KrDanlTest::highestGroupMedian(const std::vector<double>& levels,
                                                   double startHz, double binHz, int groupBins,
                                                   const std::function<bool()>& pollAbort,
                                                   bool* aborted)
{
    Reading best;
    *aborted = false;
    std::vector<std::pair<double, double>> group; // (level, frequency)
    group.reserve(size_t(groupBins));
    const size_t n = levels.size();
    // Example: 1001 bins in groups of 100 give 11 groups, the last holding a single bin.
    for (size_t first = 0; first < n; first += size_t(groupBins)) {
        // An empty pollAbort is never called, so a band without polling cannot end early.
        if (pollAbort && pollAbort()) {
            *aborted = true;
            return best;
        }
        group.clear();
        const size_t end = std::min(n, first + size_t(groupBins));
        for (size_t i = first; i < end; ++i)
            group.emplace_back(levels[i], startHz + double(i) * binHz);
        // The stable sort keeps equal levels in frequency order, so the median pair is fixed.
        // Example: levels -110, -108, -107, -100 give index 2, the upper middle, at -107.
        std::stable_sort(group.begin(), group.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto& median = group[group.size() / 2];
        // Strictly greater, so the first of equal medians keeps its frequency.
        if (!best.valid || median.first > best.level) {
            best.level = median.first;
            best.frequency = median.second;
            best.valid = true;
        }
    }
    // An empty levels vector leaves best invalid at -1000 dBm.
    best.valid = best.valid && isLevelReading(best.level);
    return best;
}

double KrDanlTest::limitAt(double frequencyHz, int bandIndex) const
{
    if (row.steppedLimits) {
        // KR80A example: 250 kHz takes limit 2 and 350 kHz or any higher frequency takes limit 3.
        if (frequencyHz <= 100e3)
            return limits.value(0);
        if (frequencyHz <= 200e3)
            return limits.value(1);
        if (frequencyHz <= 300e3)
            return limits.value(2);
        return limits.value(3);
    }
    // bandIndex: 0 the band below 500 kHz, 1 the band from it, 2 the high sub-bands.
    if (bandIndex < 2)
        return limits.value(bandIndex);
    // The high sub-bands slope 1.1 dB per GHz. Example: a peak at 3 GHz is judged against limit 2
    // plus 3.3 dB.
    return limits.value(2) + 1.1 * frequencyHz / 1e9;
}

void KrDanlTest::addReading(QVector<TestPoint>& points, const Reading& reading, double lowHz,
                            double highHz, double limit, double perHzDb)
{
    TestPoint point;
    point.frequency = reading.frequency / 1e6; // MHz: the report and stored sessions read it so
    // Example: -120 dBm in 100 Hz becomes -140 dBm/Hz.
    point.actual_val = reading.level - perHzDb;
    point.max_val = limit;
    point.uses_max = true;
    // Strictly below the limit, and only with a valid reading.
    point.pass = reading.valid && limit > point.actual_val;
    // The range stays in Hz; writeReport converts it to MHz.
    point.range.lo = lowHz;
    point.range.hi = highHz;
    points.append(point);
    emit addText(QString::asprintf("Range %.2f - %.2f MHz Reading %.2f dBm/Hz %s", lowHz / 1e6,
                                   highHz / 1e6, point.actual_val, point.pass ? "Pass" : "Fail"));
}

void KrDanlTest::run()
{
    QVector<TestPoint> points;
    const double lowPerHzDb = 10.0 * std::log10(kDanlLowRbwHz);
    for (const Band& band : row.bands) {
        Sweep sweep;
        sweep.centre = 0.5 * (band.lowHz + band.highHz);
        sweep.span = band.highHz - band.lowHz;
        sweep.rbw = kDanlLowRbwHz;
        sweep.vbw = 10.0;
        sweep.referenceLevel = band.referenceDbm;
        // The start and bin size come from lastTrace right after this sweep, so they describe the
        // same levels.
        const std::vector<double> levels = sweepTrace(sweep);
        const Trace& trace = dut().lastTrace();
        // KR80A polls every band; the others poll only bands ending at or below 500 kHz.
        const bool polled = row.pollEverywhere || band.highHz <= kDanlBandSplitHz;
        bool aborted = false;
        Reading reading = highestGroupMedian(
            levels, trace.startFrequency(), trace.binSize(), groupBinsOf(band.highHz),
            polled ? std::function<bool()>([this] { return consumeAbortRequest(); })
                   : std::function<bool()>(),
            &aborted);
        // An abort drops every point so far, and the run is not completed.
        if (aborted)
            return;
        // An invalid reading is placed at the band's low edge, so its limit and report row use
        // that frequency.
        if (!reading.valid)
            reading.frequency = band.lowHz;
        // Band index 0 or 1 matters only without stepped limits; KR80A looks only at the
        // frequency.
        const int bandIndex = band.highHz <= kDanlBandSplitHz ? 0 : 1;
        addReading(points, reading, band.lowHz, band.highHz, limitAt(reading.frequency, bandIndex),
                   lowPerHzDb);
    }

    std::vector<Reading> subBands;
    // readHighBand returns false only for an abort.
    if (!readHighBand(subBands))
        return;
    const double highPerHzDb = 10.0 * std::log10(kDanlHighRbwHz);
    for (int k = 0; k < kDanlSubBands; ++k) {
        if (row.pollEverywhere && consumeAbortRequest())
            return;
        // Example: k = 0 covers 10 or 30 MHz to 500 MHz, and k = 11 covers 5.5 to 6 GHz.
        const double lowHz = k == 0 ? row.highBandLowHz : k * kDanlSubBandHz;
        const double highHz = (k + 1) * kDanlSubBandHz;
        // The copy is taken so that placing an invalid reading at lowHz leaves subBands unchanged.
        Reading reading = subBands[size_t(k)];
        if (!reading.valid)
            reading.frequency = lowHz;
        addReading(points, reading, lowHz, highHz, limitAt(reading.frequency, 2), highPerHzDb);
    }
    completeRun(std::move(points));
}

bool KrDanlTest::readHighBand(std::vector<Reading>& subBands)
{
    // The sub-bands start invalid and stay so on any failure, so each of the twelve points then
    // fails.
    subBands.assign(size_t(kDanlSubBands), Reading());
    Sweep sweep;
    // One sweep spans the whole high band: from 10 MHz this is a 3.005 GHz centre and a 5.99 GHz
    // span.
    sweep.centre = 0.5 * (row.highBandLowHz + kDanlTopHz);
    sweep.span = kDanlTopHz - row.highBandLowHz;
    sweep.rbw = kDanlHighRbwHz;
    sweep.vbw = 1e3;
    sweep.referenceLevel = 0.0;
    sweep.gain = 3;
    sweep.attenuation = 0;

    // The average in dB of the last five sweeps, sized to them: a sweep of another length, an
    // empty one or a bin that is no level fails every sub-band.
    std::vector<double> average;
    bool failed = false;
    const double weight = 1.0 / (kDanlHighSweeps - kDanlDiscardedSweeps);
    for (int s = 0; s < kDanlHighSweeps; ++s) {
        if (row.pollEverywhere && consumeAbortRequest())
            return false;
        const std::vector<double> levels = sweepTrace(sweep);
        // The discarded sweeps are still taken, so the DUT sweeps seven times.
        if (s < kDanlDiscardedSweeps)
            continue;
        if (s == kDanlDiscardedSweeps)
            average.assign(levels.size(), 0.0);
        if (levels.empty() || levels.size() != average.size()) {
            failed = true;
            continue;
        }
        for (size_t i = 0; i < levels.size(); ++i) {
            if (!isLevelReading(levels[i]))
                failed = true;
            // The mean is taken in dB. Example: -80, -82, -81, -79 and -78 average to -80.
            average[i] += weight * levels[i];
        }
    }
    if (failed)
        return true;

    // The bin layout is taken from the last sweep, whose length matched the average.
    const Trace& trace = dut().lastTrace();
    const double startHz = trace.startFrequency();
    const double binHz = trace.binSize();
    for (size_t i = 0; i < average.size(); ++i) {
        const double f = startHz + double(i) * binHz;
        if (f >= kDanlTopHz)
            break;
        // Example: 1.2 GHz falls in sub-band 2, exactly 500 MHz in sub-band 1, and bins below 500
        // MHz in sub-band 0.
        const int k = f < kDanlSubBandHz ? 0 : int(f / kDanlSubBandHz);
        Reading& best = subBands[size_t(k)];
        // Strictly greater, so the first bin wins a tie.
        if (!best.valid || average[i] > best.level) {
            best.level = average[i];
            best.frequency = f;
            best.valid = true;
        }
    }
    return true;
}

void KrDanlTest::writeReport(ReportDocument* document)
{
    document->beginTable({{QStringLiteral("Frequency Range\n(MHz)"), 20.0f},
                          {QStringLiteral("Peak Frequency\n(MHz)"), 20.0f},
                          {QStringLiteral("Peak Amplitude\n(dBm/Hz)"), 20.0f},
                          {QStringLiteral("Test Limit\n(dBm/Hz)"), 20.0f},
                          {QStringLiteral("Result"), 20.0f}},
                         true, true);
    for (const TestPoint& p : testPoints) {
        // Only the range is converted here; the point's frequency is already in MHz.
        document->addRow({QString::asprintf("%.2f - %.2f", p.range.lo / 1e6, p.range.hi / 1e6),
                          danlNumber(p.frequency), danlNumber(p.actual_val), danlNumber(p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
