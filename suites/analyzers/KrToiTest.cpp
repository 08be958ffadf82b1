/*
 * Feeds two -10 dBm tones 2 MHz apart at each of 24 input centres and sweeps 10 MHz to 6 GHz. At
 * each centre it keeps the strongest bin that is not within 100 kHz of a multiple of either tone.
 * markNearHarmonics marks the bins where isHarmonic can hold, so the per-bin harmonic test runs on
 * those bins alone. The strongest such bin over all centres becomes the single point, with its
 * input centre kept in range.lo for the report.
 */
#include "suites/analyzers/KrToiTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/Trace.h"
#include "report/ReportDocument.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kToiToneDbm = -10.0;
constexpr double kToiSeenAboveDbm = -20.0;
constexpr double kToiWindowHz = 100e3;
constexpr int kToiHighestMultiple = 49;

QString toiNumber(double value)
{
    return QString::asprintf("%.2f", value);
}

// Marks the bins of a trace that lie within the harmonic window of a multiple 1-49 of the tone,
// with two bins to spare either side: KrToiTest::isHarmonic can hold there only, so a sweep asks
// it about these bins instead of every one.
void markNearHarmonics(double start, double bin, double toneHz, std::vector<char>& near)
{
    // A non-positive tone or bin size marks nothing.
    if (!(toneHz > 0.0) || !(bin > 0.0))
        return;
    const auto size = static_cast<long long>(near.size());
    for (int k = 1; k <= kToiHighestMultiple; ++k) {
        const double centre = k * toneHz;
        // Bin bounds of the window, with two bins spare. With start 10 MHz, 10 kHz bins and a 1
        // GHz tone, k = 1 gives bins 98,988 .. 99,012.
        const double lo = std::floor((centre - kToiWindowHz - start) / bin) - 2.0;
        const double hi = std::ceil((centre + kToiWindowHz - start) / bin) + 2.0;
        // Windows wholly outside the trace are skipped; the others are clipped to 0 .. size - 1.
        if (hi < 0.0 || lo >= double(size))
            continue;
        const auto from = static_cast<long long>(std::max(lo, 0.0));
        const auto to = std::min(static_cast<long long>(hi), size - 1);
        for (long long i = from; i <= to; ++i)
            near[size_t(i)] = 1;
    }
}

} // namespace

KrToiTest::KrToiTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::KR,
                   {StandardType::SigGen, {StandardType::SigGen2, "Second Signal Generator"}},
                   LimitRule::PlusOne)
{
}

std::vector<double> KrToiTest::inputCentres()
{
    std::vector<double> centres;
    int stepMHz = 100;
    // Yields 11.1 MHz, then 100.1 .. 1000.1 MHz every 100 MHz, 1100.1 .. 1900.1 MHz every 200 MHz,
    // and 2100.1 .. 5600.1 MHz every 500 MHz: 24 centres.
    for (int s = 0; s < 6000; s += stepMHz) {
        // The step widens before the centre is taken: 1100.1 MHz is measured, then 1300.1 MHz.
        if (s > 1000)
            stepMHz = 200;
        if (s > 2000)
            stepMHz = 500;
        centres.push_back(s < 100 ? 11.1e6 : s * 1e6 + 100e3);
    }
    return centres;
}

bool KrToiTest::isHarmonic(double frequencyHz, double toneHz)
{
    if (!(toneHz > 0.0))
        return false;
    // The multiple is clamped to 1 .. 49. Below the tone only the fundamental's window counts, and
    // beyond 49 x tone + 100 kHz no bin is a harmonic.
    const double nearest =
        std::clamp(std::round(frequencyHz / toneHz), 1.0, double(kToiHighestMultiple));
    return std::fabs(frequencyHz - nearest * toneHz) < kToiWindowHz;
}

