/*
 * Measures IF flatness at a 1 GHz carrier. Twenty-one tones at -10 dBm, from -20 to +20 MHz offset
 * in 2 MHz steps, are each read on the power sensor. Each nonzero offset's reading is then judged
 * as a level difference from the offset 0 reading. All readings are taken before any point is
 * formed, because the centre reading, the reference of every point, is the 11th of 21. An abort
 * during the readings returns before any point reaches completeRun. writeReport prints each
 * point's own stored bound, so the 10 MHz split chosen by limitFor shows in the table.
 */
#include "suites/generators/XkdIfFlatnessTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/XKDDevice.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/SharedReports.h"

#include <cmath>

namespace {

constexpr double kXkdIfCarrierHz = 1e9;
constexpr double kXkdIfLevelDbm = -10.0;
constexpr double kXkdIfStepHz = 2e6;
constexpr int kXkdIfSteps = 10; // offsets i x 2 MHz, i = -10 .. 10
// Offsets from this magnitude on are judged by the wide-band limit.
constexpr double kXkdIfWideFromHz = 10e6;

} // namespace

XkdIfFlatnessTest::XkdIfFlatnessTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                     const char* className)
    : XkdGeneratorTest(bench, prefs, results, className, XkdKind::IFFlatness)
{
}

double XkdIfFlatnessTest::limitFor(double offsetHz, const QVector<double>& limits)
{
    // On the 2 MHz grid, offsets of 2 .. 8 MHz in magnitude take limit 0, and 10 .. 20 MHz take
    // limit 1. An absent limit reads as 0 through QVector::value.
    return std::fabs(offsetHz) < kXkdIfWideFromHz ? limits.value(0) : limits.value(1);
}

void XkdIfFlatnessTest::run()
{
    RizovOziData& record = stageRecord();
    generator().recal();
    generator().recal();

    std::vector<double> readings;
    for (int i = -kXkdIfSteps; i <= kXkdIfSteps; ++i) {
        if (abortedBeforePoint())
            return;
        // The tone sits at the carrier plus i x 2 MHz; the sensor is always asked for 1 GHz.
        generator().outputOffsetTone(kXkdIfCarrierHz, kXkdIfLevelDbm, 0.04 * i);
        const double r = readPower(kXkdIfCarrierHz, kXkdIfLevelDbm);
        generator().abort();
        emit addText(QString::asprintf("Freq %.2f GHz, Offset %.2f MHz, Reading %.2f",
                                       kXkdIfCarrierHz / 1e9, i * kXkdIfStepHz / 1e6, r));
        readings.push_back(r);
    }

    // Reading i is stored at i + kXkdIfSteps, so index 10 of the 21 is offset 0.
    const double centre = readings[size_t(kXkdIfSteps)];
    QVector<TestPoint> points;
    for (int i = -kXkdIfSteps; i <= kXkdIfSteps; ++i) {
        // The centre is the reference and gets no point of its own, which leaves 20 points.
        if (i == 0)
            continue;
        const double offset = i * kXkdIfStepHz;
        const double reading = readings[size_t(i + kXkdIfSteps)];
        // Relative to a carrier that was not read, nothing was measured: a silent sensor reads
        // the same everywhere.
        const double value = levelDifference(reading, centre);
        const double limit = limitFor(offset, limits);
        TestPoint point = within(offset, -limit, limit, value);
        // The value can sit inside the bounds even when a reading failed, so the pass is also
        // gated on both readings.
        point.pass = point.pass && isLevelReading(reading) && isLevelReading(centre);
        emit addText(QString::asprintf("Offset: %.2f MHz min: %.2f max: %.2f val: %.2f %s",
                                       offset / 1e6, -limit, limit, value, verdict(point.pass)));
        // Slots run 0 .. 40 in even steps by offset. Slot 20, the centre's, is never written.
        record.setValues(XKDSection::IFFlatness, 2 * (i + kXkdIfSteps), {offset, value});
        points.append(point);
    }
    completeRun(std::move(points));
}

void XkdIfFlatnessTest::writeReport(ReportDocument* document)
{
    document->addText(QString::asprintf(
        "\nTest Limit +/- %.1f dB (<= 20MHz IFBW)\nTest Limit +/- %.1f dB (<= 40MHz IFBW)",
        limits.value(0), limits.value(1)));
    document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 20.0f},
                          {QStringLiteral("Offset\n(MHz)"), 20.0f},
                          {QStringLiteral("Test Limit\n(dB)"), 20.0f},
                          {QStringLiteral("Measured\n(dB)"), 20.0f},
                          {QStringLiteral("Margin\n(dB)"), 20.0f}},
                         true, true);
    for (const TestPoint& p : testPoints) {
        // Each row shows the limit that judged its point: the point's own bound.
        const double limit = p.max_val;
        // The Offset column shows p.frequency because each point's frequency field holds its
        // offset in Hz. The margin is the limit minus the magnitude of the value, so a -0.3 dB
        // deviation under a 0.5 dB limit leaves 0.2.
        document->addRow({QStringLiteral("1 GHz"), p.frequency / 1e6, limit,
                          QString::asprintf("%.2f%s", p.actual_val, p.pass ? "" : "*"),
                          failedReading(p)
                              ? QString()
                              : QString::asprintf("%.2f", limit - std::fabs(p.actual_val))});
    }
    document->endTable();
    writeFailedReadingFootnote(document, passed);
}
