/*
 * Measures the harmonics of each carrier. For every chosen entry of a 136-entry frequency list,
 * the generator plays a 0 dBm CW carrier. The fundamental and each harmonic order are then read as
 * the peak of their own narrow analyzer sweep. The point is the highest harmonic-to-fundamental
 * difference in dBc. The list, the orders and the entry selection come from the static helpers and
 * the XkdPurityTest base. run hands its points to completeRun only after the last entry, so an
 * abort part-way returns with none handed on.
 */
#include "suites/generators/XkdHarmonicsTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/XKDDevice.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kXkdHarmonicsFineCount = 20; // 50 .. 240 MHz
constexpr double kXkdHarmonicsFineStartHz = 50e6;
constexpr double kXkdHarmonicsFineStepHz = 10e6;
// The 116 coarse entries after the 20 fine ones give 136 in all. The coarse spacing comes from the
// plan, so the top of the list depends on the model.
constexpr int kXkdHarmonicsCoarseCount = 116;
constexpr double kXkdHarmonicsCoarseStartHz = 250e6;
constexpr int kXkdHighestHarmonic = 7;
constexpr double kXkdHarmonicsTopHz = 20e9; // the same bound for both models
constexpr double kXkdHarmonicsLevelDbm = 0.0;
// This is the start of the running maximum. A carrier with no order up to the top bound keeps this
// value and is judged against the limit with it.
constexpr double kXkdNoHarmonicDbc = -1000.0;

} // namespace

XkdHarmonicsTest::XkdHarmonicsTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                   const char* className)
    : XkdHarmonicsTest(bench, prefs, results, className, planOf(className), {})
{
}

XkdHarmonicsTest::XkdHarmonicsTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                   const char* className, const XkdModel& plan,
                                   std::vector<int> only)
    : XkdPurityTest(bench, prefs, results, className, XkdKind::Harmonics, plan, std::move(only))
{
}

std::vector<double> XkdHarmonicsTest::frequencies(const XkdModel& plan)
{
    std::vector<double> list;
    for (int i = 0; i < kXkdHarmonicsFineCount; ++i)
        list.push_back(kXkdHarmonicsFineStartHz + i * kXkdHarmonicsFineStepHz);
    for (int i = 0; i < kXkdHarmonicsCoarseCount; ++i)
        list.push_back(kXkdHarmonicsCoarseStartHz + i * plan.harmonicStepHz);
    return list;
}

std::vector<int> XkdHarmonicsTest::orders(double carrierHz)
{
    std::vector<int> list;
    // Orders stop at 7 or at the first whose multiple passes 20 GHz, whichever comes first. A 3
    // GHz carrier gives 2 .. 6 (7 x 3 GHz = 21 GHz). A 5 GHz carrier gives 2 .. 4, since exactly
    // 20 GHz is kept. A carrier above 10 GHz gives none.
    for (int h = 2; h <= kXkdHighestHarmonic && h * carrierHz <= kXkdHarmonicsTopHz; ++h)
        list.push_back(h);
    return list;
}

void XkdHarmonicsTest::run()
{
    RizovOziData& record = stageRecord();
    XKDDevice& xkd = generator();
    const double limit = limits.value(0);
    const std::vector<double> list = frequencies(plan());
    QVector<TestPoint> points;
    xkd.recal();
    // i is the list index, so the record slot 2 x i follows the list position even when only a few
    // entries are measured.
    for (int i : indicesToMeasure(int(list.size()))) {
        if (abortedBeforePoint())
            return;
        const double f = list[size_t(i)];
        xkd.outputCw(f, kXkdHarmonicsLevelDbm);
        // The fundamental is read once per carrier, and every order of that carrier is compared
        // against this same reading.
        const double fundamental = sweepPeak(narrowSweep(f)).first;
        bool measured = isLevelReading(fundamental);
        double worst = kXkdNoHarmonicDbc;
        for (int h : orders(f)) {
            const double harmonic = sweepPeak(narrowSweep(h * f)).first;
            // A harmonic that could not be read is no harmonic far below the carrier.
            const bool read = isLevelReading(fundamental) && isLevelReading(harmonic);
            measured = measured && read;
            // delta is harmonic minus fundamental in dB, so a harmonic 45 dB down gives -45 and
            // the worst is the least negative.
            const double delta = levelDifference(harmonic, fundamental);
            emit addText(QString::asprintf("freq: %.2f MHz (H%d of %.2f) delta: %.2f %s",
                                           h * f / 1e6, h, f / 1e6, delta,
                                           lineVerdict(delta, limit, read)));
            worst = std::max(worst, delta);
        }
        xkd.abort();
        // A harmonic that was not read leaves no worst of the others standing for the point.
        worst = readingOrFailed(worst, measured);
        points.append(judged(f, limit, worst, measured));
        record.setValues(XKDSection::Harmonics, 2 * i, {f, worst});
    }
    completeRun(std::move(points));
}

void XkdHarmonicsTest::writeReport(ReportDocument* document)
{
    writePointTable(document, {{QStringLiteral("Frequency\n(MHz)"), 20.0f},
                               {QStringLiteral("Worst Harmonic\n(dBc)"), 20.0f},
                               {QStringLiteral("Test Limit\n(dBc)"), 20.0f},
                               {QStringLiteral("Margin\n(dB)"), 20.0f},
                               {QStringLiteral("Result"), 20.0f}});
}
