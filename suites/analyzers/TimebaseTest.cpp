#include "suites/analyzers/TimebaseTest.h"

#include "instruments/dut/KRDevice.h"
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
constexpr double kNoCarrierBelowDbm = -15.0;
constexpr double kTimebasePointHz = 10e6;
constexpr int kSteeringPasses = 5;
constexpr double kHzPerDacTick = 0.25075; // 0.25 ppb of the carrier
constexpr int kDacMaximum = 0xffff;

} // namespace

const TimebaseTest::Row& TimebaseTest::rowOf(const char* className)
{
    static const Row rows[] = {
        {"TestTimebase_KR80A", AnalyzerFamily::KR, 20e3, Correction::None, LimitRule::File},
        {"TestTimebase_KR80C", AnalyzerFamily::KR, 5e3, Correction::AddPpm, LimitRule::Scaled15},
        {"TestTimebase_KR80D", AnalyzerFamily::KR, 5e3, Correction::SteerDac, LimitRule::Scaled15},
    };
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    qFatal("No timebase row for %s", className);
}

TimebaseTest::TimebaseTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, rowOf(className).family, {StandardType::SigGen},
                   rowOf(className).rule),
      row(rowOf(className))
{
    if (row.correction != Correction::None)
        connect(this, &TimebaseTest::UpdateTimebase, this, &TimebaseTest::AskUpdateTimebase,
                Qt::BlockingQueuedConnection);
}

void TimebaseTest::run()
{
    setSource(StandardType::SigGen, kTimebaseCarrierHz, kTimebaseSourceDbm);
    Sweep sweep;
    sweep.centre = kTimebaseCarrierHz;
    sweep.span = row.spanHz;
    sweep.rbw = 10.0;
    sweep.vbw = 10.0;
    const auto [level, frequency] = sweepPeak(sweep);
    if (!(level >= kNoCarrierBelowDbm)) {
        if (consumeAbortRequest())
            return;
        emit addText(QStringLiteral("No RF input detected"));
        completeRun({});
        return;
    }

    const double error = (frequency - kTimebaseCarrierHz) * 1e6 / kTimebaseCarrierHz;
    const double limit = limits.value(0);
    TestPoint point;
    point.frequency = kTimebasePointHz;
    point.min_val = -limit;
    point.max_val = limit;
    point.actual_val = error;
    point.uses_min = true;
    point.uses_max = true;
    point.pass = -limit < error && error < limit;
    if (consumeAbortRequest())
        return;
    emit addText(QString::asprintf("%.2f ppm %s", error, point.pass ? "Pass" : "Fail"));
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
    }
    completeRun({point});
}

bool TimebaseTest::askOperator(double ppm)
{
    accepted = false;
    emit UpdateTimebase(ppm);
    return accepted;
}

void TimebaseTest::AskUpdateTimebase(double)
{
    accepted = false;
    // An abort's default answer is No.
    if (!promptsAllowed() || testPoints.isEmpty())
        return;
    accepted = TimebaseQuestion(model(), testPoints.first().actual_val).ask(page);
}

void TimebaseTest::addCorrection(double ppm)
{
    const TimebaseQuestion question(model(), ppm,
                                    [this, ppm] { return kr().addTimebaseCorrection(ppm); });
    if (askOperator(ppm) && !question.write())
        emit addText(TimebaseQuestion::notWrittenText());
}

void TimebaseTest::steerAndStore(double ppm)
{
    KRDevice& unit = kr();
    if (unit.availableTuningWrites() < 1)
        return;
    setSource(StandardType::SigGen, kTimebaseCarrierHz, kTimebaseSourceDbm);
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
        const auto ticks = static_cast<int32_t>(delta / kHzPerDacTick);
        qDebug() << i << " Delta: " << delta << " Hz ticks offset: " << uint16_t(ticks);
        // The sum in int: a step past either end of the DAC must not wrap round.
        const int next = int(unit.timebaseDac()) + ticks;
        if (next < 0 || next > kDacMaximum) {
            restore();
            emit addText(QStringLiteral("Timebase DAC out of range: no correction offered"));
            return;
        }
        unit.setTimebaseDac(next);
        steered = true;
    }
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
    writeTimebaseReport(*this, document);
}
