#include "suites/analyzers/LtIfResponseTest.h"

#include "report/ReportDocument.h"
#include "suites/analyzers/SharedReports.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// What differs between the LT390A and LT390B IF response classes.
struct LtIfResponsePlan
{
    const char* className;
    std::vector<double> spansHz;
    std::vector<double> rbwHz; // of each span; VBW the same
    double meterExpectedDbm;   // the level the meter is told to expect
    double fixedTolerance;     // above 0: the tolerance, whatever the file says
    const char* fixedHeading;  // empty: rated tolerance and limit from the class
    float offsetColumnWidth;   // percent
    float spanColumnWidth;
    AnalyzerTest::LimitRule rule;
};

namespace {

constexpr double kLtIfCentreHz = 751e6;
constexpr double kLtIfSourceDbm = -25.0;
constexpr double kLtIfReferenceDbm = -10.0;
constexpr double kLtIfPadDb = 10.0;
constexpr int kLtIfSteps = 13; // offsets -6 .. +6 steps
constexpr double kLtIfSpecTolerance = 1.5;

std::vector<LtIfResponsePlan> buildLtIfResponsePlans()
{
    const std::vector<double> bSpans{2e6, 1e6, 500e3, 200e3, 100e3, 50e3};
    std::vector<double> bRbw;
    for (const double span : bSpans)
        bRbw.push_back(0.05 * span);
    const std::vector<double> aSpans{20e6,  10e6,  5e6,  2e6,  1e6, 500e3,
                                     200e3, 100e3, 50e3, 20e3, 10e3};
    std::vector<double> aRbw;
    for (int k = 0; k < int(aSpans.size()); ++k)
        aRbw.push_back(1.25e6 / double(1 << k));
    return {
        {"TestAmplitudeVsIF_LT390A", aSpans, aRbw, -15.0, 1.4,
         "\nSpec +/- 1.5 dB\nTest Limit +/- 1.4 dB\n", 12.0f, 8.0f, AnalyzerTest::LimitRule::File},
        {"TestAmplitudeVsIF_LT390B", bSpans, bRbw, -31.0, 0.0, "", 16.0f, 14.0f,
         AnalyzerTest::LimitRule::AmplitudeSpec},
    };
}

const LtIfResponsePlan& ltIfResponsePlan(const char* className)
{
    static const std::vector<LtIfResponsePlan> plans = buildLtIfResponsePlans();
    for (const LtIfResponsePlan& p : plans) {
        if (std::strcmp(p.className, className) == 0)
            return p;
    }
    qFatal("No IF response plan for %s", className);
}

} // namespace

LtIfResponseTest::LtIfResponseTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(
          bench, prefs, className, AnalyzerFamily::LT,
          {StandardType::SigGen,
           StandardType::PowMet,
           {StandardType::PowerSensorFull, StandardType::PowerSensorHi, StandardType::PowerSensor},
           StandardType::Splitter,
           StandardType::Attenuator},
          ltIfResponsePlan(className).rule),
      plan(ltIfResponsePlan(className))
{
    if (plan.rule != LimitRule::File)
        specTolerance = kLtIfSpecTolerance;
    // Declared as on the other swap tests; this run never asks.
    connectSwapPrompt(QStringLiteral("Now connect the signal generator to the %1.").arg(model()));
}

double LtIfResponseTest::offsetOf(double spanHz, int step)
{
    // The step is counted, not accumulated: every offset is an exact multiple.
    const double offsetStep = std::min(20e3, 0.08 * spanHz);
    return (step - (kLtIfSteps - 1) / 2) * offsetStep;
}

void LtIfResponseTest::run()
{
    QVector<TestPoint> points;
    points.reserve(int(plan.spansHz.size()) * kLtIfSteps);
    for (int s = 0; s < int(plan.spansHz.size()); ++s) {
        for (int step = 0; step < kLtIfSteps; ++step) {
            if (consumeAbortRequest())
                return;
            points.append(measurePoint(s, offsetOf(plan.spansHz[size_t(s)], step)));
        }
    }
    completeRun(std::move(points));
}

TestPoint LtIfResponseTest::measurePoint(int spanIndex, double offsetHz)
{
    const double span = plan.spansHz[size_t(spanIndex)];
    setSource(StandardType::SigGen, kLtIfCentreHz + offsetHz, kLtIfSourceDbm);
    Sweep sweep;
    sweep.centre = kLtIfCentreHz;
    sweep.span = span;
    sweep.rbw = plan.rbwHz[size_t(spanIndex)];
    sweep.vbw = sweep.rbw;
    sweep.referenceLevel = kLtIfReferenceDbm;
    sweep.gain = 1;
    sweep.attenuation = 1;
    const double d = sweepPeak(sweep).first;
    const double e = readMeter(kLtIfCentreHz, plan.meterExpectedDbm) - kLtIfPadDb;
    // A tolerance the file lacks is no window at all: the point fails.
    const double limit = plan.fixedTolerance > 0.0 ? plan.fixedTolerance : limits.value(0, NAN);

    TestPoint point;
    point.frequency = offsetHz;
    point.min_val = e - limit;
    point.max_val = e + limit;
    point.actual_val = d;
    point.pass = insideWindow(d, e, limit);
    point.uses_min = true;
    point.uses_max = true;
    emit addText(QString::asprintf("Span: %.1f kHz IF ofs %.1f kHz Amp Offset %1.2f dB - %s",
                                   span / 1e3, offsetHz / 1e3, std::fabs(d - e),
                                   point.pass ? "PASS" : "FAIL"));
    return point;
}

void LtIfResponseTest::writeReport(ReportDocument* document)
{
    document->addText(*plan.fixedHeading != '\0'
                          ? QString::fromLatin1(plan.fixedHeading)
                          : QString::asprintf("\nSpec +/- %.2f dB\nTest Limit +/- %.2f dB\n",
                                              specTolerance, limits.value(0)));
    QVector<ReportColumn> columns{{QStringLiteral("IF Offset\n(kHz)"), plan.offsetColumnWidth}};
    // "Span 2.0 MHz", "Span 0.5 MHz"; below 0.1 MHz two decimals ("Span 0.05 MHz").
    for (const double span : plan.spansHz)
        columns.append(
            {QString::asprintf(span >= 0.1e6 ? "Span %.1f MHz\n(dB)" : "Span %.2f MHz\n(dB)",
                               span / 1e6),
             plan.spanColumnWidth});
    document->beginTable(columns, true, true);
    // Rows from the plan: row r gathers step r of every span, under the widest span's offset;
    // a shorter list leaves the cells it lacks empty and no row where it has none.
    for (int step = 0; step < kLtIfSteps; ++step)
        addDeviationRow(document,
                        {QString::number(offsetOf(plan.spansHz.front(), step) / 1e3, 'g', 10)},
                        step, kLtIfSteps, int(plan.spansHz.size()));
    document->endTable();
    writeFailedReadingFootnote(document, passed);
}
