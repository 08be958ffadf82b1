/*
 * Checks the windowed-sinc FIR design against its formula for each window. It also checks unit
 * pass-band gain when normalised, the -6 dB point of a Blackman low-pass, and refusal of bad
 * arguments. RealFir and ComplexFir are run with each method (direct, FFT and automatic) on a
 * whole stream and on the same stream cut into random in-place pieces. Each result is compared
 * with a double-precision convolution from an empty delay line. Last, the Gaussian generator must
 * give each seed a fixed sequence with the requested mean, deviation and shape.
 */
#include "ComplexFir.h"
#include "FirDesign.h"
#include "GaussianRandom.h"
#include "RealFir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

using vtdsp::FirMethod;

namespace {

constexpr double kPi = 3.14159265358979323846;

const char* methodName(FirMethod method)
{
    switch (method) {
    case FirMethod::Automatic:
        return "automatic";
    case FirMethod::Direct:
        return "direct";
    case FirMethod::Fft:
        return "fft";
    }
    // Reached only by a value outside the listed enumerators.
    return "?";
}

// y[i] = sum over k of h[k] x[i - k] from an empty delay line, in double.
template <typename Tap, typename Sample>
std::vector<std::complex<double>> convolve(const std::vector<Tap>& h, const std::vector<Sample>& x)
{
    // The k <= i limit treats samples before the stream start as zero, so y[0] = h[0]·x[0].
    std::vector<std::complex<double>> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::complex<double> sum = 0;
        for (std::size_t k = 0; k < h.size() && k <= i; ++k)
            sum += std::complex<double>(h[k]) * std::complex<double>(x[i - k]);
        y[i] = sum;
    }
    return y;
}

// Rounding bound for a float sum of the taps over samples of magnitude up to 1.
template <typename Tap> double roundingBound(const std::vector<Tap>& h)
{
    // The bound grows with the sum of tap magnitudes: taps whose magnitudes sum to 3 give 2e-6 × 4
    // = 8e-6.
    double sum = 0;
    for (const Tap& t : h)
        sum += std::abs(t);
    return 2e-6 * (sum + 1.0);
}

// Cuts n into pieces of random lengths, 0 included.
std::vector<int> randomPieces(int n, std::mt19937& rng)
{
    // Each piece is drawn from 0 to 3000 and capped at what remains, so the pieces sum exactly to
    // n. Zero-length pieces test filtering nothing. n = 0 gives no pieces.
    std::vector<int> pieces;
    std::uniform_int_distribution<int> length(0, 3000);
    while (n > 0) {
        const int c = std::min(n, length(rng));
        pieces.push_back(c);
        n -= c;
    }
    return pieces;
}

std::vector<float> randomReal(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = u(rng);
    return v;
}

std::vector<std::complex<float>> randomComplex(int n, std::mt19937& rng)
{
    // Parts within ±0.7 keep each magnitude under about 0.99, within the unit bound that
    // roundingBound assumes.
    std::uniform_real_distribution<float> u(-0.7f, 0.7f);
    std::vector<std::complex<float>> v(n);
    for (auto& x : v)
        x = {u(rng), u(rng)};
    return v;
}

} // namespace

