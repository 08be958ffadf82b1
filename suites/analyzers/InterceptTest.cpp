/*
 * Runs the IP2 and IP3 intercept measurements centre by centre. run walks the order's centre table
 * and, at the 2 GHz centre, raises the coupler swap through askForEquipmentSwap, which the
 * constructor wires to PauseForDirectionalCoupler. Each measurement sets both generators, levels
 * them from a first sweep through levelTone, re-reads the tones and products with windowLevel, and
 * appends one TestPoint judged strictly above its limit. A false from a measurement comes only
 * from IP2's settling wait, and it ends the run without completeRun.
 */
#include "suites/analyzers/InterceptTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/Trace.h"
#include "suites/analyzers/SharedReports.h"

#include <algorithm>
#include <cmath>

namespace {

// Half of this width must fit on each side of the frequency, inside the trace's first and last
// bins.
constexpr double kInterceptWindowHz = 100e3;
// This is both the clamp on a tone's correction and the correction assumed for a tone that gave no
// reading, so an unread tone is set 10 dB above its plan and its point fails.
constexpr double kInterceptMaxCorrectionDb = 10.0;
// Only IP2 waits, and only at centres below 500 MHz, before its first sweep.
constexpr double kInterceptSettleBelowHz = 500e6;
constexpr double kInterceptSettleMs = 500.0;

// The centres of one range: from first to last (both included) in steps, all in MHz.
void appendCentres(std::vector<double>& centres, int firstMHz, int lastMHz, int stepMHz)
{
    // Example: (15, 95, 5) adds 15, 20, ... 95 MHz, which is 17 centres; (100, 380, 20) adds 15;
    // (400, 3000, 100) adds 27.
    for (int mhz = firstMHz; mhz <= lastMHz; mhz += stepMHz)
        centres.push_back(mhz * 1e6);
}

bool isCouplerSwapCentre(double f)
{
    // The 100 MHz steps from 400 MHz place only the 2000 MHz centre in this open band, so the
    // prompt comes once per run, just before that centre is measured.
    return f > 1.95e9 && f < 2.05e9;
}

} // namespace

// The list holds both generators and both couplers, with the second generator and the couplers
// named in the "Missing" lines.
InterceptTest::InterceptTest(Bench* bench, Preferences* prefs, const char* className,
                             CouplerPrompt::Order order)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::KR,
                   {StandardType::SigGen,
                    {StandardType::SigGen2, "Second Signal Generator"},
                    {StandardType::DirectionalCouplerLo, "Directional Coupler (Low)"},
                    {StandardType::DirectionalCouplerHi, "Directional Coupler (High)"}},
                   LimitRule::PlusOne),
      order(order), coupler(order)
{
    // With a blocking queued connection, the emitting thread waits until
    // PauseForDirectionalCoupler has returned in this object's thread, so the cabling is done
    // before the measurement goes on.
    connect(this, &AnalyzerTest::promptUserForEquipmentSwap, this,
            &InterceptTest::PauseForDirectionalCoupler, Qt::BlockingQueuedConnection);
}

// IP2 gets 11 MHz, then 15 to 95, 100 to 380 and 400 to 3000 MHz (60 centres). IP3 skips 11 MHz
// and runs to 6000 MHz (89 centres).
std::vector<double> InterceptTest::centres(CouplerPrompt::Order order)
{
    std::vector<double> f;
    if (order == CouplerPrompt::Order::Second)
        f.push_back(11e6);
    appendCentres(f, 15, 95, 5);
    appendCentres(f, 100, 380, 20);
    appendCentres(f, 400, order == CouplerPrompt::Order::Second ? 3000 : 6000, 100);
    return f;
}

int InterceptTest::ip2LimitIndex(double centreHz)
{
    // The product is f1 + f2 = (f - 1 MHz) + (f + 2 MHz). Example: f = 15 MHz gives 31 MHz and
    // index 1, f = 65 MHz gives 131 MHz and index 0, and the 11 MHz centre gives 23 MHz and index
    // 0.
    const double product = 2.0 * centreHz + 1e6;
    return product >= 30e6 && product <= 130e6 ? 1 : 0;
}

