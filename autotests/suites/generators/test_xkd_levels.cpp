// The XKD900A and XKD80A amplitude accuracy and IF flatness tests run as the program runs them:
// the verdicts, reports and record of a good unit and of faulty ones, failed readings, the
// operator's re-cabling prompt and aborts. Every output of the generator costs a pattern start,
// so the amplitude runs here measure the first few frequencies of the model's list; the full
// list is checked as a plan and timed by the benchmark.
#include "CaseName.h"
#include "TrackingBench.h"
#include "XkdBench.h"
#include "XkdBodyOnPoints.h"

#include "vt_os.h"

#include "instruments/Bench.h"
#include "report/ReportDocument.h"
#include "session/ModelSession.h"
#include "suites/generators/XkdAmplitudeTest.h"
#include "suites/generators/XkdIfFlatnessTest.h"

#include <QElapsedTimer>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace {

using namespace xkd;

constexpr const char* kUsbSensor = "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR";
constexpr const char* kPowerMeter = "GPIB0::13::INSTR";

const char* powerMeasurer(const XkdModelCase& m)
{
    return m.kind == DeviceName::XKD900A ? kUsbSensor : kPowerMeter;
}

// Where the set-up pictures' sensor or meter stands on the bench.
const char* sensorPort(const XkdModelCase& m)
{
    return m.kind == DeviceName::XKD900A ? "usbPowSens" : "powMet";
}

// The report of a test's points on its own, outside a session run.
QString reportOf(CalTest* test)
{
    ReportDocument document;
    test->writeReport(&document);
    return document.document()->toPlainText();
}

class XkdAmplitude : public XkdSuite, public ::testing::WithParamInterface<XkdModelCase>
{
protected:
    std::string name() const { return className("TestAmplitude_", GetParam()); }

    // The model's amplitude test over the first `points` frequencies of its list, on the
    // session's bench, record, limits and results file.
    XkdAmplitudeTest* quick(SuiteRun& run, int points)
    {
        const std::string cls = name();
        CalTest* registered = run.test(cls.c_str());
        EXPECT_NE(registered, nullptr);
        row = *XkdGeneratorTest::modelOf(cls.c_str());
        row.points = points;
        test = std::make_unique<XkdAmplitudeTest>(&run.session().bench, registered->prefs,
                                                  &run.record(), cls.c_str(), row);
        xkd::hookAsRegistered(test.get(), registered);
        return test.get();
    }

    XkdModel row{};
    std::unique_ptr<XkdAmplitudeTest> test;
};

TEST_P(XkdAmplitude, AGoodUnitPassesEveryLevelAndFillsTheRecordsBlocksAtTheirPlaces)
{
    const XkdModelCase& m = GetParam();
    SuiteRun run(m.kind);
    prompts.clear(); // what the station asked while connecting
    constexpr int n = 3;
    XkdAmplitudeTest* t = quick(run, n);
    ASSERT_TRUE(run.run(t));
    EXPECT_TRUE(t->passed) << run.output(t).join('\n').toStdString();
    ASSERT_EQ(t->testPoints.size(), 5 * n);
    const QVector<QStringList> rows = run.reportRows(t);
    ASSERT_EQ(rows.size(), n);
    EXPECT_EQ(rows.last().first(), QStringLiteral("150"));
    EXPECT_FALSE(run.reportText(t).contains(QStringLiteral("* Indicates")));

    // +7 dBm first, -55 dBm last, n each, judged +/- 2 dB.
    const double levels[] = {7.0, 0.0, -10.0, -20.0, -55.0};
    for (int i = 0; i < 5 * n; ++i) {
        const TestPoint& p = t->testPoints[i];
        ASSERT_DOUBLE_EQ(p.frequency, 50e6 * (i % n + 1)) << i;
        ASSERT_DOUBLE_EQ(p.min_val, levels[i / n] - 2.0) << i;
        ASSERT_DOUBLE_EQ(p.max_val, levels[i / n] + 2.0) << i;
        ASSERT_NEAR(p.actual_val, levels[i / n], 0.5) << i;
    }

    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Amplitude Accuracy"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Connect MZ700A to DUT with 10 dB pad."));
    // Answered: the generator went from the sensor to the analyzer's pad.
    EXPECT_FALSE(vtsim::SimBench::instance().pathLossDb(kXkdPort, sensorPort(m)).has_value());

    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), m.recordBytes);
    EXPECT_EQ(file, run.record().bytes());
    // Block b entry k at 832 + 24 (bN + k), with the model's N: block 0 is -55 dBm, block 4 +7.
    const int blockOfLevel[] = {4, 3, 2, 1, 0};
    for (int i = 0; i < 5 * n; ++i) {
        const int offset = 832 + 24 * (blockOfLevel[i / n] * m.points + i % n);
        ASSERT_EQ(doubleAt(file, offset), t->testPoints[i].frequency) << i;
        ASSERT_EQ(doubleAt(file, offset + 8), levels[i / n]) << i;
        ASSERT_EQ(doubleAt(file, offset + 16), t->testPoints[i].actual_val) << i;
    }
    // Nothing past the amplitude section, nothing before it.
    for (int offset = 832 + 5 * m.points * 24; offset < m.recordBytes; offset += 8)
        ASSERT_EQ(doubleAt(file, offset), 0.0) << "offset " << offset;
    EXPECT_EQ(doubleAt(file, 824), 0.0);
}

