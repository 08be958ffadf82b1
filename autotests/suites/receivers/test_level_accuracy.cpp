// The receiver amplitude and preselector tests run as the program runs them, on the simulated
// bench: catalogue facts and equipment checks, full runs on the default bench, the results
// record and file, faults failing exactly their points, limits, aborts and the state left.
#include "CaseName.h"
#include "ReceiverBenchCases.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "instruments/Bench.h"
#include "instruments/lab/CSignalGenerator.h"
#include "session/CalTest.h"
#include "session/RizovOziData.h"
#include "suites/receivers/LevelAccuracyTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using vtsim::SimBench;

// Installs the same gainError fault on the MZ, NV and QDX targets, so one call shifts the readings
// of whichever family the session drives. The fault is bounded by minHz..maxHz and, optionally, by
// one attenuation, speed or preselector setting. Cases here pass 0 for both frequencies to cover
// the whole range, as the NV290 attenuation case shows by failing one cell in each of its six
// rows.
void gainFault(double db, double minHz, double maxHz, int attenuation = -1, int speed = -1,
               int preselector = -1)
{
    vtsim::Fault f;
    f.name = "gainError";
    f.target = "MZ";
    f.value = db;
    f.minHz = minHz;
    f.maxHz = maxHz;
    f.attenuation = attenuation;
    f.speed = speed;
    f.preselector = preselector;
    SimBench::instance().setFault(f);
    // Reusing f changes only its target, so all three faults carry the same value, range and
    // settings.
    f.target = "NV";
    SimBench::instance().setFault(f);
    f.target = "QDX";
    SimBench::instance().setFault(f);
}

using LevelAccuracy = ReceiverBench;

template <class Case>
using LevelAccuracyCases = ReceiverBenchCases<Case>;

// --- Facts and equipment checks

struct FactsCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* title;
    const char* missing; // with nothing on the bench
    int nth = 0;         // the session's nth test of the class (QDX7800: the channel)
};

using LevelAccuracyFacts = BareSessionCases<FactsCase>;

// Builds a session with nothing on the bench, so the missing list names every role the test needs.
// The test must be a LevelAccuracyTest, carry the catalogue title exactly and write the results
// record.
TEST_P(LevelAccuracyFacts, CatalogueTitleAndMissingList)
{
    const FactsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className, c.nth);
    ASSERT_NE(dynamic_cast<LevelAccuracyTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_EQ(bare.missing(c.className, c.nth), QString::fromLatin1(c.missing));
    EXPECT_TRUE(found->writesResultsRecord);
}

// The lists are compared as whole strings, so the order of roles and the trailing newline matter.
// The two MZ860 lists are the high and low lists without the attenuator line.
constexpr const char* kHighMissing = "Missing DUT\nMissing Signal Generator\nMissing USB Power "
                                     "Sensor\nMissing Power Splitter\nMissing Attenuator\n";
constexpr const char* kLowMissing = "Missing DUT\nMissing Function Generator\nMissing Power "
                                    "Meter\nMissing Power Sensor\nMissing Power Splitter\nMissing "
                                    "Attenuator\n";
constexpr const char* kMz860HighMissing =
    "Missing DUT\nMissing Signal Generator\nMissing USB Power Sensor\nMissing Power Splitter\n";
constexpr const char* kMz860LowMissing = "Missing DUT\nMissing Function Generator\nMissing Power "
                                         "Meter\nMissing Power Sensor\nMissing Power Splitter\n";

