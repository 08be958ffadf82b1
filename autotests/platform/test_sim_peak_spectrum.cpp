// The spectrum near a peak, evaluated from its moments, held against the direct sum.
#include "GaussianRandom.h"
#include "PeakSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using vtsim::PeakSpectrum;

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// A tone of the given amplitude and frequency, plus complex Gaussian noise of the given deviation.
std::vector<std::complex<double>> block(std::size_t n, double cycles, double amplitude,
                                        double noise)
{
    std::vector<float> g(2 * n);
    vtdsp::GaussianRandom(5).fill(g.data(), g.size(), 0.0, noise);
    std::vector<std::complex<double>> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::polar(amplitude, kTwoPi * cycles * double(i)) +
               std::complex<double>(g[2 * i], g[2 * i + 1]);
    return x;
}

struct NearCase
{
    const char* what;
    std::size_t n;
    double toneCycles;
    double noise;
    double centreCycles; // where the search looks
};

const NearCase kNearCases[] = {
    {"tone on the centre", 65536, 0.125, 0.0, 0.125},
    {"tone between bins", 65536, 0.1234567891, 1e-4, 0.12345},
    {"negative frequency", 65536, -0.3141592653, 1e-4, -0.31416},
    {"noise peak far from the tone", 65536, 0.01, 1e-3, 0.2718281828},
    {"block not a multiple of the segments", 40001, 0.2, 1e-4, 0.2000003},
    {"block shorter than the segments", 11, 0.05, 0.0, 0.05},
};

class PeakSpectrumNear : public ::testing::TestWithParam<NearCase>
{
};

TEST_P(PeakSpectrumNear, AgreesWithTheDirectSumWithinAQuarterCell)
{
    const NearCase& c = GetParam();
    const auto x = block(c.n, c.toneCycles, 1.0, c.noise);
    const PeakSpectrum near(x, c.centreCycles);
    const double cell = 1.0 / double(c.n);
    for (const double offset : {-0.25, -0.17, -0.05, 0.0, 1e-9, 0.031, 0.2, 0.25}) {
        const double nu = c.centreCycles + offset * cell;
        const double direct = PeakSpectrum::directMagnitudeAt(x, nu);
        // The rounding of either sum grows with the block's whole magnitude, not with the value.
        const double scale = double(c.n) * (1.0 + c.noise);
        EXPECT_NEAR(near.magnitudeAt(nu), direct, 1e-12 * scale) << c.what << " at " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, PeakSpectrumNear, ::testing::ValuesIn(kNearCases));

TEST(PeakSpectrum, ReadsAToneAtItsAmplitudeTimesTheBlockLength)
{
    const auto x = block(4096, 0.1, 0.5, 0.0);
    EXPECT_NEAR(PeakSpectrum(x, 0.1 + 0.2 / 4096.0).magnitudeAt(0.1), 0.5 * 4096.0, 1e-8);
}

TEST(PeakSpectrum, FurtherThanAQuarterCellIsTheDirectSum)
{
    const auto x = block(8192, 0.3, 1.0, 1e-3);
    const PeakSpectrum near(x, 0.3);
    for (const double nu : {0.3 + 0.26 / 8192.0, 0.3 - 3.0 / 8192.0, 0.1, -0.45})
        EXPECT_EQ(near.magnitudeAt(nu), PeakSpectrum::directMagnitudeAt(x, nu)) << nu;
}

TEST(PeakSpectrum, AnEmptyBlockReadsZero)
{
    const std::vector<std::complex<double>> none;
    EXPECT_EQ(PeakSpectrum(none, 0.1).magnitudeAt(0.1), 0.0);
}

} // namespace