// The generator's level error holds where it is tuned: a band around 100 MHz fails the five
// levels of that frequency, marked in its row only.
TEST_P(XkdAmplitude, AGainErrorInABandFailsExactlyItsFrequencyAtEveryLevel)
{
    const XkdModelCase& m = GetParam();
    fault(m.unit, "gainError", 3.0, 75e6, 125e6);
    SuiteRun run(m.kind);
    XkdAmplitudeTest* t = quick(run, 3);
    ASSERT_TRUE(run.run(t));
    EXPECT_FALSE(t->passed);
    for (const TestPoint& p : t->testPoints)
        ASSERT_EQ(p.pass, p.frequency != 100e6) << p.frequency << " " << p.actual_val;
    const SuiteRun::StarredCells starred = run.starredCells(t);
    EXPECT_EQ(starred.count, 5);
    EXPECT_EQ(starred.lastRow, QStringLiteral("100"));
    EXPECT_TRUE(
        run.reportText(t).contains(QStringLiteral("* Indicates an out of specification reading")));
}

TEST_P(XkdAmplitude, TheAnalyzerLevelFollowsTheSensorsReferenceReading)
{
    const XkdModelCase& m = GetParam();
    constexpr int n = 2;
    std::vector<double> good;
    {
        SuiteRun run(m.kind);
        XkdAmplitudeTest* t = quick(run, n);
        ASSERT_TRUE(run.run(t));
        for (int k = 0; k < n; ++k)
            good.push_back(t->testPoints[4 * n + k].actual_val);
        test.reset();
    }
    vtsim::SimBench::instance().reset();
    fault(powerMeasurer(m), "gainError", 0.3);
    SuiteRun run(m.kind);
    XkdAmplitudeTest* t = quick(run, n);
    ASSERT_TRUE(run.run(t));
    EXPECT_TRUE(t->passed);
    for (int k = 0; k < n; ++k)
        ASSERT_NEAR(t->testPoints[4 * n + k].actual_val - good[size_t(k)], 0.3, 0.1) << "k " << k;
}

// A sensor that gives no reading fails every point, the -55 dBm ones too: a difference taken
// from a reading that is none is none.
TEST_P(XkdAmplitude, ASilentSensorFailsEveryPoint)
{
    const XkdModelCase& m = GetParam();
    fault(powerMeasurer(m), "silent", 1.0);
    SuiteRun run(m.kind);
    XkdAmplitudeTest* t = quick(run, 2);
    ASSERT_TRUE(run.run(t));
    EXPECT_EQ(SuiteRun::failedPoints(t), 10);
}

// With the analyzer's port cut, the -55 dBm step reads nothing and fails; the sensor's levels
// stand.
TEST_P(XkdAmplitude, NoSignalAtTheAnalyzerFailsTheAnalyzerStepOnly)
{
    const XkdModelCase& m = GetParam();
    fault(kMz, "disconnected", 1.0);
    SuiteRun run(m.kind);
    constexpr int n = 2;
    XkdAmplitudeTest* t = quick(run, n);
    ASSERT_TRUE(run.run(t));
    for (int i = 0; i < 5 * n; ++i)
        EXPECT_EQ(t->testPoints[i].pass, i < 4 * n) << i;
}

