/*
 * Runs the tracking-generator amplitude test for the plan named by the class. It measures a
 * frequency factor at 1 GHz, reads every grid point's harmonic levels on the receiver or on a lab
 * spectrum analyzer, and turns each row and level's carrier share into an offset. It then reads
 * the carrier on the power meter at each grid level and, after a sensor change, at the plan's low
 * frequencies. Signals emitted between these stages block the run while a prompt asks for
 * recabling. The grid and points are built in locals and replace grid and testPoints only after
 * every stage finishes without an abort.
 */
#include "suites/generators/TrackingAmplitudeTest.h"

#include "core/LogCategories.h"
#include "core/MeasurementHelpers.h"
#include "core/PromptService.h"
#include "instruments/Bench.h"
#include "instruments/lab/CPowerMeter.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "session/TestCatalogue.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/generators/AmplitudeGridReport.h"
#include "suites/generators/TrackingEquipment.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

// Between the generator and the analyzer or Sensor 1.
constexpr double kAmplitudePadDb = 20.0;
// Points of one analyzer frequency, and a point on its own carrier, lie this close (MHz).
constexpr double kAmplitudeSameFrequencyMhz = 10.0;
// The generator's own range: higher points are pre-read from a half or a third of them.
constexpr double kAmplitudeDirectBelowMhz = 12400.0;
constexpr double kAmplitudeHalfBelowMhz = 24800.0;
// The receiver's full-span sweep reads points up to here.
constexpr double kAmplitudeSweepTopMhz = 20000.0;
// A reading counts as settled when it moves by no more than this between rounds (dB).
constexpr double kAmplitudeMeterSettleDb = 0.05;
// At most ten rounds of five readings each follow the first reading.
constexpr int kAmplitudeMeterRounds = 10;
constexpr int kAmplitudeMeterRoundReadings = 5;
// A first reading within kAmplitudeMeterSettleDb of this value is returned at once, without
// settling.
constexpr double kAmplitudeMeterNoReading = 1000.0;

} // namespace

TrackingAmplitudeTest::TrackingAmplitudeTest(Bench* bench, Preferences* prefs,
                                             const char* className)
    : CalTest(bench, prefs, TestCatalogue::row(className), 0),
      plan(trackingAmplitudePlan(className)), spec(plan.spec), grid(plan)
{
    showEstimatedTime();
    // With BlockingQueuedConnection, each emit waits until its slot has run in this object's
    // thread, so run must execute in another thread; the prompt has been answered before measuring
    // resumes.
    connect(this, &TrackingAmplitudeTest::promptUserForEquipmentSwap, this,
            &TrackingAmplitudeTest::PauseForPowMet, Qt::BlockingQueuedConnection);
    connect(this, &TrackingAmplitudeTest::promptUserForSensorSwitchAndCal, this,
            &TrackingAmplitudeTest::PauseForSensorSwitchAndCal, Qt::BlockingQueuedConnection);
    connect(this, &TrackingAmplitudeTest::promptUserForSecondSensorConnect, this,
            &TrackingAmplitudeTest::PauseForSecondSensorConnect, Qt::BlockingQueuedConnection);
}

void TrackingAmplitudeTest::showEstimatedTime()
{
    // The estimate follows whether the receiver is open at the time of the call; checkEquipment
    // refreshes it.
    page->setEstimatedTime(QString::fromLatin1(
        bench->mzDevice.isOpen() ? plan.timeWithReceiver : plan.timeWithoutReceiver));
}

double TrackingAmplitudeTest::deriveTestLimit(double /*fileLimit*/)
{
    // The limit ignores the file's value and comes from spec alone.
    return deriveLimitFromAmplitudeSpec(spec);
}

bool TrackingAmplitudeTest::checkEquipment(bool probeDut)
{
    showEstimatedTime();
    // missingText is cleared here and may grow in the helper and in the four checks below; the
    // result is true only if it is still empty after all of them.
    missingText.clear();
    checkTrackingDutAndAnalyzer(*this, probeDut, QStringLiteral(":/4-process.png"),
                                QStringLiteral(":/4-process-mz700.png"));
    if (bench->equipmentForRole(StandardType::PowMet) == nullptr)
        missingText += QStringLiteral("Missing Power Meter\n");
    if (bench->passiveDeviceForType(StandardType::PowerSensorLo) == nullptr)
        missingText += QStringLiteral("Missing Power Sensor (Low)\n");
    if (bench->passiveDeviceForType(StandardType::PowerSensorHi) == nullptr)
        missingText += QStringLiteral("Missing Power Sensor (High)\n");
    if (bench->passiveDeviceForType(StandardType::Attenuator) == nullptr)
        missingText += QStringLiteral("Missing Attenuator\n");
    return missingText.isEmpty();
}

