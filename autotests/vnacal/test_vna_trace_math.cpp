// Interpolation of traces over frequency lists, dB, phase and group delay.
#include "../session/CaseName.h"

#include "vnacal/TraceMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vnacal;

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// One interpolation row: frequencies, trace values, the frequency asked for and the expected
// value.
struct ComplexCase
{
    const char* what;
    QVector<double> xs;
    Trace ys;
    double x;
    cd expected;
};

void PrintTo(const ComplexCase& c, std::ostream* os)
{
    *os << c.what;
}

class InterpolateComplex : public ::testing::TestWithParam<ComplexCase>
{
};

TEST_P(InterpolateComplex, FollowsMagnitudeAndPhase)
{
    const ComplexCase& c = GetParam();
    const cd got = interpolateComplex(c.xs, c.ys, c.x);
    EXPECT_LT(std::abs(got - c.expected), 1e-15) << "got " << got.real() << " " << got.imag();
}

// Segment widths 1, 2, 4 and 8 make a wrong segment give a wrong value: 5 lies a quarter into
// 4..8, giving 3.25, and 12 lies halfway into 8..16, giving 4.5.
const QVector<double> kSteps = {1.0, 2.0, 4.0, 8.0, 16.0};
const Trace kRamp = {1.0, 2.0, 3.0, 4.0, 5.0};

// Outside the list the end values are held, one point is returned for any x, and mismatched
// lengths or an empty list give 0; midway between 1 and -1 the half turn goes from 0 up to pi/2,
// so the result is j.
INSTANTIATE_TEST_SUITE_P(
    Traces, InterpolateComplex,
    ::testing::Values(
        ComplexCase{"midway between 1 and -1", {0.0, 1.0}, {1.0, -1.0}, 0.5, cd(0.0, 1.0)},
        ComplexCase{"the short way across pi",
                    {0.0, 1.0},
                    {std::polar(2.0, 3.0), std::polar(4.0, -3.0)},
                    0.5,
                    std::polar(3.0, kPi)},
        ComplexCase{"below the first frequency", kSteps, kRamp, 0.5, 1.0},
        ComplexCase{"above the last frequency", kSteps, kRamp, 17.0, 5.0},
        ComplexCase{"on the last frequency", kSteps, kRamp, 16.0, 5.0},
        // Segments of different widths: the right one is found.
        ComplexCase{"in the first segment", kSteps, kRamp, 1.5, 1.5},
        ComplexCase{"in the third segment", kSteps, kRamp, 5.0, 3.25},
        ComplexCase{"in the last segment", kSteps, kRamp, 12.0, 4.5},
        ComplexCase{"on an inner frequency", kSteps, kRamp, 8.0, 4.0},
        ComplexCase{"one point", {3.0}, {cd(0.5, 0.5)}, 7.0, cd(0.5, 0.5)},
        ComplexCase{"lengths differ", {1.0, 2.0}, {1.0}, 1.5, 0.0},
        ComplexCase{"empty", {}, {}, 1.0, 0.0}),
    caseName<ComplexCase>);

TEST(InterpolateMagPhase, MovesMagnitudeAndPhaseTheShortWay)
{
    const cd a = std::polar(1.0, 3.0);
    const cd b = std::polar(3.0, -3.0);
    const struct
    {
        double t;
        cd expected;
    } cases[] = {{0.0, a}, {1.0, b}, {0.25, std::polar(1.5, 3.0 + 0.25 * (2 * kPi - 6.0))}};
    for (const auto& c : cases)
        EXPECT_LT(std::abs(interpolateMagPhase(a, b, c.t) - c.expected), 1e-15) << c.t;
}

