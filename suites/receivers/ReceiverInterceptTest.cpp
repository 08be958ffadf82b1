/*
 * Runs the receiver IP2 and IP3 intercept points for each class in RxInterceptPlans and writes
 * their report through writeInterceptReport. run() walks the plan's centres and pauses for the 2
 * GHz equipment swap through a blocking signal. Each point is measured in one of two ways.
 * Levelled mode starts both tones at their start levels and corrects them once per point. Running
 * mode carries one correction per tone from point to point. Each point reads the tones and
 * products off the unit's own sweeps, derives the intercept, stores it in the staged record and
 * prints a line. An early end goes through endEarly, a normal one through completeRun.
 */
#include "suites/receivers/ReceiverInterceptTest.h"

#include "core/MeasurementHelpers.h"
#include "core/PromptService.h"
#include "instruments/Bench.h"
#include "instruments/PassiveDevice.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/lab/CSignalGenerator.h"
#include "suites/analyzers/CouplerPrompt.h"
#include "suites/analyzers/InterceptTest.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"

#include <algorithm>
#include <cmath>

namespace {

// For IP2 points below 500 MHz, both tones get 500 ms to settle before the sweep. The first IP3
// point of a running run waits 1000 ms before its repeat reading.
constexpr double kRxIpSettleBelowHz = 500e6;
constexpr double kRxIpSettleMs = 500.0;
constexpr double kRxIpRepeatMs = 1000.0;
// This value replaces the limit at index 1 when the plan allows the exception and the bench's MZ
// device reports the exception serial.
constexpr double kRxIpExceptionLimitDbm = 50.0;

// One item of the equipment check and the name its "Missing" line gives it.
struct RxIpEquipment
{
    StandardType role;
    const char* shown;
};

// The window is open at both ends, from 1.95 GHz to 2.05 GHz. The swap is asked at every point
// that falls inside it.
bool isRxIpSwapFrequency(double hz)
{
    return hz > 1.95e9 && hz < 2.05e9;
}

} // namespace

ReceiverInterceptTest::ReceiverInterceptTest(Bench* bench, Preferences* prefs,
                                             RizovOziData* results, const char* className,
                                             int argument)
    : ReceiverTest(bench, prefs, results, className, argument, rxInterceptPlan(className).family,
                   {}),
      plan(rxInterceptPlan(className)), argument(argument)
{
    // The plan decides once which box the swap signal opens. The blocking connection keeps the
    // worker in askForEquipmentSwap until the box is closed.
    if (plan.swap == RxInterceptPlan::Swap::Divider)
        connect(this, &ReceiverInterceptTest::promptUserForEquipmentSwap, this,
                &ReceiverInterceptTest::PauseForPowerSplitter, Qt::BlockingQueuedConnection);
    else
        connect(this, &ReceiverInterceptTest::promptUserForEquipmentSwap, this,
                &ReceiverInterceptTest::PauseForDirectionalCoupler, Qt::BlockingQueuedConnection);
}

bool ReceiverInterceptTest::checkEquipment(bool probeDut)
{
    const bool divider = plan.swap == RxInterceptPlan::Swap::Divider;
    const RxIpEquipment items[] = {
        {StandardType::SigGen, "Signal Generator"},
        {StandardType::SigGen2, "Second Signal Generator"},
        {StandardType::DirectionalCouplerLo, "Directional Coupler (Low)"},
        divider ? RxIpEquipment{StandardType::PowerDivider, "Power Divider"}
                : RxIpEquipment{StandardType::DirectionalCouplerHi, "Directional Coupler (High)"},
    };
    missingText.clear();
    if (!dut.isPresent(probeDut))
        missingText += QStringLiteral("Missing DUT\n");
    for (const RxIpEquipment& item : items) {
        // Roles numbered below kFirstPassiveStandard are instruments looked up by role. The
        // coupler and divider roles are looked up as passive devices.
        const bool present = int(item.role) < kFirstPassiveStandard
                                 ? bench->equipmentForRole(item.role) != nullptr
                                 : bench->passiveDeviceForType(item.role) != nullptr;
        if (!present)
            missingText += QStringLiteral("Missing %1\n").arg(QLatin1String(item.shown));
    }
    return missingText.isEmpty();
}

double ReceiverInterceptTest::deriveTestLimit(double fileLimit)
{
    return plan.productionPlusOne ? deriveLimitPlusOne(fileLimit) : fileLimit;
}

void ReceiverInterceptTest::writeReport(ReportDocument* document)
{
    writeInterceptReport(*this, document);
}