// The two QDX7800 rows share one class and differ by nth, which picks the channel shown in the
// title: nth 3 gives "Channel 4".
INSTANTIATE_TEST_SUITE_P(
    Classes, LevelAccuracyFacts,
    ::testing::Values(
        FactsCase{"QDX7800_channel_0", DeviceName::QDX7800, "TestAmplitude_QDX7800",
                  "Channel 1 Amplitude Accuracy \n(10MHz - 20GHz)", kHighMissing},
        FactsCase{"QDX7800_channel_3", DeviceName::QDX7800, "TestAmplitude_QDX7800",
                  "Channel 4 Amplitude Accuracy \n(10MHz - 20GHz)", kHighMissing, 3},
        FactsCase{"MZ700A_high", DeviceName::MZ700A, "TestAmplitudeHi_MZ700",
                  "Amplitude Accuracy \n(10MHz - 20GHz)", kHighMissing},
        FactsCase{"MZ700C_low", DeviceName::MZ700C, "TestAmplitudeLo_MZ700",
                  "Amplitude Accuracy \n(100kHz - 9.99MHz)", kLowMissing},
        FactsCase{"MZ700B_preselector", DeviceName::MZ700B, "TestPreselectorAccuracy_MZ700",
                  "Preselector Accuracy", kHighMissing},
        FactsCase{"NV290_high", DeviceName::NV290, "TestAmplitudeHi_NV290",
                  "Amplitude Accuracy \n(10MHz - 20GHz)", kHighMissing},
        FactsCase{"NV290_low", DeviceName::NV290, "TestAmplitudeLo_NV290",
                  "Amplitude Accuracy \n(100kHz - 9.99MHz)", kLowMissing},
        FactsCase{"MZ860B_high", DeviceName::MZ860B, "TestAmplitudeHi_MZ860",
                  "Amplitude Accuracy \n(10MHz - 43.5GHz)", kMz860HighMissing},
        FactsCase{"MZ860C_option_low", DeviceName::MZ860COptIF, "TestAmplitudeLo_MZ860",
                  "Amplitude Accuracy \n(100kHz - 9.99MHz)", kMz860LowMissing},
        FactsCase{"MZ860B_option_preselector", DeviceName::MZ860BOptIF,
                  "TestPreselectorAccuracy_MZ860", "Preselector Accuracy", kMz860HighMissing}),
    caseName<FactsCase>);

// --- Full runs on the default bench

struct RunCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // points counts both the test's TestPoints and its output lines. rows times tables is the
    // number of report rows, e.g. 6 × 2 = 12 for the MZ700 low test.
    int points;
    int rows; // per table
    int tables;
    double firstRowMHz;
    double lastRowMHz;
    int nth = 0;
};

using LevelAccuracyRuns = LevelAccuracyCases<RunCase>;

// A full run must pass with no FAIL line and write one output line per point. Its report must run
// from firstRowMHz to lastRowMHz with no starred cell.
TEST_P(LevelAccuracyRuns, PassOnTheDefaultBench)
{
    const RunCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className, c.nth);
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed)
        << run->output(test).filter(QStringLiteral("FAIL")).join('\n').toStdString();
    EXPECT_EQ(test->testPoints.size(), c.points);
    EXPECT_EQ(run->output(test).size(), c.points);

    const QVector<QStringList> rows = run->reportRows(test);
    // The assertion stops the test before first() and last() below could be taken on an empty
    // list.
    ASSERT_EQ(rows.size(), c.rows * c.tables);
    EXPECT_DOUBLE_EQ(rows.first().first().toDouble(), c.firstRowMHz);
    EXPECT_DOUBLE_EQ(rows.last().first().toDouble(), c.lastRowMHz);
    // A '*' marks an out-of-specification reading, so a passing run's report holds none.
    EXPECT_FALSE(run->reportText(test).contains(QLatin1Char('*')));

    // The file is the record as it stands, named by the unit's serial.
    EXPECT_EQ(run->resultsFile(), run->record().bytes());
    // The file name must start with "SN", then the serial of the unit selected for this kind, then
    // an underscore.
    EXPECT_TRUE(QFileInfo(run->resultsFileName())
                    .fileName()
                    .startsWith(QStringLiteral("SN%1_").arg(
                        run->session().bench.selectDut(c.kind).serialNumber())));
}

