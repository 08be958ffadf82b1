/*
 * Measures the XKD's output level in two phases. The sensor phase plays each sensor level at every
 * f_k, reads it with readPower and keeps the -20 dBm readings. Then the blocking switchToMZ prompt
 * re-cables the bench. The analyzer phase reads -20 and -55 dBm peaks on the MZ700A and corrects
 * the -55 dBm peak by the -20 dBm pair. Each point is written into the staged record's five blocks
 * and also appended to a local list, which completeRun receives. writeReport reads those points
 * back by their position in that list.
 */
#include "suites/generators/XkdAmplitudeTest.h"

#include "core/MeasurementHelpers.h"
#include "core/PromptService.h"
#include "instruments/dut/XKDDevice.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace {

// The record's block of each sensor level, in run order (+7, 0, -10, -20 dBm); the analyzer's
// -55 dBm is block 0.
constexpr int kXkdAmplitudeSensorBlocks[] = {4, 3, 2, 1};
constexpr int kXkdAmplitudeAnalyzerBlock = 0;
// The sensor level whose readings are the analyzer phase's reference.
constexpr double kXkdAmplitudeReferenceDbm = -20.0;

// The narrow analyzer sweep around f used for both analyzer-phase readings: 100 kHz span, 1 kHz
// resolution and video bandwidth, and a -25 dBm reference.
XkdSweep xkdAmplitudeSweep(double frequencyHz)
{
    return {frequencyHz, 100e3, 1e3, 1e3, -25.0};
}

} // namespace

XkdAmplitudeTest::XkdAmplitudeTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                   const char* className)
    : XkdGeneratorTest(bench, prefs, results, className, XkdKind::Amplitude)
{
    // Blocking queued: the worker's emit waits until the slot has returned on this object's
    // thread, so the bench is re-cabled before the analyzer phase starts. Emitting it from that
    // same thread would deadlock.
    connect(this, &XkdAmplitudeTest::switchToMZ, this, &XkdAmplitudeTest::notifyToSwitchToMZ,
            Qt::BlockingQueuedConnection);
}

XkdAmplitudeTest::XkdAmplitudeTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                   const char* className, const XkdModel& model)
    : XkdGeneratorTest(bench, prefs, results, className, XkdKind::Amplitude, model)
{
    connect(this, &XkdAmplitudeTest::switchToMZ, this, &XkdAmplitudeTest::notifyToSwitchToMZ,
            Qt::BlockingQueuedConnection);
}

double XkdAmplitudeTest::deriveTestLimit(double /*fileLimit*/)
{
    return deriveLimitFromAmplitudeSpec(specTolerance);
}

void XkdAmplitudeTest::notifyToSwitchToMZ()
{
    if (!promptsAllowed())
        return;
    prompts().message(page, QMessageBox::Information, QStringLiteral("Amplitude Accuracy"),
                      QStringLiteral("Connect MZ700A to DUT with 10 dB pad."), QMessageBox::Ok,
                      QMessageBox::NoButton);
    // An abort while the box was open leaves the bench as it was.
    if (promptsAllowed())
        cableSetupStep(2);
}

