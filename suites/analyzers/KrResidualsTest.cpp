/*
 * Sweeps the terminated input from 10 MHz to 6 GHz and keeps the single strongest bin of all
 * sweeps joined in order. It converts that bin's index back to a frequency and judges its level
 * against one limit. run first picks the limit index, then calls scanWideSweeps or scanSegments by
 * the row, and builds one point from the returned Strongest. takeStrongest carries the running
 * maximum across every sweep of a scan through the found flag.
 */
#include "suites/analyzers/KrResidualsTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/KRDevice.h"
#include "suites/analyzers/SharedReports.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <vector>

struct KrResidualsTest::Row
{
    const char* className;
    double referenceDbm;
    bool limitBySerial; // KR80C
    bool segments;      // KR80D: 120 sweeps of 50 MHz
    LimitRule rule;
};

namespace {

constexpr double kResidualStartHz = 10e6;
constexpr double kResidualWidthHz = 6e9;
constexpr int kResidualWideSweeps = 3;
constexpr long long kResidualWideBins = 819200; // taken from each 2 GHz sweep
constexpr int kResidualSegments = 120;

// The first bin ever seen is taken unconditionally, and later bins only when strictly greater, so
// a tie keeps the earlier index. offset places this sweep's bins in the joined list.
void takeStrongest(const std::vector<double>& levels, size_t count, long long offset,
                   long long& index, double& level, bool& found)
{
    for (size_t i = 0; i < count; ++i) {
        if (!found || levels[i] > level) {
            level = levels[i];
            index = offset + (long long)i;
            found = true;
        }
    }
}

} // namespace

const KrResidualsTest::Row& KrResidualsTest::rowOf(const char* className)
{
    static const Row rows[] = {
        {"TestResiduals_KR80A", -50.0, false, false, LimitRule::File},
        {"TestResiduals_KR80C", -60.0, true, false, LimitRule::MinusOne},
        {"TestResiduals_KR80D", -60.0, false, true, LimitRule::MinusOne},
    };
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    qFatal("No residuals row for %s", className);
}

KrResidualsTest::KrResidualsTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::KR, {}, rowOf(className).rule),
      row(rowOf(className))
{
}

int KrResidualsTest::limitIndexForSerial(int serial)
{
    // Integer division drops the last four digits: serial 41190123 gives 4119 and so index 1.
    switch (serial / 10000) {
    case 4119:
    case 4150:
    case 4226:
    case 4296:
        return 1;
    default:
        return 0;
    }
}

KrResidualsTest::Strongest KrResidualsTest::scanWideSweeps()
{
    // Three 2 GHz sweeps joined as 3 x 819,200 bins; a short one keeps the others' places.
    Strongest s;
    bool found = false;
    for (int i = 0; i < kResidualWideSweeps; ++i) {
        Sweep sweep;
        // Centres of 1.01, 3.01 and 5.01 GHz with 2 GHz spans cover 10 MHz to 6.01 GHz.
        sweep.centre = 1.01e9 + i * 2e9;
        sweep.span = 2e9;
        sweep.rbw = 10e3;
        sweep.vbw = 300.0;
        sweep.referenceLevel = row.referenceDbm;
        const std::vector<double> levels = sweepTrace(sweep);
        if ((long long)levels.size() < kResidualWideBins)
            s.whole = false;
        // Only the first 819,200 bins of a sweep count, and any extra bins are ignored.
        const size_t count = std::min(levels.size(), size_t(kResidualWideBins));
        takeStrongest(levels, count, i * kResidualWideBins, s.index, s.level, found);
    }
    s.bins = kResidualWideSweeps * kResidualWideBins;
    return s;
}

KrResidualsTest::Strongest KrResidualsTest::scanSegments()
{
    // The running strongest bin and count of the joined list.
    Strongest s;
    bool found = false;
    // Segments of 50 MHz: the first centre is 35 MHz, the last 5.985 GHz.
    const double width = kResidualWidthHz / kResidualSegments;
    for (int i = 0; i < kResidualSegments; ++i) {
        Sweep sweep;
        sweep.centre = kResidualStartHz + (i + 0.5) * width;
        sweep.span = width;
        sweep.rbw = 1e3;
        sweep.vbw = 10.0;
        sweep.referenceLevel = row.referenceDbm;
        const std::vector<double> levels = sweepTrace(sweep);
        if (levels.empty())
            s.whole = false;
        // Here the offset is the count joined so far, so a short segment shifts every later bin's
        // index.
        takeStrongest(levels, levels.size(), s.bins, s.index, s.level, found);
        s.bins += (long long)levels.size();
    }
    return s;
}

void KrResidualsTest::run()
{
    const int limitIndex = row.limitBySerial ? limitIndexForSerial(kr().serialNumber()) : 0;
    const Strongest s = row.segments ? scanSegments() : scanWideSweeps();
    // For segments the abort is looked at only when at least two bins were joined. For wide sweeps
    // it is always looked at.
    if ((!row.segments || s.bins >= 2) && consumeAbortRequest())
        return;

    TestPoint point;
    // Index scaled over 6 GHz: in wide mode, index 819,200 of 2,457,600 gives 10 MHz + 2 GHz =
    // 2.01 GHz. With no bins the frequency is 10 MHz.
    point.frequency =
        kResidualStartHz + (s.bins > 0 ? double(s.index) * kResidualWidthHz / double(s.bins) : 0.0);
    point.actual_val = s.level;
    point.max_val = limits.value(limitIndex);
    point.uses_max = true;
    // Strictly below the limit, and only when every sweep was whole and the level is a reading.
    point.pass = s.whole && s.bins > 0 && isLevelReading(s.level) && point.max_val > s.level;
    const char* verdict = point.pass ? "Pass" : "Fail";
    if (row.segments)
        emit addText(QString::asprintf("%.2f MHz %.2f dBm %s", point.frequency / 1e6,
                                       point.actual_val, verdict));
    else
        emit addText(QString::fromLatin1(verdict));
    completeRun({point});
}

void KrResidualsTest::writeReport(ReportDocument* document)
{
    writeResidualsReport(*this, document);
}
