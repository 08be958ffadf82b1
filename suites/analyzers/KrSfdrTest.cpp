/*
 * Measures spurious-free dynamic range at each pass level and each table frequency. For each one,
 * run levels the generator against the power meter and joins three wide sweeps with joinSweeps. It
 * then takes the first largest bin as the carrier with firstLargest and the largest other bin as
 * the spur with strongestSpur, and records their difference. The levelling offset, the reference
 * level's base and the repeat budget carry over from one measurement to the next, so each
 * frequency's settings depend on those before it.
 */
#include "suites/analyzers/KrSfdrTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/dut/Trace.h"
#include "report/ReportDocument.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

struct KrSfdrTest::Row
{
    const char* className;
    std::vector<double> frequenciesMHz;
    bool kr80c; // its run takes the session's TOI test out
};

namespace {

constexpr int kSfdrRepeats = 3;
constexpr double kSfdrMeterTargetDbm = -19.9;
constexpr double kSfdrStartOffsetDb = 16.0;
// Applied as the cap on offset, so source = offset + passDbm never exceeds it.
constexpr double kSfdrMaxSourceDbm = 13.0;
constexpr int kSfdrBlockBins = 4096;
constexpr int kSfdrBlockFirst = 51;
constexpr int kSfdrBlockLast = 4045;

QString sfdrNumber(double value)
{
    return QString::asprintf("%.2f", value);
}

// The first of the largest levels, as std::max_element finds it: the largest level first, in
// four independent runs (a level is taken only when greater, so NaNs are passed over as there),
// then the first level equal to it. A NaN in the first bin is never passed, as there.
long long firstLargest(const std::vector<double>& levels)
{
    const double* v = levels.data();
    const size_t n = levels.size();
    // run always passes the joined vector of kJoinedBins levels, so v[0] exists.
    if (std::isnan(v[0]))
        return 0;
    double top[4] = {v[0], v[0], v[0], v[0]};
    size_t i = 1;
    for (; i + 4 <= n; i += 4) {
        for (size_t k = 0; k < 4; ++k)
            top[k] = v[i + k] > top[k] ? v[i + k] : top[k];
    }
    for (; i < n; ++i)
        top[0] = v[i] > top[0] ? v[i] : top[0];
    for (size_t k = 1; k < 4; ++k)
        top[0] = top[k] > top[0] ? top[k] : top[0];
    // A second scan returns the first index whose level equals the maximum.
    for (size_t j = 0; j < n; ++j) {
        if (v[j] == top[0])
            return (long long)j;
    }
    return 0;
}

} // namespace

const KrSfdrTest::Row& KrSfdrTest::rowOf(const char* className)
{
    static const Row rows[] = {
        {"TestSFDR_KR80C",
         {201,  381,  401,  421,  441,  461,  481,  701,  1001, 1211,
          1501, 1801, 2201, 2789, 3201, 4201, 5201, 5501, 5801, 5999},
         true},
        {"TestSFDR_KR80D",
         {29,   61,   121,  201,  381,  401,  421,  441,  461,  481,  701,  1001, 1190,
          1220, 1501, 1801, 2201, 2380, 2789, 3201, 4201, 5201, 5501, 5801, 5999},
         false},
    };
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    qFatal("No SFDR row for %s", className);
}

KrSfdrTest::KrSfdrTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::KR,
                   {StandardType::SigGen, StandardType::PowMet, StandardType::PowerSensor,
                    StandardType::Splitter, StandardType::Attenuator},
                   LimitRule::MinusOne),
      row(rowOf(className))
{
}

double KrSfdrTest::strongestSpur(const std::vector<double>& levels, long long carrier)
{
    double spur = -200.0;
    const long long n = (long long)levels.size();
    // Block by block, the bins of each in their order: no bin's place in its block to divide out.
    for (long long block = 0; block < n; block += kSfdrBlockBins) {
        // Within each block, positions 51 .. 4045 are scanned; the block starting at 4096 covers
        // indices 4147 .. 8141. The last block is cut at n - 1.
        const long long last = std::min(block + kSfdrBlockLast, n - 1);
        for (long long i = block + kSfdrBlockFirst; i <= last; ++i) {
            // Skips 200 bins about the carrier: 99 below it, the carrier itself and 100 above.
            if (i >= carrier - 99 && i <= carrier + 100)
                continue;
            spur = std::max(spur, levels[size_t(i)]);
        }
    }
    return spur;
}

