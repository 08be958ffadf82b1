/*
 * Measures the nonharmonic spurious of one YLM700 port. At each test frequency it drives the port
 * and sweeps the full span, then finds the carrier and the strongest line that is not harmonically
 * related to it. The spur's level in dBc is compared with its band's limit and staged into the
 * results record. The member levels holds the current sweep's max trace for the searches and is
 * released only after a full run. If the carrier is missing or off frequency, the run ends early
 * with the offset that was found.
 */
#include "suites/generators/TestSpurious_YLM700.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/Trace.h"
#include "session/RizovOziData.h"
#include "suites/analyzers/SharedReports.h"
#include "suites/generators/SpurSearch.h"
#include "suites/generators/YlmSourceSpectrum.h"

#include <cmath>
#include <limits>

namespace {

// 100 kHz to 43.5 GHz.
constexpr double kSpuriousCentreHz = 21750050000.0;
constexpr double kSpuriousSpanHz = 43499900000.0;
constexpr double kSpuriousRbwHz = 10e3;
constexpr double kSpuriousVbwHz = 5e3;
// Test frequencies below 8 GHz take the first limit; those from 8 GHz take the second.
constexpr double kSpuriousBandSplitHz = 8e9;

} // namespace

TestSpurious_YLM700::TestSpurious_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results,
                                         int port)
    : YlmTest(bench, prefs, results, "TestSpurious_YLM700", port)
{
}

// A missing limit gives NaN, and dbc < NaN is false, so that point fails.
double TestSpurious_YLM700::limitAt(double frequencyHz, const QVector<double>& limits)
{
    return limits.value(frequencyHz < kSpuriousBandSplitHz ? 0 : 1,
                        std::numeric_limits<double>::quiet_NaN());
}

void TestSpurious_YLM700::run()
{
    using namespace YlmSourceSpectrum;
    // When warmEnough() fails, the run returns before the record is staged or the port driven.
    if (!warmEnough())
        return;
    stopSweepForGenerator();
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section("Spurious");
    QVector<TestPoint> points;
    for (int i = 0; i < kTestFrequencies; ++i) {
        // The check at the top of each point drops the staged record before another sweep starts.
        if (consumeAbortRequest()) {
            dropStagedRecord();
            return;
        }
        const double c = testFrequency(i);
        const double estimate = driveGenerator(port, c, 0);
        // The reference level is set kReferenceAboveEstimateDb above the generator's estimate for
        // this tone.
        const Trace& trace = spectrumTrace(kSpuriousCentreHz, kSpuriousSpanHz, kSpuriousRbwHz,
                                           kSpuriousVbwHz, estimate + kReferenceAboveEstimateDb);
        // The sweep's max trace is copied into the member, so both searches below work on the same
        // data.
        levels.assign(trace.max.begin(), trace.max.end());
        const double bin = trace.binSize();
        const double start = trace.startFrequency();

        // The carrier: the strongest line, where the tone should be.
        const SpurSearch::Peak carrier = SpurSearch::blankingSearch(levels, bin, {});
        // l is the carrier frequency taken from its bin index, and h is its level in dBm.
        const double l = SpurSearch::binFrequency(carrier.index, bin, start);
        const double h = carrier.level;
        // off feeds only the message. For example, l = 1000.005 MHz against c = 1 GHz gives 5.00
        // kHz and 5000 / 1000.005 = 5.00 PPM.
        const double off = std::fabs(l - c);
        // A failed sweep finds nothing: no carrier either.
        const bool found = h > Trace::kNoLevel && SpurSearch::carrierOnFrequency(l, c);
        if (!found) {
            // An abort during the sweep is treated as an abort, not reported as a missing input.
            if (consumeAbortRequest()) {
                dropStagedRecord();
                return;
            }
            // The run returns without completeRun, so the points gathered for earlier frequencies
            // are not handed over.
            endEarly(QString::asprintf("No RF input detected, %.2f kHz (%.2f PPM) off @%.2f MHz",
                                       off / 1000.0, off / (l / 1e6), l / 1e6));
            return;
        }

        // The spur: the strongest line left that is not harmonically related to the carrier.
        SpurSearch::Peak spur;
        double v = 0.0;
        // Each pass gives the previous peak to the search. If all kMaxSpurSearches lines are
        // harmonically related, the last one found is kept as the spur.
        for (int search = 0; search < SpurSearch::kMaxSpurSearches; ++search) {
            spur = SpurSearch::blankingSearch(levels, bin, spur);
            v = SpurSearch::binFrequency(spur.index, bin, start);
            if (!SpurSearch::harmonicallyRelated(v, l))
                break;
        }
        const double dbc = levelDifference(spur.level, h);
        const double limit = limitAt(c, limits);

        TestPoint point;
        point.frequency = c;
        // min_val holds the spur's frequency in Hz, not a lower bound.
        point.min_val = v;
        point.max_val = limit;
        point.actual_val = dbc;
        // The Trace::kNoLevel of a search that found nothing is no reading.
        point.pass = spur.level > Trace::kNoLevel && dbc < limit;
        point.uses_max = true;
        points.append(point);
        // Each point takes two slots (c, dbc), laid out by port and then by point: point i of port
        // 2 sits at 2 × (kTestFrequencies + i).
        record.setValues(section, 2 * ((port - 1) * kTestFrequencies + i), {c, dbc});
        emit addText(QString::asprintf("Frequency %.2f MHz Spur %.2f dBc @ %.2f MHz %s", c / 1e6,
                                       dbc, v / 1e6, point.pass ? "Pass" : "Fail"));
    }
    // The sweep's storage is freed only after a full run; an early return keeps it until the next
    // assign.
    levels.clear();
    levels.shrink_to_fit();
    completeRun(points);
}

void TestSpurious_YLM700::writeReport(ReportDocument* document)
{
    writeSpurReport(*this, document, QStringLiteral("Freq\n(MHz)"));
}