void TrackingAmplitudeTest::writeReport(ReportDocument* document)
{
    writeAmplitudeGridReport(document, plan, grid, testPoints, spec, limits.value(0), passed);
}

void TrackingAmplitudeTest::saveGrid(QJsonObject& object) const
{
    grid.save(object, plan);
}

void TrackingAmplitudeTest::loadGrid(const QJsonObject& object)
{
    grid.load(object, plan);
}

// --- Prompts

void TrackingAmplitudeTest::recableAfter(const QString& text, int step)
{
    // An abort answers the box's default without asking, and the bench stays as it is.
    if (!promptsAllowed())
        return;
    prompts().message(page, QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, QMessageBox::Ok);
    // cableSetupStep runs only after the box has been closed.
    cableSetupStep(step);
}

void TrackingAmplitudeTest::PauseForPowMet()
{
    recableAfter(QStringLiteral("Now connect the power meter to the %1 with Sensor 1.")
                     .arg(QLatin1String(plan.model)),
                 2);
}

void TrackingAmplitudeTest::PauseForSensorSwitchAndCal()
{
    recableAfter(QStringLiteral("Now attach Sensor 2, connect to ref, and wait for zero and cal."),
                 3);
}

void TrackingAmplitudeTest::PauseForSecondSensorConnect()
{
    recableAfter(QStringLiteral("Now remove the 20dB pad, and connect the power meter to the %1 "
                                "with Sensor 2.")
                     .arg(QLatin1String(plan.model)),
                 4);
}

// --- The run

void TrackingAmplitudeTest::run()
{
    // The receiver measures whenever it is open, also beside a lab analyzer.
    const bool onReceiver = bench->mzDevice.isOpen();
    double k = NAN;
    // frequencyFactor returns false only on an abort.
    if (!frequencyFactor(onReceiver, k))
        return;
    // staged starts as a fresh grid for the plan; the stored grid stays untouched until the end.
    AmplitudeGrid staged(plan);
    QVector<TestPoint> points;
    points.reserve(plan.pointCount());
    const bool harmonicsRead =
        onReceiver ? readHarmonicsOnReceiver(staged) : readHarmonicsOnAnalyzer(staged, k);
    if (!harmonicsRead || !deriveOffsets(staged))
        return;

    emit promptUserForEquipmentSwap();
    if (!measureGridLevels(staged, k, points))
        return;

    emit promptUserForSensorSwitchAndCal();
    // Zeroing is tried only when a meter is present. An abort during it ends the run, but a
    // failure only logs a line and later fails the low-frequency points.
    const bool calibrated = powerMeter() != nullptr && powerMeter()->zeroAndCalibrate();
    if (consumeAbortRequest())
        return;
    if (!calibrated)
        emit addText(QStringLiteral("Zero and calibration failed."));
    emit promptUserForSecondSensorConnect();
    if (!measureLowFrequencies(k, calibrated, points))
        return;
    // An abort during the last reading leaves that reading unfinished.
    if (consumeAbortRequest())
        return;

    // Only here do the new grid and points replace the previous ones, so any earlier return keeps
    // the results of the last complete run.
    grid = std::move(staged);
    testPoints = std::move(points);
    finishRun();
}

bool TrackingAmplitudeTest::frequencyFactor(bool onReceiver, double& k)
{
    if (consumeAbortRequest())
        return false;
    // The generator is set to 1 GHz, so k is the measured frequency over the set one: a reading of
    // 1.000002 GHz gives k = 1.000002, which scales every later analyzer and meter frequency.
    bench->hwDevice.setFrequencyAmplitude(1e9, -10.0);
    double measuredHz = NAN;
    if (onReceiver) {
        measuredHz =
            bench->mzDevice.sweepPeak(1e9, 1e6, 100e3, 100e3, -15.0, 0, 0, 1, 2, 0, 0).second;
    } else if (auto* analyzer = dynamic_cast<CSpectrumAnalyzer*>(
                   bench->equipmentForRole(StandardType::SpecAn))) {
        // A lab spectrum analyzer is used only when the receiver is closed; the second value of
        // measurePeak is the peak's frequency.
        measuredHz = analyzer->measurePeak(1e9, 1e6, 300e3, 300e3, -15.0, 0.0, false).second;
    }
    k = measuredHz / 1e9;
    if (!onReceiver && plan.logsTimebaseOffset)
        qCDebug(lcSuites).nospace() << "Timebase offset: " << k;
    return true;
}