TEST(DspFirDesign, WindowedSincTapsFollowTheirDefinition)
{
    struct Case
    {
        vtdsp::FirBand band;
        int n;
        double cutoff;
    };
    // Edge cases include one and two taps, a cutoff of exactly 0.5, and even lengths whose centre
    // falls between taps.
    const Case cases[] = {
        {vtdsp::FirBand::LowPass, 1, 0.25},         {vtdsp::FirBand::LowPass, 2, 0.1},
        {vtdsp::FirBand::LowPass, 16, 0.47},        {vtdsp::FirBand::LowPass, 65, 0.4},
        {vtdsp::FirBand::LowPass, 2049, 0.0078125}, {vtdsp::FirBand::LowPass, 33, 0.5},
        {vtdsp::FirBand::HighPass, 31, 0.2},        {vtdsp::FirBand::HighPass, 64, 0.3}};
    const vtdsp::FirWindow windows[] = {vtdsp::FirWindow::Bartlett, vtdsp::FirWindow::Blackman,
                                        vtdsp::FirWindow::Hamming, vtdsp::FirWindow::Hann,
                                        vtdsp::FirWindow::Rectangular};
    for (const Case& c : cases) {
        for (vtdsp::FirWindow window : windows) {
            std::vector<double> taps(c.n);
            ASSERT_TRUE(
                vtdsp::designWindowedSinc(taps.data(), c.n, c.cutoff, window, false, c.band));
            // Centre of the taps: for n = 16, m = 7.5, so every t is a half-integer.
            const double m = (c.n - 1) / 2.0;
            for (int k = 0; k < c.n; ++k) {
                const double t = k - m;
                const double x = c.n > 1 ? 2 * kPi * k / (c.n - 1) : 0.0;
                // Weights for each window, indexed by the window's integer value. A single tap
                // gets weight 1 for every window.
                const double w[] = {c.n > 1 ? 1 - std::abs(2.0 * k / (c.n - 1) - 1) : 1.0,
                                    c.n > 1 ? 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x)
                                            : 1.0,
                                    c.n > 1 ? 0.54 - 0.46 * std::cos(x) : 1.0,
                                    c.n > 1 ? 0.5 - 0.5 * std::cos(x) : 1.0, 1.0};
                auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(kPi * v) / (kPi * v); };
                // The low-pass ideal is 2·fc·sinc(2·fc·t). The high-pass subtracts it from
                // sinc(t), which is a unit impulse when the length is odd.
                double ideal = 2 * c.cutoff * sinc(2 * c.cutoff * t);
                if (c.band == vtdsp::FirBand::HighPass)
                    ideal = sinc(t) - ideal;
                EXPECT_NEAR(taps[k], ideal * w[static_cast<int>(window)], 1e-15)
                    << "n " << c.n << " fc " << c.cutoff << " window " << static_cast<int>(window)
                    << " tap " << k;
            }
        }
    }
}

TEST(DspFirDesign, NormalisedDesignsHaveUnitGainInTheirPassBand)
{
    for (int n : {15, 16, 65, 1025}) {
        for (double fc : {0.05, 0.25, 0.47}) {
            std::vector<double> low(n), high(n);
            ASSERT_TRUE(
                vtdsp::designWindowedSinc(low.data(), n, fc, vtdsp::FirWindow::Hamming, true));
            // A normalised low-pass has taps that sum to 1, which is its gain at 0 Hz.
            double dc = 0;
            for (double t : low)
                dc += t;
            EXPECT_NEAR(dc, 1.0, 1e-12) << n << " " << fc;
            if (n % 2 == 0)
                continue; // an even high-pass has a zero at half the rate
            ASSERT_TRUE(vtdsp::designWindowedSinc(high.data(), n, fc, vtdsp::FirWindow::Blackman,
                                                  true, vtdsp::FirBand::HighPass));
            std::complex<double> nyquist = 0, zero = 0;
            for (int k = 0; k < n; ++k) {
                // polar(1, -πk) is (-1)^k, so this sum is the response at half the rate.
                nyquist += high[k] * std::polar(1.0, -kPi * k);
                zero += high[k];
            }
            EXPECT_NEAR(std::abs(nyquist), 1.0, 1e-9) << n << " " << fc;
            if (n >= 65 && fc >= 0.25) { // long enough for its stop band to reach 0 Hz
                EXPECT_LT(std::abs(zero), 0.01) << n << " " << fc;
            }
            // Normalising must not flip the sign of the high-pass centre tap.
            EXPECT_GT(high[(n - 1) / 2], 0.0) << "centre tap keeps its sign";
        }
    }
}

TEST(DspFirDesign, ABlackmanLowPassIsSixDecibelsDownAtItsCutoff)
{
    // The interpolation filters of the generator chain rely on this.
    for (auto [n, fc] : {std::pair{65, 0.25}, std::pair{257, 0.125}, std::pair{2049, 0.0078125}}) {
        std::vector<double> h(n);
        ASSERT_TRUE(vtdsp::designWindowedSinc(h.data(), n, fc, vtdsp::FirWindow::Blackman, true));
        std::complex<double> g = 0;
        for (int k = 0; k < n; ++k)
            g += h[k] * std::polar(1.0, -2 * kPi * fc * k);
        EXPECT_NEAR(20 * std::log10(std::abs(g)), -6.02, 0.05) << n;
    }
}

