/*
 * Measures how much of the receiver's LO leaks out while it is tuned across each class's grid, and
 * writes the report. For each step the unit is tuned to the RF while a second analyzer reads the
 * level at the LO frequency. QDX units use the bench's MZ device for this, and the other families
 * use the lab spectrum analyzer. Each step becomes a point that passes strictly below the limit of
 * its band, plus an entry in the staged record's "LO Leakage" section. The report shows either the
 * point nearest its limit in each fixed frequency range or every point.
 */
#include "suites/receivers/ReceiverLoLeakageTest.h"

#include "core/MeasurementHelpers.h"
#include "core/Preferences.h"
#include "instruments/Bench.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/ProductionLimits.h"

#include "vt_os.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

// What one class tunes and how it judges: RF = startHz + i x stepHz for `steps` steps (the
// MZ860's option stops at optionSteps), LO = RF + loOffsetHz. The limit index is the number of
// band edges the RF reaches (RF >= edge) or, by LO, the LO passes (LO > edge).
struct ReceiverLoLeakageTest::Grid
{
    const char* className;
    ReceiverDut::Family family;
    int steps;
    int optionSteps; // with the IF-output option; 0: no option
    double startHz;
    double stepHz;
    double loOffsetHz;
    std::vector<double> edgesHz;
    bool edgesByLo;
    // The span of the unit's own tuning sweep, also given to the lab analyzer when it is
    // configured.
    double dutSpanHz;
    double analyzerStartHz; // the lab analyzer's first centre
    int reportRanges;       // 0: the point table
    // When set, limits read from file pass through deriveLimitMinusOne.
    bool productionMinusOne;
};

namespace {

// Example: step 3 is stored at doubles 6 and 7.
constexpr int kLoEntryDoubles = 2; // {RF, level}
constexpr double kLoRbwHz = 10e3;
constexpr double kLoVbwHz = 3e3;
constexpr double kLoDutReferenceDbm = -20.0;
constexpr double kLoAnalyzerReferenceDbm = -30.0;
constexpr double kLoAnalyzerSpanHz = 1e6;
// A range row shows only a point within this margin of its limit.
constexpr double kLoReportMarginDb = 100.0;

// The report ranges' boundaries (MHz): neighbours form one range [lower, upper).
// clang-format off
constexpr double kLoRangeEdgesMHz[] = {
    312.5, 750,   1100,  1400,  1700,  2300,  2600,  3100,  4200,  5000,  5600,
    6000,  6300,  6600,  7000,  7500,  8000,  8600,  9200,  10000, 11000, 12200,
    13300, 13900, 14900, 15500, 16400, 16900, 17500, 18300, 19300, 20000};
// clang-format on

QString loCell(double value)
{
    return QString::asprintf("%.2f", value);
}

QString loPassCell(bool pass)
{
    return pass ? QStringLiteral("Pass") : QStringLiteral("Fail");
}

} // namespace

// A class with no row ends the program through qFatal, so the grid member always refers into the
// static table. Worked example for MZ700: step 126 tunes to 312.5 + 126 x 156.25 = 20000 MHz, with
// its LO at 20039 MHz.
const ReceiverLoLeakageTest::Grid& ReceiverLoLeakageTest::gridOf(const char* className)
{
    using F = ReceiverDut::Family;
    // clang-format off
    static const Grid grids[] = {
        {"TestLOLeakage_QDX7800", F::QDX, 510, 0, 54.6875e6, 39.0625e6, 23.4375e6, {5e9, 12e9},
         false, 1e6, 0.0, 31, false},
        {"TestLOLeakage_MZ700", F::MZ, 127, 0, 312.5e6, 156.25e6, 39e6, {5e9, 10e9, 18e9}, false,
         1e6, 312.5e6, 31, true},
        {"TestLOLeakage_NV290", F::NV, 92, 0, 437.76e6, 153.6e6, 23.04e6, {5e9, 10e9, 12.2e9},
         true, 5e6, 437.76e6, 24, true},
        {"TestLOLeakage_MZ860", F::MZ, 277, 260, 312.5e6, 156.25e6, 39.0625e6, {6e9, 24e9}, false,
         1e6, 312.5e6, 0, true},
    };
    // clang-format on
    for (const Grid& g : grids) {
        if (std::strcmp(g.className, className) == 0)
            return g;
    }
    qFatal("LO leakage class %s has no grid", className);
}