// Point counts follow the row counts. The QDX7800 channel has 1680 points over 240 rows, 7 per
// row. The MZ700 high test has 3374 points over 241 rows, 14 per row. The MZ860 option test stops
// at 40.8 GHz with 449 rows per table instead of 476, and its 6286 points are 449 × 14.
INSTANTIATE_TEST_SUITE_P(
    Classes, LevelAccuracyRuns,
    ::testing::Values(
        RunCase{"QDX7800_channel_2", DeviceName::QDX7800, "TestAmplitude_QDX7800", 1680, 240, 1, 10,
                19900, 2},
        RunCase{"MZ700A_high", DeviceName::MZ700A, "TestAmplitudeHi_MZ700", 3374, 241, 1, 10,
                20000},
        RunCase{"MZ700A_low", DeviceName::MZ700A, "TestAmplitudeLo_MZ700", 84, 6, 2, 0.125, 9.99},
        RunCase{"NV290_high", DeviceName::NV290, "TestAmplitudeHi_NV290", 1302, 186, 1, 10, 14500},
        RunCase{"NV290_low", DeviceName::NV290, "TestAmplitudeLo_NV290", 42, 6, 1, 0.125, 9.99},
        RunCase{"MZ860B_high", DeviceName::MZ860B, "TestAmplitudeHi_MZ860", 6664, 476, 2, 10,
                43500},
        RunCase{"MZ860B_option_high", DeviceName::MZ860BOptIF, "TestAmplitudeHi_MZ860", 6286, 449,
                2, 10, 40800},
        RunCase{"MZ860B_low", DeviceName::MZ860B, "TestAmplitudeLo_MZ860", 84, 6, 2, 0.1, 9.99},
        RunCase{"MZ700A_preselector", DeviceName::MZ700A, "TestPreselectorAccuracy_MZ700", 903, 129,
                1, 10, 650},
        RunCase{"MZ860B_preselector", DeviceName::MZ860B, "TestPreselectorAccuracy_MZ860", 903, 129,
                1, 10, 650},
        // The family's other models, each its own unit of the shipped bench.
        RunCase{"MZ700B_high", DeviceName::MZ700B, "TestAmplitudeHi_MZ700", 3374, 241, 1, 10,
                20000},
        RunCase{"MZ700B_low", DeviceName::MZ700B, "TestAmplitudeLo_MZ700", 84, 6, 2, 0.125, 9.99},
        RunCase{"MZ700C_high", DeviceName::MZ700C, "TestAmplitudeHi_MZ700", 3374, 241, 1, 10,
                20000},
        RunCase{"MZ700C_low", DeviceName::MZ700C, "TestAmplitudeLo_MZ700", 84, 6, 2, 0.125, 9.99},
        RunCase{"MZ860C_high", DeviceName::MZ860C, "TestAmplitudeHi_MZ860", 6664, 476, 2, 10,
                43500},
        RunCase{"MZ860C_option_high", DeviceName::MZ860COptIF, "TestAmplitudeHi_MZ860", 6286, 449,
                2, 10, 40800},
        RunCase{"MZ860C_low", DeviceName::MZ860C, "TestAmplitudeLo_MZ860", 84, 6, 2, 0.1, 9.99},
        RunCase{"MZ860C_option_low", DeviceName::MZ860COptIF, "TestAmplitudeLo_MZ860", 84, 6, 2,
                0.1, 9.99}),
    caseName<RunCase>);

// Two sessions of one family open in one program run: each session's runs reach its own unit,
// so a fault of the second's unit fails only the second's run.
TEST_F(LevelAccuracy, TwoSessionsOfOneFamilyEachReachTheirOwnUnit)
{
    // reset clears faults left by earlier tests before the two sessions are built. The serial
    // checks that follow pin which unit each session holds.
    SimBench::instance().reset();
    SuiteRun first(DeviceName::MZ700A);
    SuiteRun second(DeviceName::MZ860C);
    EXPECT_EQ(first.session().bench.mzDevice.serialNumber(), 70342);
    EXPECT_EQ(second.session().bench.mzDevice.serialNumber(), 86253);
    // The fault targets the MZ family by serial 86253, the second session's unit, so the first
    // session's run must stay clean.
    SimBench::instance().setFault("gainError", "MZ:86253", 4.0);

    CalTest* firstTest = first.test("TestAmplitudeLo_MZ700");
    CalTest* secondTest = second.test("TestAmplitudeLo_MZ860");
    ASSERT_NE(firstTest, nullptr);
    ASSERT_NE(secondTest, nullptr);
    ASSERT_TRUE(first.run(firstTest));
    ASSERT_TRUE(second.run(secondTest));
    EXPECT_TRUE(firstTest->passed);
    EXPECT_FALSE(secondTest->passed);
    EXPECT_TRUE(
        QFileInfo(first.resultsFileName()).fileName().startsWith(QStringLiteral("SN70342_")));
    EXPECT_TRUE(
        QFileInfo(second.resultsFileName()).fileName().startsWith(QStringLiteral("SN86253_")));
}

// --- Faults fail exactly their points

struct FaultCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // Called after the session is built and before the test runs, so it applies to the whole run.
    std::function<void()> fault;
    int failedPoints;
    // Counts every starred cell across all report rows. It can be lower than failedPoints when one
    // cell stands for several readings.
    int starredCells;
    const char* starredRowMHz; // a row whose cells are all starred; empty: none
};

using LevelAccuracyFaults = LevelAccuracyCases<FaultCase>;