bool KrSfdrTest::joinSweeps(double referenceDbm, std::vector<double>& levels)
{
    bool whole = true;
    for (int i = 0; i < 3; ++i) {
        Sweep sweep;
        sweep.centre = 1.01e9 + i * 2e9;
        sweep.span = 2e9;
        sweep.rbw = 10e3;
        sweep.vbw = 300.0;
        sweep.referenceLevel = referenceDbm;
        const Trace& trace = sweepInPlace(sweep);
        // Up to kSweepBins of the max trace go into the sweep's slot and the rest is filled with
        // kNoLevel. So levels must already hold kJoinedBins entries.
        const int taken = std::min(trace.size(), kSweepBins);
        whole = whole && taken == kSweepBins;
        auto into = levels.begin() + ptrdiff_t(i) * kSweepBins;
        std::copy(trace.max.begin(), trace.max.begin() + taken, into);
        std::fill(into + taken, into + kSweepBins, Trace::kNoLevel);
    }
    return whole;
}

void KrSfdrTest::run()
{
    // Signalled with false before any sweep.
    if (row.kr80c)
        emit KR80CSpuriousFinished(false);
    else
        emit KR80DSpuriousFinished(false);

    const double limit = limits.value(0);
    int repeats = kSfdrRepeats; // shared by the whole run
    std::vector<double> levels(static_cast<size_t>(kJoinedBins));
    QVector<TestPoint> points;
    for (const double passDbm : {-30.0, -20.0}) {
        // The offset and base are reset at each pass, but within a pass they carry from one
        // frequency, and one repeat, to the next.
        double offset = kSfdrStartOffsetDb;
        double source = passDbm + kSfdrStartOffsetDb;
        double base = passDbm; // the reference level's base: the last carrier
        for (const double mhz : row.frequenciesMHz) {
            // Single precision: from about 4.3 GHz up a float's spacing is 512 Hz, so the recorded
            // frequency can differ from the table's by up to 256 Hz.
            const float frequency = float(mhz * 1e6);
            for (;;) {
                const double referenceDbm = base + 10.0;
                setSource(StandardType::SigGen, frequency, source);
                const double meter = readMeter(frequency, -20.0);
                const bool levelled = isLevelReading(meter);
                if (levelled)
                    offset =
                        std::min(offset - meter + kSfdrMeterTargetDbm, kSfdrMaxSourceDbm - passDbm);
                source = offset + passDbm;
                setSource(StandardType::SigGen, frequency, source);
                // This second meter reading is not used.
                readMeter(frequency, -20.0);

                const bool whole = joinSweeps(referenceDbm, levels);
                const long long carrierIndex = firstLargest(levels);
                const double carrier = levels[size_t(carrierIndex)];
                // A carrier that is no reading leaves the base, and so the next reference level,
                // as it was.
                if (isLevelReading(carrier))
                    base = carrier;

                // Looked at after the sweeps; an abort returns without calling completeRun.
                if (consumeAbortRequest())
                    return;

                const double spur = strongestSpur(levels, carrierIndex);
                const double dbc = levelDifference(spur, carrier);
                const bool pass = levelled && whole && isLevelReading(carrier) && limit > dbc;
                // A failure repeats the same frequency with the levelling it reached, spending one
                // of the run's three repeats and recording nothing. Once the budget is spent, each
                // failure is recorded.
                if (!pass && repeats > 0) {
                    --repeats;
                    continue;
                }
                TestPoint point;
                point.frequency = double(frequency);
                point.max_val = limit;
                point.actual_val = dbc;
                point.uses_max = true;
                point.pass = pass;
                points.append(point);
                emit addText(QString::asprintf("Frequency %.2f MHz Spur %.2f %s",
                                               double(frequency) / 1e6, dbc,
                                               pass ? "Pass" : "Fail"));
                break;
            }
        }
    }
    completeRun(std::move(points));
}

void KrSfdrTest::writeReport(ReportDocument* document)
{
    document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 25.0f},
                          {QStringLiteral("Peak Amplitude\n(dBc)"), 25.0f},
                          {QStringLiteral("Test Limit\n(dBc)"), 25.0f},
                          {QStringLiteral("Result"), 25.0f}},
                         true, true);
    for (const TestPoint& p : testPoints) {
        // Frequency in MHz and the rest as stored, all to two decimals.
        document->addRow({sfdrNumber(p.frequency / 1e6), sfdrNumber(p.actual_val),
                          sfdrNumber(p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