// The last base argument lists SpecAn for every family but QDX. QDX units read the LO on the
// bench's MZ device, which checkEquipment checks instead.
ReceiverLoLeakageTest::ReceiverLoLeakageTest(Bench* bench, Preferences* prefs,
                                             RizovOziData* results, const char* className,
                                             int argument)
    : ReceiverTest(bench, prefs, results, className, argument, gridOf(className).family,
                   gridOf(className).family == ReceiverDut::Family::QDX
                       ? std::vector<StandardType>{}
                       : std::vector<StandardType>{StandardType::SpecAn}),
      grid(gridOf(className)), argument(argument)
{
}

bool ReceiverLoLeakageTest::checkEquipment(bool probeDut)
{
    // The base check fills missingText, and QDX adds its own line when the bench MZ device is
    // closed.
    ReceiverTest::checkEquipment(probeDut);
    if (grid.family == ReceiverDut::Family::QDX && !bench->mzDevice.isOpen())
        missingText += QStringLiteral("Missing Spectrum Analyzer\n");
    return missingText.isEmpty();
}

double ReceiverLoLeakageTest::deriveTestLimit(double fileLimit)
{
    return grid.productionMinusOne ? deriveLimitMinusOne(fileLimit) : fileLimit;
}

int ReceiverLoLeakageTest::stepCount() const
{
    // The option's step count applies only when the argument is nonzero and the grid gives one.
    return argument != 0 && grid.optionSteps > 0 ? grid.optionSteps : grid.steps;
}

double ReceiverLoLeakageTest::rfOf(int step) const
{
    return grid.startHz + step * grid.stepHz;
}

int ReceiverLoLeakageTest::limitIndex(double rf, double lo) const
{
    int index = 0;
    for (double edge : grid.edgesHz) {
        // Example for MZ700, compared by RF with edges at 5, 10 and 18 GHz: an RF of 5 GHz counts
        // the first edge and gives index 1. For NV290, compared by LO, an LO of exactly 5 GHz
        // stays at index 0.
        if (grid.edgesByLo ? lo > edge : rf >= edge)
            ++index;
    }
    return index;
}

TestPoint ReceiverLoLeakageTest::pointFor(double rf, double lo, double level) const
{
    TestPoint point;
    point.frequency = rf;
    // min_val carries the LO frequency for the report's LO column, not a lower limit; uses_min is
    // false.
    point.min_val = lo;
    // value() gives 0.0 when the index lies past the last limit.
    point.max_val = limits.value(limitIndex(rf, lo));
    point.actual_val = level;
    // A NaN level, as from a missing analyzer, fails both tests.
    point.pass = isLevelReading(level) && point.max_val > level;
    point.uses_min = false;
    point.uses_max = true;
    return point;
}

void ReceiverLoLeakageTest::run()
{
    RizovOziData& record = stageRecord();
    QVector<TestPoint> points;
    const bool completed = grid.family == ReceiverDut::Family::QDX
                               ? runWithBenchMz(points, record)
                               : runWithLabAnalyzer(points, record);
    // An aborted run stops here without calling completeRun.
    if (!completed)
        return;

    const int count = stepCount();
    // Example for MZ860 with its option: 260 steps are measured, and entries 260 to 276 become
    // copies of entry 259. The copy counts from entry 0, as the lab-analyzer path writes without a
    // channel offset.
    if (count < grid.steps) {
        // The option's grid stops early: the section still holds every entry, the last repeated.
        const RizovOziSection section = record.section("LO Leakage");
        const std::vector<double> last{record.value(section, (count - 1) * kLoEntryDoubles),
                                       record.value(section, (count - 1) * kLoEntryDoubles + 1)};
        for (int i = count; i < grid.steps; ++i)
            record.setValues(section, i * kLoEntryDoubles, last);
    }
    completeRun(std::move(points));
}