// Example with edges {1e9, 2e9}: 0.5 GHz gives 0, and 1 GHz gives 1 because an edge belongs to the
// band above it. 3 GHz gives 2.
int ReceiverInterceptTest::limitIndex(const std::vector<double>& edges, double bandHz)
{
    for (size_t k = 0; k < edges.size(); ++k) {
        if (bandHz < edges[k])
            return int(k);
    }
    return int(edges.size());
}

void ReceiverInterceptTest::PauseForDirectionalCoupler()
{
    // The box's wording follows the run's order. Step 2 of the cabling is shown only when the
    // operator confirms and prompts are still allowed.
    const CouplerPrompt coupler(isSecondOrder() ? CouplerPrompt::Order::Second
                                                : CouplerPrompt::Order::Third);
    if (coupler.ask(page, [this] { return promptsAllowed(); }))
        cableSetupStep(2);
}

void ReceiverInterceptTest::PauseForPowerSplitter()
{
    // An abort's default answer leaves the cables as they are: the run ends at once.
    if (!promptsAllowed())
        return;
    prompts().message(page, QMessageBox::NoIcon, QString(),
                      QStringLiteral("Now switch to the power divider."), QMessageBox::Ok,
                      QMessageBox::NoButton);
    // Prompts are tested again because an abort can come while the box is open; the run then ends
    // without the cabling step.
    if (promptsAllowed())
        cableSetupStep(2);
}

bool ReceiverInterceptTest::askForEquipmentSwap()
{
    emit promptUserForEquipmentSwap();
    // The emit returns only after the slot has run, so the result reflects an abort made during
    // the prompt.
    return promptsAllowed();
}

int ReceiverInterceptTest::pointCount() const
{
    // The option's count applies only when the argument is nonzero and the plan gives one;
    // otherwise the full count is used.
    return argument != 0 && plan.optionPoints > 0 ? plan.optionPoints : plan.points;
}

void ReceiverInterceptTest::releaseUnit()
{
    if (plan.preselector)
        dut.setPreselector(false);
}

void ReceiverInterceptTest::endEarly()
{
    releaseUnit();
    // Clears the abort request this run has seen and drops the staged record, so nothing of the
    // run is stored.
    consumeAbortRequest();
    dropStagedRecord();
}

void ReceiverInterceptTest::setTone(StandardType role, double frequencyHz, double levelDbm)
{
    // The answer is not judged: a tone that did not follow shows in the readings.
    if (auto* source = dynamic_cast<CSignalGenerator*>(bench->equipmentForRole(role)))
        source->setFrequencyAndLevel(float(frequencyHz), float(levelDbm));
}

AnalyzerDevice::SweepRequest ReceiverInterceptTest::sweepRequest(double centre, double span,
                                                                 double rbw,
                                                                 double referenceLevel) const
{
    AnalyzerDevice::SweepRequest sweep;
    sweep.centre = centre;
    sweep.span = span;
    sweep.rbw = rbw;
    // The video bandwidth always follows the resolution bandwidth. The detector code is chosen by
    // family, with QDX apart from the rest.
    sweep.vbw = rbw;
    sweep.referenceLevel = referenceLevel;
    sweep.speed = 0;
    sweep.window = 0;
    sweep.detector = plan.family == ReceiverDut::Family::QDX ? 2 : 1;
    sweep.videoUnits = 2;
    sweep.scale = 0;
    sweep.spurRejection = 0;
    return sweep;
}

bool ReceiverInterceptTest::levelTone(StandardType role, double frequencyHz, double startDbm,
                                      bool read, double reading)
{
    if (!read)
        return false;
    // Example with a target of -20 dBm: a reading of -23 gives +3, so the tone goes to start plus
    // 3 and stays valid. A reading of -35 gives +15, so the tone is set to start plus 10 and the
    // point fails. The correction is taken from the start level because the tone was set there
    // before the reading.
    const double correction = plan.targetDbm - reading;
    const double bounded = std::clamp(correction, -kMaxCorrectionDb, kMaxCorrectionDb);
    setTone(role, frequencyHz, startDbm + bounded);
    return std::fabs(correction) < kMaxCorrectionDb;
}

bool ReceiverInterceptTest::correct(double& correction, bool read, double reading) const
{
    if (!read)
        return false;
    // The running correction is subtracted from the start level when the tone is set, so a reading
    // above the target raises it and lowers the tone. For example, a correction of 2 and a reading
    // 1.5 dB over the target give 3.5.
    const double next = correction + (reading - plan.targetDbm);
    correction = std::clamp(next, -kMaxCorrectionDb, kMaxCorrectionDb);
    return std::fabs(next) < kMaxCorrectionDb;
}

