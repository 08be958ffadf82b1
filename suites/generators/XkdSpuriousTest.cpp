/*
 * Searches a full-band analyzer trace for the largest spur beside a generator tone. For each
 * chosen point, the generator plays a 0 dBm tone 1 MHz above a carrier at the test frequency, and
 * the band is swept once. findSpur blanks the tone, the feedthrough and the image in a copy, then
 * takes the highest remaining bin. The spur's level relative to the tone is judged below limit 0,
 * and its frequency is kept in min_val for the six-column table. A strong spur may be dumped to a
 * CSV file from the unblanked trace. The copy lives in the member searched and is reset after the
 * last point.
 */
#include "suites/generators/XkdSpuriousTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/XKDDevice.h"
#include "suites/generators/XkdTraceMeasures.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr double kXkdSpurToneRatio = 0.02; // the tone 1 MHz above the carrier
constexpr double kXkdSpurLevelDbm = 0.0;
constexpr double kXkdSpurOffsetBelowHz = 6e9; // test frequencies below it move up 5 MHz
constexpr double kXkdSpurOffsetHz = 5e6;
constexpr double kXkdSpurWindowHz = 100e3;
constexpr double kXkdBlankedDbm = -200.0;
// The feedthrough's and the image's windows start this far below the tone.
constexpr double kXkdFeedthroughBelowToneHz = 1.05e6;
constexpr double kXkdImageBelowToneHz = 2.05e6;
constexpr double kXkdSpurSearchFactor = 1.75;
constexpr long long kXkdDumpBinsEachSide = 2000;

long long xkdBinAt(double hz, double binHz)
{
    return static_cast<long long>(std::trunc(hz / binHz));
}

} // namespace

XkdSpuriousTest::XkdSpuriousTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                 const char* className)
    : XkdSpuriousTest(bench, prefs, results, className, planOf(className), {})
{
}

XkdSpuriousTest::XkdSpuriousTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                 const char* className, const XkdModel& plan, std::vector<int> only)
    : XkdPurityTest(bench, prefs, results, className, XkdKind::Spurious, plan, std::move(only))
{
}

double XkdSpuriousTest::testFrequency(int k)
{
    const double f = pointFrequency(k);
    // Frequencies below 6 GHz move up 5 MHz: 1 GHz becomes 1.005 GHz, while 6 GHz stays as it is.
    return f < kXkdSpurOffsetBelowHz ? f + kXkdSpurOffsetHz : f;
}

XkdSpuriousTest::SpurReading XkdSpuriousTest::findSpur(Trace& trace)
{
    SpurReading r;
    const long long n = trace.size();
    const double b = trace.binSize();
    if (n == 0 || !(b > 0.0))
        return r;
    // p, the tone, is the highest bin over the whole trace. Each early return leaves r with only
    // the fields set so far.
    const long long p = highestBin(trace, n);
    if (p < 0)
        return r;
    r.toneBin = p;
    r.toneDbm = trace.max[size_t(p)];
    const long long w = xkdBinAt(kXkdSpurWindowHz, b);
    // A tone window of fewer than two bins would leave the tone itself to be found as the spur.
    if (w < 2)
        return r;
    // toneHz counts from the trace's start, so the window bins below need no start offset.
    const double toneHz = double(p) * b; // from the trace's start
    blankWindow(trace, p - w / 2, 2 * (w / 2) + 1, kXkdBlankedDbm);
    // With 10 kHz bins, w = 10. The tone window is bins p-5 .. p+5, the feedthrough window starts
    // about 105 bins below p, and the image window about 205 below. Each is 11 bins long, so they
    // cover the lines near 1 MHz and 2 MHz under the tone.
    blankWindow(trace, xkdBinAt(toneHz - kXkdFeedthroughBelowToneHz, b), w + 1, kXkdBlankedDbm);
    blankWindow(trace, xkdBinAt(toneHz - kXkdImageBelowToneHz, b), w + 1, kXkdBlankedDbm);
    // The spur search is bounded by 1.75 times the tone's bin and capped at the last bin, so a
    // tone at bin 1000 gives m = 1750.
    long long m = static_cast<long long>(std::trunc(kXkdSpurSearchFactor * double(p)));
    if (m >= n)
        m = n - 1;
    const long long q = highestBin(trace, m);
    if (q < 0)
        return r;
    const double spur = trace.max[size_t(q)];
    r.spurDbc = levelDifference(spur, r.toneDbm);
    // Unlike toneHz, spurHz is an absolute frequency, because it adds the trace's start.
    r.spurHz = trace.startFrequency() + double(q) * b;
    r.measured = isLevelReading(r.toneDbm) && isLevelReading(spur);
    return r;
}

