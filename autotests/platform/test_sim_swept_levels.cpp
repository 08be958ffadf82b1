// The swept renderer's per-bin loops give the plain loops' bits: the noise drawn onto the floor,
// the level passes on any run of bins, a skirt's straight pieces; and whole sweeps keep the bits
// recorded before those loops ran on vectors.
#include "CounterNoise.h"
#include "SweptLevelPasses.h"
#include "SweptTraceRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace sl = vtsim::sweptlevels;

namespace {

// The traces of a few sweeps, as 64-bit hashes of their bits (FNV-1a over the doubles).
std::uint64_t traceHash(const std::vector<double>& trace)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const double v : trace) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 8; ++b) {
            h ^= (bits >> (8 * b)) & 0xff;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// 0: a wide sweep under a strong line with its harmonics, one beyond two spans, a weak one;
// 1: a narrow sweep beside a strong line; 2: averaged, with a spread carrier, a raised and a
// lowered band.
std::vector<double> renderScenario(int scenario)
{
    vtsim::ReceiverModel rx;
    rx.danlDbmHz = vtsim::Curve({{1e6, -150.0}, {1e9, -158.0}, {2e10, -152.0}});
    rx.compressionDbm = 40.0;
    rx.phaseNoiseDbcHz = vtsim::Curve({{1e3, -90.0}, {1e5, -110.0}, {1e7, -140.0}});
    rx.phaseNoiseAtHz = 1e9;
    auto tone = [](double hz, double dbm) {
        vtsim::Tone t;
        t.frequencyHz = hz;
        t.levelDbm = dbm;
        t.phaseNoiseDbcHz = vtsim::Curve({{1e3, -95.0}, {1e6, -125.0}, {3e7, -145.0}});
        return t;
    };
    vtsim::SweepSettings s;
    s.rbwHz = 30e3;
    s.binHz = 4 * s.rbwHz / 4.096;
    std::vector<vtsim::Tone> tones;
    std::vector<vtsim::SweptTraceRenderer::FloorRaise> raises;
    if (scenario == 0) {
        s.startHz = 1e6;
        s.points = 200001;
        tones = {tone(2.002e9, -20.0), tone(4.004e9, -80.0), tone(6.006e9, -85.0),
                 tone(2.0e10, -40.0), tone(3.3e9, -150.0)};
    } else if (scenario == 1) {
        s.binHz = s.rbwHz / 4.096;
        s.startHz = 1.0e9 + 40e6;
        s.points = 4001;
        tones = {tone(1.0e9, 0.0)};
    } else {
        s.detector = vtsim::SweepSettings::Detector::Average;
        s.startHz = 5e8;
        s.points = 50001;
        vtsim::Tone spread = tone(1.2e9, -30.0);
        spread.spreadHz = 20e6;
        spread.shoulderDbc = -45.0;
        tones = {spread, tone(1.5e9, -10.0)};
        raises = {{0.9e9, 1.0e9, 6.0}, {1.6e9, 1.7e9, -3.0}};
    }
    s.receiver.referenceLevelDbm = 0.0;
    std::vector<double> out(s.points);
    vtsim::SweptTraceRenderer::render(
        s, {rx, tones, 0.0, 0x1234 + static_cast<std::uint64_t>(scenario), raises}, out.data());
    return out;
}

} // namespace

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

// Whole sweeps, rendered as before their loops ran on vectors and their skirts' flat parts were
// computed once: the same bits, recorded from the renderer before the change.
TEST(SweptLevelPasses, WholeSweepsKeepTheirRecordedBits)
{
    const std::uint64_t recorded[] = {0x186cd3ab6978114eull, 0x767896544b435af7ull,
                                      0xb661dce54b30e81eull};
    for (int scenario = 0; scenario < 3; ++scenario)
        EXPECT_EQ(traceHash(renderScenario(scenario)), recorded[scenario]) << scenario;
}