TEST_P(LevelAccuracyFaults, FailExactlyTheirPoints)
{
    const FaultCase& c = GetParam();
    const auto run = suite(c.kind);
    c.fault();
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    // A point counts as failed when its pass flag is false. The test's verdict must be pass
    // exactly when none failed.
    int failed = 0;
    for (const TestPoint& p : test->testPoints)
        failed += p.pass ? 0 : 1;
    EXPECT_EQ(failed, c.failedPoints);
    EXPECT_EQ(test->passed, c.failedPoints == 0);

    int starred = 0;
    bool rowStarred = false;
    for (const QStringList& row : run->reportRows(test)) {
        // filter matches any cell containing '*', so stars is the number of starred cells in this
        // row.
        const int stars = row.filter(QStringLiteral("*")).size();
        starred += stars;
        // A full row has seven cells, and rowStarred records whether the named row has all seven
        // starred. With an empty name, no row is expected to be so marked.
        if (row.first() == QLatin1String(c.starredRowMHz))
            rowStarred = stars == 7;
    }
    EXPECT_EQ(starred, c.starredCells);
    EXPECT_EQ(rowStarred, *c.starredRowMHz != '\0');
    // The report ends with the star legend only when some point failed.
    EXPECT_EQ(run->reportText(test).endsWith(
                  QStringLiteral("* Indicates an out of specification reading\n")),
              c.failedPoints > 0);
}

// The 8.05–9.05 GHz band fails 70 QDX7800 points, ten rows of seven. The MZ700 high test has 14
// points per row, so it fails 140 but stars only 70 cells, each cell showing one of two readings.
// The MZ860 report spans two tables and stars all 140.
const auto kBand8GHz = [] { gainFault(4.0, 8.05e9, 9.05e9); };

// The NV290 low test's 42 points are six rows of seven attenuations, so a fault at attenuation 6
// fails one cell per row and stars no full row. The preselector band fails 147 points, 21 rows of
// seven. A fault on preselector setting 1 leaves the MZ700 high test untouched. A silent sensor or
// meter fails every point.
INSTANTIATE_TEST_SUITE_P(
    Faults, LevelAccuracyFaults,
    ::testing::Values(
        FaultCase{"QDX7800_band", DeviceName::QDX7800, "TestAmplitude_QDX7800", kBand8GHz, 70, 70,
                  "8500"},
        FaultCase{"MZ700_high_band", DeviceName::MZ700A, "TestAmplitudeHi_MZ700", kBand8GHz, 140,
                  70, "8500"},
        FaultCase{"NV290_high_band", DeviceName::NV290, "TestAmplitudeHi_NV290", kBand8GHz, 70, 70,
                  "8500"},
        FaultCase{"MZ860_high_band", DeviceName::MZ860B, "TestAmplitudeHi_MZ860", kBand8GHz, 140,
                  140, "8500"},
        FaultCase{"MZ700_low_band", DeviceName::MZ700A, "TestAmplitudeLo_MZ700",
                  [] { gainFault(-4.0, 2e6, 3e6); }, 14, 14, "2.51"},
        FaultCase{"NV290_low_attenuation_6", DeviceName::NV290, "TestAmplitudeLo_NV290",
                  [] { gainFault(4.0, 0, 0, 6); }, 6, 6, ""},
        FaultCase{"MZ700_preselector_band", DeviceName::MZ700A, "TestPreselectorAccuracy_MZ700",
                  [] { gainFault(4.0, 297.5e6, 402.5e6, -1, -1, 1); }, 147, 147, "350"},
        FaultCase{"MZ860_preselector_band", DeviceName::MZ860B, "TestPreselectorAccuracy_MZ860",
                  [] { gainFault(4.0, 297.5e6, 402.5e6, -1, -1, 1); }, 147, 147, "350"},
        FaultCase{"MZ700_high_preselector_fault", DeviceName::MZ700A, "TestAmplitudeHi_MZ700",
                  [] { gainFault(4.0, 297.5e6, 402.5e6, -1, -1, 1); }, 0, 0, ""},
        // The one table shows the failing fast-speed reading of every cell.
        FaultCase{"MZ700_high_fast", DeviceName::MZ700A, "TestAmplitudeHi_MZ700",
                  [] { gainFault(-4.0, 0, 0, -1, 2); }, 1687, 1687, "10"},
        FaultCase{"MZ860_high_sensor_silent", DeviceName::MZ860B, "TestAmplitudeHi_MZ860",
                  [] {
                      SimBench::instance().setFault("silent",
                                                    "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR");
                  },
                  6664, 6664, "10"},
        FaultCase{"NV290_low_meter_silent", DeviceName::NV290, "TestAmplitudeLo_NV290",
                  [] { SimBench::instance().setFault("silent", "GPIB0::13::INSTR"); }, 42, 42,
                  "0.125"}),
    caseName<FaultCase>);