TEST_P(XkdAmplitude, AnAbortMidRunKeepsTheLastCompletedRun)
{
    const XkdModelCase& m = GetParam();
    SuiteRun run(m.kind);
    XkdAmplitudeTest* t = quick(run, 2);
    ASSERT_TRUE(run.run(t));
    const QVector<TestPoint> points = t->testPoints;
    const QByteArray record = run.record().bytes();
    const QByteArray file = run.resultsFile();

    fault(m.unit, "gainError", 1.0);
    int lines = 0;
    tracking::HoldAtLine hold(t, [&lines](const QString&) { return ++lines == 3; });
    ASSERT_TRUE(run.abortWhen(t, [&] { return hold.reached(); }));
    ASSERT_EQ(t->testPoints.size(), points.size());
    EXPECT_EQ(t->testPoints.first().actual_val, points.first().actual_val);
    EXPECT_EQ(run.record().bytes(), record);
    EXPECT_EQ(run.resultsFile(), file);
}

TEST_P(XkdAmplitude, AnAbortAsTheRecablingBoxOpensStoresNothingAndLeavesTheSensorCabled)
{
    const XkdModelCase& m = GetParam();
    SuiteRun run(m.kind);
    prompts.clear(); // what the station asked while connecting
    constexpr int n = 1;
    XkdAmplitudeTest* t = quick(run, n);
    // Abort is pressed on the last sensor reading: the box then keeps its default unasked.
    int lines = 0;
    tracking::HoldAtLine hold(t, [&lines](const QString&) { return ++lines == 4 * n; });
    ASSERT_TRUE(run.abortWhen(t, [&] { return hold.reached(); }));
    EXPECT_TRUE(t->testPoints.isEmpty());
    EXPECT_TRUE(run.resultsFile().isEmpty());
    EXPECT_EQ(doubleAt(run.record().bytes(), 832), 0.0);
    EXPECT_EQ(prompts.count(), 0);
    // Still cabled for the sensor.
    EXPECT_TRUE(vtsim::SimBench::instance().pathLossDb(kXkdPort, sensorPort(m)).has_value());
}

INSTANTIATE_TEST_SUITE_P(Models, XkdAmplitude, ::testing::ValuesIn(kXkdModels),
                         caseName<XkdModelCase>);

using XkdAmplitudeTiming = XkdSuite;

TEST_F(XkdAmplitudeTiming, AnAbortInASilentSensorsReadEndsWithinASecond)
{
    SuiteRun run(DeviceName::XKD900A);
    CalTest* test = run.test("TestAmplitude_XKD900A");
    // Connected, then silent: the bus waits out its timeout for every reading.
    fault(kUsbSensor, "silent", 1.0);
    vtos::setTimeScale(1.0);
    // Abort once the sensor has been asked for its first reading, which never comes.
    const vtsim::SimBench& bench = vtsim::SimBench::instance();
    const size_t asked = bench.commands(kUsbSensor).size();
    QElapsedTimer asking;
    double abortedWithinMs = 0.0;
    ASSERT_TRUE(run.abortWhen(
        test,
        [&] {
            if (!asking.isValid() && bench.commands(kUsbSensor).size() > asked)
                asking.start();
            return asking.isValid() && asking.elapsed() > 200;
        },
        &abortedWithinMs));
    EXPECT_LT(abortedWithinMs, 1000.0);
    EXPECT_TRUE(test->testPoints.isEmpty());
}

struct PlanCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int points; // N
    double lastHz;
};

const PlanCase kPlans[] = {
    {"XKD900A", DeviceName::XKD900A, "TestAmplitude_XKD900A", 400, 20e9},
    {"XKD80A", DeviceName::XKD80A, "TestAmplitude_XKD80A", 120, 6e9},
};

class XkdAmplitudePlan : public ::testing::TestWithParam<PlanCase>
{
};

// The whole list of a model, as the registered class measures it: N frequencies from 50 MHz in
// 50 MHz steps, and a report of one row per frequency from its 5 N points, in which a perfect
// unit prints a signed zero error in every cell.
TEST_P(XkdAmplitudePlan, APerfectUnitsPointsReportOneRowPerFrequency)
{
    const PlanCase& c = GetParam();
    Preferences prefs;
    const std::unique_ptr<ModelSession> session = ModelSession::build(c.kind, &prefs);
    auto* test = dynamic_cast<XkdAmplitudeTest*>(SuiteRun::find(*session, c.className));
    ASSERT_NE(test, nullptr);
    ASSERT_EQ(test->model().points, c.points);
    EXPECT_DOUBLE_EQ(XkdGeneratorTest::pointFrequency(c.points - 1), c.lastHz);
    test->limits = {2.0};
    const double levels[] = {7.0, 0.0, -10.0, -20.0, -55.0};
    QVector<TestPoint> points;
    for (double level : levels) {
        for (int k = 0; k < c.points; ++k) {
            TestPoint p;
            p.frequency = XkdGeneratorTest::pointFrequency(k);
            p.min_val = level - 2.0;
            p.max_val = level + 2.0;
            p.actual_val = level;
            p.pass = true;
            points.append(p);
        }
    }
    test->testPoints = points;
    test->passed = true;
    const QString text = reportOf(test);
    EXPECT_TRUE(text.contains(QStringLiteral("Spec +/- 2.0 dB\nTest Limit +/- 2.00 dB")));
    EXPECT_EQ(text.count(QStringLiteral("+0.00")), 5 * c.points);
    EXPECT_FALSE(text.contains(QStringLiteral("*")));
    EXPECT_TRUE(text.contains(QString::number(c.lastHz / 1e6)));
}

