// The XKD900A and XKD80A adjacent channel power tests run as the program runs them: a good unit
// at the analyzer's floor, regrowth in a band, the limits' split at 3 GHz, the record, an abort,
// and the channel powers a trace gives, a trace that failed giving none. The runs play a few of
// the N points; the full list is checked as a plan.
#include "CaseName.h"
#include "XkdBench.h"
#include "XkdBodyOnPoints.h"

#include "instruments/dut/Trace.h"
#include "suites/generators/XkdAcprTest.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace {

using namespace xkd;

struct AcprModelCase
{
    const char* what;
    XkdModelCase model;
    double lastHz;
    int offset; // the record's ACPR section
};

const AcprModelCase kAcprModels[] = {
    {"XKD900A", kXkd900A, 20e9, 83392},
    {"XKD80A", kXkd80A, 6e9, 27392},
};

class XkdAcpr : public XkdSuite, public ::testing::WithParamInterface<AcprModelCase>
{
protected:
    std::string acprClass() const { return className("TestACPR_", GetParam().model); }
};

TEST_P(XkdAcpr, AGoodUnitPassesAtTheAnalyzersFloor)
{
    const AcprModelCase& c = GetParam();
    SuiteRun run(c.model.kind);
    const std::string name = acprClass();
    const int n = c.model.points;
    // 50 MHz, 3 GHz (the lower limit), 3.05 GHz (the upper) and the last.
    auto test = bodyOnPoints<XkdAcprTest>(run, name.c_str(), {0, 59, 60, n - 1});
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run.run(test.get()));
    const QStringList lines = run.output(test.get());
    EXPECT_TRUE(test->passed) << lines.join('\n').toStdString();

    const double hz[] = {50e6, 3e9, 3.05e9, c.lastHz};
    const double limit[] = {-40.0, -40.0, -35.0, -35.0};
    ASSERT_EQ(test->testPoints.size(), 4);
    for (int j = 0; j < 4; ++j) {
        const TestPoint& p = test->testPoints[j];
        EXPECT_DOUBLE_EQ(p.frequency, hz[j]);
        EXPECT_DOUBLE_EQ(p.max_val, limit[j]);
        EXPECT_TRUE(p.uses_max && !p.uses_min);
        EXPECT_NEAR(p.actual_val, -83.0, 5.0) << p.frequency;
    }
    EXPECT_EQ(lines.filter(QRegularExpression(
                  "^Freq 3000\\.00 MHz, Ch\\. Power -1\\d\\.\\d\\d dBm, Adj Ch\\. Power "
                  "-\\d+\\.\\d\\d dBc, PASS$"))
                  .size(),
              1)
        << lines.join('\n').toStdString();

    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), c.model.recordBytes);
    const int places[] = {0, 59, 60, n - 1};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(doubleAt(file, c.offset + 16 * places[j]), hz[j]);
        EXPECT_EQ(doubleAt(file, c.offset + 16 * places[j] + 8), test->testPoints[j].actual_val);
    }
    const QVector<QStringList> rows = run.reportRows(test.get());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].value(0), QStringLiteral("3.00 GHz"));
    EXPECT_EQ(rows[1].value(2), QStringLiteral("-40.00"));
    EXPECT_EQ(rows[1].value(3), QStringLiteral("Pass"));
}

TEST_P(XkdAcpr, RegrowthFailsThePointsItsBandHolds)
{
    const AcprModelCase& c = GetParam();
    fault(c.model.unit, "regrowth", -30.0, 2.575e9, 3.425e9);
    SuiteRun run(c.model.kind);
    const std::string name = acprClass();
    // 2.55, 2.6, 3.4 and 3.45 GHz.
    auto test = bodyOnPoints<XkdAcprTest>(run, name.c_str(), {50, 51, 67, 68});
    ASSERT_TRUE(run.run(test.get()));
    ASSERT_EQ(test->testPoints.size(), 4);
    EXPECT_TRUE(test->testPoints[0].pass);
    EXPECT_FALSE(test->testPoints[1].pass);
    EXPECT_FALSE(test->testPoints[2].pass);
    EXPECT_TRUE(test->testPoints[3].pass);
    EXPECT_NEAR(test->testPoints[1].actual_val, -30.0, 1.0);
}

