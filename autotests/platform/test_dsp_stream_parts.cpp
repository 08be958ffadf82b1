// The kit's stream parts of the generator chain: polyphase interpolation, the pair of complex
// FIRs that each give one part of the output, and the phase-continuous tone.
#include "ComplexFir.h"
#include "ComplexFirParts.h"
#include "PolyphaseInterpolator.h"
#include "Tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

using Complex = std::complex<float>;

// Fills n samples whose real and imaginary parts are drawn separately, uniform in [-0.8, 0.8); the
// generator is shared, so each call continues the same sequence.
std::vector<Complex> randomComplex(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-0.8f, 0.8f);
    std::vector<Complex> v(static_cast<std::size_t>(n));
    for (auto& x : v)
        x = {u(rng), u(rng)};
    return v;
}

// Lengths 0..2500 that add up to n.
std::vector<int> randomPieces(int n, std::mt19937& rng)
{
    // Lengths can be zero, and std::min trims the last one so the pieces sum to exactly n: with n
    // = 3000 and draws 2100 then 1700, the pieces are 2100 and 900. For n <= 0 the result is
    // empty.
    std::uniform_int_distribution<int> length(0, 2500);
    std::vector<int> pieces;
    while (n > 0) {
        pieces.push_back(std::min(n, length(rng)));
        n -= pieces.back();
    }
    return pieces;
}

// Largest magnitude of the elementwise difference, walking a's length, so b must be at least that
// long; two empty vectors give 0.
double worstDistance(const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, double(std::abs(a[i] - b[i])));
    return worst;
}

TEST(DspPolyphaseInterpolator, GivesZeroInsertionFollowedByTheFir)
{
    const struct
    {
        int count;
        int factor;
        // For example, {65, 2, 1} zeroes every even tap except the centre tap 32, so one polyphase
        // branch holds a single nonzero tap.
        int zeroEvery; // taps k with k % factor == zeroEvery - 1 are zero (0: none)
    } cases[] = {{1, 1, 0}, {5, 1, 0},  {7, 3, 0},   {65, 2, 0}, {10, 4, 0},
                 {3, 8, 0}, {65, 2, 1}, {129, 4, 1}, {33, 4, 3}, {257, 64, 2}};
    std::mt19937 rng(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " taps, factor " << c.factor);
        std::uniform_real_distribution<float> u(-0.5f, 0.5f);
        std::vector<float> taps(static_cast<std::size_t>(c.count));
        for (int k = 0; k < c.count; ++k)
            taps[k] = (c.zeroEvery > 0 && k % c.factor == c.zeroEvery - 1 && k != c.count / 2)
                          ? 0.0f
                          : u(rng);
        const int n = 3000;
        const std::vector<Complex> in = randomComplex(n, rng);

        // The reference: every input followed by factor - 1 zeros, through the whole FIR.
        std::vector<Complex> inserted(std::size_t(n) * c.factor);
        // Each input lands on every factor-th slot; the slots between stay at the vector's zero
        // initialisation.
        for (int i = 0; i < n; ++i)
            inserted[std::size_t(i) * c.factor] = in[i];
        // ComplexFir takes complex taps, so the real taps are copied with zero imaginary parts;
        // the Direct method serves as the reference.
        const std::vector<Complex> complexTaps(taps.begin(), taps.end());
        vtdsp::ComplexFir fir(complexTaps.data(), c.count, vtdsp::FirMethod::Direct);
        std::vector<Complex> expected(inserted.size());
        fir.filter(inserted.data(), expected.data(), int(inserted.size()));

        vtdsp::PolyphaseInterpolator interpolator(taps.data(), c.count, c.factor);
        // ceil(count / factor): 65 taps at factor 2 give 33 per phase, and 3 taps at factor 8 give
        // 1.
        EXPECT_EQ(interpolator.phaseTapCount(), (c.count + c.factor - 1) / c.factor);
        // Prefilled with 9+9i, so any output slot that process leaves unwritten shows up as a
        // large distance.
        std::vector<Complex> out(expected.size(), Complex(9, 9));
        int done = 0;
        // Random piece lengths, zero included, check that the delay line carries over between
        // calls; each input yields factor outputs, hence the done * factor offset.
        for (const int piece : randomPieces(n, rng)) {
            interpolator.process(in.data() + done, out.data() + std::size_t(done) * c.factor,
                                 piece);
            done += piece;
        }
        EXPECT_LT(worstDistance(out, expected), 1e-5);
    }
}

TEST(DspPolyphaseInterpolator, NoTapsGiveSilence)
{
    // With no taps and count 0, 10 inputs at factor 4 must overwrite all 40 prefilled outputs with
    // zeros.
    vtdsp::PolyphaseInterpolator interpolator(nullptr, 0, 4);
    const std::vector<Complex> in(10, Complex(1, 1));
    std::vector<Complex> out(40, Complex(9, 9));
    interpolator.process(in.data(), out.data(), 10);
    EXPECT_EQ(out, std::vector<Complex>(40));
}

