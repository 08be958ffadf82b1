/*
 * Measures LO leakage on the KR80 models. For each of the row's four RF ranges, the DUT is tuned
 * in 360 MHz steps while the lab spectrum analyzer, centred at RF plus the range's offset, reads
 * its peak. rowOf picks the row by class name; run resolves the revision-dependent offset, walks
 * the ranges in order and completes the run. Each point is judged strictly below the first file
 * limit, and writeReport tabulates RF, LO, amplitude and limit.
 */
#include "suites/analyzers/KrLoLeakageTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/Bench.h"
#include "instruments/dut/KRDevice.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "report/ReportDocument.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// One class's settings: four ranges measured in the listed order, the DUT gain of the tuning
// sweeps and the limit rule.
struct KrLoLeakageTest::Row
{
    // One RF range: its start and stop (Hz) and the IF offset (Hz) of the LO above it; an offset
    // of 0 is the KR80C's low offset, read from its hardware revision.
    struct Range
    {
        double startHz;
        double stopHz;
        double offsetHz;
    };
    const char* className;
    Range ranges[4];
    // KR80A tunes at gain 1, the others at gain 3.
    int gain;
    LimitRule rule;
};

namespace {

// Example: 20 MHz to 1.89 GHz is measured at 20, 380, 740, 1100, 1460 and 1820 MHz, six points.
constexpr double kLoStepHz = 360e6;
// It is compared exactly, and only the KR80C rows hold it.
constexpr double kRevisionLowOffset = 0.0; // a range whose offset follows the revision
constexpr double kLowOffsetHz = 1.26e9;
constexpr double kRevision2LowOffsetHz = 1.22e9;

QString loNumber(double value)
{
    return QString::asprintf("%.2f", value);
}

} // namespace

const KrLoLeakageTest::Row& KrLoLeakageTest::rowOf(const char* className)
{
    static const Row rows[] = {
        {"TestLOLeakage_KR80A",
         {{20e6, 1.89e9, 2.42e9},
          {1.9e9, 3.15e9, 1.26e9},
          {3.16e9, 5.11e9, 2.42e9},
          {5.12e9, 6e9, 1.26e9}},
         1,
         LimitRule::File},
        {"TestLOLeakage_KR80C",
         {{20e6, 1.89e9, 2.42e9},
          {1.9e9, 3.15e9, kRevisionLowOffset},
          {3.16e9, 5.11e9, 2.42e9},
          {5.12e9, 6e9, kRevisionLowOffset}},
         3,
         LimitRule::MinusOne},
        {"TestLOLeakage_KR80D",
         {{30e6, 1.8e9, 2.38e9},
          {1.82e9, 4.2e9, 1.22e9},
          {4.22e9, 5.58e9, 2.38e9},
          {5.6e9, 6e9, 1.22e9}},
         3,
         LimitRule::MinusOne},
    };
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    // An unknown class stops the program through qFatal.
    qFatal("No LO leakage row for %s", className);
}

// row refers into the static table, so it outlives any single run.
KrLoLeakageTest::KrLoLeakageTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::KR, {StandardType::SpecAn},
                   rowOf(className).rule),
      row(rowOf(className))
{
}

void KrLoLeakageTest::run()
{
    // The lab analyzer is set up once; only its centre moves afterwards.
    if (auto* analyzer =
            dynamic_cast<CSpectrumAnalyzer*>(bench->equipmentForRole(StandardType::SpecAn)))
        analyzer->configure(-50.0, 0.0, 2.5e9, 20e3, 1e3, 1e3);

    // The KR80C's low offset follows its hardware revision, read before the first range.
    const bool byRevision = std::any_of(std::begin(row.ranges), std::end(row.ranges),
                                        [](const Row::Range& r) {
                                            return r.offsetHz == kRevisionLowOffset;
                                        });
    // && stops before hardwareRevision for rows without the marker, so only the KR80C reads its
    // revision. Revision 2 gives 1.22 GHz; every other revision gives 1.26 GHz.
    const double lowOffsetHz = byRevision && kr().hardwareRevision() == 2 ? kRevision2LowOffsetHz
                                                                          : kLowOffsetHz;
    QVector<TestPoint> points;
    for (const Row::Range& range : row.ranges) {
        const double offsetHz =
            range.offsetHz == kRevisionLowOffset ? lowOffsetHz : range.offsetHz;
        // No abort is looked at between ranges or steps; all four ranges are always measured.
        measureLoLeakageRange(range.startHz, range.stopHz, offsetHz, points);
    }

    if (consumeAbortRequest())
        return;
    completeRun(std::move(points));
}

void KrLoLeakageTest::measureLoLeakageRange(double startHz, double stopHz, double offsetHz,
                                            QVector<TestPoint>& points)
{
    auto* analyzer =
        dynamic_cast<CSpectrumAnalyzer*>(bench->equipmentForRole(StandardType::SpecAn));
    const double limit = limits.value(0);
    for (int step = 0;; ++step) {
        const double rf = startHz + step * kLoStepHz;
        // The stop is exclusive: a step landing exactly on it is not measured.
        if (!(rf < stopHz))
            break;
        if (analyzer != nullptr)
            analyzer->setCenterFrequency(rf + offsetHz);

        Sweep tune;
        tune.centre = rf;
        tune.span = 1e6;
        tune.rbw = 10e3;
        tune.vbw = 10e3;
        tune.referenceLevel = 0.0;
        tune.gain = row.gain;
        tune.attenuation = 0;
        // The peak it returns is unused; the sweep only tunes the DUT.
        sweepPeak(tune);

        // NaN when no analyzer is present; limit > NaN is false, so such a point always fails.
        const double amplitude = analyzer != nullptr ? analyzer->peakSearch().first : NAN;
        TestPoint point;
        point.frequency = rf;
        // min_val holds the LO frequency for the report's LO column; uses_min stays unset, so it
        // is never judged.
        point.min_val = rf + offsetHz;
        point.max_val = limit;
        point.actual_val = amplitude;
        point.uses_max = true;
        point.pass = isLevelReading(amplitude) && limit > amplitude;
        points.append(point);
        emit addText(QString::asprintf("Frequency %.2f MHz Peak %.2f %s", rf / 1e6, amplitude,
                                       point.pass ? "Pass" : "Fail"));
    }
}

void KrLoLeakageTest::writeReport(ReportDocument* document)
{
    document->beginTable({{QStringLiteral("RF Freq\n(MHz)"), 20.0f},
                          {QStringLiteral("LO Freq\n(MHz)"), 20.0f},
                          {QStringLiteral("Amplitude\n(dBm)"), 20.0f},
                          {QStringLiteral("Test Limit\n(dBm)"), 20.0f},
                          {QStringLiteral("Result"), 20.0f}},
                         true, true);
    for (const TestPoint& p : testPoints) {
        // Both frequencies are stored in Hz and printed in MHz.
        document->addRow({loNumber(p.frequency / 1e6), loNumber(p.min_val / 1e6),
                          loNumber(p.actual_val), loNumber(p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