bool ReceiverLoLeakageTest::runWithBenchMz(QVector<TestPoint>& points, RizovOziData& record)
{
    const RizovOziSection section = record.section("LO Leakage");
    // Each QDX channel owns grid.steps entries, so channel 1 of a 510-step grid starts at entry
    // 510.
    const int firstEntry = argument * grid.steps;
    MZDevice& analyzer = bench->mzDevice;
    for (int i = 0; i < stepCount(); ++i) {
        if (consumeAbortRequest()) {
            dut.abortIfOpen();
            return false;
        }
        const double rf = rfOf(i);
        const double lo = rf + grid.loOffsetHz;

        // Tuned with the acquisition left running: the LO leaks out while it runs.
        AnalyzerDevice::SweepRequest tune;
        tune.centre = rf;
        tune.span = grid.dutSpanHz;
        tune.rbw = kLoRbwHz;
        tune.vbw = kLoVbwHz;
        tune.referenceLevel = kLoDutReferenceDbm;
        dut.startSweep(tune);
        // The sweep is started and fetched but not stopped, so the LO is running while the bench
        // MZ reads it. abortIfOpen stops it after the reading and on every early return.
        dut.fetchSweep();
        // An abort cuts the wait short: the step is not measured.
        const bool waited = vtos::sleepMs(kSettleMs);
        if (consumeAbortRequest() || !waited) {
            dut.abortIfOpen();
            return false;
        }
        // A closed bench MZ device gives NaN, which fails the point.
        const double level = analyzer.isOpen()
                                 ? analyzer
                                       .sweepPeak(lo, kLoAnalyzerSpanHz, kLoRbwHz, kLoVbwHz,
                                                  kLoAnalyzerReferenceDbm, 0, 0, 1, 2, 0, 0)
                                       .first
                                 : NAN;
        dut.abortIfOpen();

        const TestPoint point = pointFor(rf, lo, level);
        points.append(point);
        record.setValues(section, (firstEntry + i) * kLoEntryDoubles, {rf, level});
        emit addText(QString::asprintf("Frequency %.2f MHz Peak %.2f %s", rf / 1e6, level,
                                       point.pass ? "Pass" : "Fail"));
    }
    return true;
}

bool ReceiverLoLeakageTest::runWithLabAnalyzer(QVector<TestPoint>& points, RizovOziData& record)
{
    const RizovOziSection section = record.section("LO Leakage");
    auto* analyzer =
        dynamic_cast<CSpectrumAnalyzer*>(bench->equipmentForRole(StandardType::SpecAn));
    // The lab analyzer is configured once, at the grid's first analyzer centre and the unit's
    // span. After that it is only re-centred on each step's LO.
    if (analyzer != nullptr)
        analyzer->configure(kLoAnalyzerReferenceDbm, 0.0, grid.analyzerStartHz, grid.dutSpanHz,
                            kLoRbwHz, kLoVbwHz);
    for (int i = 0; i < stepCount(); ++i) {
        if (consumeAbortRequest())
            return false;
        const double rf = rfOf(i);
        const double lo = rf + grid.loOffsetHz;
        if (analyzer != nullptr)
            analyzer->setCenterFrequency(lo);

        AnalyzerDevice::SweepRequest tune;
        tune.centre = rf;
        tune.span = grid.dutSpanHz;
        tune.rbw = kLoRbwHz;
        tune.vbw = kLoVbwHz;
        tune.referenceLevel = kLoDutReferenceDbm;
        tune.detector = 1;
        tune.videoUnits = 2;
        // The unit's peak sweep tunes it to the RF. Its result is not used.
        dut.sweepPeak(tune);

        // Without a lab analyzer the level is NaN and every point fails.
        const double level = analyzer != nullptr ? analyzer->peakSearch().first : NAN;
        const TestPoint point = pointFor(rf, lo, level);
        points.append(point);
        // Unlike the bench-MZ path, entries start at 0 with no channel offset.
        record.setValues(section, i * kLoEntryDoubles, {rf, level});
        emit addText(QString::asprintf("Frequency %.2f MHz Peak %.2f %s", rf / 1e6, level,
                                       point.pass ? "Pass" : "Fail"));
    }
    return true;
}

