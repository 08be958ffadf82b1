// The I/Q correction filters: their design from the calibration tables and what they do to the
// image of an offset tone through the modulator they correct.
#include "CalTables.h"
#include "ChainTestSupport.h"
#include "CorrectionDesign.h"
#include "CorrectionFilter.h"

#include <Fft.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

using Complex = std::complex<double>;
using Spectrum = std::array<Complex, xkd::correctionTapCount>;

constexpr double pi = 3.14159265358979323846;

// The taps' response at the 16 design offsets, index 8 at 0 Hz (the design's own view).
Spectrum responseOf(const xkd::CorrectionTaps& taps)
{
    Spectrum s;
    std::copy(taps.begin(), taps.end(), s.begin());
    vtdsp::Fft<double>(4, vtdsp::FftScaling::ForwardByN).forward(s.data());
    std::rotate(s.begin(), s.begin() + 8, s.end());
    return s;
}

xkd::CorrectionTaps prototypeTaps()
{
    const auto h0 = xkd::designCorrectionPrototype();
    xkd::CorrectionTaps taps;
    std::copy(h0.begin(), h0.end(), taps.begin());
    return taps;
}

void fillResponses(xkd::CalTables& tables, float flatness, float gain, float phase)
{
    Xkd80CalData& image = tables.xkd80Image();
    std::fill_n(&image.flatnessTable[0][0][0], sizeof image.flatnessTable / sizeof(float),
                flatness);
    std::fill_n(&image.iqGainTable[0][0][0], sizeof image.iqGainTable / sizeof(float), gain);
    std::fill_n(&image.iqPhaseTable[0][0][0], sizeof image.iqPhaseTable / sizeof(float), phase);
}

