#include "suites/analyzers/AnalyzerCompressionTest.h"

#include "core/MeasurementHelpers.h"
#include "report/ReportDocument.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCompressionSteps = 30;
constexpr double kCompressionStepHz = 200e6;
constexpr double kCompressionInputDbm = 10.0;
constexpr double kCompressionMaxSourceDbm = 13.0;

struct CompressionRow
{
    const char* className;
    AnalyzerFamily family;
    AnalyzerTest::LimitRule rule;
};

const CompressionRow kCompressionRows[] = {
    {"TestCompression_KR80A", AnalyzerFamily::KR, AnalyzerTest::LimitRule::File},
    {"TestCompression_KR80C", AnalyzerFamily::KR, AnalyzerTest::LimitRule::AmplitudeSpec},
    {"TestCompression_KR80D", AnalyzerFamily::KR, AnalyzerTest::LimitRule::AmplitudeSpec},
};

const CompressionRow& compressionRow(const char* className)
{
    for (const CompressionRow& row : kCompressionRows) {
        if (std::strcmp(row.className, className) == 0)
            return row;
    }
    qFatal("No compression row for %s", className);
}

} // namespace

AnalyzerCompressionTest::AnalyzerCompressionTest(Bench* bench, Preferences* prefs,
                                                 const char* className)
    : AnalyzerTest(bench, prefs, className, compressionRow(className).family,
                   {StandardType::SigGen, StandardType::PowMet}, compressionRow(className).rule)
{
    specTolerance = 2.0;
    connectSwapPrompt(QStringLiteral("Now connect the signal generator to the %1.").arg(model()));
}

void AnalyzerCompressionTest::run()
{
    QVector<Level> levels;
    QVector<TestPoint> points;
    if (!levelSource(levels))
        return;
    askForEquipmentSwap();
    if (!measure(levels, points))
        return;
    completeRun(std::move(points));
}

bool AnalyzerCompressionTest::levelSource(QVector<Level>& levels)
{
    for (int i = 1; i <= kCompressionSteps; ++i) {
        if (consumeAbortRequest())
            return false;
        Level level;
        level.frequency = i * kCompressionStepHz;
        setSource(StandardType::SigGen, level.frequency, kCompressionInputDbm);
        const double first = readMeter(level.frequency, kCompressionInputDbm);
        // A meter that gave no reading leaves the source at +10 dBm and fails the point.
        level.levelled = isLevelReading(first);
        level.source = level.levelled
                           ? std::min(kCompressionInputDbm + (kCompressionInputDbm - first),
                                      kCompressionMaxSourceDbm)
                           : kCompressionInputDbm;
        setSource(StandardType::SigGen, level.frequency, level.source);
        level.reference = readMeter(level.frequency, kCompressionInputDbm);
        emit addText(QString::asprintf("Power Meter Reading at %.2f MHz = %.2f",
                                       level.frequency / 1e6, level.reference));
        levels.append(level);
    }
    return true;
}

bool AnalyzerCompressionTest::measure(const QVector<Level>& levels, QVector<TestPoint>& points)
{
    const double limit = limits.value(0);
    for (const Level& level : levels) {
        if (consumeAbortRequest())
            return false;
        setSource(StandardType::SigGen, level.frequency, level.source);
        Sweep sweep;
        sweep.centre = level.frequency;
        sweep.span = 2e6;
        sweep.rbw = 10e3;
        sweep.vbw = 1e3;
        sweep.referenceLevel = kCompressionInputDbm;
        const double d = sweepPeak(sweep).first;

        TestPoint point;
        point.frequency = level.frequency;
        point.min_val = -limit;
        point.max_val = limit;
        point.actual_val = d - level.reference;
        point.pass = level.levelled && withinCompressionLimit(d, level.reference, limit);
        point.uses_min = true;
        point.uses_max = true;
        points.append(point);
        emit addText(QString::asprintf("Device Reading at %.2f MHz = %.2f Result = %s",
                                       level.frequency / 1e6, d, point.pass ? "Pass" : "Fail"));
    }
    return true;
}

void AnalyzerCompressionTest::writeReport(ReportDocument* document)
{
    document->addText(QStringLiteral("\nReference Level +10 dBm\n"));
    document->addText(QStringLiteral("Input Signal Level +10 dBm\n"));
    document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 25.0f},
                          {QStringLiteral("Measured\nError (dB)"), 25.0f},
                          {QStringLiteral("Test Limit\n(dB)"), 25.0f},
                          {QStringLiteral("Result"), 25.0f}},
                         true, true);
    for (const TestPoint& p : testPoints)
        document->addRow({QString::asprintf("%.2f", p.frequency / 1e6),
                          QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("+/- %.2f", limits.value(0)),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    document->endTable();
}