void XkdAmplitudeTest::run()
{
    RizovOziData& record = stageRecord();
    const int n = model().points;
    // The one tolerance (dB) both phases apply around their nominal level. With 1.7, the 0 dBm
    // level passes strictly between -1.7 and +1.7 dBm.
    const double tolerance = limits.value(0);
    QVector<TestPoint> points;
    points.reserve(5 * n);
    // Five blocks of the record's N triples, whatever the length of the list measured.
    const int blockSize = record.sectionValueCount(XKDSection::Amplitude) / 5;
    // Each point is a (frequency, level, value) triple at 3k within its block. Take a record laid
    // out for N = 400: it holds 6000 values in blocks of 1200, so a quick run's -20 dBm point k =
    // 2 lands at 1 x 1200 + 6 = 1206.
    auto store = [&](int block, int k, double frequency, double level, double value) {
        record.setValues(XKDSection::Amplitude, block * blockSize + 3 * k,
                         {frequency, level, value});
    };

    // The sensor's -20 dBm readings, the analyzer phase's reference.
    std::vector<double> reference(size_t(n), NAN);
    generator().recal();
    for (size_t l = 0; l < std::size(kSensorLevels); ++l) {
        const double level = kSensorLevels[l];
        generator().recal();
        for (int k = 0; k < n; ++k) {
            if (abortedBeforePoint())
                return;
            const double f = pointFrequency(k);
            generator().outputCw(f, level);
            const double v = readPower(f, level);
            generator().abort();
            TestPoint point = within(f, level - tolerance, level + tolerance, v);
            // A point passes only when it is inside the window and also a real level reading.
            point.pass = point.pass && isLevelReading(v);
            emit addText(QString::asprintf("freq: %.2f MHz min: %.2f max: %.2f val: %.2f %s",
                                           f / 1e6, point.min_val, point.max_val, v,
                                           verdict(point.pass)));
            // kXkdAmplitudeSensorBlocks maps run order to record block: +7 dBm (l = 0) goes to
            // block 4, and -20 dBm (l = 3) goes to block 1.
            store(kXkdAmplitudeSensorBlocks[l], k, f, level, v);
            // The exact comparison holds because the level is taken unchanged from kSensorLevels.
            // The -20 dBm reading at f_k becomes the k-th reference.
            if (level == kXkdAmplitudeReferenceDbm)
                reference[size_t(k)] = v;
            points.append(point);
        }
    }

    // The worker waits here until the cabling prompt on the GUI thread has been answered, or has
    // been skipped because prompts are not allowed.
    emit switchToMZ();
    generator().recal();
    for (int k = 0; k < n; ++k) {
        if (abortedBeforePoint())
            return;
        const double f = pointFrequency(k);
        generator().outputCw(f, kXkdAmplitudeReferenceDbm);
        const double a = sweepPeak(xkdAmplitudeSweep(f)).first;
        generator().abort();
        generator().outputCw(f, kAnalyzerLevel);
        const double b = sweepPeak(xkdAmplitudeSweep(f)).first;
        generator().abort();
        // A difference of readings is no reading when either of the three is none.
        const double ref = reference[size_t(k)];
        const bool measured = isLevelReading(a) && isLevelReading(b) && isLevelReading(ref);
        // The analyzer's offset from the sensor at this frequency, taken from the two -20 dBm
        // readings. Subtracting it from the -55 dBm peak puts that peak on the sensor's scale.
        const double differential = levelDifference(a, ref);
        const double v = readingOrFailed(b - differential, measured);
        // The window around -55 dBm. With a tolerance of 1.7 it runs strictly between -56.7 and
        // -53.3 dBm.
        TestPoint point = within(f, kAnalyzerLevel - tolerance, tolerance + kAnalyzerLevel, v);
        point.pass = point.pass && measured;
        emit addText(QString::asprintf(
            "freq: %.2f MHz differential: %.2f min: %.2f max: %.2f val: %.2f %s", f / 1e6,
            differential, point.min_val, point.max_val, v, verdict(point.pass)));
        // Analyzer points fill record block 0, but in points they follow the 4N sensor points, so
        // the record order and the list order differ.
        store(kXkdAmplitudeAnalyzerBlock, k, f, kAnalyzerLevel, v);
        points.append(point);
    }
    completeRun(std::move(points));
}

void XkdAmplitudeTest::writeReport(ReportDocument* document)
{
    document->addText(QString::asprintf("\nSpec +/- %.1f dB\nTest Limit +/- %.2f dB\n",
                                        specTolerance, limits.value(0)));
    document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 20.0f},
                          {QStringLiteral("Output -55\n(dBm)"), 16.0f},
                          {QStringLiteral("Output -20\n(dBm)"), 16.0f},
                          {QStringLiteral("Output -10\n(dBm)"), 16.0f},
                          {QStringLiteral("Output 0  \n(dBm)"), 16.0f},
                          {QStringLiteral("Output +7\n(dBm)"), 16.0f}},
                         true, true);
    // The points stand by position: N per level, +7 dBm first and -55 dBm last. Points from a
    // session file may be fewer: a missing point's cell stays empty, a row without any is left
    // out.
    const int n = model().points;
    const int count = testPoints.size();
    for (int k = 0; k < n; ++k) {
        // The report's columns are -55, -20, -10, 0 and +7 dBm, given as indices into the run
        // order. With n = 3, row k = 1 reads points 13, 10, 7, 4 and 1.
        const int columns[] = {4 * n + k, 3 * n + k, 2 * n + k, n + k, k};
        QVector<QVariant> row{QString()};
        const TestPoint* first = nullptr;
        for (int index : columns) {
            if (index >= count) {
                row.append(QString());
                continue;
            }
            // A cell shows the level error, which is the reading less the window's centre. For a 0
            // dBm nominal with limits of -1.7 and +1.7, a reading of 0.42 prints "+0.42", and a
            // failed point gets "*" after it.
            const TestPoint& p = testPoints.at(index);
            // The row's frequency comes from the +7 dBm point (index k, the last of columns) when
            // it exists, and otherwise from the first point found.
            if (first == nullptr || index == k)
                first = &p;
            // A failed reading has no level error: its cell holds the mark alone.
            row.append(failedReading(p)
                           ? QStringLiteral("*")
                           : QString::asprintf("%+.2f%s",
                                               p.actual_val - (p.min_val + p.max_val) / 2.0,
                                               p.pass ? "" : "*"));
        }
        // A row whose five indices all lie at or beyond count adds nothing to the table.
        if (first == nullptr)
            continue;
        row[0] = first->frequency / 1e6;
        document->addRow(row);
    }
    document->endTable();
    writeFailedReadingFootnote(document, passed);
}
