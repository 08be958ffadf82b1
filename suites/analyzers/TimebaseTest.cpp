/*
 * Measures how far the DUT reads a known carrier from its true frequency and turns that offset
 * into a timebase error in ppm. It judges the error against the tolerance of the class's row, then
 * applies that row's correction. rowOf maps the class name to a static Row, which the constructor
 * keeps by reference. run sweeps once, stores a single point and dispatches to addCorrection,
 * steerAndStore or scaleLtCorrection. Each of these asks through askOperator, whose signal blocks
 * the worker while AskUpdateTimebase sets accepted on the receiving thread; any device write then
 * runs back on the worker.
 */
#include "suites/analyzers/TimebaseTest.h"

#include "core/LogCategories.h"
#include "instruments/dut/KRDevice.h"
#include "instruments/dut/LTDevice.h"
#include "suites/analyzers/SharedReports.h"
#include "suites/analyzers/TimebaseQuestion.h"

#include <QtDebug>
#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kTimebaseCarrierHz = 1.003e9;
constexpr double kTimebaseSourceDbm = -6.0;
// A peak below this level counts as no carrier; the tests are written as !(level >= ...) so that a
// NaN level counts as no carrier too.
constexpr double kNoCarrierBelowDbm = -15.0;
constexpr double kTimebasePointHz = 10e6;
constexpr double kLtTimebaseCarrierHz = 1e9;
constexpr int kSteeringPasses = 5;
constexpr double kHzPerDacTick = 0.25075; // 0.25 ppb of the carrier
// The DAC value is a uint16_t, so steering keeps every new value within 0..kDacMaximum.
constexpr int kDacMaximum = 0xffff;

} // namespace

const TimebaseTest::Row& TimebaseTest::rowOf(const char* className)
{
    // The table is a function-local static, so the reference returned stays valid for the whole
    // program; that is what lets the constructor hold it in a reference member.
    static const Row rows[] = {
        {"TestTimebase_KR80A", AnalyzerFamily::KR, 20e3, Correction::None, LimitRule::File,
         kTimebaseCarrierHz, kTimebaseSourceDbm, 10.0, 0.0, kTimebasePointHz, 0.0},
        {"TestTimebase_KR80C", AnalyzerFamily::KR, 5e3, Correction::AddPpm, LimitRule::Scaled15,
         kTimebaseCarrierHz, kTimebaseSourceDbm, 10.0, 0.0, kTimebasePointHz, 0.0},
        {"TestTimebase_KR80D", AnalyzerFamily::KR, 5e3, Correction::SteerDac, LimitRule::Scaled15,
         kTimebaseCarrierHz, kTimebaseSourceDbm, 10.0, 0.0, kTimebasePointHz, 0.0},
        // The A classes judge against a fixed 1 ppm, whatever the file holds.
        {"TestTimebase_LT390A", AnalyzerFamily::LT, 10e3, Correction::ScaleLt, LimitRule::File,
         kLtTimebaseCarrierHz, -10.0, 14.0, -10.0, kLtTimebaseCarrierHz, 1.0},
        {"TestTimebase_LT390B", AnalyzerFamily::LT, 10e3, Correction::ScaleLt,
         LimitRule::Scaled15, kLtTimebaseCarrierHz, -10.0, 14.0, -10.0, kLtTimebaseCarrierHz, 0.0},
        {"TestTimebase_LT12A", AnalyzerFamily::LT, 10e3, Correction::ScaleLt, LimitRule::File,
         kLtTimebaseCarrierHz, -10.0, 14.0, -10.0, kLtTimebaseCarrierHz, 1.0},
        {"TestTimebase_LT12B", AnalyzerFamily::LT, 20e3, Correction::ScaleLt, LimitRule::Scaled15,
         kLtTimebaseCarrierHz, -10.0, 14.0, -10.0, kLtTimebaseCarrierHz, 0.0},
    };
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    // qFatal ends the process, so a class name with no row never reaches a test.
    qFatal("No timebase row for %s", className);
}

// The base needs the family and the limit rule before the row member exists, so rowOf is searched
// once for each of the three.
TimebaseTest::TimebaseTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, rowOf(className).family, {StandardType::SigGen},
                   rowOf(className).rule),
      row(rowOf(className))
{
    // With a blocking queued connection the emitting thread waits until the slot has returned, so
    // askOperator must be called from a thread other than the one this object lives in.
    if (row.correction != Correction::None)
        connect(this, &TimebaseTest::UpdateTimebase, this, &TimebaseTest::AskUpdateTimebase,
                Qt::BlockingQueuedConnection);
}

