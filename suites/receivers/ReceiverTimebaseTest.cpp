/*
 * Measures the DUT's timebase error on a lab generator's 8 GHz carrier and, for classes that name
 * a model, offers a coarse-tune adjustment. The class name picks its row of kTimebasePlans, which
 * fixes the family, the question's model and whether the limit is scaled. run sets the carrier,
 * takes the peak of a narrow sweep, converts its offset to ppm, judges it, and stores the record
 * and the point before any question. The question goes to the GUI thread through the blocking
 * queued UpdateTimebase signal, and adjust then tunes on the worker.
 */
#include "suites/receivers/ReceiverTimebaseTest.h"

#include "core/PromptService.h"
#include "instruments/Bench.h"
#include "instruments/lab/CSignalGenerator.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

constexpr double kCarrierHz = 8e9;
constexpr float kCarrierDbm = -5.0f;
constexpr double kCarrierSeenDbm = -15.0; // a peak below this: no carrier
constexpr int kAdjustIterations = 5;

using Family = ReceiverDut::Family;

// The QDX7800 row has a null model, so it never offers the adjustment; it is also the only row
// that keeps the file's limit unscaled.
const TimebasePlan kTimebasePlans[] = {
    {"TestTimebase_QDX7800", Family::QDX, nullptr, false},
    {"TestTimebase_MZ700", Family::MZ, "MZ700A", true},
    {"TestTimebase_NV290", Family::NV, "NV290", true},
    {"TestTimebase_MZ860", Family::MZ, "MZ860", true},
};

const TimebasePlan& timebasePlan(const char* className)
{
    for (const TimebasePlan& plan : kTimebasePlans) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    // An unknown class name stops the program here; qFatal does not return.
    qFatal("Timebase class %s has no plan", className);
}

} // namespace

ReceiverTimebaseTest::ReceiverTimebaseTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                           const char* className)
    : ReceiverTest(bench, prefs, results, className, 0, timebasePlan(className).family,
                   {StandardType::SigGen}),
      plan(timebasePlan(className))
{
    // run emits UpdateTimebase only when the model is non-null, so a class without a model needs
    // no connection.
    if (plan.model != nullptr)
        connect(this, &ReceiverTimebaseTest::UpdateTimebase, this,
                &ReceiverTimebaseTest::AskUpdateTimebase, Qt::BlockingQueuedConnection);
}

double ReceiverTimebaseTest::deriveTestLimit(double fileLimit)
{
    return plan.productionScaled ? deriveLimitScaled15(fileLimit) : fileLimit;
}

void ReceiverTimebaseTest::writeReport(ReportDocument* document)
{
    writeTimebaseReport(*this, document);
}

void ReceiverTimebaseTest::setCarrier()
{
    // The generator's answer is not judged: a carrier that is not there fails the measurement.
    if (auto* generator =
            dynamic_cast<CSignalGenerator*>(bench->equipmentForRole(StandardType::SigGen)))
        generator->setFrequencyAndLevel(float(kCarrierHz), kCarrierDbm);
}

// A 200 kHz span at 1 Hz resolution around the given centre; adjust moves the centre to each
// iteration's peak.
Trace::Peak ReceiverTimebaseTest::measureCarrier(double centre)
{
    AnalyzerDevice::SweepRequest sweep;
    sweep.centre = centre;
    sweep.span = 200e3;
    sweep.rbw = 1.0;
    sweep.vbw = 1.0;
    sweep.referenceLevel = 0.0;
    sweep.detector = plan.family == Family::QDX ? 2 : 1;
    sweep.videoUnits = 2;
    return dut.sweepPeak(sweep);
}

