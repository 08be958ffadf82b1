// The XKD900A and XKD80A phase-noise tests run as the program runs them, with the MZ700A serving
// as analyzer: a good unit, units whose profile or fault raises the noise, and the window mean
// the noise is read from.
#include "CaseName.h"
#include "XkdBench.h"

#include "suites/generators/XkdPhaseNoiseTest.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <vector>

namespace {

using namespace xkd;

class XkdPhaseNoise : public XkdSuite, public ::testing::WithParamInterface<XkdModelCase>
{
protected:
    CalTest* phaseNoise(SuiteRun& run) const
    {
        return run.test(className("TestPhaseNoise_", GetParam()).c_str());
    }
};

TEST_P(XkdPhaseNoise, AGoodUnitPassesBothOffsetsAtTheAnalyzersOwnNoise)
{
    const XkdModelCase& m = GetParam();
    SuiteRun run(m.kind);
    CalTest* test = phaseNoise(run);
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << run.output(test).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), 2);
    EXPECT_DOUBLE_EQ(test->testPoints[0].frequency, 10000.0);
    EXPECT_DOUBLE_EQ(test->testPoints[1].frequency, 100000.0);
    EXPECT_DOUBLE_EQ(test->testPoints[1].max_val, -90.0);
    // At 100 kHz the analyzer's own -120 dBc/Hz lies far above the generator's.
    EXPECT_NEAR(test->testPoints[1].actual_val, -120.0, 0.5);
    EXPECT_EQ(run.reportRows(test).size(), 2);

    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), m.recordBytes);
    EXPECT_EQ(file, run.record().bytes());
    const int section = m.kind == DeviceName::XKD900A ? 76944 : 25424;
    EXPECT_EQ(doubleAt(file, section), 1e4);
    EXPECT_EQ(doubleAt(file, section + 8), test->testPoints[0].actual_val);
    EXPECT_EQ(doubleAt(file, section + 16), 1e5);
    EXPECT_EQ(doubleAt(file, section + 24), test->testPoints[1].actual_val);
    EXPECT_EQ(doubleAt(file, section + 32), 0.0);
}

TEST_P(XkdPhaseNoise, AProfileThatRisesCloseInFailsOnlyTheNearOffset)
{
    const XkdModelCase& m = GetParam();
    ASSERT_TRUE(SuiteRun::loadBuiltInBenchWith("XKD", m.what, [](QJsonObject& unit) {
        QJsonObject properties = unit.value("properties").toObject();
        properties.insert("phaseNoiseDbcHz",
                          QJsonArray{QJsonArray{1e3, -80}, QJsonArray{1e4, -85},
                                     QJsonArray{3e4, -140}});
        unit.insert("properties", properties);
    }));
    SuiteRun run(m.kind);
    CalTest* test = phaseNoise(run);
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(test->testPoints.size(), 2);
    EXPECT_FALSE(test->testPoints[0].pass);
    EXPECT_TRUE(test->testPoints[1].pass);
}

struct RaiseCase
{
    const char* what;
    double minHz;
    double maxHz;
    bool fails;
};

class XkdPhaseNoiseFault : public XkdSuite, public ::testing::WithParamInterface<RaiseCase>
{
};

// The fault holds at the frequency the generator is tuned to: a band away from 1 GHz leaves
// the test alone.
TEST_P(XkdPhaseNoiseFault, ARaisedProfileFailsBothOffsetsWhereTheFaultHolds)
{
    const RaiseCase& c = GetParam();
    fault(kXkd900A.unit, "phaseNoise", 60.0, c.minHz, c.maxHz);
    SuiteRun run(DeviceName::XKD900A);
    CalTest* test = run.test("TestPhaseNoise_XKD900A");
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(SuiteRun::failedPoints(test), c.fails ? 2 : 0);
}

const RaiseCase kRaises[] = {
    {"everywhere", 0.0, 0.0, true},
    {"around the carrier", 0.9e9, 1.1e9, true},
    {"elsewhere", 2e9, 3e9, false},
};

INSTANTIATE_TEST_SUITE_P(Bands, XkdPhaseNoiseFault, ::testing::ValuesIn(kRaises),
                         caseName<RaiseCase>);

TEST_P(XkdPhaseNoise, NoCarrierAtTheAnalyzerFailsBothOffsets)
{
    const XkdModelCase& m = GetParam();
    fault(kMz, "disconnected", 1.0);
    SuiteRun run(m.kind);
    CalTest* test = phaseNoise(run);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(SuiteRun::failedPoints(test), 2);
}

INSTANTIATE_TEST_SUITE_P(Models, XkdPhaseNoise, ::testing::ValuesIn(kXkdModels),
                         caseName<XkdModelCase>);

struct WindowCase
{
    const char* what;
    int bins;
    double binSizeHz;
    int carrierBin;
    double offsetHz;
    double expected; // NaN: no bin in the window
};

class XkdPhaseNoiseWindow : public ::testing::TestWithParam<WindowCase>
{
};

// A flat trace at -100 dBm reads -110 dBm/Hz at the 10 Hz RBW wherever the window holds bins.
TEST_P(XkdPhaseNoiseWindow, TheNoiseIsTheMeanOfTheBinsInsideTheWindow)
{
    const WindowCase& c = GetParam();
    const std::vector<double> levels(size_t(c.bins), -100.0);
    const double noise = XkdPhaseNoiseTest::windowNoise(levels.data(), c.bins, c.binSizeHz,
                                                        c.carrierBin, c.offsetHz);
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(noise)) << noise;
    else
        EXPECT_NEAR(noise, c.expected, 1e-9);
}

const WindowCase kWindows[] = {
    {"inside the trace", 4001, 50.0, 2000, 10e3, -110.0},
    // 95 to 105 kHz of a trace that ends at 100 kHz: the half inside counts, not the full k.
    {"running past the end", 4001, 50.0, 2000, 100e3, -110.0},
    {"wholly past the end", 4001, 50.0, 2000, 200e3, NAN},
    {"narrower than a bin", 4001, 5e3, 20, 10e3, NAN},
    {"empty trace", 0, 50.0, 0, 10e3, NAN},
};

INSTANTIATE_TEST_SUITE_P(Windows, XkdPhaseNoiseWindow, ::testing::ValuesIn(kWindows),
                         caseName<WindowCase>);

TEST(XkdPhaseNoiseWindowMean, AWindowClippedByTheTraceEndIsNotReadLow)
{
    // Bins of -100 dBm up to the trace end; the clipped window's mean is theirs.
    std::vector<double> levels(4001, -160.0);
    for (size_t i = 3900; i < levels.size(); ++i)
        levels[i] = -100.0;
    const double noise =
        XkdPhaseNoiseTest::windowNoise(levels.data(), int(levels.size()), 50.0, 2000, 100e3);
    EXPECT_NEAR(noise, -110.0, 1e-9);
}

} // namespace
