/*
 * Measures the receiver's noise floor, with the plan of the class supplying point count, limit
 * bands, record layout and report bands. Each point sweeps a 10 MHz span, takes the median of the
 * max trace and converts it to dBm/Hz. That value is judged against its band's limit, and the
 * frequency and reading are written as a pair into the DANL section. loadLimits must have run
 * first: it reads the extra post-revision limit that run() swaps in for HMC862 units.
 */
#include "suites/receivers/DanlTest.h"

#include "core/MeasurementHelpers.h"
#include "core/Preferences.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/ProductionLimits.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Point i is centred at 5.1 MHz + i * 10 MHz: i = 0 gives 5.1 MHz, and the MZ860's 4350th point
// gives 43.4951 GHz.
constexpr double kDanlFirstHz = 5.1e6;
constexpr double kDanlStepHz = 1e7;
constexpr double kDanlRbwHz = 1e3;

} // namespace

DanlTest::DanlTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                   int argument)
    : ReceiverTest(bench, prefs, results, className, argument, danlPlan(className).family, {}),
      plan(danlPlan(className)), argument(argument)
{
}

bool DanlTest::loadLimits(const QJsonObject& entry)
{
    if (!CalTest::loadLimits(entry))
        return false;
    if (!plan.hmc862Limit)
        return true;
    // For plans that need it, a missing "post_rev_l" makes the whole entry fail to load. A value
    // that is not a number reads as 0.0.
    const auto postRev = entry.constFind(QStringLiteral("post_rev_l"));
    if (postRev == entry.constEnd())
        return false;
    postRevLimit = postRev->toDouble(0.0);
    // In production the extra limit is derived the same way as the other limits, through
    // deriveTestLimit.
    if (prefs != nullptr && prefs->isProduction)
        postRevLimit = deriveTestLimit(postRevLimit);
    return true;
}

double DanlTest::deriveTestLimit(double fileLimit)
{
    return plan.productionMinusOne ? deriveLimitMinusOne(fileLimit) : fileLimit;
}

double DanlTest::noiseReading(const Trace& trace, std::vector<double>& scratch)
{
    if (trace.size() == 0)
        return Trace::kNoLevel;
    // The copy goes into the caller's scratch buffer, so nth_element can reorder it without
    // touching the trace.
    scratch.assign(trace.max.begin(), trace.max.end());
    // For an even number of bins this is the upper of the two middle values.
    const auto middle = scratch.begin() + scratch.size() / 2;
    std::nth_element(scratch.begin(), middle, scratch.end());
    if (!isLevelReading(*middle))
        return Trace::kNoLevel;
    const auto median = double(float(*middle));
    // Subtracting 10 log10(1 kHz) = 30 dB gives a level per hertz: a -110 dBm median becomes -140
    // dBm/Hz, rounded through float.
    return double(float(median - 10.0 * std::log10(kDanlRbwHz)));
}

double DanlTest::limitAt(double f, const QVector<double>& bandLimits) const
{
    int k = 0;
    // k is capped by the number of band limits as well as the number of edges. With MZ860 edges,
    // 30 GHz passes 160 MHz, 2.2 GHz and 24 GHz and stops before 36 GHz, so k = 3.
    while (k < bandLimits.size() - 1 && k < int(plan.limitEdges.size()) &&
           !(f < plan.limitEdges[size_t(k)]))
        ++k;
    // value() gives 0.0 when there are no band limits.
    double limit = bandLimits.value(k);
    if (plan.limitSlope) {
        if (f > 36e9)
            limit += (f - 36e9) * 1.1 / 1e9;
        else if (f > 24e9)
            limit += (f - 24e9) * 0.5 / 1e9;
    }
    return limit;
}

