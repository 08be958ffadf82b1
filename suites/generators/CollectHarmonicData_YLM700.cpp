#include "suites/generators/CollectHarmonicData_YLM700.h"

#include "core/MeasurementHelpers.h"
#include "session/RizovOziData.h"
#include "suites/generators/YlmSourceSpectrum.h"

#include <algorithm>

namespace {

constexpr int kHarmonicProductCount = 9;
constexpr int kHarmonicSubHarmonics = 3; // the first three products
constexpr double kSubHarmonicsFromHz = 10e9;
constexpr double kHighestProductHz = 43.5e9;
// The blocks of a port: the worst product, then one per product.
constexpr int kHarmonicBlocks = 1 + kHarmonicProductCount;

// The fundamental: a narrow sweep around the tone.
constexpr double kFundamentalSpanHz = 10e3;
constexpr double kFundamentalRbwHz = 10.0;
constexpr double kFundamentalVbwHz = 5.0;
// A product: the level in the bin at its frequency.
constexpr double kProductSpanHz = 1e6;
constexpr double kProductRbwHz = 1e3;
constexpr double kProductVbwHz = 1e3;

} // namespace

CollectHarmonicData_YLM700::CollectHarmonicData_YLM700(Bench* bench, Preferences* prefs,
                                                       RizovOziData* results, int port)
    : YlmTest(bench, prefs, results, "CollectHarmonicData_YLM700", port)
{
}

bool CollectHarmonicData_YLM700::measuresProduct(int j, double testFrequencyHz, double f0Hz)
{
    if (j < kHarmonicSubHarmonics && testFrequencyHz < kSubHarmonicsFromHz)
        return false;
    return !(kProducts[j] * f0Hz > kHighestProductHz);
}

bool CollectHarmonicData_YLM700::measureHarmonicSweep(RizovOziData& record)
{
    using namespace YlmSourceSpectrum;
    const RizovOziSection section = record.section("Harmonics");
    // The pair of test frequency i in block b of the port.
    const auto pairIndex = [this](int block, int i) {
        return 2 * (((port - 1) * kHarmonicBlocks + block) * kTestFrequencies + i);
    };
    for (int i = 0; i < kTestFrequencies; ++i) {
        if (consumeAbortRequest())
            return false;
        const double f = testFrequency(i);
        const double reference = driveGenerator(port, f, 0) + kReferenceAboveEstimateDb;
        const auto [l0, f0] =
            spectrumPeak(f, kFundamentalSpanHz, kFundamentalRbwHz, kFundamentalVbwHz, reference);
        double worst = -1000.0;
        for (int j = 0; j < kHarmonicProductCount; ++j) {
            const int index = pairIndex(1 + j, i);
            record.setValue(section, index, f);
            // A product not measured keeps the level its entry holds.
            if (!measuresProduct(j, f, f0))
                continue;
            const double level = spectrumLevelAtCentre(kProducts[j] * f0, kProductSpanHz,
                                                       kProductRbwHz, kProductVbwHz, reference);
            const double dbc = levelDifference(level, l0);
            record.setValue(section, index + 1, dbc);
            worst = std::max(worst, dbc);
        }
        record.setValues(section, pairIndex(0, i), {f, worst});
        emit addText(QString::asprintf("Freq: %.2f MHz Worst %.0f dBc", f / 1e6, worst));
    }
    return true;
}

void CollectHarmonicData_YLM700::run()
{
    // No temperature rule: typical data is collected whatever the analyzer's temperature.
    RizovOziData& record = stageRecord();
    if (!measureHarmonicSweep(record)) {
        dropStagedRecord();
        return;
    }
    // The one fixed point by which the internal test counts as passed.
    TestPoint point;
    point.frequency = 1e9;
    point.max_val = 0.0;
    point.actual_val = -5.0;
    point.pass = true;
    point.uses_max = true;
    completeRun({point});
}

void CollectHarmonicData_YLM700::writeReport(ReportDocument*)
{
    // Internal: left out of the report.
}