TEST(XkdCorrectionDesign, ThePrototypeIsASymmetricUnitGainLowPass)
{
    const auto h0 = xkd::designCorrectionPrototype();
    double sum = 0.0;
    for (int k = 0; k < 16; ++k) {
        sum += h0[k];
        EXPECT_NEAR(h0[k], h0[15 - k], 1e-15) << k;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // Nearly flat to a quarter of the clock, a zero at half of it (an even, symmetric filter).
    const Spectrum response = responseOf(prototypeTaps());
    for (int k = 4; k <= 12; ++k)
        EXPECT_NEAR(std::abs(response[k]) * 16, 1.0, 0.02) << k;
    EXPECT_LT(std::abs(response[0]), 1e-6);
}

TEST(XkdCorrectionDesign, DefaultTablesGiveThePrototypeToBothFilters)
{
    for (const double fs : {54e6, 25.6e6}) {
        xkd::CalTables tables;
        tables.setFrequency(2.4e9);
        const xkdtest::CorrectionPair pair = xkdtest::designFor(tables, fs);
        const xkd::CorrectionTaps h0 = prototypeTaps();
        for (int k = 0; k < 16; ++k) {
            EXPECT_NEAR(std::abs(pair.taps1[k] - h0[k]), 0.0, 1e-7) << k;
            EXPECT_NEAR(std::abs(pair.taps2[k] - h0[k]), 0.0, 1e-7) << k;
        }
    }
}

TEST(XkdCorrectionDesign, FlatnessIsTakenRelativeToTheCentre)
{
    xkd::CalTables tables;
    Xkd80CalData& image = tables.xkd80Image();
    for (int b = 0; b < 6; ++b)
        for (int p = 0; p < 309; ++p)
            for (int k = 0; k < 33; ++k)
                image.flatnessTable[b][p][k] = 0.6f + 0.05f * k + 0.01f * float(k % 3);
    tables.setFrequency(1e9);
    const double fs = 32e6;
    const xkdtest::CorrectionPair pair = xkdtest::designFor(tables, fs);
    const Spectrum h0 = responseOf(prototypeTaps());
    const Spectrum h1 = responseOf(pair.taps1);
    const Spectrum h2 = responseOf(pair.taps2);
    const double centre = tables.flatnessAtOffset(0.0);
    ASSERT_NE(centre, 1.0);
    // Index 0 is skipped: the prototype has its zero there.
    for (int k = 1; k < 16; ++k) {
        const double ratio = tables.flatnessAtOffset(fs * (k / 16.0 - 0.5)) / centre;
        EXPECT_NEAR(std::abs(h1[k] / h0[k] - ratio), 0.0, 1e-5) << k;
        EXPECT_NEAR(std::abs(h2[k] / h0[k] - ratio), 0.0, 1e-5) << k;
    }
    EXPECT_NEAR(std::abs(h1[8] / h0[8]), 1.0, 1e-6);
}

TEST(XkdCorrectionDesign, UnusableTablesGiveFiniteTapsAsIfUnity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const xkd::CorrectionTaps h0 = prototypeTaps();
    const struct
    {
        float flatness, gain, phase;
    } cases[] = {{0.0f, 0.0f, nan}, {-1.0f, -1.0f, inf}, {nan, nan, -inf}, {inf, inf, nan}};
    for (const auto& c : cases) {
        xkd::CalTables tables;
        fillResponses(tables, c.flatness, c.gain, c.phase);
        tables.setFrequency(1e9);
        const xkdtest::CorrectionPair pair = xkdtest::designFor(tables, 50e6);
        for (int k = 0; k < 16; ++k) {
            ASSERT_TRUE(std::isfinite(pair.taps1[k].real()) && std::isfinite(pair.taps1[k].imag()));
            ASSERT_TRUE(std::isfinite(pair.taps2[k].real()) && std::isfinite(pair.taps2[k].imag()));
            EXPECT_NEAR(std::abs(pair.taps1[k] - h0[k]), 0.0, 1e-7) << c.flatness << " " << k;
            EXPECT_NEAR(std::abs(pair.taps2[k] - h0[k]), 0.0, 1e-7) << c.gain << " " << k;
        }
    }
}

// The image of a tone at +fs/16 after the correction filters and the modulator: in the model the
// design inverts, y = sqrt(G) e^(jP/2) I + j e^(-jP/2) Q / sqrt(G). dB below the tone.
double imageDbc(const xkdtest::CorrectionPair& taps, double gain, double phase)
{
    constexpr int n = 1024;
    constexpr int bin = 64;
    std::vector<std::complex<float>> tone(2 * n);
    for (int k = 0; k < 2 * n; ++k)
        tone[k] = std::complex<float>(std::polar(0.5, 2 * pi * bin * k / n));
    xkd::CorrectionFilter filter(taps.taps1, taps.taps2);
    filter.process(tone.data(), 2 * n);

    const Complex a = std::sqrt(gain) * std::polar(1.0, phase / 2);
    const Complex b = Complex(0, 1) * std::polar(1.0, -phase / 2) / std::sqrt(gain);
    Complex wanted = 0.0;
    Complex image = 0.0;
    for (int k = 0; k < n; ++k) { // the second half: past the filters' start
        const Complex y = a * double(tone[n + k].real()) + b * double(tone[n + k].imag());
        wanted += y * std::polar(1.0, -2 * pi * bin * k / n);
        image += y * std::polar(1.0, 2 * pi * bin * k / n);
    }
    return 20 * std::log10(std::abs(image) / std::abs(wanted));
}

TEST(XkdCorrectionDesign, MatchingTablesCancelTheModulatorsImage)
{
    const double gain = 1.05;
    const double phase = 0.03;
    const double fs = 50e6;

    xkd::CalTables plain;
    plain.setFrequency(1e9);
    const double uncorrected = imageDbc(xkdtest::designFor(plain, fs), gain, phase);
    EXPECT_NEAR(uncorrected, -31.0, 1.0);

    xkd::CalTables matching;
    fillResponses(matching, 1.0f, float(gain), float(phase));
    matching.setFrequency(1e9);
    EXPECT_LT(imageDbc(xkdtest::designFor(matching, fs), gain, phase), -60.0);

    // The phase the wrong way round makes it worse, not better.
    xkd::CalTables flipped;
    fillResponses(flipped, 1.0f, float(gain), float(-phase));
    flipped.setFrequency(1e9);
    EXPECT_GE(imageDbc(xkdtest::designFor(flipped, fs), gain, phase), uncorrected);

    // The gain ratio on the wrong path doubles the gain error instead of removing it.
    xkd::CalTables inverted;
    fillResponses(inverted, 1.0f, float(1.0 / gain), float(phase));
    inverted.setFrequency(1e9);
    EXPECT_GE(imageDbc(xkdtest::designFor(inverted, fs), gain, phase), uncorrected);
}

} // namespace
