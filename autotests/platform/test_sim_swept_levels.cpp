// The swept renderer's per-bin loops give the plain loops' bits: the noise drawn onto the floor,
// and the level passes on any run of bins.
#include "CounterNoise.h"
#include "SweptLevelPasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace sl = vtsim::sweptlevels;

TEST(SweptLevelPasses, RoundAsThePlainLoopsToTheBit)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr std::size_t kBins = 4096;
    std::vector<double> added(kBins), out(kBins), floor(kBins / sl::kSegment);
    for (int round = 0; round < 400; ++round) {
        for (std::size_t i = 0; i < kBins; ++i) {
            // Powers from far under the floor to far over it, some none at all; levels from far
            // under the noise to beyond the exponential's clamp.
            added[i] = unit(random) < 0.1 ? 0.0 : std::pow(10.0, 24.0 * unit(random) - 14.0);
            out[i] =
                unit(random) < 0.01 ? 8000.0 * unit(random) - 4000.0 : 260.0 * unit(random) - 200.0;
        }
        for (double& f : floor)
            f = std::pow(10.0, 12.0 * unit(random) - 12.0);
        const std::size_t from = round % 50 == 0 ? 0 : random() % kBins;
        const std::size_t to = std::min(kBins - 1, from + random() % 300);
        std::vector<double> plainAdded = added, plainOut = out;
        sl::relativeToNoisePlain(plainAdded.data(), plainOut.data(), floor.data(), from, to);
        const std::vector<double> plainRelative = plainAdded;
        sl::addShowingPlain(plainAdded.data(), plainOut.data(), 1e-4, from, to);
        // The AVX2 and the AVX-512 loops, each where the processor has it.
        for (const int widest : {4, 8}) {
            SCOPED_TRACE(widest);
            std::vector<double> wideAdded = added, wideOut = out;
            sl::relativeToNoise(wideAdded.data(), wideOut.data(), floor.data(), from, to, widest);
            ASSERT_EQ(std::memcmp(wideAdded.data(), plainRelative.data(), kBins * sizeof(double)),
                      0)
                << round;
            sl::addShowing(wideAdded.data(), wideOut.data(), 1e-4, from, to, widest);
            ASSERT_EQ(std::memcmp(wideAdded.data(), plainAdded.data(), kBins * sizeof(double)), 0)
                << round;
            ASSERT_EQ(std::memcmp(wideOut.data(), plainOut.data(), kBins * sizeof(double)), 0)
                << round;
        }
    }
}

// The floor's noise, drawn a block of words at a time where the processor can, is the block's
// values one by one: the same bits on every length, whole groups or not, and its lowest value.
TEST(SweptLevelPasses, TheFloorsNoiseIsItsBlockToTheBit)
{
    constexpr std::uint64_t kKey = 0x5EED5EED12345678ull;
    for (const std::size_t n : {0, 1, 3, 31, 32, 33, 127, 128, 1000, 4099}) {
        SCOPED_TRACE(n);
        for (const float sigma : {0.8f, 0.2f, 0.0f}) {
            std::vector<double> base(n), out(n, 0.0);
            for (std::size_t i = 0; i < n; ++i)
                base[i] = -150.0 + 1e-3 * static_cast<double>(i);
            std::vector<float> block(n);
            vtsim::CounterNoise::fillGaussian(kKey, sigma, block.data(), n);
            const float lowest =
                vtsim::CounterNoise::addGaussian(kKey, sigma, base.data(), out.data(), n);
            float expectedLowest = std::numeric_limits<float>::infinity();
            std::vector<double> expected(n);
            for (std::size_t i = 0; i < n; ++i) {
                expected[i] = base[i] + block[i];
                expectedLowest = std::min(expectedLowest, block[i]);
            }
            ASSERT_EQ(std::memcmp(out.data(), expected.data(), n * sizeof(double)), 0) << sigma;
            EXPECT_EQ(lowest, expectedLowest) << sigma;
        }
    }
}

// A skirt's straight pieces, eight bins at a time where the processor can, upwards and downwards,
// add what the plain loop adds, and nothing outside the piece.
TEST(SweptLevelPasses, StraightPiecesAddThePlainLoopsBits)
{
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr long long kBins = 2048;
    for (int round = 0; round < 300; ++round) {
        std::vector<double> added(kBins);
        for (double& a : added)
            a = unit(random) < 0.2 ? 0.0 : std::pow(10.0, 12.0 * unit(random) - 15.0);
        const int side = round % 2 == 0 ? 1 : -1;
        const long long count = static_cast<long long>(random() % 200);
        const long long at = side > 0 ? static_cast<long long>(random() % (kBins - count))
                                      : count + static_cast<long long>(random() % (kBins - count));
        const double start = std::pow(10.0, 6.0 * unit(random) - 12.0);
        const double slope = (unit(random) - 0.7) * start / 300.0;
        const long long first = static_cast<long long>(random() % 5000);
        std::vector<double> plain = added;
        sl::addStraightPlain(plain.data(), at, side, start, slope, first, count);
        sl::addStraight(added.data(), at, side, start, slope, first, count);
        ASSERT_EQ(std::memcmp(added.data(), plain.data(), kBins * sizeof(double)), 0) << round;
    }
}