void ReceiverLoLeakageTest::writeReport(ReportDocument* document)
{
    // Classes with range rows get the range table. MZ860, with reportRanges 0, lists every point.
    if (grid.reportRanges > 0)
        writeRangeReport(document);
    else
        writePointTable(document);
}

void ReceiverLoLeakageTest::writeRangeReport(ReportDocument* document) const
{
    document->beginTable({{QStringLiteral("Freq Range\n(MHz)"), 30.0f},
                          {QStringLiteral("RF Freq\n(MHz)"), 15.0f},
                          {QStringLiteral("LO Freq\n(MHz)"), 15.0f},
                          {QStringLiteral("Amplitude\n(dBm)"), 15.0f},
                          {QStringLiteral("Test Limit\n(dBm)"), 15.0f},
                          {QStringLiteral("Result"), 10.0f}},
                         true, true);
    for (int r = 0; r < grid.reportRanges; ++r) {
        // The 32 edges make 31 ranges, so a reportRanges of at most 31 keeps r + 1 inside the
        // array; the grids use 31 and 24.
        const double lower = kLoRangeEdgesMHz[r];
        const double upper = kLoRangeEdgesMHz[r + 1];
        // The point nearest its limit; a failed reading before any, the first of equals.
        const TestPoint* chosen = nullptr;
        bool chosenFailedReading = false;
        // A reading that is no level takes the row and keeps it. Among level readings, only
        // margins under 100 dB count, and the smaller margin wins. With margins of 12 and 8 dB,
        // the 8 dB point is shown; on a tie the earlier point stays.
        for (const TestPoint& p : testPoints) {
            // Range bounds are in MHz and compared in Hz, with the lower bound included, so an RF
            // of exactly 750 MHz falls in the second range.
            if (!(p.frequency >= lower * 1e6 && p.frequency < upper * 1e6))
                continue;
            if (!isLevelReading(p.actual_val)) {
                if (!chosenFailedReading) {
                    chosen = &p;
                    chosenFailedReading = true;
                }
                continue;
            }
            const double margin = p.max_val - p.actual_val;
            if (chosenFailedReading || !(margin < kLoReportMarginDb))
                continue;
            if (chosen == nullptr || margin < chosen->max_val - chosen->actual_val)
                chosen = &p;
        }
        if (chosen == nullptr)
            continue; // nothing to show for the range
        // The LO column reads min_val, where pointFor placed the LO frequency.
        document->addRow({QString::asprintf("%.2f - %.2f", lower, upper),
                          loCell(chosen->frequency / 1e6), loCell(chosen->min_val / 1e6),
                          loCell(chosen->actual_val), loCell(chosen->max_val),
                          loPassCell(chosen->pass)});
    }
    document->endTable();
}

void ReceiverLoLeakageTest::writePointTable(ReportDocument* document) const
{
    document->beginTable({{QStringLiteral("RF Freq\n(MHz)"), 20.0f},
                          {QStringLiteral("LO Freq\n(MHz)"), 20.0f},
                          {QStringLiteral("Amplitude\n(dBm)"), 20.0f},
                          {QStringLiteral("Test Limit\n(dBm)"), 20.0f},
                          {QStringLiteral("Result"), 20.0f}},
                         true, true);
    for (const TestPoint& p : testPoints) {
        // Every point gives one row, in the order the points were measured.
        document->addRow({loCell(p.frequency / 1e6), loCell(p.min_val / 1e6), loCell(p.actual_val),
                          loCell(p.max_val), loPassCell(p.pass)});
    }
    document->endTable();
}
