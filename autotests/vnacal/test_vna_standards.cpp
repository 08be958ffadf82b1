// What a kit's standards present, which standard a map names at a frequency, and the small
// matrix and one-port solutions the builders share.
#include "../session/CaseName.h"

#include "vnacal/Calibration.h"
#include "vnacal/ComplexMatrix.h"
#include "vnacal/StandardModels.h"
#include "vnacal/TermBuild.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vnacal;

namespace {

using cd = std::complex<double>;
constexpr double kTwoPi = 6.283185307179586;

// standardIdAt picks, among the entries whose range holds f with both ends included, the one with
// the smallest priority number, and gives -1 when none covers f.
TEST(StandardMap, TheLowestPriorityCoveringTheFrequencyWins)
{
    const StdMap map = {StdMapEntry{5, 2, 1e9, 2e9}, StdMapEntry{6, 1, 1.5e9, 3e9}};
    // At 1.2e9 only ID 5 covers; at 1.5e9 and 2e9 both do, and ID 6 wins with priority 1 over 2;
    // 3e9 is still inside ID 6's inclusive end.
    const std::pair<double, int> lookups[] = {{1.2e9, 5}, {1.5e9, 6},  {2e9, 6},
                                              {3e9, 6},   {3.1e9, -1}, {0.5e9, -1}};
    for (const auto& [f, id] : lookups)
        EXPECT_EQ(Calibration::standardIdAt(map, f), id) << f;
    EXPECT_EQ(Calibration::standardIdAt({}, 1e9), -1);

    // Of equal priorities the first wins; a priority of 1000000 never does.
    const StdMap ties = {StdMapEntry{6, 1, 1.5e9, 3e9}, StdMapEntry{7, 1, 2.5e9, 4e9},
                         StdMapEntry{8, 1000000, 0.0, 10e9}};
    // At 2.7e9 both priority-1 entries cover and the earlier ID 6 wins; at 5e9 only the 1000000
    // entry covers, yet the result is -1.
    const std::pair<double, int> tied[] = {{2.7e9, 6}, {3.5e9, 7}, {5e9, -1}};
    for (const auto& [f, id] : tied)
        EXPECT_EQ(Calibration::standardIdAt(ties, f), id) << f;
}

// One row: a standard, the model its map chose, a frequency and the expected reflection
// coefficient.
struct ReflectionCase
{
    const char* what;
    CalStandard standard;
    ReflectionModel model;
    double f;
    cd expected;
};

void PrintTo(const ReflectionCase& c, std::ostream* os)
{
    *os << c.what;
}

// Delay is in picoseconds, since turned() scales it by 1e-12; every other field keeps its default.
CalStandard offset(double delay, double loss = 0.0)
{
    CalStandard s;
    s.Delay = delay;
    s.Loss = loss;
    return s;
}

CalStandard withCapacitance(double c0)
{
    CalStandard s;
    s.C0 = c0;
    return s;
}

// Two data points; at 1.5e9, midway between them, 0.5 and 0.5j interpolate by magnitude and phase
// to 0.5 at pi/4.
CalStandard dataStandard()
{
    CalStandard s;
    s.Type = CalStandard::Data;
    s.DataFreqs = {1e9, 2e9};
    s.data.S11 = {0.5, cd(0.0, 0.5)};
    return s;
}

// Phase of a round trip through an offset, twice the one-way delay; for 30 ps at 7 GHz the angle
// is -2 * 2pi * 7e9 * 30e-12 = -2.64 rad.
cd turned(double f, double delayPs)
{
    return std::polar(1.0, -2.0 * kTwoPi * f * delayPs * 1e-12);
}

class Reflection : public ::testing::TestWithParam<ReflectionCase>
{
};

TEST_P(Reflection, OfTheStandardAtTheFrequency)
{
    const ReflectionCase& c = GetParam();
    const cd gamma = reflectionOf(c.standard, c.model, c.f);
    EXPECT_LT(std::abs(gamma - c.expected), 1e-12) << "got " << gamma.real() << " " << gamma.imag();
}

// The 0 Hz rows expect the ideal -1 or +1 even with loss or capacitance, and the load row expects
// 0 whatever its offset.
INSTANTIATE_TEST_SUITE_P(
    Standards, Reflection,
    ::testing::Values(
        ReflectionCase{"flush short", CalStandard(), ReflectionModel::Short, 7e9, -1.0},
        ReflectionCase{"flush short at 0 Hz", CalStandard(), ReflectionModel::Short, 0.0, -1.0},
        ReflectionCase{"offset short", offset(30.0), ReflectionModel::Short, 7e9,
                       -turned(7e9, 30.0)},
        ReflectionCase{"lossy offset short at 0 Hz", offset(30.0, 2.5), ReflectionModel::Short, 0.0,
                       -1.0},
        ReflectionCase{"open without capacitance", CalStandard(), ReflectionModel::Open, 7e9, 1.0},
        ReflectionCase{"offset open without capacitance", offset(25.0), ReflectionModel::Open, 7e9,
                       turned(7e9, 25.0)},
        ReflectionCase{"open at 0 Hz", withCapacitance(50.0), ReflectionModel::Open, 0.0, 1.0},
        // ZT = 1 / (j w C) with w C = 1 / 50: Gamma = (-50j - 50) / (-50j + 50) = -j.
        ReflectionCase{"capacitive open", withCapacitance(1e15 / (kTwoPi * 1e9 * 50.0)),
                       ReflectionModel::Open, 1e9, cd(0.0, -1.0)},
        ReflectionCase{"load", offset(30.0, 2.5), ReflectionModel::Load, 7e9, 0.0},
        // The map, not the type, chooses the model; a Data standard goes by its data.
        ReflectionCase{"short of an open's map", CalStandard(), ReflectionModel::Open, 7e9, 1.0},
        ReflectionCase{"data standard", dataStandard(), ReflectionModel::Short, 1.5e9,
                       std::polar(0.5, kTwoPi / 8)}),
    caseName<ReflectionCase>);

TEST(Reflection, OfAnOffsetLineLosesWithFrequency)
{
    // Loss makes the offset short's reflection fall below 1, more at higher frequencies.
    const CalStandard lossy = offset(30.0, 2.5);
    const double low = std::abs(reflectionOf(lossy, ReflectionModel::Short, 1e9));
    const double high = std::abs(reflectionOf(lossy, ReflectionModel::Short, 20e9));
    EXPECT_LT(low, 1.0);
    EXPECT_LT(high, low);
}

TEST(ThruModel, OfAFlushAMatchedLineAndReflectOnlyData)
{
    CalStandard flush;
    flush.Type = CalStandard::Thru;
    // A flush thru passes everything and reflects nothing: T21 = T12 = 1 and T11 = T22 = 0.
    ThruResponse t = thruModel(flush, 5e9);
    EXPECT_EQ(t.T11, cd());
    EXPECT_EQ(t.T22, cd());
    EXPECT_LT(std::abs(t.T21 - 1.0), 1e-15);
    EXPECT_LT(std::abs(t.T12 - 1.0), 1e-15);

    CalStandard line = flush;
    line.Delay = 50.0;
    t = thruModel(line, 5e9);
    // Transmission turns by the one-way delay, unlike a reflection's doubled phase: 50 ps at 5 GHz
    // gives -2pi * 0.25 = -pi/2.
    EXPECT_LT(std::abs(t.T21 - std::polar(1.0, -kTwoPi * 5e9 * 50e-12)), 1e-15);
    EXPECT_LT(std::abs(t.T11), 1e-15);

    // Mismatched against the analyzer's 50 Ohm, not the line's own impedance.
    line.Z0 = 75.0;
    t = thruModel(line, 5e9);
    EXPECT_GT(std::abs(t.T11), 0.01);

    CalStandard data;
    data.Type = CalStandard::Data;
    data.DataFreqs = {1e9, 9e9};
    data.data.S11 = {0.1, 0.1};
    data.data.S21 = data.data.S12 = data.data.S22 = {0.0, 0.0};
    // The data has S21 of 0 and a flat S11 of 0.1 at both points, so at 5 GHz T21 stays 0 and T11
    // reads 0.1.
    t = thruModel(data, 5e9);
    EXPECT_EQ(t.T21, cd());
    EXPECT_LT(std::abs(t.T11 - 0.1), 1e-15);
}

TEST(ComplexMatrix, InvertsMultipliesAndRefusesASingularMatrix)
{
    // Matrix3 is row-major: element (r, c) sits at index 3 * r + c, as the product loop below
    // assumes.
    const Matrix3 a = {cd(2, 1), 1.0, 0.0, 0.0, cd(1, -1), 3.0, 1.0, 0.0, cd(0, 2)};
    Matrix3 inverse;
    ASSERT_TRUE(invert3x3(a, inverse));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            cd sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += a[size_t(3 * r + k)] * inverse[size_t(3 * k + c)];
            EXPECT_LT(std::abs(sum - (r == c ? 1.0 : 0.0)), 1e-15) << r << c;
        }
    // Expanding along the first row, (2 + i)((1 - i)(2i) - 0) - 1 * (0 - 3) + 0 gives the expected
    // determinant.
    EXPECT_LT(std::abs(determinant3x3(a) - (cd(2, 1) * (cd(1, -1) * cd(0, 2)) + 3.0)), 1e-15);