void DanlTest::run()
{
    // The last band's limit is chosen for the unit this run finds.
    QVector<double> bandLimits = limits;
    if (plan.hmc862Limit && !bandLimits.isEmpty() && dut.usesHmc862())
        bandLimits.last() = postRevLimit;

    const int n = plan.pointCount(argument);
    // With channel blocks, the argument picks the channel: argument 1 of the QDX7800 starts at
    // entry 2000.
    const int firstEntry = plan.channelBlocks ? argument * plan.storedPoints : 0;
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section("DANL");
    QVector<TestPoint> points;
    points.reserve(n);

    // The loop measures at attenuation 0. Every exit from the loop, including an abort, sets it
    // back to -1.
    dut.setAttenuation(0);
    for (int i = 0; i < n; ++i) {
        if (consumeAbortRequest()) {
            dut.setAttenuation(-1);
            // An aborted run returns without completeRun, so the points taken so far are not
            // stored as a result.
            return;
        }
        const double f = i * kDanlStepHz + kDanlFirstHz;
        const double limit = limitAt(f, bandLimits);

        AnalyzerDevice::SweepRequest sweep;
        sweep.centre = f;
        sweep.span = 10e6;
        sweep.rbw = kDanlRbwHz;
        sweep.vbw = kDanlRbwHz;
        sweep.referenceLevel = -20.0;
        sweep.detector = plan.detector;
        sweep.videoUnits = 2;
        const double reading = noiseReading(dut.sweepTrace(sweep), scratch);

        TestPoint point;
        point.frequency = f;
        point.max_val = limit;
        point.actual_val = reading;
        // A reading that is not a level fails, as does one equal to the limit.
        point.pass = isLevelReading(reading) && reading < limit;
        if (plan.marksMaximum) {
            point.uses_min = false;
            point.uses_max = true;
        }
        point.range = {f - 5e6, f + 5e6};
        points.append(point);
        // Entry e takes two values, frequency then reading, at 2 * e and 2 * e + 1.
        record.setValues(section, 2 * (firstEntry + i), {f, reading});
        emit addText(QString::asprintf(plan.specInDbm
                                           ? "Freq %.2f MHz Reading %.2f dBm Spec %.2f dBm %s"
                                           : "Freq %.2f MHz Reading %.2f dBm Spec %.2f %s",
                                       f / 1e6, reading, limit, point.pass ? "Pass" : "Fail"));
    }
    dut.setAttenuation(-1);

    if (n > 0) {
        // With the MZ860's option, 4080 points are measured. Entries 4080 to 4349 then copy the
        // pair of entry 4079 so that all 4350 entries are filled.
        const std::vector<double> last{record.value(section, 2 * (firstEntry + n - 1)),
                                       record.value(section, 2 * (firstEntry + n - 1) + 1)};
        for (int i = n; i < plan.storedPoints; ++i)
            record.setValues(section, 2 * (firstEntry + i), last);
    }
    completeRun(std::move(points));
}

void DanlTest::writeReport(ReportDocument* document)
{
    std::vector<double> edges = plan.reportEdges;
    // With the option, the top band ends at 40.8 GHz instead of 43.5 GHz.
    if (argument != 0 && plan.optionTopEdge > 0.0)
        edges.back() = plan.optionTopEdge;

    document->beginTable({{QStringLiteral("Frequency Range\n(MHz)"), 30.0f},
                          {QStringLiteral("Frequency\n(MHz)"), 25.0f},
                          {QStringLiteral("Amplitude\n(dBm/Hz)"), 15.0f},
                          {QStringLiteral("Test Limit\n(dBm/Hz)"), 15.0f},
                          {QStringLiteral("Result"), 15.0f}},
                         true, true);
    // Each pair of adjacent edges gives one row, so six edges make five bands. A point belongs to
    // the band that includes its lower edge and excludes its upper edge.
    for (size_t j = 0; j + 1 < edges.size(); ++j) {
        const double lower = edges[j];
        const double upper = edges[j + 1];
        // The band's row shows its highest reading, the first of equal ones; a band whose
        // every sweep failed shows its first point, failed.
        const TestPoint* highest = nullptr;
        const TestPoint* first = nullptr;
        double level = Trace::kNoLevel;
        for (const TestPoint& p : testPoints) {
            if (!(lower <= p.frequency && p.frequency < upper))
                continue;
            if (first == nullptr)
                first = &p;
            // Strictly greater than the starting kNoLevel, so a point whose reading is not above
            // kNoLevel can never be the highest.
            if (p.actual_val > level) {
                highest = &p;
                level = p.actual_val;
            }
        }
        if (highest == nullptr)
            highest = first;
        QVector<QVariant> cells{QString::asprintf("%.2f - %.2f", lower / 1e6, upper / 1e6)};
        if (highest != nullptr) {
            cells << QString::asprintf("%.2f", highest->frequency / 1e6)
                  << QString::asprintf("%.2f", highest->actual_val)
                  << QString::asprintf("%.2f", highest->max_val)
                  << (highest->pass ? QStringLiteral("Pass") : QStringLiteral("Fail"));
        } else {
            // A band without a point (a point list of another version).
            cells << QString() << QString::asprintf("%.2f", Trace::kNoLevel) << QString()
                  << QString();
        }
        document->addRow(cells);
    }
    document->endTable();
}