void InterceptTest::PauseForDirectionalCoupler()
{
    // Step 2 is cabled only when the box was shown and closed with no abort pending.
    if (coupler.ask(page, [this] { return promptsAllowed(); }))
        cableSetupStep(2);
}

bool InterceptTest::windowLevel(const Trace& trace, double frequencyHz, double& level)
{
    const int n = trace.size();
    const double bin = trace.binSize();
    const double start = trace.startFrequency();
    // The window's search answers -1 dBm for a window it cannot place: such a trace reads
    // nothing rather than that.
    if (n == 0 || !(bin > 0.0) || !std::isfinite(bin) || !std::isfinite(start))
        return false;
    // stop is the last bin's frequency. Example: 1001 bins from 990 MHz at 20 kHz stop at 1010
    // MHz, so a window at 999 MHz (998.95 to 999.05 MHz) fits.
    const double stop = start + (n - 1) * bin;
    if (!(frequencyHz - kInterceptWindowHz / 2 >= start &&
          frequencyHz + kInterceptWindowHz / 2 <= stop))
        return false;
    level = traceMaxInWindow(trace.max.data(), n, start, bin, frequencyHz, kInterceptWindowHz);
    // Levels at or below -500 dBm, and values isLevelReading rejects, count as no reading.
    return level > -500.0 && isLevelReading(level);
}

bool InterceptTest::levelTone(StandardType role, double frequencyHz, double plannedDbm, bool read,
                              double readDbm, double targetDbm)
{
    // Example: planned -8, read -7.2 and target -9 give a correction of -1.8, so the tone is set
    // at -9.8 dBm and is valid. A reading of -20 gives 11, which is clamped to 10 (set at 2 dBm)
    // and returns false.
    const double correction = read ? targetDbm - readDbm : kInterceptMaxCorrectionDb;
    const double bounded =
        std::clamp(correction, -kInterceptMaxCorrectionDb, kInterceptMaxCorrectionDb);
    setSource(role, frequencyHz, plannedDbm + bounded);
    return read && std::fabs(correction) <= kInterceptMaxCorrectionDb;
}

bool InterceptTest::measureIp2(double f, QVector<TestPoint>& points)
{
    // All tones and products of the 20 MHz span lie within 10 MHz of its centre: f1 at -1 MHz, f2
    // at +2 MHz, and the product 2f + 1 MHz in the sweep centred on 2f.
    const double f1 = f - 1e6;
    const double f2 = f + 2e6;
    setSource(StandardType::SigGen, f1, -8.0);
    setSource(StandardType::SigGen2, f2, 2.0);
    if (f < kInterceptSettleBelowHz && !waitMs(kInterceptSettleMs))
        return false;

    Sweep sweep;
    sweep.centre = f;
    sweep.span = 20e6;
    sweep.rbw = 100e3;
    sweep.vbw = 100e3;
    sweep.referenceLevel = 0.0;
    double p1 = 0.0, p2 = 0.0;
    // The 100 kHz sweep serves only the levelling. The reference is the wrapper's trace, so both
    // windows are read before the next sweep refills it.
    const Trace& first = sweepInPlace(sweep);
    const bool read1 = windowLevel(first, f1, p1);
    const bool read2 = windowLevel(first, f2, p2);
    bool valid = levelTone(StandardType::SigGen, f1, -8.0, read1, p1, -9.0);
    // levelTone stays on the left of && so the second tone is set even when the first failed.
    valid = levelTone(StandardType::SigGen2, f2, 2.0, read2, p2, -9.0) && valid;

    // The tones and the product are read at 1 kHz after levelling.
    sweep.rbw = 1e3;
    sweep.vbw = 1e3;
    double t1 = 0.0, t2 = 0.0, m = 0.0;
    const Trace& tones = sweepInPlace(sweep);
    valid = windowLevel(tones, f1, t1) && valid;
    valid = windowLevel(tones, f2, t2) && valid;
    sweep.centre = 2.0 * f;
    valid = windowLevel(sweepInPlace(sweep), f1 + f2, m) && valid;

    // Example: t1 = t2 = -9 and m = -80 give ip2 = 62 and a judged value of 52. The text line
    // prints ip2 before the 10 dB are taken off.
    const double ip2 = t1 + t2 - m;
    TestPoint point;
    // The point carries the product's frequency, while its limit index comes from the centre.
    point.frequency = f1 + f2;
    point.min_val = limits.value(ip2LimitIndex(f));
    point.actual_val = ip2 - 10.0;
    point.uses_min = true;
    // An invalid reading anywhere fails the point whatever the value.
    point.pass = valid && point.actual_val > point.min_val;
    points.append(point);
    emit addText(QString::asprintf(
        "Freq %.2f MHz Freq-1M %.2f dBm Freq+2M %.2f dBm 2*Freq+1M %.2f dBm ip2 %.2f dBm %s",
        (f1 + f2) / 1e6, t1, t2, m, ip2, point.pass ? "Pass" : "Fail"));
    return true;
}