void ReceiverTimebaseTest::run()
{
    setCarrier();
    const Trace::Peak peak = measureCarrier(kCarrierHz);
    // Written negated so that a NaN level also counts as no carrier. An abort is checked first,
    // and it ends the run silently, without the finishing signal.
    if (!(peak.level >= kCarrierSeenDbm)) {
        if (consumeAbortRequest())
            return;
        emit addText(QStringLiteral("No RF input detected"));
        testPoints.clear();
        emit testJustFinished();
        return;
    }

    // For example, a peak at 8,000,004,000 Hz gives 4000 × 1e6 / 8e9 = 0.5 ppm.
    const double ppm = (peak.frequency - kCarrierHz) * 1e6 / kCarrierHz;
    const double limit = limits.value(0);
    TestPoint point;
    // The point is filed at 10 MHz whatever the carrier frequency is.
    point.frequency = 10e6;
    point.min_val = -limit;
    point.max_val = limit;
    point.actual_val = ppm;
    // Both bounds are strict: a limit of 1 ppm fails a reading of exactly 1.0 or -1.0.
    point.pass = -limit < ppm && ppm < limit;
    point.uses_min = true;
    point.uses_max = true;
    // An abort at this point leaves nothing staged or stored.
    if (consumeAbortRequest())
        return;

    RizovOziData& record = stageRecord();
    record.setValue(record.section("Timebase"), 0, ppm);
    emit addText(QString::asprintf("%.2f ppm %s", ppm, point.pass ? "Pass" : "Fail"));
    storeRun({point});

    if (plan.model != nullptr) {
        adjustAccepted = false;
        // The worker blocks here until AskUpdateTimebase has returned on the GUI thread and set
        // adjustAccepted.
        emit UpdateTimebase(ppm);
        if (adjustAccepted)
            adjust();
        // The point and the file are stored: an abort during the question or the adjustment
        // ends only those, and the run completes with what it measured.
        consumeAbortRequest();
    }
    emit testJustFinished();
}

QString ReceiverTimebaseTest::adjustmentQuestion(double ppm) const
{
    const QString model = QString::fromLatin1(plan.model != nullptr ? plan.model : "");
    QString text = QStringLiteral("Would You like to adjust the 10MHz reference correction for "
                                  "your %1?\n\n")
                       .arg(model);
    // For example, -0.03 ppm adds the "not recommended" line, while 0.05 ppm does not.
    if (std::fabs(ppm) < 0.05)
        text += QStringLiteral(
            "Based on your test results(passed), the adjustment is not recommended.\n\n");
    text += QStringLiteral("WARNING: This adjustment should only be made if the timebase on the "
                           "signal generator for this test is better than 1 ppb\n\n");
    text += QStringLiteral("WARNING: If you choose to make the adjustment, the software  must be "
                           "manually restarted to ensure the device is using the updated "
                           "reference corrections.");
    return text;
}

void ReceiverTimebaseTest::AskUpdateTimebase(double)
{
    adjustAccepted = false;
    // With no points, or with prompts not allowed, the answer stays No.
    if (testPoints.isEmpty() || !promptsAllowed())
        return;
    adjustAccepted = prompts().confirmUnitWrite(page, QStringLiteral("Update Correction"),
                                                adjustmentQuestion(testPoints.first().actual_val));
}

void ReceiverTimebaseTest::adjust()
{
    setCarrier();
    dut.reloadStoredTimebase();
    // The loop starts from the coarse-tune word that is read after the stored timebase has been
    // reloaded.
    double tune = dut.coarseTuneValue();
    double centre = kCarrierHz;
    for (int i = 0; i < kAdjustIterations; ++i) {
        if (consumeAbortRequest())
            return;
        const Trace::Peak peak = measureCarrier(centre);
        if (!(peak.level >= kCarrierSeenDbm))
            return;
        centre = peak.frequency;
        // Always against 8 GHz: the error this iteration measured, before its correction.
        const double ppb = (peak.frequency - kCarrierHz) * 1e6 / kCarrierHz * 1000.0;
        // Eight counts per ppb are added to the current word. For example, 2.5 ppb on a word of
        // 30000 gives trunc(30020) = 30020.
        const double next = std::trunc(ppb * 8.0 + tune);
        // The word is 16 bits: a value outside them is never wrapped into the unit.
        if (!(next >= 0.0 && next <= 65535.0)) {
            emit addText(QStringLiteral("Coarse tune value out of range."));
            return;
        }
        tune = next;
        // The range check above keeps this cast exact.
        dut.setCoarseTuneValue(uint16_t(tune));
        emit addText(QString::asprintf("%.2f ppb", ppb));
    }
    // This line is reached only after all five iterations; each early return stores nothing.
    dut.storeTimebase(dut.coarseTuneValue());
}
