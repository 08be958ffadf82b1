/*
 * Measures the YLM700's timebase error. It drives port 1 with a 1 GHz tone, sweeps a 50 kHz span
 * at 20 Hz RBW around it and turns the peak's frequency offset into ppm. The tone counts as found
 * only if its peak lies within 5 dB of the generator's estimate; otherwise the run ends early,
 * reporting both levels. The ppm is staged in the record's Timebase section and passes only
 * strictly inside plus or minus the first limit.
 */
#include "suites/generators/TestTimebase_YLM700.h"

#include "instruments/dut/Trace.h"
#include "session/RizovOziData.h"
#include "suites/analyzers/SharedReports.h"
#include "suites/generators/YlmSourceSpectrum.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kYlmTimebaseToneHz = 1e9;
constexpr double kYlmTimebaseSpanHz = 50e3;
constexpr double kYlmTimebaseRbwHz = 20.0;
constexpr double kYlmTimebaseVbwHz = 5.0;
// The peak may fall this far below the estimate: an estimate of -10 dBm accepts peaks from -15
// dBm.
constexpr double kYlmToneMarginDb = 5.0;

} // namespace

TestTimebase_YLM700::TestTimebase_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results)
    : YlmTest(bench, prefs, results, "TestTimebase_YLM700")
{
}

bool TestTimebase_YLM700::toneFound(double peakDbm, double estimateDbm)
{
    // A NaN estimate makes the second comparison false, so no tone is found.
    return peakDbm > Trace::kNoLevel && peakDbm >= estimateDbm - kYlmToneMarginDb;
}

void TestTimebase_YLM700::run()
{
    if (!warmEnough())
        return;
    stopSweepForGenerator();
    // The returned estimate sets both the sweep's reference level and the detection threshold.
    const double estimate = driveGenerator(1, kYlmTimebaseToneHz, 0);
    const auto [level, frequency] =
        spectrumPeak(kYlmTimebaseToneHz, kYlmTimebaseSpanHz, kYlmTimebaseRbwHz, kYlmTimebaseVbwHz,
                     estimate + YlmSourceSpectrum::kReferenceAboveEstimateDb);
    if (!toneFound(level, estimate)) {
        // An abort during the sweep ends the run silently instead of reporting a missing input.
        if (consumeAbortRequest())
            return;
        emit addText(QStringLiteral("Low/no RF input detected"));
        emit addText(QString::asprintf("Peak power detected %.2f dBm\n", level));
        // Nothing has been staged yet, so there is no record to drop on this path.
        endEarly(QString::asprintf("Expected power %.2f dBm\n", estimate - kYlmToneMarginDb));
        return;
    }
    // For example, a peak at 1 000 000 150 Hz gives 150 × 1e6 / 1e9 = 0.15 ppm.
    const double ppm = (frequency - kYlmTimebaseToneHz) * 1e6 / kYlmTimebaseToneHz;
    // A missing limit gives NaN, which makes both comparisons false, so the point fails.
    const double limit = limits.value(0, std::numeric_limits<double>::quiet_NaN());
    TestPoint point;
    point.frequency = kYlmTimebaseToneHz;
    point.min_val = -limit;
    point.max_val = limit;
    point.actual_val = ppm;
    // The bounds are strict: a reading exactly at the limit fails.
    point.pass = -limit < ppm && ppm < limit;
    point.uses_min = true;
    point.uses_max = true;
    // The record is staged only once a tone has been found.
    RizovOziData& record = stageRecord();
    record.setValue(record.section("Timebase"), 0, ppm);
    // An abort after staging drops the record, so no reading is kept without a completed run.
    if (consumeAbortRequest()) {
        dropStagedRecord();
        return;
    }
    emit addText(QString::asprintf("%.2f ppm %s", ppm, point.pass ? "Pass" : "Fail"));
    completeRun({point});
}

void TestTimebase_YLM700::writeReport(ReportDocument* document)
{
    writeTimebaseReport(*this, document);
}