bool InterceptTest::measureIp3(double f, QVector<TestPoint>& points)
{
    const double f1 = f - 1e6;
    const double f2 = f + 2e6;
    // IP3 has no settling wait and uses the same 1 kHz, -10 dBm sweep for levelling and reading.
    setSource(StandardType::SigGen, f1, -14.0);
    setSource(StandardType::SigGen2, f2, -4.0);

    Sweep sweep;
    sweep.centre = f;
    sweep.span = 20e6;
    sweep.rbw = 1e3;
    sweep.vbw = 1e3;
    sweep.referenceLevel = -10.0;
    double p1 = 0.0, p2 = 0.0;
    const Trace& first = sweepInPlace(sweep);
    const bool read1 = windowLevel(first, f1, p1);
    const bool read2 = windowLevel(first, f2, p2);
    bool valid = levelTone(StandardType::SigGen, f1, -14.0, read1, p1, -15.0);
    valid = levelTone(StandardType::SigGen2, f2, -4.0, read2, p2, -15.0) && valid;

    double t1 = 0.0, t2 = 0.0, lower = 0.0, upper = 0.0;
    // The lower and upper windows are 2f1 - f2 = f - 4 MHz and 2f2 - f1 = f + 5 MHz.
    const Trace& again = sweepInPlace(sweep);
    valid = windowLevel(again, f1, t1) && valid;
    valid = windowLevel(again, f2, t2) && valid;
    valid = windowLevel(again, f - 4e6, lower) && valid;
    valid = windowLevel(again, f + 5e6, upper) && valid;

    // Example: t1 = t2 = -15 and lower = upper = -75 give -22.5 + 37.5 = 15 dBm.
    const double ip3 = 0.75 * (t1 + t2) - 0.25 * (lower + upper);
    TestPoint point;
    point.frequency = f;
    point.min_val = limits.value(0);
    point.actual_val = ip3;
    point.uses_min = true;
    point.pass = valid && ip3 > point.min_val;
    points.append(point);
    emit addText(QString::asprintf(
        "Freq %.2f MHz Freq-1M %.2f dBm Freq+2M %.2f dBm Freq-4M %.2f dBm Freq+5M %.2f dBm ip3 "
        "%.2f dBm %s",
        f / 1e6, t1, t2, lower, upper, ip3, point.pass ? "Pass" : "Fail"));
    return true;
}

void InterceptTest::run()
{
    const bool second = order == CouplerPrompt::Order::Second;
    QVector<TestPoint> points;
    for (const double f : centres(order)) {
        // Returning here leaves completeRun uncalled, so the points gathered so far are dropped.
        if (consumeAbortRequest())
            return;
        // The generators keep their last setting while the box is up; an abort there ends the
        // run before anything is set for the high range.
        if (isCouplerSwapCentre(f) && !askForEquipmentSwap()) {
            consumeAbortRequest();
            return;
        }
        // Only measureIp2 can return false (its settling wait); measureIp3 always returns true.
        const bool measured = second ? measureIp2(f, points) : measureIp3(f, points);
        if (!measured) {
            consumeAbortRequest();
            return;
        }
    }
    // Reached only after every centre was measured.
    completeRun(std::move(points));
}

void InterceptTest::writeReport(ReportDocument* document)
{
    writeInterceptReport(*this, document);
}