INSTANTIATE_TEST_SUITE_P(Models, XkdAmplitudePlan, ::testing::ValuesIn(kPlans),
                         caseName<PlanCase>);

TEST(XkdAmplitudeReport, PointsFromElsewhereLeaveTheirMissingCellsEmpty)
{
    Preferences prefs;
    const std::unique_ptr<ModelSession> session = ModelSession::build(DeviceName::XKD80A, &prefs);
    CalTest* test = SuiteRun::find(*session, "TestAmplitude_XKD80A");
    ASSERT_NE(test, nullptr);
    test->limits = {2.0};
    // The +7 dBm points of the first two frequencies and nothing else.
    TestPoint p;
    p.frequency = 50e6;
    p.min_val = 5.0;
    p.max_val = 9.0;
    p.actual_val = 7.25;
    p.pass = true;
    test->testPoints = {p};
    p.frequency = 100e6;
    p.actual_val = 9.5;
    p.pass = false;
    test->testPoints.append(p);
    const QString text = reportOf(test);
    EXPECT_TRUE(text.contains(QStringLiteral("+0.25")));
    EXPECT_TRUE(text.contains(QStringLiteral("+2.50*")));
    // Two rows, each a frequency and its one filled cell: no row for the 118 others.
    EXPECT_TRUE(text.contains(QStringLiteral("50")));
    EXPECT_FALSE(text.contains(QStringLiteral("150")));
}

// --- IF flatness

class XkdIfFlatness : public XkdSuite, public ::testing::WithParamInterface<XkdModelCase>
{
protected:
    CalTest* flatness(SuiteRun& run) const
    {
        return run.test(className("TestIFFlatness_", GetParam()).c_str());
    }
};

TEST_P(XkdIfFlatness, AGoodUnitPassesTwentyOffsetsAndKeepsTheCentrePairZero)
{
    const XkdModelCase& m = GetParam();
    SuiteRun run(m.kind);
    CalTest* test = flatness(run);
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << run.output(test).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), 20);
    EXPECT_EQ(run.reportRows(test).size(), 20);
    EXPECT_DOUBLE_EQ(test->testPoints.first().frequency, -20e6);
    EXPECT_DOUBLE_EQ(test->testPoints.last().frequency, 20e6);
    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), m.recordBytes);
    EXPECT_EQ(file, run.record().bytes());
    const int section = m.kind == DeviceName::XKD900A ? 48832 : 15232;
    for (int pair = 0; pair < 21; ++pair) {
        const int offset = section + 16 * pair;
        if (pair == 10) {
            EXPECT_EQ(doubleAt(file, offset), 0.0);
            EXPECT_EQ(doubleAt(file, offset + 8), 0.0);
            continue;
        }
        const TestPoint& p = test->testPoints[pair < 10 ? pair : pair - 1];
        EXPECT_EQ(doubleAt(file, offset), (pair - 10) * 2e6) << pair;
        EXPECT_EQ(doubleAt(file, offset + 8), p.actual_val) << pair;
    }
    EXPECT_EQ(doubleAt(file, 824), 0.0);
    EXPECT_EQ(doubleAt(file, 832 + 16), 0.0);
    EXPECT_EQ(doubleAt(file, section + 21 * 16), 0.0);
}

