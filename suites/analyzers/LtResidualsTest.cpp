/*
 * Looks for residual responses on the LT analyzers, setting no source, by stepping 10 kHz sweeps
 * across the range and keeping the strongest peak. step runs one sweep at the row's reference
 * level and resolution. runLt390 groups 124 steps into four bands by centre and gives one point
 * per band. runLt12 gives one point for its 140 steps and a line per 100 MHz. Either walker
 * returns false on an abort, and run then stores nothing. writeReport hands the LT12 to the shared
 * residuals report and builds the LT390's band table itself.
 */
#include "suites/analyzers/LtResidualsTest.h"

#include "core/MeasurementHelpers.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/SharedReports.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstring>

struct LtResidualsTest::Row
{
    const char* className;
    bool lt390; // 124 steps in four bands; else the LT12's 140 in one
    double referenceDbm;
    double rbwHz;
    double vbwHz;
    std::vector<double> fixedLimits; // by band; empty: the file's
    LimitRule rule;
};

namespace {

constexpr double kLtResidualSpanHz = 10e3;
constexpr int kLtResidualBands = 4;

// The LT390's band of a step, by the step's centre (not by where its peak lies).
int lt390ResidualBand(double centreHz)
{
    // The upper edges are inclusive. With the run's steps, band 0 holds only the 0.11 MHz step,
    // band 1 holds 100.11-7900.11 MHz, band 2 holds 8000.11-10900.11 MHz, and band 3 holds
    // 11000.11-12300.11 MHz.
    if (centreHz <= 10e6)
        return 0;
    if (centreHz <= 8e9)
        return 1;
    if (centreHz <= 11e9)
        return 2;
    return 3;
}

const char* ltResidualVerdict(bool pass)
{
    return pass ? "Pass" : "Fail";
}

} // namespace

const LtResidualsTest::Row& LtResidualsTest::rowOf(const char* className)
{
    // The LT12A has one fixed limit, since runLt12 reads only index 0; the LT390A has one per
    // band.
    static const Row rows[] = {
        {"TestResiduals_LT390A", true, -70.0, 10e3, 1e3, {-100.0, -93.0, -82.0, -85.0},
         LimitRule::File},
        {"TestResiduals_LT390B", true, -60.0, 10e3, 1e3, {}, LimitRule::MinusOne},
        {"TestResiduals_LT12A", false, -60.0, 100.0, 100.0, {-80.0}, LimitRule::File},
        {"TestResiduals_LT12B", false, -60.0, 10e3, 300.0, {}, LimitRule::MinusOne},
    };
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    qFatal("No residuals row for %s", className);
}

LtResidualsTest::LtResidualsTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::LT, {}, rowOf(className).rule),
      row(rowOf(className))
{
}

double LtResidualsTest::limitOf(int index) const
{
    return row.fixedLimits.empty() ? limits.value(index) : row.fixedLimits[size_t(index)];
}

std::pair<double, double> LtResidualsTest::step(double centreHz)
{
    Sweep sweep;
    sweep.centre = centreHz;
    sweep.span = kLtResidualSpanHz;
    sweep.rbw = row.rbwHz;
    sweep.vbw = row.vbwHz;
    sweep.referenceLevel = row.referenceDbm;
    // The pair is the peak's level and then its frequency, as both walkers unpack it.
    return sweepPeak(sweep);
}

void LtResidualsTest::run()
{
    QVector<TestPoint> points;
    if (!(row.lt390 ? runLt390(points) : runLt12(points)))
        return;
    completeRun(std::move(points));
}