// A sweep that fails mid-run reads an empty trace: exactly those points fail, and the file is
// still named by the serial read when the run started.
TEST_F(LevelAccuracy, AFailedSweepFailsItsPoints)
{
    // The status fault on nvGetSweep is set before the run with afterCalls and firstCalls as
    // given. The run still completes, and the check needs only at least one failed point, not an
    // exact count.
    const auto run = suite(DeviceName::NV290);
    vtsim::Fault f;
    f.name = "status";
    f.function = "nvGetSweep";
    f.target = "NV";
    f.value = -5;
    f.afterCalls = 20;
    f.firstCalls = 21;
    SimBench::instance().setFault(f);
    CalTest* test = run->test("TestAmplitudeLo_NV290");
    // The serial is read before the run so the file name can be checked against the value held
    // when the run started.
    const int serial = run->session().bench.nvDevice.serialNumber();
    ASSERT_TRUE(run->run(test));
    int failed = 0;
    for (const TestPoint& p : test->testPoints)
        failed += p.pass ? 0 : 1;
    EXPECT_GE(failed, 1);
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(QFileInfo(run->resultsFileName())
                    .fileName()
                    .startsWith(QStringLiteral("SN%1_").arg(serial)));
}

// --- Limits

TEST_F(LevelAccuracy, TheSixGigahertzPointUsesTheLowerLimit)
{
    const auto run = suite(DeviceName::MZ700A);
    CalTest* test = run->test("TestAmplitudeHi_MZ700");
    ASSERT_TRUE(run->run(test));
    // Frequencies are compared exactly, so a point is checked only if the plan holds exactly 6e9
    // or 6.1e9. At 6 GHz the window width must be twice limits[0], and at 6.1 GHz twice limits[1].
    for (const TestPoint& p : test->testPoints) {
        if (p.frequency == 6e9) {
            EXPECT_DOUBLE_EQ(p.max_val - p.min_val, 2 * test->limits[0]);
        }
        if (p.frequency == 6.1e9) {
            EXPECT_DOUBLE_EQ(p.max_val - p.min_val, 2 * test->limits[1]);
        }
    }
}

struct ProductionCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    double file;
    double production;
};

using LevelAccuracyProduction = LevelAccuracyCases<ProductionCase>;

TEST_P(LevelAccuracyProduction, LimitsFollowTheClassRule)
{
    const ProductionCase& c = GetParam();
    // Each pass builds a fresh session with its own Preferences, so the production flag of one
    // pass can't affect the other.
    for (bool production : {false, true}) {
        Preferences prefs;
        prefs.isProduction = production;
        const std::unique_ptr<ModelSession> session = ModelSession::build(c.kind, &prefs);
        CalTest* test = SuiteRun::find(*session, c.className);
        ASSERT_NE(dynamic_cast<LevelAccuracyTest*>(test), nullptr);
        // Loads c.file as every limit under the test's limitsName. Afterwards each limit must
        // equal c.file outside production and c.production in production.
        ASSERT_TRUE(loadEvenLimits(test, test->limitsName, c.file));
        for (double limit : test->limits)
            EXPECT_NEAR(limit, production ? c.production : c.file, 1e-12) << production;
    }
}

// The cases bracket the rule. For the MZ700 high test, a file value of 2.4 becomes 1.7 in
// production and 2.5 becomes 2.55. For the MZ860 the step lies between 2.29 and 2.3. QDX7800
// limits stay as the file gives them.
INSTANTIATE_TEST_SUITE_P(
    Classes, LevelAccuracyProduction,
    ::testing::Values(
        ProductionCase{"QDX7800_file", DeviceName::QDX7800, "TestAmplitude_QDX7800", 2.0, 2.0},
        ProductionCase{"QDX7800_file_high", DeviceName::QDX7800, "TestAmplitude_QDX7800", 3.0, 3.0},
        ProductionCase{"MZ700_high_below", DeviceName::MZ700A, "TestAmplitudeHi_MZ700", 2.4, 1.7},
        ProductionCase{"MZ700_high_at", DeviceName::MZ700A, "TestAmplitudeHi_MZ700", 2.5, 2.55},
        ProductionCase{"MZ700_preselector", DeviceName::MZ700A, "TestPreselectorAccuracy_MZ700",
                       2.4, 1.7},
        ProductionCase{"MZ860_high_below", DeviceName::MZ860B, "TestAmplitudeHi_MZ860", 2.29, 1.7},
        ProductionCase{"MZ860_preselector_at", DeviceName::MZ860B, "TestPreselectorAccuracy_MZ860",
                       2.3, 2.55},
        ProductionCase{"MZ700_low", DeviceName::MZ700A, "TestAmplitudeLo_MZ700", 3.0, 1.7},
        ProductionCase{"NV290_high", DeviceName::NV290, "TestAmplitudeHi_NV290", 3.0, 1.7}),
    caseName<ProductionCase>);

