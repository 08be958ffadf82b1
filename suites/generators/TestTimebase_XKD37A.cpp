#include "suites/generators/TestTimebase_XKD37A.h"

#include "instruments/Bench.h"
#include "suites/analyzers/SharedReports.h"

namespace {

constexpr double kXkd37TimebaseToneHz = 757e6;
constexpr double kXkd37TimebaseToneDbm = -10.0;
// Only a peak below this level means the output does not reach the analyzer.
constexpr double kXkd37TimebaseLowestDbm = -20.0;
constexpr int kXkd37Automatic = -1;
// The sweeps: the first one finds the tone over +/- 13 ppm, the second one measures it on a
// 5 kHz span around where it was found. A 5 kHz span around the nominal tone alone sees no
// more than +/- 3.3 ppm and would take a unit inside the 5 ppm limit for one without output.
constexpr double kXkd37TimebaseFindSpanHz = 20e3;
constexpr double kXkd37TimebaseSpanHz = 5e3;

} // namespace

TestTimebase_XKD37A::TestTimebase_XKD37A(Bench* bench, Preferences* prefs)
    : Xkd37Test(bench, prefs, "TestTimebase_XKD37A")
{
}

void TestTimebase_XKD37A::writeReport(ReportDocument* document)
{
    writeTimebaseReport(*this, document);
}

std::pair<double, double> TestTimebase_XKD37A::measurePeak(double centreHz, double spanHz)
{
    return analyzer().sweepPeak(centreHz, spanHz, 20.0, 5.0, -5.0, kXkd37Automatic, kXkd37Automatic,
                                false, false);
}

void TestTimebase_XKD37A::run()
{
    generator().outputCw(kXkd37TimebaseToneHz, kXkd37TimebaseToneDbm);
    waitMs(1000);
    if (consumeAbortRequest())
        return;
    const auto [level, found] = measurePeak(kXkd37TimebaseToneHz, kXkd37TimebaseFindSpanHz);
    if (consumeAbortRequest())
        return;
    // A level that is no number is no signal either.
    if (!(level >= kXkd37TimebaseLowestDbm)) {
        emit addText(QStringLiteral("No RF input detected"));
        emit addText(QString::asprintf("Amplitude measured %.2f dBm", level));
        emit addText(QString::asprintf("Amplitude expected %.2f dBm", kXkd37TimebaseLowestDbm));
        testPoints.clear();
        finishRun();
        return;
    }
    // Only the second reading counts: the first one finds the signal.
    const double frequency = measurePeak(found, kXkd37TimebaseSpanHz).second;
    const double ppm = (frequency - kXkd37TimebaseToneHz) * 1e6 / kXkd37TimebaseToneHz;
    const double limit = limits.value(0);
    const TestPoint point = within(kXkd37TimebaseToneHz, -limit, limit, ppm);
    if (consumeAbortRequest())
        return;
    emit addText(QString::asprintf("%.2f ppm %s", ppm, point.pass ? "Pass" : "Fail"));
    testPoints = {point};
    finishRun();
}