TEST(DspFirDesign, RefusedArgumentsWriteNothing)
{
    // Refused: lengths of 0 or below, and cutoffs of 0, below 0, above 0.5, or NaN. The buffer
    // must keep its 42s.
    const double cases[][2] = {{0, 0.2}, {-3, 0.2}, {8, 0.0}, {8, -0.1}, {8, 0.51}, {8, NAN}};
    for (const auto& c : cases) {
        std::vector<double> taps(8, 42.0);
        EXPECT_FALSE(vtdsp::designWindowedSinc(taps.data(), static_cast<int>(c[0]), c[1],
                                               vtdsp::FirWindow::Blackman, true));
        EXPECT_EQ(taps, std::vector<double>(8, 42.0)) << c[0] << " " << c[1];
    }
    // Numbers outside the windows, 7 and -1 here, fall back to Blackman; 3 maps to Hann.
    EXPECT_EQ(vtdsp::firWindowFromNumber(7), vtdsp::FirWindow::Blackman);
    EXPECT_EQ(vtdsp::firWindowFromNumber(-1), vtdsp::FirWindow::Blackman);
    EXPECT_EQ(vtdsp::firWindowFromNumber(3), vtdsp::FirWindow::Hann);
}

namespace {

// Largest distance of a filtered stream from its convolution.
template <typename Sample>
double worstError(const std::vector<Sample>& y, const std::vector<std::complex<double>>& expected)
{
    double worst = 0;
    for (std::size_t i = 0; i < y.size(); ++i)
        worst = std::max(worst, std::abs(std::complex<double>(y[i]) - expected[i]));
    return worst;
}

// Whole, in random pieces, and in place: every method gives the convolution from an empty delay
// line; the direct sum gives the same numbers however the stream is cut.
template <typename Fir, typename Tap, typename Sample>
void checkStream(const std::vector<Tap>& h, const std::vector<Sample>& x, std::mt19937& rng,
                 const std::string& label)
{
    const int n = static_cast<int>(x.size());
    const int count = static_cast<int>(h.size());
    const auto expected = convolve(h, x);
    const double bound = roundingBound(h);
    for (FirMethod method : {FirMethod::Direct, FirMethod::Fft, FirMethod::Automatic}) {
        const std::string what = label + ", " + methodName(method);
        // A fresh filter per run, so each starts from an empty delay line.
        Fir whole(h.data(), count, method);
        std::vector<Sample> y(n);
        whole.filter(x.data(), y.data(), n);
        EXPECT_LE(worstError(y, expected), bound) << what;

        Fir cut(h.data(), count, method);
        auto pieces = x;
        int at = 0;
        for (int c : randomPieces(n, rng)) {
            // Filters in place, piece by piece, with the delay line carried from one call to the
            // next.
            cut.filter(pieces.data() + at, pieces.data() + at, c);
            at += c;
        }
        EXPECT_LE(worstError(pieces, expected), bound) << what << ", in pieces";
        // The direct method must give bit-identical output however the stream is cut.
        if (method == FirMethod::Direct) {
            EXPECT_EQ(pieces, y) << what;
        }
    }
}

} // namespace

TEST(DspRealFir, FiltersAStreamAsItsConvolutionHoweverItIsCut)
{
    std::mt19937 rng(3);
    const auto x = randomReal(20000, rng);
    // Tap counts range from 1 to 1024, all on the same 20,000-sample stream.
    for (int count : {1, 2, 7, 65, 127, 128, 1024})
        checkStream<vtdsp::RealFir>(randomReal(count, rng), x, rng,
                                    std::to_string(count) + " taps");
}

