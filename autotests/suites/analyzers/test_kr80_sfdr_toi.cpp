// The KR80 SFDR and TOI tests run as the program runs them: the levelled carrier in two passes
// and its repeats, an image that fails exactly the frequencies above it, the generator's cap,
// the KR80C pair's exclusion, the TOI's tones, worst product and missing tone, and the spur and
// harmonic rules on their own.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "session/CalTest.h"
#include "suites/analyzers/KrSfdrTest.h"
#include "suites/analyzers/KrToiTest.h"

#include "SimBench.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vtsim::SimBench;

constexpr const char* kGenerator = "GPIB0::20::INSTR";
constexpr const char* kGenerator2 = "GPIB0::21::INSTR";

class KrSpurious : public SuiteBenchTest
{
protected:
    // The levels (dBm) the program set on a generator, in order.
    static std::vector<double> levelsSet(const char* address)
    {
        std::vector<double> levels;
        for (const std::string& c : SimBench::instance().commands(address)) {
            if (c.rfind("POW:LEV ", 0) == 0)
                levels.push_back(std::stod(c.substr(8)));
        }
        return levels;
    }
    // The sweeps the DUT made.
    static int dutSweeps()
    {
        const auto unit = SimBench::instance().pluggedUnit("KR");
        int sweeps = 0;
        for (const std::string& c :
             SimBench::instance().commands(vtsim::dutId("KR", unit ? unit->serial : 0))) {
            if (c.rfind("krConfigureSweepCoupling", 0) == 0)
                ++sweeps;
        }
        return sweeps;
    }
    // Calls back, on the worker, when a spurious run reports its start.
    static void onStart(CalTest* test, const std::function<void(bool)>& started)
    {
        if (auto* toi = dynamic_cast<KrToiTest*>(test)) {
            QObject::connect(toi, &KrToiTest::KR80CSpuriousFinished, started);
        } else if (auto* sfdr = dynamic_cast<KrSfdrTest*>(test)) {
            QObject::connect(sfdr, &KrSfdrTest::KR80CSpuriousFinished, started);
            QObject::connect(sfdr, &KrSfdrTest::KR80DSpuriousFinished, started);
        }
    }
    static QStringList failedFirstCells(const QVector<QStringList>& rows)
    {
        QStringList failed;
        for (const QStringList& row : rows) {
            if (row.last() == QLatin1String("Fail"))
                failed.append(row.first());
        }
        return failed;
    }
    // The built-in bench with the KR unit of that model changed in its receiver object.
    static bool loadWithReceiver(const char* model, const std::function<void(QJsonObject&)>& change)
    {
        return SuiteRun::loadBuiltInBenchWith(
            QStringLiteral("KR"), QLatin1String(model), [&](QJsonObject& unit) {
                QJsonObject receiver = unit.value(QStringLiteral("receiver")).toObject();
                change(receiver);
                unit.insert(QStringLiteral("receiver"), receiver);
            });
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

struct KrSfdrCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int points;
    int imageSweeps; // with the image fault: 3 per measurement, three of them repeats
};

class KrSfdrRuns : public KrSpurious, public ::testing::WithParamInterface<KrSfdrCase>
{
};

TEST_P(KrSfdrRuns, PassOnTheDefaultBench)
{
    const KrSfdrCase& c = GetParam();
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    ASSERT_NE(dynamic_cast<KrSfdrTest*>(test), nullptr);
    EXPECT_EQ(test->name, QStringLiteral("SFDR"));
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << run.output(test).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), c.points);
    const QStringList lines = run.output(test).filter(QStringLiteral("Frequency "));
    ASSERT_EQ(lines.size(), c.points);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" Pass")));
    EXPECT_EQ(run.reportRows(test).size(), c.points);
    for (const TestPoint& p : test->testPoints) {
        EXPECT_TRUE(p.uses_max);
        EXPECT_DOUBLE_EQ(p.max_val, -55.0);
        EXPECT_LT(p.actual_val, -60.0) << p.frequency;
    }
    // Frequencies as the generator takes them, in single precision.
    const auto at1211 = std::find_if(test->testPoints.begin(), test->testPoints.end(),
                                     [](const TestPoint& p) { return p.frequency > 1.2e9; });
    if (c.kind == DeviceName::KR80C) {
        EXPECT_EQ(at1211->frequency, 1211000064.0);
        // Each point's strongest spur and carrier, as the run has always found them.
        EXPECT_EQ(lines.first(), QStringLiteral("Frequency 201.00 MHz Spur -69.53 Pass"));
        EXPECT_EQ(lines[14], QStringLiteral("Frequency 3201.00 MHz Spur -77.19 Pass"));
        EXPECT_EQ(lines.last(), QStringLiteral("Frequency 5999.00 MHz Spur -71.98 Pass"));
        EXPECT_DOUBLE_EQ(test->testPoints[3].actual_val, -69.543336868286133);
    }
    // Both passes level the meter to -19.9 dBm: the generator ends each near -13.9 dBm.
    const std::vector<double> levels = levelsSet(kGenerator);
    ASSERT_FALSE(levels.empty());
    EXPECT_NEAR(levels.back(), -13.9, 0.3);
    EXPECT_DOUBLE_EQ(levels.front(), -14.0);
}