TEST(InterpolateReal, HoldsThePositionInSinglePrecision)
{
    // x = 1 lies a third of the way from 0 to 3, so the expected value weighs 10 and 40 by the
    // float value of 1/3.
    const QVector<double> xs = {0.0, 3.0, 4.0};
    const QVector<double> ys = {10.0, 40.0, 50.0};
    // u = 1/3 has no exact single-precision value: the float one is used.
    const double third = double(1.0f / 3.0f);
    EXPECT_NE(third, 1.0 / 3.0);
    EXPECT_EQ(interpolateReal(xs, ys, 1.0), 10.0 * (1.0 - third) + third * 40.0);
    // A position that rounds to 1 in single precision gives the next value itself.
    EXPECT_EQ(interpolateReal(xs, ys, 4.0 - 1e-9), 50.0);
    // Below the first point the first value is held, above the last the last, and exact points
    // return their own value.
    const std::pair<double, double> edges[] = {{-1.0, 10.0}, {0.0, 10.0}, {3.0, 40.0}, {9.0, 50.0}};
    for (const auto& [x, expected] : edges)
        EXPECT_EQ(interpolateReal(xs, ys, x), expected) << x;
    // Lengths that differ or an empty list give 0; a single point gives its value for any x.
    EXPECT_EQ(interpolateReal(xs, {1.0, 2.0}, 1.0), 0.0);
    EXPECT_EQ(interpolateReal({}, {}, 1.0), 0.0);
    EXPECT_EQ(interpolateReal({2.0}, {7.0}, 9.0), 7.0);
}

// Takes 10 log10 of |z|^2: 0.1j gives -20 dB and 3 + 4j gives 10 log10 25 = 13.98 dB, while an
// exact zero gives -200 instead of minus infinity.
TEST(ToDb, GivesTenLogOfThePowerAndMinus200ForZero)
{
    const QVector<double> freqs = {1.0, 2.0, 3.0, 4.0};
    const Trace trace = {0.0, 1.0, cd(0.0, 0.1), cd(3.0, 4.0)};
    QVector<double> freqsOut;
    QVector<double> db;
    toDb(freqs, trace, freqsOut, db);
    EXPECT_EQ(freqsOut, freqs);
    ASSERT_EQ(db.size(), 4);
    EXPECT_EQ(db[0], -200.0);
    EXPECT_EQ(db[1], 0.0);
    EXPECT_NEAR(db[2], -20.0, 1e-12);
    EXPECT_NEAR(db[3], 10.0 * std::log10(25.0), 1e-12);
    EXPECT_EQ(complexArg(cd(0.0, -2.0)), -kPi / 2);
}

// Phase falls 0.1 rad per 1 MHz, so the delay is 0.1 / (2pi * 1e6) s = 15.915 ns at every point,
// the ends included, despite the wraps.
TEST(GroupDelay, OfAConstantPhaseStepIsTheSameAtEveryPoint)
{
    const int n = 100; // -9.9 rad in all: the phase wraps
    QVector<double> freqs;
    Trace trace;
    for (int i = 0; i < n; ++i) {
        freqs << 1e9 + i * 1e6;
        trace << std::polar(0.5, -0.1 * i);
    }
    QVector<double> freqsOut;
    QVector<double> delay;
    groupDelay(freqs, trace, freqsOut, delay, 1e6);
    EXPECT_EQ(freqsOut, freqs);
    ASSERT_EQ(delay.size(), n);
    // The factor 1e9 is there because the delay is compared in nanoseconds.
    const double expected = 0.1 / (2 * kPi) / 1e6 * 1e9; // 15.915... ns
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(delay[i], expected, 1e-9) << "point " << i;
}

TEST(GroupDelay, NeedsTwoPointsAndStopsWhereTheFrequenciesDo)
{
    QVector<double> freqsOut;
    QVector<double> delay;
    // One point gives a single 0, and no points give an empty result.
    groupDelay({1e9}, {cd(0.0, 1.0)}, freqsOut, delay, 1e6);
    EXPECT_EQ(delay, QVector<double>{0.0});
    groupDelay({}, {}, freqsOut, delay, 1e6);
    EXPECT_TRUE(delay.isEmpty());

    QVector<double> phase;
    // The trace has three values but only two frequencies, so the phase stops after two: 0 and
    // pi/2.
    tracePhase({1.0, 2.0}, {1.0, cd(0.0, 1.0), -1.0}, freqsOut, phase);
    EXPECT_EQ(freqsOut, (QVector<double>{1.0, 2.0}));
    EXPECT_EQ(phase, (QVector<double>{0.0, kPi / 2}));
}

} // namespace
