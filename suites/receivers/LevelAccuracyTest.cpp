/*
 * Runs one class's plan and reports it. run() stages the record, turns the preselector on when the
 * plan asks, and hands off to measureAll, which walks frequencies, then attenuations and speeds,
 * in the plan's nesting. Each measurePoint sets the source and reads the reference as the plan's
 * timing says, sweeps the DUT, and judges the peak against a window around the expected level. It
 * writes the point to the list and a triple to the record section. The DUT is restored before the
 * outcome is checked, and only a completed run pads the record rows and hands over its points.
 * writeTable and cellPoint later read back the stored testPoints.
 */
#include "suites/receivers/LevelAccuracyTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/Bench.h"
#include "instruments/lab/CPowerMeter.h"
#include "instruments/lab/CSignalGenerator.h"
#include "instruments/lab/CUSBPowerSensor.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"

#include <algorithm>
#include <cmath>

namespace {

// Must match the kAttenuations of LevelAccuracyPlan::pointIndex and recordEntry, or points and
// record entries land in the wrong slots.
constexpr int kAttenuations = 7; // indices 0-6, 5 dB apart
// Limit 1 applies only strictly above this measured frequency; exactly 6 GHz takes limit 0.
constexpr double kSplitLimitAboveHz = 6e9;
constexpr double kRereadWaitMs = 500.0;
const char* const kSpeedNames[] = {"Normal", "Fast"};

} // namespace

// levelAccuracyPlan returns the same static row on each call, so plan stays valid for the object's
// life. planned depends on argument: the MZ860 high class with the option set plans 449
// frequencies instead of 476.
LevelAccuracyTest::LevelAccuracyTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                     const char* className, int argument)
    : ReceiverTest(bench, prefs, results, className, argument, levelAccuracyPlan(className).family,
                   levelAccuracyPlan(className).equipment),
      plan(levelAccuracyPlan(className)), planned(plan.plannedFrequencies(argument)),
      frequencyCount(int(planned.size())), argument(argument)
{
    specBelow6GHz = plan.specBelow6GHz;
    specAbove6GHz = plan.specAbove6GHz;
    // The one-limit classes report and derive from this; the plans set it equal to specBelow6GHz.
    specTolerance = plan.specBelow6GHz;
}

double LevelAccuracyTest::deriveTestLimit(double fileLimit)
{
    switch (plan.limitRule) {
    case LevelAccuracyPlan::LimitRule::File:
        break;
    case LevelAccuracyPlan::LimitRule::AmplitudeSpec:
        return deriveLimitFromAmplitudeSpec(specTolerance);
    case LevelAccuracyPlan::LimitRule::SpecPair:
        // E.g. the MZ700 high class (threshold 2.5, specs 2 and 3): a file limit of 2 gives 1.7 dB
        // and a file limit of 3 gives 2.55 dB.
        return 0.85 * (fileLimit < plan.pairThreshold ? specBelow6GHz : specAbove6GHz);
    }
    return fileLimit;
}

void LevelAccuracyTest::run()
{
    // One slot per frequency, speed and attenuation. E.g. the MZ700 high class has 241 x 2 x 7 =
    // 3374 slots; slots of an aborted run stay default.
    QVector<TestPoint> points(frequencyCount * plan.speeds * kAttenuations);
    RizovOziData& record = stageRecord();
    if (plan.preselector)
        dut.setPreselector(true);
    const bool completed = measureAll(points, record);
    // Whichever way the run ends, the DUT is left as an operator expects it.
    dut.setAttenuation(-1);
    if (plan.preselector)
        dut.setPreselector(false);
    if (!completed)
        return;
    // Uses the measured count so entries from frequencyCount to rowLength repeat the last
    // frequency (449 to 475 for the MZ860 with the option).
    fillRows(record, frequencyCount);
    completeRun(std::move(points));
}

bool LevelAccuracyTest::measureAll(QVector<TestPoint>& points, RizovOziData& record)
{
    for (int i = 0; i < frequencyCount; ++i) {
        // The DUT and the reference are read at the clamped frequency, the source at the planned
        // one. E.g. the low plans' 100 kHz is measured at 125 kHz.
        Frequency f{i, planned[size_t(i)], std::max(planned[size_t(i)], plan.clampHz), 0.0};
        // The nLimits guard keeps the one-limit classes on limit 0 even above 6 GHz.
        f.tolerance =
            nLimits > 1 && f.measured > kSplitLimitAboveHz ? limits.value(1) : limits.value(0);
        if (!plan.sourcePerPoint)
            setSource(f.planned);
        // Passed by reference to measurePoint, so a per-frequency reading serves every point of
        // this frequency; an unread NAN fails the point's check.
        double reference = NAN;
        if (plan.timing == LevelAccuracyPlan::ReferenceTiming::PerFrequency)
            reference = readReference(f.measured);

        if (plan.speedsPerAttenuation) {
            // The attenuation is set once for both speeds, and an abort is only noticed between
            // attenuation settings.
            for (int a = 0; a < kAttenuations; ++a) {
                if (consumeAbortRequest())
                    return false;
                dut.setAttenuation(a);
                for (int s = 0; s < plan.speeds; ++s)
                    measurePoint(f, s, a, reference, points, record);
            }
        } else {
            for (int s = 0; s < plan.speeds; ++s) {
                // Here every point sets its own attenuation inside measurePoint, and an abort is
                // checked before each point.
                for (int a = 0; a < kAttenuations; ++a) {
                    if (consumeAbortRequest())
                        return false;
                    measurePoint(f, s, a, reference, points, record);
                }
            }
        }
    }
    return true;
}