TEST(DspComplexFir, FiltersAStreamAsItsConvolutionHoweverItIsCut)
{
    std::mt19937 rng(5);
    const auto x = randomComplex(12000, rng);
    for (int count : {1, 3, 65, 300}) {
        for (bool realTaps : {true, false}) {
            auto h = randomComplex(count, rng);
            if (realTaps) {
                // Zeroing every imaginary part must make hasRealTaps report true.
                for (auto& t : h)
                    t.imag(0.0f);
            }
            EXPECT_EQ(vtdsp::ComplexFir(h.data(), count).hasRealTaps(), realTaps);
            checkStream<vtdsp::ComplexFir>(
                h, x, rng, std::to_string(count) + (realTaps ? " real taps" : " complex taps"));
        }
    }
}

TEST(DspFir, AFilterWithoutTapsGivesZerosAndANegativeCountFiltersNothing)
{
    // A filter with no taps: a negative count writes nothing, and a positive count writes zeros.
    vtdsp::RealFir real(nullptr, 0);
    std::vector<float> y(5, 3.0f);
    const std::vector<float> x(5, 1.0f);
    real.filter(x.data(), y.data(), -2);
    EXPECT_EQ(y, std::vector<float>(5, 3.0f));
    real.filter(x.data(), y.data(), 5);
    EXPECT_EQ(y, std::vector<float>(5, 0.0f));

    const std::complex<float> tap(1.0f, 0.0f);
    vtdsp::ComplexFir complexFir(&tap, 1);
    std::vector<std::complex<float>> z(4, {2.0f, -1.0f});
    // Negative and zero counts both leave the in-place data untouched.
    complexFir.filter(z.data(), z.data(), -1);
    complexFir.filter(z.data(), z.data(), 0);
    EXPECT_EQ(z, std::vector<std::complex<float>>(4, {2.0f, -1.0f}));
}

TEST(DspGaussianRandom, ASeedGivesItsOwnFixedSequence)
{
    // The first values of seed 0: they must never change, stored noise and tests rely on them.
    vtdsp::GaussianRandom zero(0);
    std::vector<double> first(4);
    for (double& v : first)
        v = zero.next();
    const double expected[] = {-0.48132337199836744, 0.10191855551453786, 0.064987953338865465,
                               -0.68060303256354293};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(first[i], expected[i]) << i;

    // One fill equals the same count drawn in uneven fills.
    std::vector<float> once(1001), split(1001);
    // Same seed, one fill of 1001 against fills of 3 then 998: equal results show the state
    // carries across fills without skipping values.
    vtdsp::GaussianRandom(9).fill(once.data(), once.size(), 0.0, 1.0);
    vtdsp::GaussianRandom nine(9);
    nine.fill(split.data(), 3, 0.0, 1.0);
    nine.fill(split.data() + 3, 998, 0.0, 1.0);
    EXPECT_EQ(once, split);

    std::vector<float> other(1001);
    // A different seed must give a different sequence.
    vtdsp::GaussianRandom(10).fill(other.data(), other.size(), 0.0, 1.0);
    EXPECT_NE(once, other);
}

TEST(DspGaussianRandom, ValuesHaveTheAskedMeanAndDeviationAndAGaussianShape)
{
    const std::size_t n = 1000000;
    std::vector<float> v(n);
    // One million values with mean 2 and deviation 3. About 68.27% should fall within one
    // deviation of the mean and 0.27% beyond three.
    vtdsp::GaussianRandom(0).fill(v.data(), n, 2.0, 3.0);
    double sum = 0, sumSquares = 0;
    std::size_t withinOne = 0, beyondThree = 0;
    for (float x : v) {
        sum += x;
        sumSquares += (x - 2.0) * (x - 2.0);
        const double z = std::abs(x - 2.0) / 3.0;
        withinOne += z < 1.0;
        beyondThree += z > 3.0;
    }
    EXPECT_NEAR(sum / n, 2.0, 0.01);
    EXPECT_NEAR(std::sqrt(sumSquares / n), 3.0, 0.01);
    EXPECT_NEAR(static_cast<double>(withinOne) / n, 0.6827, 0.002);
    EXPECT_NEAR(static_cast<double>(beyondThree) / n, 0.0027, 0.0003);
}