bool LtResidualsTest::runLt390(QVector<TestPoint>& points)
{
    struct Strongest
    {
        // -1000 starts below any reading, so the first readable step of a band always sets it.
        double level = -1000.0;
        double frequency = 0.0;
        bool withoutData = false;
    };
    std::array<Strongest, kLtResidualBands> bands{};
    // 0.11 MHz, then every 100 MHz up to 12300.11 MHz.
    for (int k = 0; 0.11e6 + k * 100e6 < 12399.99e6; ++k) {
        // An abort leaves points unfilled, and run then skips completeRun.
        if (consumeAbortRequest())
            return false;
        const double f = 0.11e6 + k * 100e6;
        const auto [level, frequency] = step(f);
        Strongest& band = bands[size_t(lt390ResidualBand(f))];
        // A step without a level marks its band, which then fails even if its other steps read.
        if (!isLevelReading(level)) {
            band.withoutData = true;
            emit addText(QStringLiteral("No sweep data"));
            continue;
        }
        if (level > band.level) {
            band.level = level;
            band.frequency = frequency;
        }
        // Each step's line is judged against its band's limit on its own; the band's point is
        // decided after the loop.
        emit addText(QString::asprintf("%.2f MHz: %.2f - %s", frequency / 1e6, level,
                                       ltResidualVerdict(level < limitOf(lt390ResidualBand(f)))));
    }
    for (int i = 0; i < kLtResidualBands; ++i) {
        const Strongest& band = bands[size_t(i)];
        TestPoint point;
        point.frequency = band.frequency;
        point.actual_val = band.level;
        point.max_val = limitOf(i);
        // A band none of whose steps read keeps -1000 and frequency 0 in its point, and its
        // withoutData flag makes it fail.
        point.pass = !band.withoutData && isLevelReading(band.level) && band.level < point.max_val;
        point.uses_max = true;
        points.append(point);
    }
    return true;
}

bool LtResidualsTest::runLt12(QVector<TestPoint>& points)
{
    const double limit = limitOf(0);
    double strongest = -1000.0;
    double strongestHz = 0.0;
    bool withoutData = false;
    // The strongest level within the current 100 MHz line, reset after each line is written.
    double segment = -1000.0;
    bool segmentWithoutData = false;
    // 100 to 1490 MHz in 10 MHz steps; a line for each 100 MHz up to 1400 MHz.
    for (int m = 100; m < 1500; m += 10) {
        if (consumeAbortRequest())
            return false;
        const auto [level, frequency] = step(m * 1e6);
        if (isLevelReading(level)) {
            if (level > strongest) {
                strongest = level;
                strongestHz = frequency;
            }
            segment = std::max(segment, level);
        } else {
            withoutData = true;
            segmentWithoutData = true;
            emit addText(QStringLiteral("No sweep data"));
        }
        // Lines fall at 100, 200, ... 1400 MHz. The first covers the 100 MHz step alone, and each
        // later one the ten steps up to its own, e.g. 110-200 MHz. The steps from 1410 to 1490 MHz
        // count toward the point but print no line.
        if (m % 100 == 0) {
            // A line with no readable step prints -1000.00 and Fail.
            emit addText(QString::asprintf("%.2f - %s", segment,
                                           ltResidualVerdict(!segmentWithoutData &&
                                                             segment < limit)));
            segment = -1000.0;
            segmentWithoutData = false;
        }
    }
    TestPoint point;
    point.frequency = strongestHz;
    point.actual_val = strongest;
    point.max_val = limit;
    // Any step without a level fails the single point, whatever the other steps read.
    point.pass = !withoutData && isLevelReading(strongest) && strongest < limit;
    point.uses_max = true;
    points.append(point);
    return true;
}

void LtResidualsTest::writeReport(ReportDocument* document)
{
    if (!row.lt390) {
        writeResidualsReport(*this, document);
        return;
    }
    // The rows' ranges are the bands' own; a row past the fourth (a stored session's) has none.
    static const char* const ranges[kLtResidualBands] = {"0.10 - 10.00", "10.00 - 8000.00",
                                                         "8000.00 - 11000.00",
                                                         "11000.00 - 12400.00"};
    document->beginTable({{QStringLiteral("Frequency Range\n(MHz)"), 30.0f},
                          {QStringLiteral("Peak Frequency\n(MHz)"), 20.0f},
                          {QStringLiteral("Peak Amplitude\n(dBm)"), 20.0f},
                          {QStringLiteral("Test Limit\n(dBm)"), 20.0f},
                          {QStringLiteral("Result"), 10.0f}},
                         true, true);
    for (int i = 0; i < testPoints.size(); ++i) {
        const TestPoint& p = testPoints[i];
        // Peak frequencies print in MHz at two decimals, so a peak at 100.113 MHz shows as 100.11.
        document->addRow({i < kLtResidualBands ? QString::fromLatin1(ranges[i]) : QString(),
                          QString::asprintf("%.2f", p.frequency / 1e6),
                          QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("%.2f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
