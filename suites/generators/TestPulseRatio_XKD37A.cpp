#include "suites/generators/TestPulseRatio_XKD37A.h"

#include "instruments/Bench.h"
#include "report/ReportDocument.h"
#include "suites/fixtures/FftSpectrum.h"

#include <cmath>
#include <vector>

namespace {

const double kPulseFrequenciesMhz[] = {101, 249, 433, 678, 913, 1227, 1821, 2191, 2485};
constexpr double kPulseLevelDbm = 0.0;
constexpr double kPulsePeriodS = 0.00364;
constexpr double kPulseWidthS = 0.00182;
constexpr double kPulseSettleMs = 200.0;
constexpr int kPulseRateCode = 64; // 625 kS/s: a period is 2275 samples
constexpr int kPulseFlushSamples = 32768;
constexpr int kPulseSamples = 8192;
// A sample at least this level (dBm) after one below it is the pulse's rising edge.
constexpr float kPulseEdgeDbm = -10.0f;
// The blocks of the spectrum after the edge: on from here, off 1137 samples after the on block.
constexpr int kPulseOrder = 10; // 1024 points
constexpr int kPulseOnStart = 57;
constexpr int kPulseOffStart = 1194;
constexpr float kPulsePeakFloor = -1000.0f;
constexpr int kPulseAutomatic = -1;

// The first rising edge of the capture whose off block still lies inside it; -1 for none. A
// later edge cannot come from a working output, whose period is far shorter than the record.
int risingEdge(const std::complex<float>* x, int n, int blockSize)
{
    const int lastEdge = n - (kPulseOffStart + blockSize);
    bool offSeen = false;
    for (int i = 0; i < n; ++i) {
        const float power = x[i].real() * x[i].real() + x[i].imag() * x[i].imag();
        const float level = 10.0f * std::log10(power);
        if (level >= kPulseEdgeDbm && offSeen)
            return i <= lastEdge ? i : -1;
        if (level < kPulseEdgeDbm)
            offSeen = true;
    }
    return -1;
}

} // namespace

TestPulseRatio_XKD37A::TestPulseRatio_XKD37A(Bench* bench, Preferences* prefs)
    : Xkd37Test(bench, prefs, "TestPulseRatio_XKD37A")
{
}

void TestPulseRatio_XKD37A::run()
{
    // The analyzer streams from the first capture on: every way out of the run stops it.
    const auto aborted = [this] {
        if (!consumeAbortRequest())
            return false;
        analyzer().abort();
        return true;
    };
    const double limit = limits.value(0);
    FftSpectrum spectrum(kPulseOrder, 1, 2);
    const int n = spectrum.size();
    std::vector<float> on(static_cast<size_t>(n));
    std::vector<float> off(static_cast<size_t>(n));
    QVector<TestPoint> points;
    for (double mhz : kPulseFrequenciesMhz) {
        if (aborted())
            return;
        const double f = mhz * 1e6;
        generator().outputPulse(f, kPulseLevelDbm, kPulsePeriodS, kPulseWidthS);
        waitMs(kPulseSettleMs);
        if (aborted())
            return;
        analyzer().configureIq(f, 500e3, 5.0, kPulseRateCode, 500e3, kPulseAutomatic,
                               kPulseAutomatic);
        analyzer().captureIq(kPulseFlushSamples);
        if (aborted())
            return;
        analyzer().captureIq(kPulseSamples);
        if (aborted())
            return;
        const IqBuffer& capture = analyzer().lastCapture();
        const int edge = capture.count > 0 ? risingEdge(capture.samples, capture.count, n) : -1;
        if (edge < 0) {
            emit addText(QStringLiteral("No RF input detected"));
            analyzer().abort();
            testPoints.clear();
            finishRun();
            return;
        }
        spectrum.powerSpectrum(capture.samples + edge + kPulseOnStart, on.data());
        int peak = 0;
        float highest = kPulsePeakFloor;
        for (int k = 0; k < n; ++k) {
            if (on[size_t(k)] > highest) {
                highest = on[size_t(k)];
                peak = k;
            }
        }
        spectrum.powerSpectrum(capture.samples + edge + kPulseOffStart, off.data());
        const float ratio = on[size_t(peak)] - off[size_t(peak)];

        TestPoint point;
        point.frequency = f;
        point.min_val = limit;
        point.max_val = 0.0;
        point.actual_val = ratio;
        point.pass = ratio > limit;
        point.uses_min = true;
        points.append(point);
        emit addText(QString::asprintf("%.2f MHz - %.2f dB %s", f / 1e6, double(ratio),
                                       point.pass ? "Pass" : "Fail"));
    }
    analyzer().abort();
    testPoints = std::move(points);
    finishRun();
}

void TestPulseRatio_XKD37A::writeReport(ReportDocument* document)
{
    document->addText(QString::asprintf("\nMinimum %.2f dB\n", limits.value(0)));
    document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 40.0f},
                          {QStringLiteral("ON - OFF\n(dB)"), 30.0f},
                          {QStringLiteral("Result"), 30.0f}},
                         true, true);
    for (const TestPoint& p : testPoints)
        document->addRow({QString::asprintf("%.2f", p.frequency / 1e6),
                          QString::asprintf("%.2f", p.actual_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    document->endTable();
}
