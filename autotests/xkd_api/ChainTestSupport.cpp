/*
 * Builds the shared inputs for the sample-chain tests. It fills the XKD80A calibration image with
 * smooth sine and cosine variations over band, frequency point and offset, designs the two
 * correction filters from those tables, and draws seeded uniform I/Q samples. It also turns a rate
 * plan into the input count of one 1 ms block and lists the top rates of the bands.
 */
#include "ChainTestSupport.h"

#include <cmath>
#include <random>

namespace xkdtest {

void fillUnevenResponses(xkd::CalTables& tables)
{
    tables.setDeviceType(0);
    Xkd80CalData& image = tables.xkd80Image();
    for (int b = 0; b < 6; ++b) {
        for (int p = 0; p < 309; ++p) {
            for (int k = 0; k < 33; ++k) {
                // Each term depends on a different index, so the 6 x 309 x 33 entries differ along
                // every axis.
                image.flatnessTable[b][p][k] =
                    1.0f + 0.15f * std::sin(0.4f * k + 0.01f * p) - 0.02f * b;
                image.iqGainTable[b][p][k] = 1.03f + 0.02f * std::cos(0.3f * k) + 0.001f * b;
                image.iqPhaseTable[b][p][k] = 0.02f + 0.015f * std::sin(0.25f * k + 0.02f * p);
            }
        }
    }
    // The frequency is set only after the whole image has been written.
    tables.setFrequency(1e9);
}

CorrectionPair designFor(const xkd::CalTables& tables, double streamClock)
{
    CorrectionPair pair;
    tables.designCorrectionFilters(pair.taps1, pair.taps2, streamClock);
    return pair;
}

std::vector<std::complex<float>> randomIq(int n, std::uint32_t seed, float limit)
{
    // A fixed seed gives the same samples on every run, so failures repeat.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-limit, limit);
    std::vector<std::complex<float>> v(static_cast<std::size_t>(n));
    for (auto& x : v)
        x = {u(rng), u(rng)};
    return v;
}

int blockInputs(const xkd::RatePlan& plan)
{
    // With streamClock 1e6 and interpolation 4 this gives 1e6 / 1000 / 4 = 250 inputs; floor drops
    // any fraction.
    return static_cast<int>(std::floor(plan.streamClock / 1000.0 / plan.interpolation()));
}

const std::vector<double>& bandTopRates()
{
    // From 12.5e6 down to 24414.0625, each rate is half of the one before.
    static const std::vector<double> rates = {54e6,      22e6,       12.5e6, 6.25e6,   3.125e6,
                                              1.5625e6,  781250,     390625, 195312.5, 97656.25,
                                              48828.125, 24414.0625, 12500};
    return rates;
}

} // namespace xkdtest