double TrackingAmplitudeTest::analyzerPeak(double frequencyMhz, double referenceDbm, bool preselect)
{
    auto* analyzer =
        dynamic_cast<CSpectrumAnalyzer*>(bench->equipmentForRole(StandardType::SpecAn));
    if (analyzer == nullptr)
        return NAN; // the analyzer left the bench: no reading
    // first is the peak's level, whereas frequencyFactor takes second.
    return analyzer
        ->measurePeak(frequencyMhz * 1e6, 1e6, 300e3, 300e3, referenceDbm, 0.0, preselect)
        .first;
}

bool TrackingAmplitudeTest::readHarmonicsOnAnalyzer(AmplitudeGrid& staged, double k)
{
    // Every point on one analyzer frequency is read in one pass, whatever its row, so that the
    // analyzer's preselector is peaked once per frequency.
    for (int r = 0; r < plan.rowCount; ++r) {
        for (int c = 0; c < plan.harmonicCount; ++c) {
            // Points already read as part of an earlier group are skipped.
            if (staged.points[size_t(r)][size_t(c)].complete)
                continue;
            const double group = staged.points[size_t(r)][size_t(c)].freq;
            bool peakPending = true;
            // Rows are visited from last to first, and every point within 10 MHz of group in any
            // row is read at each of its row's levels.
            for (int rr = plan.rowCount - 1; rr >= 0; --rr) {
                for (AmplitudeGridPoint& p : staged.points[size_t(rr)]) {
                    if (!withinTolerance(p.freq, group, kAmplitudeSameFrequencyMhz))
                        continue;
                    for (int l = 0; l < plan.levelsOf(rr); ++l) {
                        if (consumeAbortRequest())
                            return false;
                        const double v = plan.levelOf(rr, l);
                        // The reference level is 15 dB above the level expected after the 20 dB
                        // pad: v = -12 expects -32 and uses -17.
                        const double reference = v - kAmplitudePadDb + 15.0;
                        if (peakPending &&
                            !withinTolerance(p.freq, p.carrier, kAmplitudeSameFrequencyMhz)) {
                            // The preselector is peaked on the point's frequency made as
                            // directly as the generator can.
                            const double tune = p.freq < kAmplitudeDirectBelowMhz ? p.freq
                                                : p.freq < kAmplitudeHalfBelowMhz ? p.freq / 2.0
                                                                                  : p.freq / 3.0;
                            bench->hwDevice.setFrequencyAmplitude(tune * 1e6, v);
                            // The reading taken while peaking is discarded.
                            analyzerPeak(p.freq * k, reference, true);
                            peakPending = false;
                        }
                        bench->hwDevice.setFrequencyAmplitude(p.carrier * 1e6, v);
                        const double reading =
                            levelOrFailed(analyzerPeak(p.freq * k, reference, peakPending));
                        p.reading[size_t(l)] = reading;
                        peakPending = false;
                        emit addText(QString::asprintf(
                            "frequency: %.2f MHz amplitude: %.2f dBm (%.2f harmonic of %.2f "
                            "@%.1f dBm)",
                            p.freq, reading, p.freq / p.carrier, p.carrier, v - kAmplitudePadDb));
                    }
                    // complete marks the point so the outer loop skips it when it reaches that row
                    // and column later.
                    p.complete = true;
                }
            }
            emit addText(QString());
        }
    }
    return true;
}

