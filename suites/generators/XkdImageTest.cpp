/*
 * Measures image response. At each chosen point frequency, the generator plays 4 or 8 tones 2.5
 * MHz apart and one 50 MHz analyzer trace is taken. Each tone is then compared with the level at
 * the same offset below the carrier. Both levels are the maxima of a window of about 100 kHz of
 * bins, found by windowMax. The kind given at construction picks both the tone count and the
 * record section. The worst image's offset is kept in min_val, so the base's six-column table
 * prints it as the second number.
 */
#include "suites/generators/XkdImageTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/XKDDevice.h"
#include "suites/generators/XkdTraceMeasures.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kXkdImageLevelDbm = -10.0;
constexpr double kXkdImageToneStepHz = 2.5e6;
constexpr double kXkdImageWindowHz = 100e3;
constexpr double kXkdNoImageDbc = -1000.0;

XkdSweep xkdImageSweep(double centreHz)
{
    // A 50 MHz span around the carrier covers ±25 MHz, enough for the eighth tone at +20 MHz and
    // its image at -20 MHz. The sweep uses 10 kHz resolution and video bandwidths with a -5 dBm
    // reference.
    return {centreHz, 50e6, 10e3, 10e3, -5.0};
}

} // namespace

XkdImageTest::XkdImageTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                           const char* className, XkdKind kind)
    : XkdImageTest(bench, prefs, results, className, kind, planOf(className), {})
{
}

XkdImageTest::XkdImageTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                           const char* className, XkdKind kind, const XkdModel& plan,
                           std::vector<int> only)
    : XkdPurityTest(bench, prefs, results, className, kind, plan, std::move(only))
{
}

int XkdImageTest::tones() const
{
    return kind() == XkdKind::ImageResponseNarrow ? 4 : 8;
}

void XkdImageTest::run()
{
    RizovOziData& record = stageRecord();
    XKDDevice& xkd = generator();
    const double limit = limits.value(0);
    const XKDSection section = kind() == XkdKind::ImageResponseNarrow
                                   ? XKDSection::ImageResponse20MHz
                                   : XKDSection::ImageResponse40MHz;
    QVector<TestPoint> points;
    xkd.recal();
    for (int k : indicesToMeasure(plan().points)) {
        if (abortedBeforePoint())
            return;
        const double f = pointFrequency(k);
        // The flag asks for the four-tone set only in the narrow kind.
        xkd.outputMultiTone(f, kXkdImageLevelDbm, tones() == 4);
        sweepTrace(xkdImageSweep(f));
        xkd.abort();

        const Trace& trace = analyzer().lastTrace();
        const double b = trace.binSize();
        const double s = trace.startFrequency();
        // w is the window in whole bins: with 10 kHz bins, 100 kHz / 10 kHz gives 10. A bin size
        // of zero or less gives 0, and every window then reads no level.
        const long long w = b > 0.0 ? static_cast<long long>(std::trunc(kXkdImageWindowHz / b)) : 0;
        // The highest level of the w bins around a frequency; no reading when the trace has no
        // bin size or the window, clamped to the trace, holds no bin.
        const auto windowAt = [&](double hz) {
            if (!(b > 0.0))
                return Trace::kNoLevel;
            // The window starts w / 2 bins before the bin holding hz, counted from the trace's
            // start. With 10 kHz bins and a start 25 MHz below f, the tone at f + 2.5 MHz is bin
            // 2750 and its window starts at bin 2745.
            return windowMax(trace, static_cast<long long>(std::trunc((hz - s) / b)) - w / 2, w);
        };
        double worst = kXkdNoImageDbc;
        double worstOffset = 0.0;
        bool measured = true;
        for (int j = 1; j <= tones(); ++j) {
            const double h = j * kXkdImageToneStepHz;
            const double tone = windowAt(f + h);
            const double image = windowAt(f - h);
            const bool read = isLevelReading(tone) && isLevelReading(image);
            measured = measured && read;
            // This is image minus tone in dB. The highest value over all tones becomes the point's
            // value, and -h records which image it was, for example -7.5e6 for the third tone.
            const double value = levelDifference(image, tone);
            if (value > worst) {
                worst = value;
                worstOffset = -h;
            }
            emit addText(QString::asprintf("freq: %.2f MHz offset: %.2f MHz val: %.2f dBc %s",
                                           f / 1e6, h / 1e6, value,
                                           lineVerdict(value, limit, read)));
        }
        // A line that was not read leaves no worst of the others standing for the point.
        if (!measured) {
            worst = kFailedReading;
            worstOffset = 0.0;
        }
        TestPoint point = judged(f, limit, worst, measured);
        point.min_val = worstOffset;
        points.append(point);
        // The value goes to slot 2 x k in the section chosen by kind. A point with an unread line
        // stores kFailedReading here.
        record.setValues(section, 2 * k, {f, worst});
    }
    completeRun(std::move(points));
}

void XkdImageTest::writeReport(ReportDocument* document)
{
    writePointTable(document, {{QStringLiteral("Frequency\n(MHz)"), 17.0f},
                               {QStringLiteral("Worst Image\n(MHz)"), 17.0f},
                               {QStringLiteral("Imbalance\n(dBc)"), 17.0f},
                               {QStringLiteral("Test Limit\n(dBc)"), 17.0f},
                               {QStringLiteral("Margin\n(dB)"), 17.0f},
                               {QStringLiteral("Result"), 15.0f}});
}