// The MZ700 sets its source before every point; the MZ860 once per frequency, and reads the
// sensor after each sweep, twice at attenuation 0.
TEST_F(LevelAccuracy, PreselectorRunsDriveTheLabAsPlanned)
{
    struct Case
    {
        DeviceName kind;
        const char* className;
        int sourceSets;
        int measures;
    };
    // For the MZ700, 903 source sets match its 903 points. For the MZ860, 129 sets match its 129
    // rows, and 1032 sensor reads are 129 × 8: one after each of the seven sweeps, plus the second
    // read at attenuation 0.
    for (const Case& c : {Case{DeviceName::MZ700A, "TestPreselectorAccuracy_MZ700", 903, 0},
                          Case{DeviceName::MZ860B, "TestPreselectorAccuracy_MZ860", 129, 1032}}) {
        const auto run = suite(c.kind);
        // Commands are cleared after the session is built, so only those sent by the run are
        // counted.
        SimBench::instance().clearCommands();
        ASSERT_TRUE(run->run(run->test(c.className)));
        int sets = 0;
        for (const std::string& command : SimBench::instance().commands("GPIB0::20::INSTR"))
            sets += command.rfind("FREQ:CW ", 0) == 0 ? 1 : 0;
        int measures = 0;
        for (const std::string& command :
             SimBench::instance().commands("USB0::0x2A8D::0x2C18::MY55410001::0::INSTR"))
            measures += command.find(":MEAS?") != std::string::npos ? 1 : 0;
        EXPECT_EQ(sets, c.sourceSets) << c.className;
        EXPECT_EQ(measures, c.measures) << c.className;
    }
}

// A point list shorter than the plan (a session of another version) is read no further than its
// end: the cells it lacks are empty, rows without any point are left out.
TEST_F(LevelAccuracy, AShortPointListShowsWhatItHolds)
{
    const auto run = suite(DeviceName::MZ860B);
    CalTest* test = run->test("TestAmplitudeLo_MZ860");
    ASSERT_TRUE(run->run(test));
    // The MZ860 low test has 84 points in two tables of six rows of seven. The first 42 fill the
    // first table, and the 3 extra reach only the second table's first row.
    test->testPoints.resize(45); // every normal-speed point, three fast ones
    const QVector<QStringList> rows = run->reportRows(test);
    // Six full rows plus the second table's first row; the five rows with no point are dropped.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[6][0], QStringLiteral("0.1"));
    EXPECT_FALSE(rows[6][3].isEmpty());
    // Column 0 is the frequency and columns 1 to 3 hold the three points present, so the four
    // cells after them are empty strings.
    EXPECT_EQ(rows[6].mid(4), QStringList({"", "", "", ""}));
}

// --- The results record and file

TEST_F(LevelAccuracy, EachAreaEndsWhereTheNextBegins)
{
    const auto run = suite(DeviceName::MZ700A);
    ASSERT_TRUE(run->run(run->test("TestAmplitudeHi_MZ700")));
    QByteArray file = run->resultsFile();
    // The size pins the record layout. Offsets below are byte offsets into it; each entry is 24
    // bytes, with the frequency at its start and the reading 16 bytes in.
    ASSERT_EQ(file.size(), 167928);
    // 83800 holds the last high-band entry, 20 GHz, and 83816 its nonzero reading. 83824 is one
    // entry later and starts the next area.
    EXPECT_EQ(recordDouble(file, 83800), 20e9);
    EXPECT_NE(recordDouble(file, 83816), 0.0);
    EXPECT_EQ(recordDouble(file, 83824), 0.0); // the next area is untouched

    // A later test rewrites the same file with both areas; Start cables its own set-up.
    ASSERT_TRUE(run->run(run->test("TestAmplitudeLo_MZ700")));
    EXPECT_TRUE(run->test("TestAmplitudeLo_MZ700")->passed);
    ASSERT_TRUE(run->run(run->test("TestPreselectorAccuracy_MZ700")));
    file = run->resultsFile();
    EXPECT_EQ(file, run->record().bytes());
    // After the low and preselector runs, the high area's last entry is still there. 832 holds the
    // low test's first frequency, 125 kHz. 167904 holds the preselector's last frequency, 650 MHz,
    // and is the file's final entry, since 167904 + 24 = 167928.
    EXPECT_EQ(recordDouble(file, 83800), 20e9);
    EXPECT_EQ(recordDouble(file, 832), 125e3);
    EXPECT_EQ(recordDouble(file, 167904), 650e6);
}