// An image 40 dB down at 2.9 GHz below the input: the frequencies above 2.9 GHz fail in both
// passes, after the run's three repeats.
TEST_P(KrSfdrRuns, ImageFailsTheFrequenciesAboveIt)
{
    const KrSfdrCase& c = GetParam();
    ASSERT_TRUE(loadWithReceiver(c.what, [](QJsonObject& receiver) {
        receiver.insert(QStringLiteral("imageOffsetHz"), 2.9e9);
        receiver.insert(QStringLiteral("imageRejectionDb"), 40.0);
    }));
    SuiteRun run(c.kind);
    CalTest* test = run.test(c.className);
    SimBench::instance().clearCommands();
    std::atomic<int> sweepsAtStart{-1};
    onStart(test, [&](bool) { sweepsAtStart = dutSweeps(); });
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(dutSweeps() - sweepsAtStart, c.imageSweeps);
    const QStringList failed = failedFirstCells(run.reportRows(test));
    const QStringList above = {"3201.00", "4201.00", "5201.00", "5501.00", "5801.00", "5999.00"};
    EXPECT_EQ(failed, above + above);
    for (const TestPoint& p : test->testPoints) {
        if (!p.pass)
            EXPECT_NEAR(p.actual_val, -40.0, 1.5) << p.frequency;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, KrSfdrRuns,
    ::testing::Values(KrSfdrCase{"KR80C", DeviceName::KR80C, "TestSFDR_KR80C", 40, 129},
                      KrSfdrCase{"KR80D", DeviceName::KR80D, "TestSFDR_KR80D", 50, 159}),
    caseName<KrSfdrCase>);

// A meter that reads 60 dB low asks for far more than the generator may give: it stops at
// +13 dBm.
TEST_F(KrSpurious, SfdrGeneratorNeverAbove13Dbm)
{
    SimBench::instance().setFault("gainError", "GPIB0::13::INSTR", -60.0);
    SuiteRun run(DeviceName::KR80C);
    CalTest* test = run.test("TestSFDR_KR80C");
    ASSERT_TRUE(run.run(test));
    const std::vector<double> levels = levelsSet(kGenerator);
    ASSERT_FALSE(levels.empty());
    EXPECT_DOUBLE_EQ(*std::max_element(levels.begin(), levels.end()), 13.0);
}

// A meter that gives no reading fails every measurement; the levelling stays where it was.
TEST_F(KrSpurious, SfdrMeterWithoutReadingFailsItsPoints)
{
    SuiteRun run(DeviceName::KR80D);
    SimBench::instance().setFault("silent", "GPIB0::13::INSTR");
    CalTest* test = run.test("TestSFDR_KR80D");
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(test->testPoints.size(), 50);
    EXPECT_EQ(SuiteRun::failedPoints(test), 50);
    const std::vector<double> levels = levelsSet(kGenerator);
    ASSERT_FALSE(levels.empty());
    EXPECT_DOUBLE_EQ(*std::max_element(levels.begin(), levels.end()), -4.0); // -20 + 16
}

// Each spurious run reports its start before its first sweep (the station's probe of the unit
// comes before the run): the KR80C's SFDR with false and its TOI with true (the pair's
// exclusion), the KR80D's SFDR on its own signal.
TEST_F(KrSpurious, SpuriousRunsReportTheirStartBeforeAnySweep)
{
    for (const auto& [kind, className, flag, runSweeps] :
         {std::tuple<DeviceName, const char*, bool, int>{DeviceName::KR80C, "TestSFDR_KR80C", false,
                                                         120},
          {DeviceName::KR80D, "TestSFDR_KR80D", false, 150},
          {DeviceName::KR80C, "TestTOI_KR80C", true, 24}}) {
        SimBench::instance().reset();
        SuiteRun run(kind);
        CalTest* test = run.test(className);
        SimBench::instance().clearCommands();
        std::atomic<int> reports{0};
        std::atomic<int> sweepsBefore{-1};
        std::atomic<bool> value{!flag};
        onStart(test, [&](bool v) {
            ++reports;
            value = v;
            sweepsBefore = dutSweeps();
        });
        ASSERT_TRUE(run.run(test)) << className;
        EXPECT_EQ(reports, 1) << className;
        EXPECT_EQ(value, flag) << className;
        EXPECT_EQ(dutSweeps() - sweepsBefore, runSweeps) << className;
    }
    // Only the KR80C's session keeps the pair.
    Preferences prefs;
    EXPECT_EQ(ModelSession::build(DeviceName::KR80D, &prefs)->sfdrTest, nullptr);
}

TEST_F(KrSpurious, AbortKeepsThePreviousPoints)
{
    for (const char* className : {"TestSFDR_KR80C", "TestTOI_KR80C"}) {
        SuiteRun run(DeviceName::KR80C);
        CalTest* test = run.test(className);
        ASSERT_TRUE(run.run(test)) << className;
        const QVector<TestPoint> before = test->testPoints;
        bool finished = false;
        QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
        const int linesBefore = run.output(test).size();
        ASSERT_TRUE(run.abortWhen(test, [&] { return run.output(test).size() > linesBefore + 1; }))
            << className;
        EXPECT_FALSE(finished) << className;
        ASSERT_EQ(test->testPoints.size(), before.size()) << className;
        EXPECT_EQ(test->testPoints.first().actual_val, before.first().actual_val) << className;
    }
}

TEST_F(KrSpurious, MissingLists)
{
    Preferences prefs;
    const std::unique_ptr<ModelSession> session = ModelSession::build(DeviceName::KR80C, &prefs);
    const struct
    {
        const char* className;
        const char* missing;
    } cases[] = {
        {"TestSFDR_KR80C", "Missing DUT\nMissing Signal Generator\nMissing Power Meter\nMissing "
                           "Power Sensor\nMissing Power Splitter\nMissing Attenuator\n"},
        {"TestTOI_KR80C",
         "Missing DUT\nMissing Signal Generator\nMissing Second Signal Generator\n"},
    };
    for (const auto& c : cases) {
        CalTest* test = SuiteRun::find(*session, c.className);
        ASSERT_NE(test, nullptr) << c.className;
        EXPECT_FALSE(test->checkEquipment(false));
        EXPECT_EQ(test->missingText, QLatin1String(c.missing)) << c.className;
    }
}

TEST_F(KrSpurious, ProductionLimits)
{
    const struct
    {
        DeviceName kind;
        const char* className;
        double limit;
    } cases[] = {{DeviceName::KR80C, "TestSFDR_KR80C", -56.0},
                 {DeviceName::KR80D, "TestSFDR_KR80D", -56.0},
                 {DeviceName::KR80C, "TestTOI_KR80C", 61.0}};
    for (const auto& c : cases) {
        SuiteRun run(c.kind, true);
        CalTest* test = run.test(c.className);
        ASSERT_FALSE(test->limits.isEmpty());
        EXPECT_DOUBLE_EQ(test->limits.first(), c.limit) << c.className;
    }
    SuiteRun run(DeviceName::KR80C, true);
    CalTest* toi = run.test("TestTOI_KR80C");
    ASSERT_TRUE(run.run(toi));
    EXPECT_EQ(run.reportRows(toi).first()[3], QStringLiteral("-61.00"));
}

TEST_F(KrSpurious, ToiPassesOnTheDefaultBench)
{
    SuiteRun run(DeviceName::KR80C);
    CalTest* test = run.test("TestTOI_KR80C");
    ASSERT_NE(dynamic_cast<KrToiTest*>(test), nullptr);
    EXPECT_EQ(test->name, QStringLiteral("Third-Order Intercept"));
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << run.output(test).join('\n').toStdString();
    const QStringList lines = run.output(test).filter(QStringLiteral("Input Frequency "));
    ASSERT_EQ(lines.size(), 24);
    // Each sweep's strongest bin off the tones' harmonics, as the run has always found it.
    EXPECT_EQ(lines.first(),
              QStringLiteral("Input Frequency 11.10 MHz Frequency 22.20 MHz Amp -76.89 Pass"));
    EXPECT_EQ(lines[14],
              QStringLiteral("Input Frequency 1700.10 MHz Frequency 1698.99 MHz Amp -76.64 Pass"));
    EXPECT_EQ(lines.last(),
              QStringLiteral("Input Frequency 5600.10 MHz Frequency 5601.21 MHz Amp -66.52 Pass"));
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_DOUBLE_EQ(test->testPoints[0].frequency, 5601206054.6875);
    EXPECT_DOUBLE_EQ(test->testPoints[0].actual_val, -76.520034790039062);
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()[3], QStringLiteral("-60.00"));
    EXPECT_EQ(rows.first().last(), QStringLiteral("Pass"));
}

