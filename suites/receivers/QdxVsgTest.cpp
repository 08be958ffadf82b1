/*
 * Tests the QDX unit's built-in signal generator and writes its tables; the Measure given at
 * construction chooses between one amplitude path and two ratio paths. run and writeReport only
 * dispatch. runAmplitude reads the generator through the USB power sensor, and runRatio reads it
 * with the bench's MZ unit as the analyzer; each stages a record, appends TestPoints and completes
 * the run. checkEquipment adds the MZ analyzer to the needs of the ratio classes, whose
 * standard-equipment list is empty. The amplitude report regroups the 1,200 flat points into one
 * row per frequency and one column per level.
 */
#include "suites/receivers/QdxVsgTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/Bench.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/QDXDevice.h"
#include "instruments/lab/CUSBPowerSensor.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/SharedReports.h"

namespace {

// The generator's levels; the set-up's 10 dB pad puts each 10 dB lower at the sensor.
constexpr double kQdxVsgLevelsDbm[QdxVsgTest::kLevelCount] = {-20.0, -10.0, 0.0};
constexpr double kQdxVsgPadDb = 10.0;
// The feedthrough and image runs' tone, and the analyzer's sweep around each line.
constexpr double kQdxVsgRatioLevelDbm = 0.0;
// The LO feedthrough line is read this far above the tone. The image is read at twice this offset,
// 46.875 MHz.
constexpr double kQdxVsgLoOffsetHz = 23.4375e6;
constexpr double kQdxVsgImageOffsetHz = 46.875e6;
// Image points at this frequency and above take the second limit.
constexpr double kQdxVsgImageLowBandHz = 500e6;

double qdxVsgLinePeak(MZDevice& mz, double centre)
{
    // Only the level, the first member of the peak pair, is kept.
    return mz.sweepPeak(centre, 10e6, 10e3, 3e3, 10.0, 0, 0, 1, 2, 0, 0).first;
}

} // namespace

QdxVsgTest::QdxVsgTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                       const char* className, Measure measure)
    : ReceiverTest(bench, prefs, results, className, 0, ReceiverDut::Family::QDX,
                   measure == Measure::Amplitude
                       ? std::vector<StandardType>{StandardType::UsbPowSens}
                       : std::vector<StandardType>{}),
      measure(measure)
{
}

bool QdxVsgTest::checkEquipment(bool probeDut)
{
    // The base result is not used directly: its findings are read back from missingText, which
    // this appends to, so the return covers both checks.
    ReceiverTest::checkEquipment(probeDut);
    // The analyzer is the bench's MZ as the Equipment page opened it: never probed here.
    if (measure != Measure::Amplitude && !bench->mzDevice.isOpen())
        missingText += QStringLiteral("Missing Spectrum Analyzer\n");
    return missingText.isEmpty();
}

void QdxVsgTest::run()
{
    if (measure == Measure::Amplitude)
        runAmplitude();
    else
        runRatio();
}

void QdxVsgTest::runAmplitude()
{
    QDXDevice& qdx = bench->qdxDevice;
    auto* sensor =
        dynamic_cast<CUSBPowerSensor*>(bench->equipmentForRole(StandardType::UsbPowSens));
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section("VSG Amplitude Accuracy");
    // One tolerance applies to every level and frequency.
    const double tolerance = limits.value(0);
    QVector<TestPoint> points;
    points.reserve(kLevelCount * kAmplitudeFrequencies);

    for (int k = 0; k < kLevelCount; ++k) {
        const double level = kQdxVsgLevelsDbm[k];
        // The expected sensor levels come out as -30, -20 and -10 dBm.
        const double expected = level - kQdxVsgPadDb;
        for (int j = 0; j < kAmplitudeFrequencies; ++j) {
            if (consumeAbortRequest())
                return;
            // f runs from 50 MHz at j = 0 up to 20 GHz at j = 399.
            const double f = kAmplitudeStepHz * (j + 1);
            qdx.startGeneratorOutput(f, level);
            // Without a sensor, every point gets the same value as an unanswered read. The run
            // still walks all 1,200 points, and each one fails.
            const double reading =
                sensor != nullptr ? sensor->readPower(f, level) : CUSBPowerSensor::kNoReading;
            // The generator is turned off before the next frequency, and so before any abort
            // return at the top of the loop.
            qdx.abort();

            TestPoint point;
            point.frequency = f;
            point.min_val = expected - tolerance;
            point.max_val = expected + tolerance;
            point.actual_val = reading;
            point.pass =
                isLevelReading(reading) && point.min_val < reading && reading < point.max_val;
            point.uses_min = true;
            point.uses_max = true;
            points.append(point);
            emit addText(QString::asprintf("freq: %.2f MHz min: %.2f max: %.2f val: %.2f %s",
                                           f / 1e6, point.min_val, point.max_val, reading,
                                           point.pass ? "PASS" : "FAIL"));
            // Each level has its own 400 entries, so no level overwrites another's.
            record.setValues(section, 3 * (k * kAmplitudeFrequencies + j), {f, expected, reading});
        }
    }
    completeRun(std::move(points));
}

