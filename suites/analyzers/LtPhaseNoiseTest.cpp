/*
 * Measures the LT analyzers' phase noise and hands the points to the shared phase-noise report.
 * run first tunes the generator to the row's carrier and finds it with a search sweep. That
 * sweep's peak level and frequency anchor every offset sweep that follows. Each offset's trace
 * goes through medianLevel and becomes a level per hertz relative to the carrier. rowOf picks the
 * class's constants, and limitOf chooses between the row's fixed limits and the file's.
 */
#include "suites/analyzers/LtPhaseNoiseTest.h"

#include "core/MeasurementHelpers.h"
#include "suites/analyzers/SharedReports.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

struct LtPhaseNoiseTest::Row
{
    const char* className;
    double carrierHz;
    double searchSpanHz;
    double searchRbwHz;
    double searchVbwHz;
    int offsets;                     // decades from 100 Hz
    std::vector<double> fixedLimits; // by offset; empty: the file's
    const char* testedAt;            // the report's line
    LimitRule rule;
};

namespace {

constexpr double kLtCarrierDbm = -15.0;
constexpr double kLtPhaseNoiseReferenceDbm = -10.0;
constexpr double kLtNoCarrierBelowDbm = -20.0;
constexpr double kLtFirstOffsetHz = 100.0;
constexpr double kLtOffsetSpanHz = 200.0;
constexpr double kLtOffsetRbwHz = 3.0;

} // namespace

const LtPhaseNoiseTest::Row& LtPhaseNoiseTest::rowOf(const char* className)
{
    // offsets counts decades from 100 Hz, so 5 reach 1 MHz and 4 reach 100 kHz. A non-empty
    // fixedLimits needs one entry per offset, since limitOf indexes it unchecked.
    static const Row rows[] = {
        {"TestPhaseNoise_LT390A", 10.001e9, 10e3, 1e3, 1e3, 5, {-67.0, -75.0, -82.0, -82.0, -105.0},
         "\nTested at 10 GHz\n", LimitRule::File},
        {"TestPhaseNoise_LT390B", 10.001e9, 40e3, 10.0, 3.0, 5, {}, "\nTested at 10 GHz\n",
         LimitRule::MinusOne},
        {"TestPhaseNoise_LT12A", 3.303e9, 10e3, 10.0, 3.0, 4, {-70.0, -78.0, -81.0, -90.0},
         "\nTested at 3 GHz\n", LimitRule::File},
        {"TestPhaseNoise_LT12B", 3.303e9, 10e3, 10.0, 3.0, 4, {}, "\nTested at 3 GHz\n",
         LimitRule::MinusOne},
    };
    for (const Row& r : rows) {
        if (std::strcmp(r.className, className) == 0)
            return r;
    }
    qFatal("No phase-noise row for %s", className);
}

LtPhaseNoiseTest::LtPhaseNoiseTest(Bench* bench, Preferences* prefs, const char* className)
    : AnalyzerTest(bench, prefs, className, AnalyzerFamily::LT, {StandardType::SigGen},
                   rowOf(className).rule),
      row(rowOf(className))
{
}

double LtPhaseNoiseTest::limitOf(int index) const
{
    return row.fixedLimits.empty() ? limits.value(index) : row.fixedLimits[size_t(index)];
}

double LtPhaseNoiseTest::medianLevel(std::vector<double> levels)
{
    if (levels.empty())
        return NAN;
    const auto middle = levels.begin() + std::ptrdiff_t(levels.size() / 2);
    // This works on the by-value copy, so the caller's vector is untouched. For 4 levels, index 2
    // (the third smallest) is returned.
    std::nth_element(levels.begin(), middle, levels.end(),
                     [](double a, double b) { return compareDoubles(&a, &b) < 0; });
    return *middle;
}

void LtPhaseNoiseTest::run()
{
    setSource(StandardType::SigGen, row.carrierHz, kLtCarrierDbm);
    Sweep search;
    search.centre = row.carrierHz;
    search.span = row.searchSpanHz;
    search.rbw = row.searchRbwHz;
    search.vbw = row.searchVbwHz;
    search.referenceLevel = kLtPhaseNoiseReferenceDbm;
    const auto [carrierDbm, carrierHz] = sweepPeak(search);
    // Written as a negation so that a NaN peak also counts as no carrier; -20 dBm or more goes on.
    if (!(carrierDbm >= kLtNoCarrierBelowDbm)) {
        emit addText(QStringLiteral("No RF input detected"));
        // An empty completeRun ends the run normally. An abort inside the offset loop, by
        // contrast, returns without completeRun.
        completeRun({});
        return;
    }

    QVector<TestPoint> points;
    double offset = kLtFirstOffsetHz;
    for (int k = 0; k < row.offsets; ++k, offset *= 10.0) {
        if (consumeAbortRequest())
            return;
        Sweep sweep;
        // Offsets are measured from the carrier frequency the search found, not from the row's.
        sweep.centre = carrierHz + offset;
        sweep.span = kLtOffsetSpanHz;
        sweep.rbw = kLtOffsetRbwHz;
        sweep.vbw = 0.5;
        sweep.referenceLevel = kLtPhaseNoiseReferenceDbm;
        const double level = medianLevel(sweepTrace(sweep));
        TestPoint point;
        point.frequency = offset;
        point.max_val = limitOf(k);
        point.uses_max = true;
        if (!isLevelReading(level)) {
            points.append(point);
            emit addText(QStringLiteral("No sweep data"));
            continue;
        }
        // The median is made per hertz of the 3 Hz RBW and relative to the carrier. A median of
        // -90 dBm with a -16 dBm carrier gives -90 - 4.77 + 16 = -78.77.
        point.actual_val = level - 10.0 * std::log10(kLtOffsetRbwHz) - carrierDbm;
        // The test is strictly below, so a value equal to the limit fails.
        point.pass = point.actual_val < point.max_val;
        points.append(point);
        emit addText(QString::asprintf("%.2f kHz: %.2f - %s", offset / 1e3, point.actual_val,
                                       point.pass ? "Pass" : "Fail"));
    }
    completeRun(std::move(points));
}

void LtPhaseNoiseTest::writeReport(ReportDocument* document)
{
    writePhaseNoiseReport(*this, document, QString::fromLatin1(row.testedAt));
}