void TimebaseTest::run()
{
    setSource(StandardType::SigGen, row.carrierHz, row.sourceDbm);
    Sweep sweep;
    sweep.centre = row.carrierHz;
    sweep.span = row.spanHz;
    sweep.rbw = row.rbwHz;
    sweep.vbw = row.rbwHz;
    sweep.referenceLevel = row.referenceDbm;
    const auto [level, frequency] = sweepPeak(sweep);
    if (!(level >= kNoCarrierBelowDbm)) {
        if (consumeAbortRequest())
            return;
        emit addText(QStringLiteral("No RF input detected"));
        completeRun({});
        return;
    }

    const double errorHz = frequency - row.carrierHz;
    // Example: on the KR a peak at 1.003000502 GHz gives errorHz 502 and error 502 * 1e6 / 1.003e9
    // ≈ 0.50 ppm.
    const double error = errorHz * 1e6 / row.carrierHz;
    const double limit = row.fixedTolerance > 0.0 ? row.fixedTolerance : limits.value(0);
    TestPoint point;
    point.frequency = row.pointHz;
    point.min_val = -limit;
    point.max_val = limit;
    point.actual_val = error;
    point.uses_min = true;
    point.uses_max = true;
    // The bounds are strict: an error of exactly ±limit fails.
    point.pass = -limit < error && error < limit;
    if (consumeAbortRequest())
        return;
    emit addText(QString::asprintf("%.2f ppm %s", error, point.pass ? "Pass" : "Fail"));
    // testPoints is set before any correction, because AskUpdateTimebase and scaleLtCorrection
    // read the error from its first point.
    testPoints = {point};

    switch (row.correction) {
    case Correction::None:
        break;
    case Correction::AddPpm:
        addCorrection(error);
        break;
    case Correction::SteerDac:
        steerAndStore(error);
        break;
    case Correction::ScaleLt:
        // The LT's correction takes the error in Hz, not ppm.
        scaleLtCorrection(errorHz);
        break;
    }
    completeRun({point});
}

bool TimebaseTest::askOperator(double error)
{
    // accepted is reset first, so a slot that returns early leaves the answer at No.
    accepted = false;
    emit UpdateTimebase(error);
    return accepted;
}

void TimebaseTest::AskUpdateTimebase(double)
{
    accepted = false;
    // An abort's default answer is No.
    if (!promptsAllowed() || testPoints.isEmpty())
        return;
    // This question carries no writer: the GUI thread only asks. Its text takes the ppm error from
    // the stored point rather than the signal's argument, which is in Hz on the LT.
    const bool yes = TimebaseQuestion(model(), testPoints.first().actual_val).ask(page);
    // An abort that came while the box was up answers No as well.
    accepted = yes && promptsAllowed();
}

void TimebaseTest::addCorrection(double ppm)
{
    const TimebaseQuestion question(model(), ppm,
                                    [this, ppm] { return kr().addTimebaseCorrection(ppm); });
    if (askOperator(ppm) && !question.write())
        emit addText(TimebaseQuestion::notWrittenText());
}

void TimebaseTest::scaleLtCorrection(double errorHz)
{
    // The write runs here on the worker once the operator said Yes; the GUI thread only asks.
    const double nominalHz = row.pointHz;
    // The question shows the error in ppm from the point, while askOperator and the write use the
    // error in Hz.
    const TimebaseQuestion question(model(), testPoints.first().actual_val, [this, nominalHz,
                                                                            errorHz] {
        return lt().adjustTimebase(nominalHz, errorHz);
    });
    if (askOperator(errorHz) && !question.write())
        emit addText(TimebaseQuestion::notWrittenText());
}

void TimebaseTest::steerAndStore(double ppm)
{
    KRDevice& unit = kr();
    // With no tuning writes left the test ends quietly: no steering and no question.
    if (unit.availableTuningWrites() < 1)
        return;
    setSource(StandardType::SigGen, kTimebaseCarrierHz, kTimebaseSourceDbm);
    // The starting DAC value is kept so that every way out before a Yes puts it back; restore
    // touches the DAC only once a step has been written.
    const uint16_t before = unit.timebaseDac();
    bool steered = false;
    auto restore = [&] {
        if (steered)
            unit.setTimebaseDac(before);
    };
    for (int i = 0; i < kSteeringPasses; ++i) {
        Sweep sweep;
        sweep.centre = kTimebaseCarrierHz;
        sweep.span = 5e3;
        sweep.rbw = 3.0;
        sweep.vbw = 3.0;
        const auto [level, frequency] = sweepPeak(sweep);
        // A sweep that lost the carrier would steer the DAC by its span.
        if (!(level >= kNoCarrierBelowDbm)) {
            restore();
            emit addText(QStringLiteral("No RF input detected"));
            return;
        }
        const double delta = frequency - kTimebaseCarrierHz;
        // The cast truncates toward zero. Example: a delta of 1.0 Hz gives 1.0 / 0.25075 ≈ 3.99,
        // so 3 ticks.
        const auto ticks = static_cast<int32_t>(delta / kHzPerDacTick);
        qCDebug(lcSuites) << i << " Delta: " << delta << " Hz ticks offset: " << uint16_t(ticks);
        // The sum in int: a step past either end of the DAC must not wrap round.
        const int next = int(unit.timebaseDac()) + ticks;
        // A step outside the DAC's range ends the steering without a question.
        if (next < 0 || next > kDacMaximum) {
            restore();
            emit addText(QStringLiteral("Timebase DAC out of range: no correction offered"));
            return;
        }
        unit.setTimebaseDac(next);
        steered = true;
    }
    // The write stores the DAC value as the passes left it, read at the moment of writing.
    const TimebaseQuestion question(model(), ppm,
                                    [&unit] { return unit.writeTuningValue(unit.timebaseDac()); });
    if (!askOperator(ppm)) {
        // No, a closed box or an abort: the DAC goes back to where it was.
        restore();
        return;
    }
    if (!question.write())
        emit addText(TimebaseQuestion::notWrittenText());
}

void TimebaseTest::writeReport(ReportDocument* document)
{
    // Only the LT A rows have a fixed tolerance, so only they get the fixed-limit report.
    if (row.fixedTolerance > 0.0)
        writeFixedTimebaseReport(*this, document);
    else
        writeTimebaseReport(*this, document);
}