void QdxVsgTest::runRatio()
{
    QDXDevice& qdx = bench->qdxDevice;
    MZDevice& mz = bench->mzDevice;
    const bool image = measure == Measure::IqImbalance;
    const double offset = image ? kQdxVsgImageOffsetHz : kQdxVsgLoOffsetHz;
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section(image ? "VSG IQ Imbalance" : "VSG LO FT");
    QVector<TestPoint> points;
    points.reserve(kRatioPoints);

    for (int i = 0; i < kRatioPoints; ++i) {
        if (consumeAbortRequest())
            return;
        // f runs from 100 MHz at i = 0 up to 20 GHz at i = 199.
        const double f = kRatioStepHz * (i + 1);
        qdx.startGeneratorOutput(f, kQdxVsgRatioLevelDbm);
        // Both the tone and the line are swept while the generator is still on; it is stopped only
        // after both.
        const double tone = qdxVsgLinePeak(mz, f);
        const double line = qdxVsgLinePeak(mz, f + offset);
        qdx.abort();
        // This is the feedthrough or image line relative to the tone, in dB.
        const double dbc = levelDifference(line, tone);
        // Feedthrough always uses limits.value(0). Image uses value(0) below 500 MHz (100-400 MHz)
        // and value(1) from 500 MHz on.
        const double limit =
            image && f >= kQdxVsgImageLowBandHz ? limits.value(1) : limits.value(0);

        TestPoint point;
        point.frequency = f;
        point.min_val = 0.0;
        point.max_val = limit;
        point.actual_val = dbc;
        point.pass = isLevelReading(tone) && isLevelReading(line) && dbc < limit;
        point.uses_min = false;
        point.uses_max = true;
        points.append(point);
        const char* verdict = point.pass ? "PASS" : "FAIL";
        emit addText(
            image ? QString::asprintf("freq: %.2f MHz image: %.2f dbc Threshold %.2f %s", f / 1e6,
                                      dbc, limit, verdict)
                  : QString::asprintf("freq: %.2f MHz lo: %.2f dbc %s", f / 1e6, dbc, verdict));
        // Each point takes two values, at entries 2i and 2i + 1.
        record.setValues(section, 2 * i, {f, dbc});
    }
    completeRun(std::move(points));
}

void QdxVsgTest::writeReport(ReportDocument* document)
{
    if (measure == Measure::Amplitude)
        writeAmplitudeReport(document);
    else
        writeRatioReport(document);
    // The footnote is written after whichever table was written, and it is given the run's passed
    // flag.
    writeFailedReadingFootnote(document, passed);
}

void QdxVsgTest::writeAmplitudeReport(ReportDocument* document)
{
    document->addText(QString::asprintf("\nTest Limit +/- %.2f dB\n", limits.value(0)));
    document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 25.0f},
                          {QStringLiteral("Output -20\n(dBm)"), 25.0f},
                          {QStringLiteral("Output -10\n(dBm)"), 25.0f},
                          {QStringLiteral("Output 0  \n(dBm)"), 25.0f}},
                         true, true);
    // A list restored short of the 1,200 points leaves the cells it lacks empty, and the rows
    // with no point at all out.
    for (int r = 0; r < kAmplitudeFrequencies; ++r) {
        // The frequency label has no fixed decimals: r = 0 gives 50, and r = 399 gives 20000.
        QVector<QVariant> row{QString::number(kAmplitudeStepHz * (r + 1) / 1e6)};
        bool any = false;
        for (int k = 0; k < kLevelCount; ++k) {
            // Points are stored level by level, so the -10 dBm reading at 50 MHz is
            // testPoints[400].
            const int index = k * kAmplitudeFrequencies + r;
            if (index >= testPoints.size()) {
                row.append(QString());
                continue;
            }
            const TestPoint& p = testPoints.at(index);
            // min and max sit one tolerance either side of expected, so their mean is the expected
            // level and the cell shows the error. For example, -20.35 dBm read against an expected
            // -20 prints -0.35, and a star marks a failed point.
            row.append(QString::asprintf("%+.2f%s", p.actual_val - (p.min_val + p.max_val) / 2.0,
                                         p.pass ? "" : "*"));
            any = true;
        }
        if (any)
            document->addRow(row);
    }
    document->endTable();
}

void QdxVsgTest::writeRatioReport(ReportDocument* document)
{
    const bool image = measure == Measure::IqImbalance;
    document->beginTable(
        {{QStringLiteral("Frequency\n(MHz)"), 25.0f},
         {image ? QStringLiteral("Imbalance\n(dBc)") : QStringLiteral("Feedthrough\n(dBc)"), 25.0f},
         {QStringLiteral("Test Limit\n(dBc)"), 25.0f},
         {QStringLiteral("Result"), 25.0f}},
        true, true);
    for (const TestPoint& p : testPoints) {
        document->addRow({QString::number(p.frequency / 1e6),
                          QString::asprintf("%+.2f%s", p.actual_val, p.pass ? "" : "*"),
                          QString::asprintf("%.2f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