void LevelAccuracyTest::measurePoint(const Frequency& f, int speed, int attenuation,
                                     double& reference, QVector<TestPoint>& points,
                                     RizovOziData& record)
{
    using Timing = LevelAccuracyPlan::ReferenceTiming;
    if (plan.sourcePerPoint)
        setSource(f.planned);
    if (plan.timing == Timing::BeforeSweep)
        reference = readReference(f.measured);
    if (!plan.speedsPerAttenuation)
        dut.setAttenuation(attenuation);

    AnalyzerDevice::SweepRequest sweep;
    // A fixed centre keeps one wide sweep for all tones: 330 MHz with a 640 MHz span covers the
    // preselector plan's 10-650 MHz.
    sweep.centre = plan.fixedCentreHz > 0.0 ? plan.fixedCentreHz : f.measured;
    sweep.span = plan.spanHz;
    sweep.rbw = plan.rbwHz;
    sweep.vbw = plan.vbwHz;
    sweep.referenceLevel = plan.referenceLevelDbm;
    // Speed index 0 (normal) is sent as 1 and index 1 (fast) as 2.
    sweep.speed = 1 + speed;
    sweep.detector = plan.detector;
    sweep.videoUnits = 2;
    const double m = dut.sweepPeakLevel(sweep);

    // Done before the after-sweep reference reading, so the reference is never read with a manual
    // attenuation still set.
    if (plan.attenuationResetPerPoint)
        dut.setAttenuation(-1);
    if (plan.timing == Timing::AfterSweep) {
        reference = readReference(f.measured);
        // At the first attenuation of a frequency the sensor's second reading counts. An abort
        // cuts the wait short; its point is never assigned.
        if (attenuation == 0) {
            waitMs(kRereadWaitMs);
            reference = readReference(f.measured);
        }
    }

    // Expected DUT level. E.g. a reference of -15 dBm behind the 10 dB pad gives -25; with a 1.7
    // dB limit the window is -26.7 to -23.3, and both ends are excluded.
    const double e = reference - plan.padLossDb;
    TestPoint point;
    point.frequency = f.measured;
    point.min_val = e - f.tolerance;
    point.max_val = e + f.tolerance;
    point.actual_val = m;
    point.pass =
        isLevelReading(reference) && isLevelReading(m) && point.min_val < m && m < point.max_val;
    point.uses_min = true;
    point.uses_max = true;
    // pointIndex uses the same nesting as the loop, so the list order is frequency-major, or
    // speed-major when speeds share an attenuation setting.
    points[plan.pointIndex(f.index, speed, attenuation, frequencyCount)] = point;

    const char* verdict = point.pass ? "PASS" : "FAIL";
    // The error printed is the reading less the expected level, which is the deviation the
    // report's cells show.
    emit addText(plan.showsMode
                     ? QString::asprintf("freq: %.2f MHz mode: %s min: %.2f max: %.2f val: %.2f "
                                         "error: %.2f %s",
                                         f.measured / 1e6, kSpeedNames[speed], point.min_val,
                                         point.max_val, m, m - e, verdict)
                     : QString::asprintf("freq: %.2f MHz min: %.2f max: %.2f val: %.2f %s",
                                         f.measured / 1e6, point.min_val, point.max_val, m,
                                         verdict));
    const int entry = plan.recordEntry(f.index, speed, attenuation, argument);
    // Each entry holds three values (measured frequency, expected, reading). E.g. QDX7800 channel
    // 1, one speed, attenuation 2, frequency 5: ((1*1+0)*7+2)*240+5 = 2165, stored from value
    // 6495.
    record.setValues(plan.section, 3 * entry, {f.measured, e, m});
}

double LevelAccuracyTest::readReference(double frequency)
{
    using Reference = LevelAccuracyPlan::Reference;
    // The role is picked by reading kind; if the instrument found there is not of the expected
    // class, the cast fails and NAN results.
    CTestEquipment* role = bench->equipmentForRole(
        plan.reference == Reference::MeterFetch ? StandardType::PowMet : StandardType::UsbPowSens);
    switch (plan.reference) {
    case Reference::SensorRead:
        if (auto* sensor = dynamic_cast<CUSBPowerSensor*>(role))
            return sensor->readPower(frequency, plan.referenceExpectedDbm);
        break;
    case Reference::SensorMeasure:
        if (auto* sensor = dynamic_cast<CUSBPowerSensor*>(role))
            return sensor->measurePower(frequency, plan.referenceExpectedDbm);
        break;
    case Reference::MeterFetch:
        if (auto* meter = dynamic_cast<CPowerMeter*>(role))
            return meter->fetchPower(1, frequency, plan.referenceExpectedDbm);
        break;
    }
    return NAN; // the instrument left the bench: no reading
}

