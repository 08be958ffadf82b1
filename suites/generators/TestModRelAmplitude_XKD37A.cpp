#include "suites/generators/TestModRelAmplitude_XKD37A.h"

#include "core/MeasurementHelpers.h"
#include "instruments/Bench.h"
#include "report/ReportDocument.h"

namespace {

constexpr double kXkd37ModulationHz = 1e9;
constexpr double kXkd37ModulationDbm = 0.0;
constexpr double kXkd37ModulationSettleMs = 500.0;
// A reading below this means the output does not reach the sensor.
constexpr double kXkd37ModulationLowestDbm = -10.0;

} // namespace

TestModRelAmplitude_XKD37A::TestModRelAmplitude_XKD37A(Bench* bench, Preferences* prefs)
    : Xkd37Test(bench, prefs, "TestModRelAmplitude_XKD37A")
{
}

void TestModRelAmplitude_XKD37A::run()
{
    generator().outputCw(kXkd37ModulationHz, kXkd37ModulationDbm);
    waitMs(kXkd37ModulationSettleMs);
    if (consumeAbortRequest())
        return;
    fetchPower(10e6, kXkd37ModulationDbm - 7.0); // readies the meter; the value is not used

    generator().outputCw(kXkd37ModulationHz, kXkd37ModulationDbm);
    waitMs(kXkd37ModulationSettleMs);
    if (consumeAbortRequest())
        return;
    const double c = fetchPower(kXkd37ModulationHz, kXkd37ModulationDbm);

    // The wrapper's PSK pattern on the same carrier and level.
    generator().outputPsk(kXkd37ModulationHz, kXkd37ModulationDbm);
    waitMs(kXkd37ModulationSettleMs);
    if (consumeAbortRequest())
        return;
    const double m = fetchPower(kXkd37ModulationHz, kXkd37ModulationDbm);
    if (consumeAbortRequest())
        return;

    // A reading that is no level (no number, the meter's 1000 dBm) is no input either: the
    // difference of two such readings would pass.
    const auto noInput = [](double dbm) {
        return !isLevelReading(dbm) || dbm < kXkd37ModulationLowestDbm;
    };
    if (noInput(c) || noInput(m)) {
        emit addText(QStringLiteral("No RF input detected"));
        emit addText(QString::asprintf("Measured %.2f dB - %.2f dB", c, m));
        emit addText(QString::asprintf("Expected %.2f dB", kXkd37ModulationLowestDbm));
        testPoints.clear();
        finishRun();
        return;
    }
    const double limit = limits.value(0);
    const TestPoint point = within(kXkd37ModulationHz, -limit, limit, m - c);
    emit addText(QString::asprintf("min: %.2f max: %.2f val: %.2f %s", point.min_val, point.max_val,
                                   point.actual_val, point.pass ? "PASS" : "FAIL"));
    testPoints = {point};
    finishRun();
}

void TestModRelAmplitude_XKD37A::writeReport(ReportDocument* document)
{
    document->beginTable({{QStringLiteral("Variation\n(dB)"), 40.0f},
                          {QStringLiteral("Test Limit\n(dB)"), 30.0f},
                          {QStringLiteral("Result"), 30.0f}},
                         true, true);
    for (const TestPoint& p : testPoints)
        document->addRow({QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("+/- %.2f", limits.value(0)),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    document->endTable();
}