// A -60 dBm residual at 4.5 GHz is the worst product: the one point fails, shown as -50 dBc.
TEST_F(KrSpurious, ToiResidualIsTheWorstProduct)
{
    ASSERT_TRUE(loadWithReceiver("KR80C", [](QJsonObject& receiver) {
        QJsonObject residual;
        residual.insert(QStringLiteral("frequencyHz"), 4.5e9);
        residual.insert(QStringLiteral("levelDbm"), -60.0);
        receiver.insert(QStringLiteral("residuals"), QJsonArray{residual});
    }));
    SuiteRun run(DeviceName::KR80C);
    CalTest* test = run.test("TestTOI_KR80C");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    // Shown relative to the -10 dBm tones; between two bins the line reads a little low.
    const QStringList row = run.reportRows(test).first();
    EXPECT_NEAR(row[2].toDouble(), -50.0, 0.2);
    EXPECT_NEAR(test->testPoints.first().frequency, 4.5e9, 10e3);
    EXPECT_EQ(row.last(), QStringLiteral("Fail"));
}

// The second generator going off the bus mid-run: its tone is gone, the run ends with no
// points.
TEST_F(KrSpurious, ToiWithoutTheSecondToneEndsWithNoPoints)
{
    SuiteRun run(DeviceName::KR80C);
    CalTest* test = run.test("TestTOI_KR80C");
    int lines = 0;
    QObject::connect(
        test, &CalTest::addText, test,
        [&lines](const QString&) {
            if (++lines == 3)
                SimBench::instance().setFault("offline", kGenerator2);
        },
        Qt::DirectConnection);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(run.output(test).last(), QStringLiteral("No RF input detected"));
    EXPECT_EQ(run.output(test).filter(QStringLiteral("Input Frequency ")).size(), 3);
}

