/*
 * Measures the frequency error of a 1 GHz carrier in ppm and judges it against the first limit. If
 * the operator agrees, it trims the generator's reference in three measure-and-trim steps and
 * stores the trim. run() measures, records the point and then emits the blocking UpdateTimebase,
 * so the question and any trimming finish before run() ends. The trim is written to flash only
 * when the last measured error is within kThresholdPpm.
 */
#include "suites/generators/XkdTimebaseTest.h"

#include "core/PromptService.h"
#include "instruments/dut/XKDDevice.h"
#include "suites/analyzers/SharedReports.h"

#include <cmath>

namespace {

constexpr double kXkdTimebaseCarrierHz = 1e9;
constexpr double kXkdTimebaseCarrierDbm = 0.0;
// A peak below this (or none) means no carrier reaches the analyzer.
constexpr double kXkdTimebaseLowestDbm = -5.0;
constexpr int kXkdTimebaseAdjustSteps = 3;
// The first sweep is used for judging. The adjust sweep keeps the same carrier but uses a narrower
// second setting (10 kHz against 50 kHz), presumably the span.
const XkdSweep kXkdTimebaseSweep{kXkdTimebaseCarrierHz, 50e3, 20.0, 5.0, 5.0};
const XkdSweep kXkdTimebaseAdjustSweep{kXkdTimebaseCarrierHz, 10e3, 20.0, 20.0, 5.0};

double xkdPpmOf(double frequencyHz)
{
    // The offset from 1 GHz scaled to parts per million: a peak at 1 000 000 150 Hz gives 150 *
    // 1e6 / 1e9 = 0.15 ppm.
    return (frequencyHz - kXkdTimebaseCarrierHz) * 1e6 / kXkdTimebaseCarrierHz;
}

bool xkdCarrierFound(double levelDbm)
{
    // A level that is no number is no carrier either.
    return levelDbm >= kXkdTimebaseLowestDbm;
}

} // namespace

XkdTimebaseTest::XkdTimebaseTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                 const char* className)
    : XkdGeneratorTest(bench, prefs, results, className, XkdKind::Timebase)
{
    // With a blocking queued connection, the emit in run() does not return until AskUpdateTimebase
    // has run on the receiver's thread.
    connect(this, &XkdTimebaseTest::UpdateTimebase, this, &XkdTimebaseTest::AskUpdateTimebase,
            Qt::BlockingQueuedConnection);
}

void XkdTimebaseTest::writeReport(ReportDocument* document)
{
    writeTimebaseReport(*this, document);
}

void XkdTimebaseTest::run()
{
    RizovOziData& record = stageRecord();
    generator().recal();
    // The carrier is on only for the sweep. abort() turns it off before the result is judged, on
    // every path.
    generator().outputCw(kXkdTimebaseCarrierHz, kXkdTimebaseCarrierDbm);
    const auto [level, frequency] = sweepPeak(kXkdTimebaseSweep);
    generator().abort();

    // A missing carrier gives no point. The run ends with the line, no staged record and no
    // points, unless an abort came first, which ends it silently.
    if (!xkdCarrierFound(level)) {
        if (abortedBeforePoint())
            return;
        dropStagedRecord();
        emit addText(QStringLiteral("No RF input detected"));
        testPoints.clear();
        emit testJustFinished();
        return;
    }
    const double error = xkdPpmOf(frequency);
    // QVector::value gives 0.0 when the entry has no limit, so the pass band then shrinks to
    // exactly 0 ppm.
    const double limit = limits.value(0);
    const TestPoint point = within(kXkdTimebaseCarrierHz, -limit, limit, error);
    // An abort after the sweep still ends the run before anything is recorded or asked.
    if (abortedBeforePoint())
        return;

    record.setValue(XKDSection::Timebase, 0, error);
    emit addText(QString::asprintf("%.2f ppm %s", error, point.pass ? "Pass" : "Fail"));
    storeRun({point});
    // Blocks here until the operator has answered and any adjustment has finished.
    emit UpdateTimebase(error);
    emit testJustFinished();
}

void XkdTimebaseTest::AskUpdateTimebase(double /*errorPpm*/)
{
    // An abort meanwhile answers No.
    if (testPoints.isEmpty() || !promptsAllowed())
        return;
    QString text = QStringLiteral("Would You like to adjust the 10MHz reference correction for "
                                  "your %1?\n\n")
                       .arg(QString::fromLatin1(model().name));
    // The note only adds advice: the operator can still choose to adjust a passing unit.
    if (std::fabs(testPoints.first().actual_val) < kThresholdPpm)
        text += QStringLiteral(
            "Based on your test results (passed), the adjustment is not recommended.\n\n");
    text += QStringLiteral("WARNING: If you choose to make the adjustment, the software  must be "
                           "manually restarted to ensure the device is using the updated "
                           "reference corrections.");
    if (!prompts().confirmUnitWrite(page, QStringLiteral("Update Correction"), text))
        return;
    adjustReference();
}

void XkdTimebaseTest::adjustReference()
{
    // NaN until the first step measures, so the threshold check below can never pass on an error
    // that was not measured.
    double error = NAN;
    for (int step = 0; step < kXkdTimebaseAdjustSteps; ++step) {
        generator().outputCw(kXkdTimebaseCarrierHz, kXkdTimebaseCarrierDbm);
        const auto [level, frequency] = sweepPeak(kXkdTimebaseAdjustSweep);
        generator().abort();
        if (!xkdCarrierFound(level)) {
            appendTestText(QStringLiteral("No RF input detected for timebase adjustment"));
            return;
        }
        error = xkdPpmOf(frequency);
        // Each step trims by the negative of the error just measured. The next step then measures
        // what is left after that trim.
        generator().adjustTimebaseOffset(-error);
        appendTestText(QString::asprintf("%.10f ppm", error));
    }
    // The last step's error, measured before its own trim, decides.
    if (!(std::fabs(error) <= kThresholdPpm)) {
        appendTestText(QStringLiteral(
            "DAC not written to flash because updated timebase did not meet PPM threshold"));
        return;
    }
    // A negative status is an error code, and statusText turns it into words. Any other value
    // counts as written.
    const int status = generator().storeTimebaseDac();
    if (status < 0)
        appendTestText(QStringLiteral("DAC not written to flash: ") +
                       XKDDevice::statusText(status));
    else
        appendTestText(QStringLiteral("Finished writing DAC to flash"));
}