void ReceiverInterceptTest::readProducts(double f, const Trace& tones,
                                         AnalyzerDevice::SweepRequest sweep, Readings& r)
{
    if (isSecondOrder()) {
        // IP2 reads the sum product f1 + f2 = 2f + 1 MHz in its own 1 kHz sweep centred at 2f. The
        // sweep is a copy, so the caller's settings stay as they were.
        sweep.centre = 2.0 * f;
        sweep.rbw = 1e3;
        sweep.vbw = 1e3;
        r.valid =
            InterceptTest::windowLevel(dut.sweepTrace(sweep), 2.0 * f + 1e6, r.low) && r.valid;
        return;
    }
    // The IP3 products 2f1 - f2 = f - 4 MHz and 2f2 - f1 = f + 5 MHz lie inside the 40 MHz tone
    // sweep, so no further sweep is needed.
    r.valid = InterceptTest::windowLevel(tones, f - 4e6, r.low) && r.valid;
    r.valid = InterceptTest::windowLevel(tones, f + 5e6, r.high) && r.valid;
}

bool ReceiverInterceptTest::measureLevelled(double f, Readings& r)
{
    const bool second = isSecondOrder();
    const double f1 = f - 1e6;
    const double f2 = f + 2e6;
    setTone(StandardType::SigGen, f1, plan.tone1Dbm);
    setTone(StandardType::SigGen2, f2, plan.tone2Dbm);
    if (second && f < kRxIpSettleBelowHz && !waitMs(kRxIpSettleMs))
        return false;

    AnalyzerDevice::SweepRequest sweep =
        second ? sweepRequest(f, 20e6, 100e3, 0.0) : sweepRequest(f, 40e6, 1e3, -10.0);
    double p1 = 0.0;
    double p2 = 0.0;
    const Trace& levelling = dut.sweepTrace(sweep);
    const bool read1 = InterceptTest::windowLevel(levelling, f1, p1);
    const bool read2 = InterceptTest::windowLevel(levelling, f2, p2);
    // Plain assignment starts the point's validity afresh from the first tone's levelling. Every
    // later reading can only clear it.
    r.valid = levelTone(StandardType::SigGen, f1, plan.tone1Dbm, read1, p1);
    r.valid = levelTone(StandardType::SigGen2, f2, plan.tone2Dbm, read2, p2) && r.valid;

    // IP2 narrows its tone sweep to 1 kHz once the tones are levelled.
    if (second) {
        sweep.rbw = 1e3;
        sweep.vbw = 1e3;
    }
    const Trace& tones = dut.sweepTrace(sweep);
    r.valid = InterceptTest::windowLevel(tones, f1, r.p1) && r.valid;
    r.valid = InterceptTest::windowLevel(tones, f2, r.p2) && r.valid;
    readProducts(f, tones, sweep, r);
    // Returns true even when a reading failed, and the caller reads that failure from r.valid.
    // Only an aborted settling wait returns false.
    return true;
}

bool ReceiverInterceptTest::measureRunning(double f, bool firstPoint, Readings& r)
{
    const bool second = isSecondOrder();
    const double f1 = f - 1e6;
    const double f2 = f + 2e6;
    // The corrections carry over from the previous point; run() sets both to zero at its start.
    setTone(StandardType::SigGen, f1, plan.tone1Dbm - correction1);
    setTone(StandardType::SigGen2, f2, plan.tone2Dbm - correction2);
    if (second && f < kRxIpSettleBelowHz && !waitMs(kRxIpSettleMs))
        return false;

    const AnalyzerDevice::SweepRequest sweep =
        second ? sweepRequest(f, 20e6, 100e3, -10.0) : sweepRequest(f, 40e6, 1e3, -10.0);
    const Trace* tones = &dut.sweepTrace(sweep);
    bool read1 = InterceptTest::windowLevel(*tones, f1, r.p1);
    bool read2 = InterceptTest::windowLevel(*tones, f2, r.p2);
    r.valid = correct(correction1, read1, r.p1);
    r.valid = correct(correction2, read2, r.p2) && r.valid;

    // The first IP3 point is measured again once the corrected tones have settled.
    if (!second && firstPoint) {
        setTone(StandardType::SigGen, f1, plan.tone1Dbm - correction1);
        setTone(StandardType::SigGen2, f2, plan.tone2Dbm - correction2);
        if (!waitMs(kRxIpRepeatMs))
            return false;
        // The repeat replaces the first readings and their validity. Both readings update the
        // corrections, so the first point is corrected twice.
        tones = &dut.sweepTrace(sweep);
        read1 = InterceptTest::windowLevel(*tones, f1, r.p1);
        read2 = InterceptTest::windowLevel(*tones, f2, r.p2);
        r.valid = correct(correction1, read1, r.p1);
        r.valid = correct(correction2, read2, r.p2) && r.valid;
    }
    readProducts(f, *tones, sweep, r);
    return true;
}