// Each channel's test fills its own block of 7 rows of 240 entries; the other channels' blocks
// stay zero.
TEST_F(LevelAccuracy, AQdxChannelFillsOnlyItsBlock)
{
    const auto run = suite(DeviceName::QDX7800);
    ASSERT_TRUE(run->run(run->test("TestAmplitude_QDX7800", 2)));
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file.size(), 413536);
    EXPECT_EQ(file, run->record().bytes());
    constexpr int kArea = 832;
    // Each channel's block is 1680 entries of 24 bytes, 40320 bytes. Four blocks after the
    // 832-byte start end at 832 + 161280 = 162112, where the next area begins.
    constexpr int kBlockBytes = 1680 * 24;
    for (int channel = 0; channel < 4; ++channel) {
        const QByteArray block = file.mid(kArea + channel * kBlockBytes, kBlockBytes);
        // Only channel 2's block may hold a nonzero byte; every other block must be all zero.
        EXPECT_EQ(block.count('\0') == kBlockBytes, channel != 2) << channel;
    }
    // Entries are ordered by channel, then attenuation, then frequency. For example, channel 2 at
    // attenuation 6 and frequency 239 is at ((14 + 6) × 240 + 239) × 24 + 832 = 121768.
    auto entry = [&](int attenuation, int frequency) {
        return kArea + ((2 * 7 + attenuation) * 240 + frequency) * 24;
    };
    EXPECT_EQ(recordDouble(file, entry(0, 0)), 10e6);
    EXPECT_EQ(recordDouble(file, entry(3, 50)), 1e9);
    EXPECT_EQ(recordDouble(file, entry(6, 239)), 19.9e9);
    // The reading 16 bytes into the entry is checked only to within 1 dB of -25.
    EXPECT_NEAR(recordDouble(file, entry(6, 239) + 16), -25.0, 1.0); // the reading
    EXPECT_EQ(recordDouble(file, 162112), 0.0);                      // the next area is untouched
}

TEST_F(LevelAccuracy, TheOptionFillsTheUnmeasuredEntriesWithTheLastOne)
{
    const auto run = suite(DeviceName::MZ860BOptIF);
    ASSERT_TRUE(run->run(run->test("TestAmplitudeHi_MZ860")));
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    constexpr int kArea = 3048;
    for (int row = 0; row < 14; ++row) {
        // Each of the 14 rows has 476 entries; index 448 is the 449th and last measured, at 40.8
        // GHz.
        const int last = kArea + (row * 476 + 448) * 24;
        EXPECT_EQ(recordDouble(file, last), 40.8e9);
        // The 27 entries from 449 to 475 must repeat entry 448 byte for byte.
        for (int i = 449; i < 476; ++i)
            EXPECT_EQ(file.mid(kArea + (row * 476 + i) * 24, 24), file.mid(last, 24)) << row;
    }
    // Every other area of the record, the QDX-style zero fill, stays zero.
    EXPECT_EQ(recordDouble(file, 1032), 0.0);
}

// --- Aborts

struct AbortCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // The number of output lines the run reaches before Abort is sent; it is passed to
    // expectAbortKeeps.
    int linesBeforeAbort;
};

using LevelAccuracyAborts = LevelAccuracyCases<AbortCase>;