void LevelAccuracyTest::setSource(double frequency)
{
    // The source's answer is not judged: a source that did not follow fails the points.
    if (auto* source = dynamic_cast<CSignalGenerator*>(bench->equipmentForRole(plan.source)))
        source->setFrequencyAndLevel(float(frequency), plan.sourceDbm);
}

void LevelAccuracyTest::fillRows(RizovOziData& record, int measured) const
{
    if (measured <= 0)
        return;
    for (int s = 0; s < plan.speeds; ++s) {
        for (int a = 0; a < kAttenuations; ++a) {
            // The triple of the last measured frequency in this speed and attenuation row is
            // copied into every later entry of the same row and channel block.
            const int last = plan.recordEntry(measured - 1, s, a, argument);
            const std::vector<double> entry{record.value(plan.section, 3 * last),
                                            record.value(plan.section, 3 * last + 1),
                                            record.value(plan.section, 3 * last + 2)};
            for (int i = measured; i < plan.rowLength; ++i)
                record.setValues(plan.section, 3 * plan.recordEntry(i, s, a, argument), entry);
        }
    }
}

void LevelAccuracyTest::writeReport(ReportDocument* document)
{
    document->addText(
        nLimits > 1
            ? QString::asprintf("\nSpec +/- %.2f dB (< 6 GHz) / %.2f dB (> 6 GHz)\nTest Limit "
                                "+/- %.2f dB (< 6 GHz) / %.2f dB (> 6 GHz)\n",
                                specBelow6GHz, specAbove6GHz, limits.value(0), limits.value(1))
            : QString::asprintf("\nSpec +/- %.2f dB\nTest Limit +/- %.2f dB\n", specTolerance,
                                limits.value(0)));
    if (plan.tables == LevelAccuracyPlan::Tables::PerSpeed) {
        for (int s = 0; s < plan.speeds; ++s) {
            document->addText(s == 0 ? QStringLiteral("\nNormal Sweep Mode\n")
                                     : QStringLiteral("\nFast Sweep Mode\n"));
            // One table per speed, so each cell reads a single speed's point.
            writeTable(document, frequencyCount, s, 1);
        }
    } else {
        // All speeds go into one table, and cellPoint picks the reading per cell.
        writeTable(document, frequencyCount, 0, plan.speeds);
    }
    writeFailedReadingFootnote(document, passed);
}

void LevelAccuracyTest::writeTable(ReportDocument* document, int rows, int firstSpeed,
                                   int speedCount) const
{
    QVector<ReportColumn> columns{{QStringLiteral("Frequency\n(MHz)"), 16.0f}};
    for (int a = 0; a < kAttenuations; ++a)
        columns.append({QStringLiteral("Atten %1 dB").arg(5 * a), 12.0f});
    document->beginTable(columns, true, true);
    for (int row = 0; row < rows; ++row) {
        // A list shorter than the plan (a session of another version) shows what it holds:
        // empty cells for the points it lacks, no row where it has none.
        QVector<QVariant> cells(1);
        const TestPoint* first = nullptr;
        for (int a = 0; a < kAttenuations; ++a) {
            const TestPoint* p = cellPoint(row, a, firstSpeed, speedCount, rows);
            if (p == nullptr) {
                cells.append(QString());
                continue;
            }
            if (first == nullptr)
                first = p;
            // The window is symmetric about the expected level, so this is reading minus expected.
            // E.g. -24.2 against -25 shows "+0.80"; "*" marks a failed point.
            cells.append(QString::asprintf("%+.2f%s", p->actual_val - (p->min_val + p->max_val) / 2,
                                           p->pass ? "" : "*"));
        }
        if (first == nullptr)
            continue;
        const int normal = plan.pointIndex(row, 0, 0, rows);
        // The frequency comes from the normal-speed, attenuation-0 point when the list holds it,
        // else from the first cell shown.
        cells[0] = (normal < testPoints.size() ? testPoints[normal] : *first).frequency / 1e6;
        document->addRow(cells);
    }
    document->endTable();
}

const TestPoint* LevelAccuracyTest::cellPoint(int row, int attenuation, int firstSpeed,
                                              int speedCount, int rows) const
{
    // Of a frequency's readings at several speeds the cell shows a failed one over a passing
    // one, else the greatest (the later speed on a tie).
    const TestPoint* shown = nullptr;
    for (int s = firstSpeed; s < firstSpeed + speedCount; ++s) {
        const int index = plan.pointIndex(row, s, attenuation, rows);
        // Indices past a short list are skipped, which leaves the cell empty rather than reading
        // out of range.
        if (index >= testPoints.size())
            continue;
        const TestPoint* p = &testPoints[index];
        if (shown == nullptr || (shown->pass && !p->pass) ||
            (shown->pass == p->pass && p->actual_val >= shown->actual_val))
            shown = p;
    }
    return shown;
}
