// The swept renderer's level passes round every bin as their plain loops do, on any run of bins.
#include "SweptLevelPasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
        sl::relativeToNoise(added.data(), out.data(), floor.data(), from, to);
        ASSERT_EQ(std::memcmp(added.data(), plainAdded.data(), kBins * sizeof(double)), 0) << round;
        sl::addShowingPlain(plainAdded.data(), plainOut.data(), 1e-4, from, to);
        sl::addShowing(added.data(), out.data(), 1e-4, from, to);
        ASSERT_EQ(std::memcmp(added.data(), plainAdded.data(), kBins * sizeof(double)), 0) << round;
        ASSERT_EQ(std::memcmp(out.data(), plainOut.data(), kBins * sizeof(double)), 0) << round;
    }
}