TEST_P(LevelAccuracyAborts, KeepTheLastRunAndLeaveTheUnitAsFound)
{
    const AbortCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed);
    // The passing run is captured first so that expectAbortKeeps can be given it alongside the
    // aborted run.
    const KeptRun kept = keptRun(*run, test);

    // The source's settling keeps the run going while the abort arrives.
    vtos::setTimeScale(0.05);
    // Runs with the time scale at 0.05. It is given the earlier run and the line count at which to
    // abort.
    expectAbortKeeps(*run, test, kept, c.linesBeforeAbort);

    // Automatic attenuation and the preselector off: a fault at any stepped setting or with
    // the preselector in leaves a reading of the tone still on the DUT unchanged.
    ReceiverDut unit(run->session().bench, levelAccuracyPlan(c.className).family);
    // Low tests start below 1 MHz, at 0.1 or 0.125 MHz, so they drive the function generator at 5
    // MHz. The others drive the signal generator at 1 GHz.
    const bool low = test->testPoints.first().frequency < 1e6;
    const double f = low ? 5e6 : 1e9;
    auto* source = dynamic_cast<CSignalGenerator*>(
        run->session().bench.equipmentForRole(low ? StandardType::FuncGen : StandardType::SigGen));
    ASSERT_TRUE(source->setFrequencyAndLevel(float(f), -9.0f));
    AnalyzerDevice::SweepRequest sweep{f, 100e3, 1e3, 1e3, -10.0, 1, 0, 1, 2, 0, 0};
    const double before = unit.sweepPeakLevel(sweep);
    // A level above -40 confirms the tone reaches the DUT before any fault is added.
    ASSERT_GT(before, -40.0); // the tone
    // These are +20 dB faults at attenuations 0 to 6 and at preselector setting 1. Any one of them
    // would move the reading far more than 1 dB if the unit were left at that setting.
    for (int a = 0; a < 7; ++a)
        gainFault(20.0, 0, 0, a);
    gainFault(20.0, 0, 0, -1, -1, 1);
    EXPECT_NEAR(unit.sweepPeakLevel(sweep), before, 1.0);
}

// Only the NV290 low test aborts after 3 lines; with 42 points it has far fewer lines to reach
// than the others.
INSTANTIATE_TEST_SUITE_P(
    Shapes, LevelAccuracyAborts,
    ::testing::Values(
        AbortCase{"per_point", DeviceName::MZ700A, "TestAmplitudeHi_MZ700", 100},
        AbortCase{"per_point_qdx", DeviceName::QDX7800, "TestAmplitude_QDX7800", 100},
        AbortCase{"per_point_nv", DeviceName::NV290, "TestAmplitudeLo_NV290", 3},
        AbortCase{"per_frequency", DeviceName::MZ860B, "TestAmplitudeHi_MZ860", 100},
        AbortCase{"preselector_mz700", DeviceName::MZ700A, "TestPreselectorAccuracy_MZ700", 100},
        AbortCase{"preselector_mz860", DeviceName::MZ860B, "TestPreselectorAccuracy_MZ860", 100}),
    caseName<AbortCase>);

// At real time, Abort ends a run within a second wherever it waits: in a read of a meter
// that never answers, the function generator's settling, the sensor's settling.
struct AbortWaitCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // An empty string means no instrument is silenced.
    const char* silent; // an instrument that never answers, or none
    int abortAfterMs;
};

using LevelAccuracyAbortWaits = LevelAccuracyCases<AbortWaitCase>;

TEST_P(LevelAccuracyAbortWaits, EndWithinASecond)
{
    const AbortWaitCase& c = GetParam();
    const auto run = suite(c.kind);
    if (*c.silent != '\0')
        SimBench::instance().setFault("silent", c.silent);
    // Runs at time scale 1.0. abortWhen fills abortedWithinMs, which must stay under 1000.
    vtos::setTimeScale(1.0);
    QElapsedTimer started;
    started.start();
    double abortedWithinMs = 0.0;
    EXPECT_TRUE(run->abortWhen(
        run->test(c.className), [&] { return started.elapsed() >= c.abortAfterMs; },
        &abortedWithinMs));
    EXPECT_LT(abortedWithinMs, 1000.0);
}

// The silent-meter case aborts at 1.2 s, while waiting on the meter that never answers. The others
// abort at 0.3 s and 0.7 s, during the function generator's and the sensor's settling.
INSTANTIATE_TEST_SUITE_P(Waits, LevelAccuracyAbortWaits,
                         ::testing::Values(AbortWaitCase{"silent_meter", DeviceName::NV290,
                                                         "TestAmplitudeLo_NV290",
                                                         "GPIB0::13::INSTR", 1200},
                                           AbortWaitCase{"function_generator", DeviceName::MZ700A,
                                                         "TestAmplitudeLo_MZ700", "", 300},
                                           AbortWaitCase{"sensor_settling", DeviceName::MZ860B,
                                                         "TestPreselectorAccuracy_MZ860", "", 700}),
                         caseName<AbortWaitCase>);

} // namespace