TEST_P(XkdAcpr, NoTraceFromTheAnalyzerFailsEveryPoint)
{
    const AcprModelCase& c = GetParam();
    SuiteRun run(c.model.kind);
    fault(kMz, "disconnected", 1.0);
    const std::string name = acprClass();
    auto test = bodyOnPoints<XkdAcprTest>(run, name.c_str(), {0, 1});
    ASSERT_TRUE(run.run(test.get()));
    ASSERT_EQ(test->testPoints.size(), 2);
    EXPECT_EQ(SuiteRun::failedPoints(test.get()), 2);
}

TEST_P(XkdAcpr, AnAbortMidRunKeepsTheLastRunsPointsAndFile)
{
    const AcprModelCase& c = GetParam();
    SuiteRun run(c.model.kind);
    const std::string name = acprClass();
    auto test = bodyOnPoints<XkdAcprTest>(run, name.c_str(), {0, 1, 2});
    ASSERT_TRUE(run.run(test.get()));
    const QVector<TestPoint> before = test->testPoints;
    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), c.model.recordBytes);

    ASSERT_TRUE(run.abortWhen(test.get(), [&] { return run.output(test.get()).size() >= 1; }));
    EXPECT_EQ(test->testPoints.size(), before.size());
    EXPECT_EQ(run.resultsFile(), file);
}

TEST_P(XkdAcpr, ThePlanRunsEveryFrequencyPointWithTheLimitsSplitAt3GHz)
{
    const AcprModelCase& c = GetParam();
    const XkdModel* model = XkdGeneratorTest::modelOf(acprClass().c_str());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->points, c.model.points);
    EXPECT_DOUBLE_EQ(XkdGeneratorTest::pointFrequency(model->points - 1), c.lastHz);
    EXPECT_EQ(XkdAcprTest::limitIndex(3e9), 0);
    EXPECT_EQ(XkdAcprTest::limitIndex(3.05e9), 1);
}

INSTANTIATE_TEST_SUITE_P(Models, XkdAcpr, ::testing::ValuesIn(kAcprModels),
                         caseName<AcprModelCase>);

class XkdAcprProduction : public XkdSuite
{
};

TEST_F(XkdAcprProduction, EachLimitIsOneDecibelStricter)
{
    for (const XkdModelCase& m : kXkdModels) {
        SuiteRun run(m.kind, true);
        CalTest* test = run.test(className("TestACPR_", m).c_str());
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(test->limits, (QVector<double>{-41.0, -36.0})) << m.what;
    }
}

struct ChannelCase
{
    const char* what;
    int bins;           // of 5 kHz from 90 MHz
    double lowerDb;     // the levels of the bins below 97.5 MHz, between, and above 102.5 MHz
    double mainDb;
    double upperDb;
    double ratio;       // NaN: no reading
};

// A 20 MHz trace of 5 kHz bins around 100 MHz; the ratio with the 10 kHz RBW.
TEST(XkdAcprChannels, TheRatioIsTheWorseAdjacentChannelAndNeedsAllThree)
{
    const ChannelCase cases[] = {
        {"flat", 4001, -90.0, -90.0, -90.0, 0.0},
        {"upper worse", 4001, -90.0, -20.0, -60.0, -40.0},
        {"lower worse", 4001, -50.0, -20.0, -90.0, -30.0},
        // 10 MHz of bins: the upper channel lies above the trace's end.
        {"upper channel off the trace", 2001, -90.0, -20.0, -90.0, NAN},
        {"no bins", 0, -90.0, -20.0, -90.0, NAN},
        // Bins of no level read alike: 0 dB, above every limit.
        {"failed sweep", 4001, -1000.0, -1000.0, -1000.0, 0.0},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.what);
        Trace trace;
        trace.resize(c.bins);
        trace.setBinSize(5e3);
        trace.setStartFrequency(90e6);
        for (int k = 0; k < c.bins; ++k) {
            const double hz = 90e6 + 5e3 * k;
            trace.max[size_t(k)] = hz < 97.5e6 ? c.lowerDb : hz < 102.5e6 ? c.mainDb : c.upperDb;
        }
        const XkdAcprTest::Channels ch = XkdAcprTest::channels(trace, 100e6);
        if (std::isnan(c.ratio))
            EXPECT_TRUE(std::isnan(ch.ratio)) << ch.ratio;
        else
            EXPECT_NEAR(ch.ratio, c.ratio, 1e-9);
    }
}

} // namespace
