// The spectrum near a peak, evaluated from its moments, held against the direct sum; and what the
// simulated XKD generator finds with it in a played block, its lines, spread and noise, held to
// the bits they had when recorded.
#include "GaussianRandom.h"
#include "PeakSpectrum.h"
#include "SimXkdLines.h"
#include "SimXkdNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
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

// A block as the generator's modulator gives it: every sample rounded to a whole LSB of 32,768.
std::vector<std::complex<double>> quantised(std::vector<std::complex<double>> x)
{
    for (std::complex<double>& v : x)
        v = {std::round(v.real() * 32768.0) / 32768.0, std::round(v.imag() * 32768.0) / 32768.0};
    return x;
}

// A QPSK waveform held for four samples a symbol.
std::vector<std::complex<double>> qpskBlock(std::size_t n)
{
    std::vector<std::complex<double>> x(n);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = i % 4 == 0 ? std::polar(0.3, kTwoPi / 4.0 * double(random() % 4) + kTwoPi / 8.0)
                          : x[i - 1];
    }
    return quantised(x);
}

// The bits of every value, folded (FNV-1a).
uint64_t bitsHash(const std::vector<double>& values)
{
    uint64_t h = 1469598103934665603ull;
    for (const double v : values) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 8; ++b) {
            h ^= (bits >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

struct PlayedBlockCase
{
    const char* what;
    std::vector<std::complex<double>> samples;
    // What analyse finds: the strongest line's cycles and amplitude, or the spread's cycles,
    // width and power; and every line's cycles and amplitude, folded.
    std::vector<double> leading;
    uint64_t foundHash;
    // The noise beside the lines: whether it holds any, the density of every band, whether
    // each line stands out, the phase-noise profile of the strongest line at 100 MHz; folded.
    uint64_t noiseHash;
};

TEST(SimXkdLines, PlayedBlocksKeepTheirRecordedLinesSpreadAndNoise)
{
    const std::size_t n = 65536;
    std::vector<std::complex<double>> twoTones(n);
    for (std::size_t i = 0; i < n; ++i)
        twoTones[i] = std::polar(0.5, kTwoPi * 0.05 * double(i)) +
                      std::polar(0.005, -kTwoPi * 0.2001 * double(i));
    const PlayedBlockCase cases[] = {
        {"a tone in noise",
         quantised(block(n, 0.1234567, 0.5, 1e-2)),
         {0x1.f9adbba6f3aa6p-4, 0x1.000de9310e784p-1},
         0x3a0491464e11e064ull,
         0x1e673059aa6e6e42ull},
        {"a carrier and a spur 40 dB under it",
         quantised(twoTones),
         {0x1.99999999a8074p-5, 0x1.fffffa2f005b3p-2},
         0xea9e1259a75eea8aull,
         0x43754c235559cbc1ull},
        {"a modulated block",
         qpskBlock(n),
         {-0x1.82b2d5748p-18, 0x1.f4ecp-3, 0x1.709ff88p-4},
         0x14650fb0739d0383ull,
         0x97fc785f6bc510e3ull},
        {"a short block",
         quantised(block(3001, -0.3, 0.25, 1e-2)),
         {-0x1.3333152ef465ep-2, 0x1.003588bf7d7bfp-2},
         0xa9d4f5ac166f0617ull,
         0x66fe3ebe9e9e1662ull},
        {"a silent block",
         std::vector<std::complex<double>>(4096),
         {},
         0x14650fb0739d0383ull,
         0x97fc785f6bc510e3ull},
    };
    for (const PlayedBlockCase& c : cases) {
        const vtsim::SimXkdLines::Analysis a = vtsim::SimXkdLines::analyse(c.samples);
        std::vector<double> found;
        for (const vtsim::SimXkdLines::Line& l : a.lines) {
            found.push_back(l.cycles);
            found.push_back(l.amplitude);
        }
        std::vector<double> leading(found.begin(),
                                    found.begin() +
                                        std::min<std::ptrdiff_t>(2, std::ptrdiff_t(found.size())));
        if (a.spread)
            leading = {a.spread->cycles, a.spread->widthCycles, a.spread->power};
        const vtsim::SimXkdNoise noise(c.samples, a.lines);
        std::vector<double> noiseValues = {double(noise.holdsNoise())};
        for (int b = 0; b < vtsim::SimXkdNoise::kBands; ++b)
            noiseValues.push_back(noise.density((b + 0.5) / vtsim::SimXkdNoise::kBands - 0.5));
        for (const vtsim::SimXkdLines::Line& l : a.lines)
            noiseValues.push_back(double(noise.standsOut(l.cycles, l.amplitude)));
        if (!a.lines.empty()) {
            const vtsim::Curve profile =
                noise.phaseNoise(a.lines.front().cycles, a.lines.front().amplitude, 100e6);
            for (const vtsim::Curve::Point& p : profile.points()) {
                noiseValues.push_back(p.frequencyHz);
                noiseValues.push_back(p.db);
            }
        }
        EXPECT_EQ(leading, c.leading) << c.what;
        EXPECT_EQ(bitsHash(found), c.foundHash) << c.what;
        EXPECT_EQ(bitsHash(noiseValues), c.noiseHash) << c.what;
    }
}

} // namespace