bool XkdSpuriousTest::writeDump(double testHz, const Trace& swept, long long toneBin)
{
    if (!QDir().mkpath(QStringLiteral("badspur")))
        return false;
    QSaveFile file(QStringLiteral("badspur/badspur_%1.csv")
                       .arg(static_cast<long long>(std::trunc(testHz / 1e6))));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text("freq_mhz,ampl\n");
    const long long n = swept.size();
    // The dump takes up to 2000 bins on each side of the tone, clamped to the trace, with the end
    // exclusive.
    const long long from = std::max(0LL, toneBin - kXkdDumpBinsEachSide);
    const long long to = std::min(n, toneBin + kXkdDumpBinsEachSide);
    char row[64];
    for (long long i = from; i < to; ++i) {
        const int length = std::snprintf(
            row, sizeof row, "%.6f,%.2f\n",
            (swept.startFrequency() + double(i) * swept.binSize()) / 1e6, swept.max[size_t(i)]);
        // snprintf returns the length it would have written. The clamp keeps the append within the
        // 63 characters actually in row and turns a negative error length into nothing.
        text.append(row, std::clamp(length, 0, int(sizeof row) - 1));
    }
    file.write(text);
    // commit makes the file appear only once it is fully written, and returns false on any
    // failure.
    return file.commit();
}

void XkdSpuriousTest::run()
{
    RizovOziData& record = stageRecord();
    XKDDevice& xkd = generator();
    const double limit = limits.value(0);
    const XkdSweep fullBand{plan().fullBandCentreHz, plan().fullBandSpanHz, 10e3, 10e3, 5.0};
    QVector<TestPoint> points;
    xkd.recal();
    for (int k : indicesToMeasure(plan().points)) {
        if (abortedBeforePoint())
            return;
        const double e = testFrequency(k);
        xkd.outputOffsetTone(e, kXkdSpurLevelDbm, kXkdSpurToneRatio);
        sweepTrace(fullBand);
        xkd.abort();
        // The search blanks a copy: the analyzer's trace stays as swept for the dump.
        const Trace& swept = analyzer().lastTrace();
        searched = swept;
        const SpurReading r = findSpur(searched);
        TestPoint point = judged(e, limit, r.spurDbc, r.measured);
        point.min_val = r.spurHz;
        points.append(point);
        // A dump that cannot be written is left out; the point stands.
        if (plan().dumpsSpurs && r.measured && r.spurDbc > kDumpAboveDbc)
            writeDump(e, swept, r.toneBin);
        // Slot 2 x k holds the shifted test frequency, not the plan's point frequency, together
        // with the spur's dBc.
        record.setValues(XKDSection::OtherSpuriousModOn, 2 * k, {e, r.spurDbc});
        emit addText(QString::asprintf("freq: %.2f MHz spur freq: %.2f MHz spur: %.2f dBc %s",
                                       e / 1e6, r.spurHz / 1e6, r.spurDbc, verdict(point.pass)));
    }
    // Emptying searched drops the last blanked copy once every point is done.
    searched = Trace();
    completeRun(std::move(points));
}

void XkdSpuriousTest::writeReport(ReportDocument* document)
{
    writePointTable(document, {{QStringLiteral("Frequency\n(MHz)"), 17.0f},
                               {QStringLiteral("Spur Freq\n(MHz)"), 17.0f},
                               {QStringLiteral("Spur\n(dBc)"), 17.0f},
                               {QStringLiteral("Test Limit\n(dBc)"), 17.0f},
                               {QStringLiteral("Margin\n(dB)"), 17.0f},
                               {QStringLiteral("Result"), 15.0f}});
}
