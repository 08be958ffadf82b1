/*
 * Measures the YLM700's noise floor. It loads the factory calibration and makes one two-port sweep
 * at a 100 Hz IF bandwidth under the analyzer's sweep lock. The sweep is corrected, and the worse
 * of corrected S21 and S12 in dB at each frequency is judged against its band's limit. A failing
 * step ends the run early with its message; an abort ends it without one. The report tables only
 * the point with the least margin and charts every point against its limit.
 */
#include "suites/generators/TestDynamicRange_YLM700.h"

#include "instruments/dut/YLM700Device.h"
#include "report/ReportDocument.h"
#include "suites/generators/FactoryCalibration.h"
#include "vnacal/SweepController.h"
#include "vnacal/TraceMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// The bands of the limits, from their lower edge (Hz): index into the four limits.
struct DynamicRangeBand
{
    double fromHz;
    int limit;
};

// Edges ascend, and limitAt keeps the last edge at or below the frequency. So 9 GHz uses limit 3,
// and exactly 10.1 GHz uses limit 1.
constexpr DynamicRangeBand kDynamicRangeBands[] = {
    {0.0, 3}, {100e6, 0}, {2e9, 1}, {8e9, 3}, {10.1e9, 1}, {26.5e9, 2}, {32e9, 3},
};

constexpr double kDynamicRangeIfbwHz = 100.0;

} // namespace

TestDynamicRange_YLM700::TestDynamicRange_YLM700(Bench* bench, Preferences* prefs,
                                                 RizovOziData* results)
    : YlmTest(bench, prefs, results, "TestDynamicRange_YLM700")
{
}

double TestDynamicRange_YLM700::limitAt(double frequencyHz, const QVector<double>& limits)
{
    int index = kDynamicRangeBands[0].limit;
    for (const DynamicRangeBand& band : kDynamicRangeBands) {
        if (frequencyHz >= band.fromHz)
            index = band.limit;
    }
    // A limits list too short for the index yields NaN, and the point then fails, since comparing
    // with NaN is false.
    return limits.value(index, std::numeric_limits<double>::quiet_NaN());
}

double TestDynamicRange_YLM700::floorValue(double s21Db, double s12Db)
{
    if (std::isnan(s21Db) || std::isnan(s12Db))
        return std::numeric_limits<double>::quiet_NaN();
    return std::max(s21Db, s12Db);
}

void TestDynamicRange_YLM700::run()
{
    if (!warmEnough())
        return;
    FactoryCalibration factory;
    if (!factory.load(analyzer)) {
        endEarly(factory.errorText());
        return;
    }
    if (consumeAbortRequest())
        return;
    vnacal::Calibration& calibration = factory.calibration();
    vnacal::Stimulus stimulus = calibration.stimulus;
    // Only the IF bandwidth changes, so the sweep's points stay the calibration's and its error
    // terms fit them.
    stimulus.IFBW = kDynamicRangeIfbwHz;

    vnacal::SweepController controller;
    if (!controller.attach(analyzer.handle())) {
        endEarly(QStringLiteral("Unable to open device to sweep."));
        return;
    }
    vnacal::SweepData sweep;
    int status = 0;
    {
        // The lock is held across configure, sweep and abortSweep, so no other holder of sweepLock
        // sweeps in between.
        const std::lock_guard<std::mutex> sweeping(analyzer.sweepLock());
        controller.configureTwoPort(stimulus, true, true, true, true, false);
        status = controller.lastStatus();
        // Abort ends this sweep from the GUI thread (interruptWorker).
        if (status >= 0 && !abortRequested) {
            sweep = controller.getSweep();
            status = controller.lastStatus();
        }
        // abortSweep is reached on every path through the block: after a failed configure, an
        // abort, or a taken sweep.
        controller.abortSweep();
    }
    if (consumeAbortRequest())
        return;
    // The abort is checked before the status, so an aborted run ends without the device's error
    // text.
    if (status < 0) {
        endEarly(YLM700Device::statusText(status));
        return;
    }

    calibration.BuildCorrections(stimulus);
    // BuildCorrections reports failure only through correctionOn.
    if (!calibration.correctionOn) {
        endEarly(QStringLiteral("Unable to build error terms."));
        return;
    }
    vnacal::SParams corrected;
    calibration.applyCorrection(corrected, sweep, true);
    const QVector<double> frequencies = stimulus.frequencies();
    QVector<double> f21, s21, f12, s12;
    vnacal::toDb(frequencies, corrected.S21, f21, s21);
    vnacal::toDb(frequencies, corrected.S12, f12, s12);

    QVector<TestPoint> points;
    // toDb's outputs may be shorter than the frequency list, so only the common length is judged.
    const int n = std::min({int(frequencies.size()), int(s21.size()), int(s12.size())});
    for (int i = 0; i < n; ++i) {
        TestPoint point;
        point.frequency = frequencies[i];
        point.max_val = limitAt(point.frequency, limits);
        point.actual_val = floorValue(s21[i], s12[i]);
        // The floor must lie at or below the limit. -95 dB against -90 dB passes with a 5 dB
        // margin; a NaN value or limit fails.
        point.pass = point.max_val >= point.actual_val;
        point.uses_max = true;
        points.append(point);
        emit addText(QString::asprintf("%.2f MHz, Meas %.2f, Limit %.2f, %s", point.frequency / 1e6,
                                       point.actual_val, point.max_val,
                                       point.pass ? "Pass" : "Fail"));
    }
    // The results record holds no dynamic range; the file is stored all the same.
    completeRun(points);
}

void TestDynamicRange_YLM700::writeReport(ReportDocument* document)
{
    // The point nearest its limit, the first of equal margins; a point without a reading has
    // the smallest margin of all.
    const TestPoint* nearest = nullptr;
    // The large start lets any real margin replace it, and the strict comparison keeps the first
    // of equal margins.
    double margin = 1000000.0;
    for (const TestPoint& p : testPoints) {
        double m = p.max_val - p.actual_val;
        if (std::isnan(m))
            m = -std::numeric_limits<double>::infinity();
        if (m < margin) {
            margin = m;
            nearest = &p;
        }
    }
    document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 25.0f},
                          {QStringLiteral("Value\n(dB)"), 20.0f},
                          {QStringLiteral("Test Limit\n(dB)"), 20.0f},
                          {QStringLiteral("Margin\n(dB)"), 20.0f},
                          {QStringLiteral("Result"), 15.0f}},
                         true, true);
    if (nearest != nullptr) {
        document->addRow({QString::asprintf("%.2f", nearest->frequency / 1e6),
                          QString::asprintf("%.2f", nearest->actual_val),
                          QString::asprintf("%.2f", nearest->max_val),
                          QString::asprintf("%.2f", nearest->max_val - nearest->actual_val),
                          nearest->pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();

    QList<int> xMhz;
    QList<double> values;
    QList<double> upper;
    for (const TestPoint& p : testPoints) {
        // Chart x values are truncated to whole megahertz.
        xMhz.append(int(p.frequency / 1e6));
        values.append(p.actual_val);
        upper.append(p.max_val);
    }
    document->addImage(
        chartImage(QStringLiteral("Dynamic Range"), xMhz, values, upper, -150.0, -50.0), 1.0);
}
