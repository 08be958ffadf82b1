// The XKD37A session's modulation relative amplitude test on the simulated bench: PSK against
// CW on the power meter, a level fault of the modulator, no output, and a meter that gives no
// reading.
#include "Xkd37Bench.h"

#include "instruments/Bench.h"
#include "session/CalTest.h"

#include <cmath>

namespace {

using namespace xkd37;

using Xkd37Modulation = Xkd37Suite;

TEST_F(Xkd37Modulation, PskOfAGoodUnitComesOutAtTheCwLevel)
{
    // A good unit gives one point at 1 GHz with ±1 dB limits. Its PSK-minus-CW difference is under
    // 0.1 dB, and the output line prints the limits, the value and the verdict.
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestModRelAmplitude_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    const TestPoint& p = test->testPoints.first();
    EXPECT_DOUBLE_EQ(p.frequency, 1e9);
    EXPECT_DOUBLE_EQ(p.min_val, -1.0);
    EXPECT_DOUBLE_EQ(p.max_val, 1.0);
    EXPECT_LT(std::fabs(p.actual_val), 0.1);
    EXPECT_TRUE(run.output(test).last().startsWith(QStringLiteral("min: -1.00 max: 1.00 val: ")));
    EXPECT_TRUE(run.output(test).last().endsWith(QStringLiteral(" PASS")));
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().at(1), QStringLiteral("+/- 1.00"));
    EXPECT_EQ(rows.first().at(2), QStringLiteral("Pass"));
    // The wrapper's BPSK pattern was played.
    bool psk = false;
    for (const std::string& c : vtsim::SimBench::instance().commands(kUnit))
        psk = psk || c.rfind("ejSetPSK(", 0) == 0;
    EXPECT_TRUE(psk);
}

TEST_F(Xkd37Modulation, PskLevelErrorFailsByItsSize)
{
    // A 1.5 dB modulator level error lies beyond the ±1 dB limit.
    unitFault("pskLevelError", 1.5);
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestModRelAmplitude_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    // 1.5 dB but for the meter's noise on two readings.
    const double d = test->testPoints.first().actual_val;
    EXPECT_NEAR(d, 1.5, 0.1);
    // The expected line is built from the measured value, so the meter noise cannot make the text
    // differ.
    EXPECT_EQ(run.output(test).last(), QString::asprintf("min: -1.00 max: 1.00 val: %.2f FAIL", d));
    const QStringList row = run.reportRows(test).first();
    EXPECT_EQ(row, (QStringList{QString::asprintf("%.2f", d), QStringLiteral("+/- 1.00"),
                                QStringLiteral("Fail")}));
}

TEST_F(Xkd37Modulation, LowOutputAtOneGigahertzIsNoInputWithoutAPoint)
{
    // The fault cuts the output by 10.5 dB around 1 GHz. The run prints exactly three lines: the
    // no-input notice, the measured level and the expected -10.00 dB. It records no point.
    unitFault("gainError", -10.5, 0.95e9, 1.05e9);
    SuiteRun run(DeviceName::XKD37A);
    CalTest* test = run.test("TestModRelAmplitude_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    const QStringList lines = run.output(test);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("No RF input detected"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Measured -10.5")));
    EXPECT_EQ(lines.at(2), QStringLiteral("Expected -10.00 dB"));
}

TEST_F(Xkd37Modulation, AMeterThatGivesNoReadingFailsInsteadOfAZeroDifference)
{
    SuiteRun run(DeviceName::XKD37A);
    // The meter at this address is made silent after the run is built. Per the test's name, the
    // missing reading must fail the test rather than count as a zero difference.
    vtsim::SimBench::instance().setFault("silent", "GPIB0::13::INSTR");
    CalTest* test = run.test("TestModRelAmplitude_XKD37A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("No RF input detected")));
}

} // namespace
