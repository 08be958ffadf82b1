/*
 * Steps the generator's CW output through six levels, each over 25 frequencies, and reads every
 * point on the power meter. Each reading is judged within plus or minus the test limit around the
 * set level. Points are stored level by level, frequencies inside, and the report reads them back
 * transposed: one row per frequency, one column per level. An abort at any check returns before
 * testPoints is replaced.
 */
#include "suites/generators/TestAmplitude_XKD37A.h"

#include "core/MeasurementHelpers.h"
#include "instruments/Bench.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"

#include <iterator>

namespace {

const double kXkd37AmplitudeLevelsDbm[] = {-40.0, -30.0, -20.0, -10.0, 0.0, 10.0};
constexpr int kXkd37AmplitudeFrequencies = 25; // 100 MHz to 2.5 GHz in 100 MHz steps
constexpr double kXkd37AmplitudeStepHz = 100e6;
// The meter settles longer after each level's first frequency.
constexpr double kXkd37AmplitudeFirstWaitMs = 2000.0;
constexpr double kXkd37AmplitudeWaitMs = 200.0;

} // namespace

TestAmplitude_XKD37A::TestAmplitude_XKD37A(Bench* bench, Preferences* prefs)
    : Xkd37Test(bench, prefs, "TestAmplitude_XKD37A")
{
}

// The limits file's value is ignored; the test limit comes only from specTolerance through
// deriveLimitFromAmplitudeSpec.
double TestAmplitude_XKD37A::deriveTestLimit(double /*fileLimit*/)
{
    return deriveLimitFromAmplitudeSpec(specTolerance);
}

void TestAmplitude_XKD37A::run()
{
    const double limit = limits.value(0);
    QVector<TestPoint> points;
    for (double level : kXkd37AmplitudeLevelsDbm) {
        fetchPower(10e6, level - 7.0); // readies the meter for the level; the value is not used
        for (int k = 1; k <= kXkd37AmplitudeFrequencies; ++k) {
            if (consumeAbortRequest())
                return;
            const double f = k * kXkd37AmplitudeStepHz;
            generator().outputCw(f, level);
            waitMs(k == 1 ? kXkd37AmplitudeFirstWaitMs : kXkd37AmplitudeWaitMs);
            if (consumeAbortRequest())
                return;
            const double v = fetchPower(f, level);
            // With a 1.5 dB limit at -20 dBm, the window is -21.5 to -18.5 dBm.
            TestPoint point = within(f, level - limit, level + limit, v);
            // A meter that gave no reading fails the point.
            point.pass = point.pass && isLevelReading(v);
            points.append(point);
            emit addText(QString::asprintf("min: %.2f max: %.2f val: %.2f %s", point.min_val,
                                           point.max_val, v, point.pass ? "PASS" : "FAIL"));
        }
    }
    if (consumeAbortRequest())
        return;
    testPoints = std::move(points);
    finishRun();
}

void TestAmplitude_XKD37A::writeReport(ReportDocument* document)
{
    document->addText(QString::asprintf("\nSpec +/- %.2f dB\nTest Limit +/- %.2f dB\n",
                                        specTolerance, limits.value(0)));
    QVector<ReportColumn> columns = {{QStringLiteral("Frequency\n(MHz)"), 12.5f}};
    for (const char* header : {"Output -40 (dBm)", "Output -30 (dBm)", "Output -20 (dBm)",
                               "Output -10 (dBm)", "Output  0  (dBm)", "Output +10 (dBm)"})
        columns.append({QString::fromLatin1(header), 12.5f});
    document->beginTable(columns, true, true);
    const int levels = int(std::size(kXkd37AmplitudeLevelsDbm));
    // A finished run stores 6 × 25 = 150 points, which gives 25 rows.
    const int rows = testPoints.size() / levels;
    for (int r = 0; r < rows; ++r) {
        QVector<QVariant> cells = {QString::number(testPoints.at(r).frequency / 1e6)};
        for (int k = 0; k < levels; ++k) {
            // Storage is level-major, so the point for row r at level k is at r + 25k. Row 3 (400
            // MHz) at -20 dBm (k = 2) is index 53.
            const TestPoint& p = testPoints.at(r + k * rows);
            // The cell is the reading's deviation from the window's midpoint, which is the set
            // level; a failing point is starred.
            cells.append(QString::asprintf("%+.2f%s", p.actual_val - (p.min_val + p.max_val) / 2.0,
                                           p.pass ? "" : "*"));
        }
        document->addRow(cells);
    }
    document->endTable();
    writeFailedReadingFootnote(document, passed);
}
