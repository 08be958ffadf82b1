/*
 * Measures the source power of one YLM700 port at 301 frequencies, each at the four attenuator
 * settings. For each point it sets the generator, reads the level on the USB power sensor and
 * takes the nominal level from the analyzer's estimate. A point passes when the reading lies
 * within plus or minus its band's tolerance of that nominal, and each point is also staged into
 * the results record. run() appends the points frequency by frequency, four settings at a time,
 * and writeReport relies on that order to print one row per frequency with one error cell per
 * setting.
 */
#include "suites/generators/TestSourcePower_YLM700.h"

#include "instruments/Bench.h"
#include "instruments/dut/YLM700Device.h"
#include "instruments/lab/CUSBPowerSensor.h"
#include "report/ReportDocument.h"
#include "session/RizovOziData.h"

#include <limits>

namespace {

// With 301 points at 133.2 MHz steps, the last frequency is 40e6 + 300 × 133.2e6 = 40 GHz.
constexpr double kSourcePowerFirstHz = 40e6;
constexpr double kSourcePowerStepHz = 133.2e6;
// Frequencies below this take the first limit as their tolerance; those at or above it take the
// second.
constexpr double kSourcePowerBandSplitHz = 8e9;
// The level the sensor is told to expect.
constexpr double kSourcePowerSensorHintDbm = 0.0;

} // namespace

TestSourcePower_YLM700::TestSourcePower_YLM700(Bench* bench, Preferences* prefs,
                                               RizovOziData* results, int port)
    : YlmTest(bench, prefs, results, "TestSourcePower_YLM700", port)
{
}

// A limits list too short for the band gives NaN rather than zero, so no point in that band can
// pass.
double TestSourcePower_YLM700::toleranceAt(double frequencyHz, const QVector<double>& limits)
{
    return limits.value(frequencyHz < kSourcePowerBandSplitHz ? 0 : 1,
                        std::numeric_limits<double>::quiet_NaN());
}

QString TestSourcePower_YLM700::errorCell(const TestPoint& point)
{
    // The nominal is the middle of the band, because min and max are the nominal minus and plus
    // the tolerance. For example, a reading of -9.7 dBm against a nominal of -10.0 dBm prints
    // "+0.30".
    const double error = point.actual_val - (point.max_val + point.min_val) / 2.0;
    return QString::asprintf("%+.2f", error) + (point.pass ? QString() : QStringLiteral("*"));
}

void TestSourcePower_YLM700::run()
{
    // When warmEnough() fails, the run returns before anything is driven or staged.
    if (!warmEnough())
        return;
    stopSweepForGenerator();
    // The cast gives null when no sensor is assigned or it is of another type. The run still goes
    // through every point, recording CUSBPowerSensor::kNoReading as the measurement.
    auto* sensor =
        dynamic_cast<CUSBPowerSensor*>(bench->equipmentForRole(StandardType::UsbPowSens));
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section("Source Power");
    // The count comes from kAttenuations, so adding a setting changes the record layout and the
    // report columns together.
    constexpr int kSettings = int(std::size(kAttenuations));
    QVector<TestPoint> points;
    // Frequency is the outer loop, so each group of four consecutive points shares one frequency,
    // in attenuation order.
    for (int i = 0; i < kFrequencies; ++i) {
        const double f = kSourcePowerFirstHz + i * kSourcePowerStepHz;
        for (int k = 0; k < kSettings; ++k) {
            const int attenuation = kAttenuations[k];
            analyzer.setGenerator(port, f, attenuation);
            const double measured = sensor != nullptr
                                        ? sensor->measurePower(f, kSourcePowerSensorHintDbm)
                                        : CUSBPowerSensor::kNoReading;
            const double nominal = analyzer.estimatePowerFromAtten(port, f, attenuation);
            const double t = toleranceAt(f, limits);
            // The abort check comes after this point has been read, and it drops the staged
            // record, so an aborted run leaves no partial results.
            if (consumeAbortRequest()) {
                dropStagedRecord();
                return;
            }
            TestPoint point;
            point.frequency = f;
            point.min_val = nominal - t;
            point.max_val = nominal + t;
            point.actual_val = measured;
            // A NaN estimate or tolerance fails both comparisons, and the sensor's 1000 dBm
            // of no reading lies far above any nominal.
            point.pass = nominal - t <= measured && measured <= nominal + t;
            point.uses_min = true;
            point.uses_max = true;
            points.append(point);
            // Each point takes three slots (f, nominal, measured), laid out by port, then setting,
            // then frequency. For example, port 2, the 10 dB setting (k = 1) and frequency index 5
            // give 3 × ((1×4 + 1) × 301 + 5) = 4530.
            record.setValues(section, 3 * (((port - 1) * kSettings + k) * kFrequencies + i),
                             {f, nominal, measured});
            emit addText(QString::asprintf(
                "Freq %.2f MHz, Atten %d, Val %.2f dBm, Nom %.2f dBm, Error %.2f dB, %s", f / 1e6,
                attenuation, measured, nominal, measured - nominal, point.pass ? "Pass" : "Fail"));
        }
    }
    // This is reached only after all 301 × 4 = 1204 points have been taken.
    completeRun(points);
}

void TestSourcePower_YLM700::writeReport(ReportDocument* document)
{
    // Missing limits print as nan instead of a misleading zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    document->addText(QString::asprintf("\nTest Limit +/- %.2f dB (< 8 GHz) / %.2f dB (> 8 GHz)\n",
                                        limits.value(0, nan), limits.value(1, nan)));
    document->beginTable({{QStringLiteral("Freq\n(MHz)"), 20.0f},
                          {QStringLiteral("Atten\n0 dB"), 20.0f},
                          {QStringLiteral("Atten\n10 dB"), 20.0f},
                          {QStringLiteral("Atten\n20 dB"), 20.0f},
                          {QStringLiteral("Atten\n30 dB"), 20.0f}},
                         true, true);
    constexpr int kSettings = int(std::size(kAttenuations));
    // Points that do not fill a whole frequency are not printed.
    for (int first = 0; first + kSettings <= testPoints.size(); first += kSettings) {
        // The row's frequency comes from the first of its four points. The next four cells follow
        // the 0, 10, 20, 30 dB order of the columns.
        QVector<QVariant> row{QString::asprintf("%.2f", testPoints[first].frequency / 1e6)};
        for (int k = 0; k < kSettings; ++k)
            row.append(errorCell(testPoints[first + k]));
        document->addRow(row);
    }
    document->endTable();
}