void ReceiverInterceptTest::run()
{
    const bool second = isSecondOrder();
    const bool running = plan.levelling == RxInterceptPlan::Levelling::Running;
    const int count = pointCount();
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section(second ? "IP2" : "IP3");
    // QDX channels share the section, and each channel's entries start after argument x points.
    // With 40 points, channel 1 starts at entry 40, which is double 80.
    const int firstEntry = plan.family == ReceiverDut::Family::QDX ? argument * plan.points : 0;
    QVector<TestPoint> points;
    correction1 = 0.0;
    correction2 = 0.0;

    if (plan.preselector)
        dut.setPreselector(true);
    // The band edges and limits of this run: the unit's parts and serial decide them anew.
    std::vector<double> edges = plan.bandEdges;
    // When the plan gives an hmc862Edge and the unit reports usesHmc862, that value replaces the
    // last band edge.
    if (plan.hmc862Edge > 0.0 && dut.usesHmc862())
        edges.back() = plan.hmc862Edge;
    QVector<double> runLimits = limits;
    if (plan.exceptionLimit && runLimits.size() > 1 && bench->mzDevice.isIp2ExceptionSerial())
        runLimits[1] = kRxIpExceptionLimitDbm;
    if (running) {
        emit addText(second
                         ? QStringLiteral("Freq,Freq-1M,Freq+2M,2*Freq+1M,ip2,Spec,Pass")
                         : QStringLiteral("Freq,Freq-1M,Freq+2M,Freq-4M,Freq+5M,ip3,Spec,Status"));
    }

    for (int i = 0; i < count; ++i) {
        if (consumeAbortRequest()) {
            endEarly();
            return;
        }
        const double f = plan.centre(i);
        const double product = 2.0 * f + 1e6;
        // The swap is tested on the IP2 product or on the centre, as the plan says. A swap ended
        // by an abort ends the run early.
        if (isRxIpSwapFrequency(plan.swapAtProduct ? product : f) && !askForEquipmentSwap()) {
            endEarly();
            return;
        }
        // IP2 points are placed and judged at their product frequency, IP3 points at their centre.
        // value() yields 0.0 when the band index lies past the last limit.
        const double bandHz = second ? product : f;
        const double limit = runLimits.value(limitIndex(edges, bandHz));

        Readings r;
        const bool measured = running ? measureRunning(f, i == 0, r) : measureLevelled(f, r);
        if (!measured) {
            endEarly();
            return;
        }
        // Example for IP3 with p1 = p2 = -20 and low = high = -80 dBm: 0.75 x -40 - 0.25 x -160 +
        // 10 = 20 dBm. For IP2, p1 = p2 = -20, low = -90 and no offset give 50 dBm.
        const double intercept = second ? r.p1 + r.p2 - r.low + plan.interceptOffsetDb
                                        : 0.75 * (r.p1 + r.p2) - 0.25 * (r.low + r.high) + 10.0;
        TestPoint point;
        point.frequency = bandHz;
        point.min_val = limit;
        point.max_val = 0.0;
        point.actual_val = intercept;
        point.uses_min = true;
        point.uses_max = false;
        // The point passes only when every reading was valid and the intercept lies strictly above
        // its limit.
        point.pass = r.valid && intercept > limit;
        points.append(point);
        // Each entry takes two doubles: the band frequency, then the intercept.
        record.setValues(section, 2 * (firstEntry + i), {bandHz, intercept});

        const char* verdict = point.pass ? "Pass" : "Fail";
        QString line;
        if (running && second)
            line = QString::asprintf("%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%s", product / 1e6, r.p1, r.p2,
                                     r.low, intercept, limit, verdict);
        else if (running)
            line = QString::asprintf("%.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %s", f / 1e6, r.p1,
                                     r.p2, r.low, r.high, intercept, limit, verdict);
        else if (second)
            line = QString::asprintf("Freq %.2f MHz Freq-1M %.2f dBm Freq+2M %.2f dBm 2*Freq+1M "
                                     "%.2f dBm ip2 %.2f dBm %s",
                                     product / 1e6, r.p1, r.p2, r.low, intercept, verdict);
        else
            line = QString::asprintf("Freq %.2f MHz Freq-1M %.2f dBm Freq+2M %.2f dBm Freq-4M "
                                     "%.2f dBm Freq+5M %.2f dBm ip3 %.2f dBm %s",
                                     f / 1e6, r.p1, r.p2, r.low, r.high, intercept, verdict);
        emit addText(line);
    }
    releaseUnit();

    // The option's plan stops short: the rest of the section holds copies of its last entry.
    for (int i = count; i < plan.points; ++i)
        record.setValues(section, 2 * (firstEntry + i),
                         {record.value(section, 2 * (firstEntry + count - 1)),
                          record.value(section, 2 * (firstEntry + count - 1) + 1)});
    completeRun(std::move(points));
}