TEST_P(XkdIfFlatness, AGainStepNearTheTopFailsOnlyTheOffsetsInsideIt)
{
    const XkdModelCase& m = GetParam();
    // A good unit's output is already about 0.6 dB down at +/-20 MHz, the edge of its corrected
    // band: a step of 2 dB stands out of the wide limit there too.
    fault(m.unit, "gainError", 2.0, 1.0145e9, 1.0215e9);
    SuiteRun run(m.kind);
    CalTest* test = flatness(run);
    ASSERT_TRUE(run.run(test));
    QVector<double> failed;
    for (const TestPoint& p : test->testPoints) {
        if (!p.pass)
            failed.append(p.frequency);
    }
    EXPECT_EQ(failed, (QVector<double>{16e6, 18e6, 20e6}))
        << run.output(test).join('\n').toStdString();
    EXPECT_EQ(run.starredCells(test).count, 3);
    EXPECT_TRUE(run.reportText(test).contains(
        QStringLiteral("* Indicates an out of specification reading")));
}

// A sensor that gives no reading reads 1000 dBm at every offset, 0 dB relative to the carrier:
// nothing was measured, and every offset fails.
TEST_P(XkdIfFlatness, ASilentSensorFailsEveryOffset)
{
    const XkdModelCase& m = GetParam();
    fault(powerMeasurer(m), "silent", 1.0);
    SuiteRun run(m.kind);
    CalTest* test = flatness(run);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(SuiteRun::failedPoints(test), 20);
}

TEST_P(XkdIfFlatness, AnAbortMidRunKeepsTheLastCompletedRun)
{
    const XkdModelCase& m = GetParam();
    SuiteRun run(m.kind);
    CalTest* test = flatness(run);
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> points = test->testPoints;
    const QByteArray file = run.resultsFile();
    const QByteArray record = run.record().bytes();
    fault(m.unit, "gainError", 1.0, 1.001e9, 1.03e9);
    int lines = 0;
    tracking::HoldAtLine hold(test, [&lines](const QString&) { return ++lines == 15; });
    ASSERT_TRUE(run.abortWhen(test, [&] { return hold.reached(); }));
    ASSERT_EQ(test->testPoints.size(), points.size());
    EXPECT_EQ(test->testPoints.last().actual_val, points.last().actual_val);
    EXPECT_EQ(run.record().bytes(), record);
    EXPECT_EQ(run.resultsFile(), file);
}

INSTANTIATE_TEST_SUITE_P(Models, XkdIfFlatness, ::testing::ValuesIn(kXkdModels),
                         caseName<XkdModelCase>);

struct IfLimitCase
{
    const char* what;
    double offsetHz;
    double value;
    bool pass;
    const char* limitCell;  // as the report prints the row's limit
    const char* marginCell; // limit - |value|
};

// Limits 0.5 dB below 10 MHz, 1.0 dB from 10 MHz on; bounds strict.
const IfLimitCase kIfLimits[] = {
    {"narrow", 8e6, 0.25, true, "0.5", "0.25"},
    {"narrow at its limit", -8e6, -0.5, false, "0.5", "0.00"},
    {"ten megahertz is wide", 10e6, 0.75, true, "1", "0.25"},
    {"minus ten megahertz is wide", -10e6, -0.75, true, "1", "0.25"},
    {"wide at its limit", 20e6, 1.0, false, "1", "0.00"},
};

class XkdIfFlatnessLimits : public ::testing::TestWithParam<IfLimitCase>
{
};

TEST_P(XkdIfFlatnessLimits, EachOffsetIsJudgedAndReportedByItsOwnLimit)
{
    const IfLimitCase& c = GetParam();
    const QVector<double> limits{0.5, 1.0};
    const double limit = XkdIfFlatnessTest::limitFor(c.offsetHz, limits);
    EXPECT_EQ(-limit < c.value && c.value < limit, c.pass);

    Preferences prefs;
    const std::unique_ptr<ModelSession> session = ModelSession::build(DeviceName::XKD900A, &prefs);
    CalTest* test = SuiteRun::find(*session, "TestIFFlatness_XKD900A");
    ASSERT_NE(test, nullptr);
    test->limits = limits;
    TestPoint p;
    p.frequency = c.offsetHz;
    p.min_val = -limit;
    p.max_val = limit;
    p.actual_val = c.value;
    p.pass = c.pass;
    test->testPoints = {p};
    test->passed = c.pass;
    const QString text = reportOf(test);
    const QString row = QStringLiteral("1 GHz\n%1\n%2\n%3%4\n%5")
                            .arg(QString::number(c.offsetHz / 1e6), QString::fromLatin1(c.limitCell),
                                 QString::asprintf("%.2f", c.value), c.pass ? "" : "*",
                                 QString::fromLatin1(c.marginCell));
    EXPECT_TRUE(text.contains(row)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Offsets, XkdIfFlatnessLimits, ::testing::ValuesIn(kIfLimits),
                         caseName<IfLimitCase>);

} // namespace