bool TrackingAmplitudeTest::readHarmonicsOnReceiver(AmplitudeGrid& staged)
{
    // One full-span sweep per carrier and level holds every point of the row up to 20 GHz.
    for (int r = 0; r < plan.rowCount; ++r) {
        std::vector<AmplitudeGridPoint>& row = staged.points[size_t(r)];
        for (int l = 0; l < plan.levelsOf(r); ++l) {
            if (consumeAbortRequest())
                return false;
            const double v = plan.levelOf(r, l);
            bench->hwDevice.setFrequencyAmplitude(plan.carrierMhz(r) * 1e6, v);
            bench->mzDevice.sweepTrace(9.99995e9, 19.9999e9, 100e3, 100e3, v - 5.0, 0, 0, 1, 2, 0,
                                       0);
            const Trace& trace = bench->mzDevice.lastTrace();
            for (AmplitudeGridPoint& p : row) {
                // Points above 20 GHz keep whatever reading staged already holds for this level.
                if (p.freq > kAmplitudeSweepTopMhz)
                    continue;
                double best = AmplitudeGrid::kNotMeasured;
                // An empty trace or a zero bin size leaves the reading at kNotMeasured.
                if (trace.size() > 0 && trace.binSize() > 0.0) {
                    // The reading is the maximum over bins bin-2 to bin+2, clamped to the trace:
                    // bin 1000 looks at 998 to 1002. A bin outside the trace gives an empty range
                    // and leaves kNotMeasured.
                    const long bin =
                        long((p.freq * 1e6 - trace.startFrequency()) / trace.binSize());
                    for (long b = std::max(0L, bin - 2);
                         b <= std::min(long(trace.size()) - 1, bin + 2); ++b)
                        best = std::max(best, trace.max[size_t(b)]);
                }
                p.reading[size_t(l)] = best;
                emit addText(QString::asprintf(
                    "frequency: %.2f MHz amplitude: %.2f dBm (%.2f harmonic of %.2f @%.1f dBm)",
                    p.freq, best, p.freq / p.carrier, p.carrier, v - kAmplitudePadDb));
            }
        }
    }
    emit addText(QString());
    return true;
}

int TrackingAmplitudeTest::carrierColumn(const std::vector<AmplitudeGridPoint>& row) const
{
    for (size_t c = 0; c < row.size(); ++c) {
        // Returns the first column within 10 MHz of its own carrier, or 0 when no column is.
        if (withinTolerance(row[c].freq, row[c].carrier, kAmplitudeSameFrequencyMhz))
            return int(c);
    }
    return 0;
}

bool TrackingAmplitudeTest::deriveOffsets(AmplitudeGrid& staged)
{
    for (int r = 0; r < plan.rowCount; ++r) {
        const std::vector<AmplitudeGridPoint>& row = staged.points[size_t(r)];
        const int carrier = carrierColumn(row);
        for (int l = 0; l < plan.levelsOf(r); ++l) {
            if (consumeAbortRequest())
                return false;
            // total sums the linear power of every point of the row at level l, the carrier
            // included.
            double total = 0.0;
            for (const AmplitudeGridPoint& p : row)
                total += dbToLinear(p.reading[size_t(l)]);
            const double carrierReading = row[size_t(carrier)].reading[size_t(l)];
            const double carrierPower = dbToLinear(carrierReading);
            // Without a carrier reading the share is unknown, and so is every level derived
            // from it: its points fail.
            const double offset =
                isLevelReading(carrierReading) ? linearToDb(carrierPower / total) : NAN;
            staged.offsets[size_t(r)][size_t(l)] = roundToHundredths(offset);
            const double share = 100.0 * carrierPower / total;
            emit addText(QString::asprintf(
                "frequency: %d MHz @%.1f - offset: %.2f dB carrier percentage: %.2f",
                int(row.front().carrier), plan.levelOf(r, l), readingOrFailed(offset),
                readingOrFailed(share, std::isfinite(offset))));
        }
    }
    emit addText(QString());
    return true;
}

TestPoint TrackingAmplitudeTest::judge(double frequencyHz, double expectedDbm, double value) const
{
    // Every point is judged against limit 0, and the bounds are exclusive, so a reading exactly on
    // a bound fails: expected -32 with limit 2 passes only strictly between -34 and -30.
    const double limit = limits.value(0);
    TestPoint point;
    point.frequency = frequencyHz;
    point.min_val = expectedDbm - limit;
    point.max_val = expectedDbm + limit;
    point.actual_val = readingOrFailed(value);
    point.pass = point.min_val < point.actual_val && point.actual_val < point.max_val;
    point.uses_min = true;
    point.uses_max = true;
    return point;
}