TEST(DspComplexFirParts, TakeEachPartFromItsOwnComplexFir)
{
    std::mt19937 rng(5);
    for (const int count : {1, 16, 40}) {
        SCOPED_TRACE(testing::Message() << count << " taps");
        const int n = 5000;
        // The run is split at half so the second stretch can check that new taps start from an
        // empty delay line.
        const int half = n / 2;
        const std::vector<Complex> in = randomComplex(n, rng);
        // The first pair of tap sets serves the first half, and the second pair serves the stretch
        // after the second setTaps.
        std::vector<Complex> taps[4];
        for (auto& t : taps)
            t = randomComplex(count, rng);

        // Each filter whole, from an empty delay line at sample `from`.
        auto whole = [&](const std::vector<Complex>& h, int from) {
            // A fresh filter on each call, so every reference starts with an empty delay line at
            // `from`.
            vtdsp::ComplexFir fir(h.data(), count, vtdsp::FirMethod::Direct);
            std::vector<Complex> y(std::size_t(n - from));
            fir.filter(in.data() + from, y.data(), n - from);
            return y;
        };
        const std::vector<Complex> re1 = whole(taps[0], 0);
        const std::vector<Complex> im1 = whole(taps[1], 0);
        const std::vector<Complex> re2 = whole(taps[2], half);
        const std::vector<Complex> im2 = whole(taps[3], half);

        vtdsp::ComplexFirParts filter(count);
        // The output's real part should match the first FIR's real part, and its imaginary part
        // the second FIR's imaginary part.
        filter.setTaps(taps[0].data(), taps[1].data());
        // Input and output point at the same buffer, which tests that filtering in place works.
        std::vector<Complex> out = in; // filtered in place
        int done = 0;
        for (const int piece : randomPieces(half, rng)) {
            filter.filter(out.data() + done, out.data() + done, piece);
            done += piece;
        }
        // New taps start from an empty delay line.
        filter.setTaps(taps[2].data(), taps[3].data());
        filter.filter(out.data() + half, out.data() + half, n - half);

        std::vector<Complex> expected(n);
        // Samples past half are indexed k - half, because re2 and im2 start at sample half.
        for (int k = 0; k < n; ++k)
            expected[k] = k < half ? Complex(re1[k].real(), im1[k].imag())
                                   : Complex(re2[k - half].real(), im2[k - half].imag());
        EXPECT_LT(worstDistance(out, expected), 3e-6);
    }
}

TEST(DspTone, ShiftsByTheExactPhaseAcrossPieces)
{
    constexpr long double twoPi = 6.283185307179586476925286766559L;
    const struct
    {
        double frequency;
        // Cycles per sample reduced into [0, 1): -0.25 gives 0.75, and 1.3 gives 0.3.
        double wrapped; // the frequency the tone takes, modulo 1
    } cases[] = {{0.1234567, 0.1234567}, {-0.25, 0.75}, {1.3, 0.3}, {0.5, 0.5}, {0.0, 0.0}};
    std::mt19937 rng(9);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frequency " << c.frequency);
        // The starting phase is in cycles and wraps the same way: 2.9 reads back as 0.9.
        vtdsp::Tone tone(c.frequency, 2.9);
        EXPECT_NEAR(tone.frequency(), c.wrapped, 1e-12);
        EXPECT_NEAR(tone.phase(), 0.9, 1e-12);
        const int n = 20000;
        // A constant input makes every output equal to that constant times the tone's phasor at
        // that sample.
        std::vector<Complex> samples(n, Complex(0.5f, 0.25f));
        int done = 0;
        for (const int piece : randomPieces(n, rng)) {
            tone.mix(samples.data() + done, piece);
            done += piece;
        }
        double worst = 0.0;
        for (int k = 0; k < n; ++k) {
            // Sample k is expected to turn by 2π(0.9 + k·f); long double keeps the reference exact
            // for k up to 20000.
            const long double angle = twoPi * (0.9L + (long double)k * c.wrapped);
            const std::complex<double> expected =
                std::complex<double>(0.5, 0.25) *
                std::complex<double>(double(std::cos(angle)), double(std::sin(angle)));
            worst = std::max(worst, std::abs(std::complex<double>(samples[k]) - expected));
        }
        EXPECT_LT(worst, 1e-6);
        // After n samples the phase is frac(0.9 + n·f): for f = 0.1234567, 0.9 + 2469.134 leaves
        // 0.034, and for f = 0.5 it stays at 0.9.
        const double expectedPhase = double(std::fmod(0.9L + (long double)n * c.wrapped, 1.0L));
        EXPECT_NEAR(tone.phase(), expectedPhase, 1e-9);
        EXPECT_GE(tone.phase(), 0.0);
        EXPECT_LT(tone.phase(), 1.0);
    }
}

} // namespace