TEST(KrToiRules, InputCentresWidenTheirStepBeforeTheCentre)
{
    const std::vector<double> centres = KrToiTest::inputCentres();
    ASSERT_EQ(centres.size(), 24u);
    EXPECT_DOUBLE_EQ(centres[0], 11.1e6);
    EXPECT_DOUBLE_EQ(centres[1], 100.1e6);
    EXPECT_DOUBLE_EQ(centres[10], 1000.1e6);
    EXPECT_DOUBLE_EQ(centres[11], 1100.1e6);
    EXPECT_DOUBLE_EQ(centres[12], 1300.1e6);
    EXPECT_DOUBLE_EQ(centres[16], 2100.1e6);
    EXPECT_DOUBLE_EQ(centres[17], 2600.1e6);
    EXPECT_DOUBLE_EQ(centres.back(), 5600.1e6);
}

TEST(KrToiRules, HarmonicsByTheNearestMultiple)
{
    const struct
    {
        double frequency;
        double tone;
        bool harmonic;
    } cases[] = {
        {100e6, 100e6, true},    {100.099e6, 100e6, true}, {100.1e6, 100e6, false},
        {299.95e6, 100e6, true}, {4900e6, 100e6, true},    {5000e6, 100e6, false},
        {150e6, 100e6, false},   {50e6, 100e6, false},     {10.05e6, 10.1e6, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KrToiTest::isHarmonic(c.frequency, c.tone), c.harmonic) << c.frequency;
}

// The spur rule over joined levels: the block edges and the carrier's surroundings are not seen.
TEST(KrSfdrRules, SpurSkipsBlockEdgesAndTheCarrier)
{
    const struct
    {
        const char* what;
        long long at;
        bool seen;
    } cases[] = {
        {"inside a block", 5000, true},
        {"first 51 of a block", 4096 + 50, false},
        {"place 51", 4096 + 51, true},
        {"place 4045", 4096 + 4045, true},
        {"last 50 of a block", 4096 + 4046, false},
        {"index 0", 0, false},
        {"99 below the carrier", 20000 - 99, false},
        {"100 below the carrier", 20000 - 100, true},
        {"100 above the carrier", 20000 + 100, false},
        {"101 above the carrier", 20000 + 101, true},
    };
    for (const auto& c : cases) {
        std::vector<double> levels(100000, -120.0);
        levels[20000] = -20.0;
        levels[size_t(c.at)] = -70.0;
        EXPECT_DOUBLE_EQ(KrSfdrTest::strongestSpur(levels, 20000), c.seen ? -70.0 : -120.0)
            << c.what;
    }
}

} // namespace