bool TrackingAmplitudeTest::measureGridLevels(const AmplitudeGrid& staged, double k,
                                              QVector<TestPoint>& points)
{
    for (int r = 0; r < plan.rowCount; ++r) {
        const double carrierHz = plan.carrierMhz(r) * 1e6;
        for (int l = 0; l < plan.levelsOf(r); ++l) {
            if (consumeAbortRequest())
                return false;
            const double v = plan.levelOf(r, l);
            bench->hwDevice.setFrequencyAmplitude(carrierHz, v);
            // Waits 100 ms after setting the generator before reading.
            waitMs(100);
            // Sensor 1 sits behind the 20 dB pad, so the carrier is expected 20 dB below the set
            // level.
            const double e = v - kAmplitudePadDb;
            CPowerMeter* meter = powerMeter();
            // The meter is tuned to the carrier frequency scaled by k.
            const double reading =
                meter != nullptr ? meter->fetchPower(1, carrierHz * k, e + 15.0) : NAN;
            // A meter's own failure value is kept as it reads; an unknown offset fails the
            // level derived from it.
            const double level =
                isLevelReading(reading) ? reading + staged.offsets[size_t(r)][size_t(l)] : reading;
            const TestPoint point = judge(carrierHz, e, level);
            // Points are appended row by row and level by level, which matches gridPoint; the last
            // row's longer level list fits because that row comes last.
            points.append(point);
            emit addText(QString::asprintf("frequency: %.2f min: %.2f max: %.2f val: %.2f %s",
                                           point.frequency, point.min_val, point.max_val,
                                           point.actual_val, point.pass ? "PASS" : "FAIL"));
        }
    }
    return true;
}

bool TrackingAmplitudeTest::measureLowFrequencies(double k, bool calibrated,
                                                  QVector<TestPoint>& points)
{
    // Levels outer and frequencies inner give the order of lowFrequencyPoint; the pad is off by
    // now, so each point is expected at the set level v.
    for (double v : plan.levels) {
        for (double f : plan.lowFrequencies) {
            if (consumeAbortRequest())
                return false;
            bench->hwDevice.setFrequencyAmplitude(f, v);
            // Waits 200 ms after setting the generator before reading.
            waitMs(200);
            TestPoint point = judge(f, v, readPowerMeterSettled(f * k, v));
            // A meter that failed its zeroing reads nothing these points can rely on.
            point.pass = point.pass && calibrated;
            points.append(point);
            emit addText(QString::asprintf("frequency: %.2f min: %.2f max: %.2f val: %.2f %s",
                                           point.frequency, point.min_val, point.max_val,
                                           point.actual_val, point.pass ? "PASS" : "FAIL"));
        }
    }
    return true;
}

CPowerMeter* TrackingAmplitudeTest::powerMeter() const
{
    // Null when the role is empty or holds something that is not a CPowerMeter.
    return dynamic_cast<CPowerMeter*>(bench->equipmentForRole(StandardType::PowMet));
}

double TrackingAmplitudeTest::readPowerMeterSettled(double frequencyHz, double levelDbm)
{
    CPowerMeter* meter = powerMeter();
    if (meter == nullptr)
        return NAN;
    // The level passed to the meter is 5 dB above the expected level.
    double r = meter->fetchPower(1, frequencyHz, levelDbm + 5.0);
    // A NaN or the no-reading value ends the reading at once, without settling rounds.
    if (std::isnan(r) || std::fabs(r - kAmplitudeMeterNoReading) <= kAmplitudeMeterSettleDb)
        return r;
    for (int round = 0; round < kAmplitudeMeterRounds; ++round) {
        // The request stays for the run's next check.
        if (abortRequested.load())
            return NAN;
        const double previous = r;
        // Only the fifth reading of a round is compared with the last reading of the previous
        // round: -20.31 then -20.28 differ by 0.03 dB, so -20.28 is returned.
        for (int i = 0; i < kAmplitudeMeterRoundReadings; ++i)
            r = meter->fetchPower(1, frequencyHz, levelDbm + 5.0);
        if (std::isnan(r))
            return r;
        if (std::fabs(r - previous) <= kAmplitudeMeterSettleDb)
            return r;
    }
    return NAN; // never settled: the point fails
}