void KrToiTest::run()
{
    // Signalled with true at the start of the run.
    emit KR80CSpuriousFinished(true);

    // The limit is a distance below the tones: a limit of 60 gives an allowed level of -70 dBm.
    const double allowed = -10.0 - limits.value(0);
    double worst = -1000.0;
    double worstHz = 0.0;
    double worstInputHz = 0.0;
    std::vector<char> near; // per bin: whether it may lie on a harmonic of either tone
    for (const double h : inputCentres()) {
        const double f1 = h - 1e6;
        const double f2 = h + 1e6;
        setSource(StandardType::SigGen, f1, kToiToneDbm);
        setSource(StandardType::SigGen2, f2, kToiToneDbm);
        Sweep sweep;
        sweep.centre = 3.005e9;
        sweep.span = 5.99e9;
        sweep.rbw = 30e3;
        sweep.vbw = 1e3;
        sweep.referenceLevel = 0.0;
        const Trace& trace = sweepInPlace(sweep);
        // The generators set in single precision: the tones and their multiples are there.
        const double tone1 = double(float(f1));
        const double tone2 = double(float(f2));
        bool seen1 = false;
        bool seen2 = false;
        double strongest = -1000.0;
        double strongestHz = 0.0;
        // An empty trace skips the abort check and leaves both tones unseen, which ends the run
        // below.
        if (trace.size() > 0) {
            if (consumeAbortRequest())
                return;
            const double start = trace.startFrequency();
            const double bin = trace.binSize();
            // Reused across centres; assign resizes it to the new trace and clears every mark.
            near.assign(size_t(trace.size()), 0);
            markNearHarmonics(start, bin, tone1, near);
            markNearHarmonics(start, bin, tone2, near);
            for (int i = 0; i < trace.size(); ++i) {
                const double x = start + i * bin;
                const double v = trace.max[size_t(i)];
                // A tone is seen when a bin within 100 kHz of its set frequency exceeds -20 dBm.
                // This test comes before the harmonic skip, so the tones' own bins count.
                seen1 = seen1 || (std::fabs(x - f1) < kToiWindowHz && v > kToiSeenAboveDbm);
                seen2 = seen2 || (std::fabs(x - f2) < kToiWindowHz && v > kToiSeenAboveDbm);
                // Bins on harmonics of either tone, the tones themselves included, take part in
                // neither maximum.
                if (near[size_t(i)] != 0 && (isHarmonic(x, tone1) || isHarmonic(x, tone2)))
                    continue;
                if (v > strongest) {
                    strongest = v;
                    strongestHz = x;
                }
                if (v > worst) {
                    worst = v;
                    worstHz = x;
                    worstInputHz = h;
                }
            }
        }
        // A centre without both tones ends the run with no points, even after earlier centres were
        // measured.
        if (!seen1 || !seen2) {
            emit addText(QStringLiteral("No RF input detected"));
            completeRun({});
            return;
        }
        // This verdict is only printed; the recorded point is judged on the worst level over all
        // centres.
        const bool linePasses = isLevelReading(strongest) && strongest < allowed;
        // The amplitude is printed 10 dB up, relative to the -10 dBm tones.
        emit addText(QString::asprintf("Input Frequency %.2f MHz Frequency %.2f MHz Amp %.2f %s",
                                       h / 1e6, strongestHz / 1e6,
                                       readingOrFailed(strongest + 10.0, isLevelReading(strongest)),
                                       linePasses ? "Pass" : "Fail"));
    }

    TestPoint point;
    point.frequency = worstHz;
    point.max_val = allowed;
    point.actual_val = worst;
    point.uses_max = true;
    point.pass = isLevelReading(worst) && allowed > worst;
    // Holds the input centre of the worst bin, which writeReport prints as its first column.
    point.range.lo = worstInputHz;
    completeRun({point});
}

void KrToiTest::writeReport(ReportDocument* document)
{
    // Five columns of 25 % each, as the section has always been laid out.
    document->beginTable({{QStringLiteral("Input Frequency\n(MHz)"), 25.0f},
                          {QStringLiteral("Frequency\n(MHz)"), 25.0f},
                          {QStringLiteral("Peak Amplitude\n(dBc)"), 25.0f},
                          {QStringLiteral("Test Limit\n(dBc)"), 25.0f},
                          {QStringLiteral("Result"), 25.0f}},
                         true, true);
    for (const TestPoint& p : testPoints) {
        // Relative to the -10 dBm tones: the limit column reads -limit.
        document->addRow({toiNumber(p.range.lo / 1e6), toiNumber(p.frequency / 1e6),
                          toiNumber(p.actual_val + 10.0), toiNumber(p.max_val + 10.0),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