    // The second row is twice the first, so the determinant is 0.
    const Matrix3 singular = {1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 0.0, 1.0, 1.0};
    Matrix3 untouched;
    untouched.fill(cd(7.0));
    EXPECT_FALSE(invert3x3(singular, untouched));
    // A failed inversion leaves the output as it was, so the filled 7 stays.
    EXPECT_EQ(untouched[4], cd(7.0));

    const Matrix2 m = {1.0, cd(0, 1), 2.0, 3.0};
    Matrix2 inverse2;
    EXPECT_TRUE(invert2x2(m, inverse2));
    Matrix2 product;
    multiply2x2(m, inverse2, product);
    const Matrix2 identity = {1.0, 0.0, 0.0, 1.0};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_LT(std::abs(product[k] - identity[k]), 1e-15) << k;
}

TEST(OnePortSolution, OfIdealStandardsIsIdealAndOfAlikeStandardsIsNone)
{
    // Presented and read values come in the order short, open, load; ideal standards read exactly
    // give no directivity, no source match and unit tracking.
    const std::array<cd, 3> ideal = {-1.0, 1.0, 0.0};
    const OnePortTerms terms = solveOnePort(ideal, ideal);
    EXPECT_LT(std::abs(terms.directivity), 1e-15);
    EXPECT_LT(std::abs(terms.sourceMatch), 1e-15);
    EXPECT_LT(std::abs(terms.tracking - 1.0), 1e-15);

    // Short and open that present and read alike tell nothing apart: no terms, tracking 0.
    const std::array<cd, 3> alike = {cd(-0.93, 0.21), cd(-0.93, 0.21), 0.0};
    const std::array<cd, 3> read = {cd(0.31, -0.77), cd(0.31, -0.77), cd(0.02, 0.01)};
    const OnePortTerms none = solveOnePort(alike, read);
    EXPECT_EQ(none.tracking, cd());
    EXPECT_EQ(none.directivity, cd());
}

} // namespace
