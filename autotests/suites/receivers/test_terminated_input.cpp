// The receiver DANL and residuals tests run as the program runs them, with the DUT's input
// terminated on the simulated bench: catalogue facts, full runs, the results record and file,
// limits, faults failing exactly their points, and aborts.
#include "CaseName.h"
#include "ReceiverBenchCases.h"

#include "instruments/Bench.h"
#include "session/RizovOziData.h"
#include "suites/receivers/DanlTest.h"
#include "suites/receivers/ResidualsTest.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

using vtsim::SimBench;

// --- Facts and equipment checks of every class of the receiver terminated, timebase and memory
// suites

struct ReceiverFactsCase
{
    // Each case names the class looked up by className, the title its catalogue entry must carry,
    // and the exact missing-equipment text a session with nothing on the bench reports for it.
    const char* what;
    DeviceName kind;
    const char* className;
    const char* title;
    const char* missing; // with nothing on the bench
    // Counts instances of the same class from zero while the titles count channels from one: nth 2
    // of TestDANL_QDX7800 is "Channel 3 DANL", and nth 3 of TestResiduals_QDX7800 is "Channel 4
    // Residuals".
    int nth = 0;
};

using ReceiverFacts = BareSessionCases<ReceiverFactsCase>;

// Uses a BareSession, so no test is run. Each class is checked three ways: it is found as a
// ReceiverTest, its name matches the title, and its missing-equipment text matches.
TEST_P(ReceiverFacts, CatalogueTitleAndMissingList)
{
    const ReceiverFactsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className, c.nth);
    // This must be ASSERT, not EXPECT. The lines below dereference found, so a null result or a
    // non-receiver test has to stop the case here.
    ASSERT_NE(dynamic_cast<ReceiverTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    // Compared as one whole string, so both the order of the items and each trailing newline
    // count.
    EXPECT_EQ(bare.missing(c.className, c.nth), QString::fromLatin1(c.missing));
}

// Each missing item ends with its own newline. Only the timebase classes add the signal generator
// to the DUT.
constexpr const char* kDut = "Missing DUT\n";
constexpr const char* kDutAndGenerator = "Missing DUT\nMissing Signal Generator\n";

// Covers the DANL, residuals, timebase and DDR memory classes over several device kinds, including
// the option-IF variants.
INSTANTIATE_TEST_SUITE_P(
    Classes, ReceiverFacts,
    ::testing::Values(
        ReceiverFactsCase{"QDX_danl_channel_2", DeviceName::QDX7800, "TestDANL_QDX7800",
                          "Channel 3 DANL", kDut, 2},
        ReceiverFactsCase{"MZ700_danl", DeviceName::MZ700A, "TestDANL_MZ700", "DANL", kDut},
        ReceiverFactsCase{"NV290_danl", DeviceName::NV290, "TestDANL_NV290", "DANL", kDut},
        ReceiverFactsCase{"MZ860_danl", DeviceName::MZ860COptIF, "TestDANL_MZ860", "DANL", kDut},
        ReceiverFactsCase{"QDX_residuals_channel_4", DeviceName::QDX7800, "TestResiduals_QDX7800",
                          "Channel 4 Residuals", kDut, 3},
        ReceiverFactsCase{"MZ700_residuals", DeviceName::MZ700C, "TestResiduals_MZ700", "Residuals",
                          kDut},
        ReceiverFactsCase{"NV290_residuals", DeviceName::NV290, "TestResiduals_NV290", "Residuals",
                          kDut},
        ReceiverFactsCase{"MZ860_residuals", DeviceName::MZ860B, "TestResiduals_MZ860", "Residuals",
                          kDut},
        ReceiverFactsCase{"QDX_timebase", DeviceName::QDX7800, "TestTimebase_QDX7800", "Timebase",
                          kDutAndGenerator},
        ReceiverFactsCase{"MZ700_timebase", DeviceName::MZ700A, "TestTimebase_MZ700", "Timebase",
                          kDutAndGenerator},
        ReceiverFactsCase{"NV290_timebase", DeviceName::NV290, "TestTimebase_NV290", "Timebase",
                          kDutAndGenerator},
        ReceiverFactsCase{"MZ860_timebase", DeviceName::MZ860C, "TestTimebase_MZ860", "Timebase",
                          kDutAndGenerator},
        ReceiverFactsCase{"MZ700B_ddr", DeviceName::MZ700B, "TestDDRMemory_MZ700", "DDR Memory",
                          kDut},
        ReceiverFactsCase{"MZ860B_option_ddr", DeviceName::MZ860BOptIF, "TestDDRMemory_MZ860",
                          "DDR Memory", kDut}),
    caseName<ReceiverFactsCase>);

// --- DANL on the default bench

struct DanlRunCase
{
    // points is the expected count of test points and output lines. rows is the expected count of
    // report rows. topRow is the first cell of the last report row.
    const char* what;
    DeviceName kind;
    const char* className;
    int points;
    int rows;
    const char* topRow;
    int residualsOffset; // where the DANL area ends
    int nth = 0;
};

using DanlRuns = ReceiverBenchCases<DanlRunCase>;

// Runs one DANL class on the default bench. It then checks the verdict, the point and row counts,
// the file against the record, and where the DANL section ends.
TEST_P(DanlRuns, PassWithTheirPointsRowsAndRecordArea)
{
    const DanlRunCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className, c.nth);
    ASSERT_NE(test, nullptr);
    // run() returning true only means the run completed. The pass verdict is checked separately
    // below, with only the "Fail" output lines printed if it fails.
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed)
        << run->output(test).filter(QStringLiteral("Fail")).join('\n').toStdString();
    EXPECT_EQ(test->testPoints.size(), c.points);
    EXPECT_EQ(run->output(test).size(), c.points);
    // Every class starts at 5.1 MHz and reports a 0.1 MHz low edge for its first range. Later
    // points step by 10 MHz: NV290's 1451 points end at 5.1 + 1450 × 10 = 14505.1 MHz.
    EXPECT_EQ(test->testPoints.first().frequency, 5.1e6);
    EXPECT_EQ(test->testPoints.first().range.lo, 0.1e6);

    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), c.rows);
    // The last row is the highest band, so its first cell gives the top of the sweep, e.g.
    // "12000.00 - 14500.00" for NV290.
    EXPECT_EQ(rows.last().first(), QString::fromLatin1(c.topRow));
    for (const QStringList& row : rows)
        EXPECT_EQ(row.last(), QStringLiteral("Pass"));

    // The file is the record; the area ends where the residuals begin.
    const QByteArray file = run->resultsFile();
    // The bytes written to disk must equal the in-memory record, so the offsets below can be read
    // from either.
    ASSERT_EQ(file, run->record().bytes());
    const RizovOziData& record = run->record();
    EXPECT_EQ(record.sectionOffset(record.section("Residuals")), c.residualsOffset);
    // Each DANL entry is 16 bytes: a frequency double, then the reading double at +8. For MZ700A
    // the last entry starts at 127040 − 16 = 127024.
    const int lastEntry = c.residualsOffset - 16;
    // The check only makes sense when the section holds exactly two doubles per point of this run.
    // That rules out the QDX, whose section holds four channel blocks, and the MZ860 option, whose
    // 4080 points sit in a section sized for 4350 entries.
    if (c.nth == 0 && c.points * 16 == record.sectionValueCount(record.section("DANL")) * 8) {
        EXPECT_EQ(recordDouble(file, lastEntry), test->testPoints.last().frequency);
        EXPECT_EQ(recordDouble(file, lastEntry + 8), test->testPoints.last().actual_val);
    }
}

// residualsOffset is where the Residuals section begins. For the QDX, the DANL area before it is
// four blocks of 32000 bytes, i.e. 2000 entries × 16 bytes per channel.
INSTANTIATE_TEST_SUITE_P(
    Classes, DanlRuns,
    ::testing::Values(DanlRunCase{"QDX_channel_0", DeviceName::QDX7800, "TestDANL_QDX7800", 2000, 5,
                                  "18000.00 - 20000.00", 333920},
                      DanlRunCase{"MZ700A", DeviceName::MZ700A, "TestDANL_MZ700", 2001, 6,
                                  "15000.00 - 20000.00", 127040},
                      DanlRunCase{"NV290", DeviceName::NV290, "TestDANL_NV290", 1451, 5,
                                  "12000.00 - 14500.00", 67472},
                      DanlRunCase{"MZ860B", DeviceName::MZ860B, "TestDANL_MZ860", 4350, 5,
                                  "36000.00 - 43500.00", 254384},
                      DanlRunCase{"MZ860C_option", DeviceName::MZ860COptIF, "TestDANL_MZ860", 4080,
                                  5, "36000.00 - 40800.00", 254384}),
    caseName<DanlRunCase>);

// Runs only the third QDX channel (nth 2). Its block must be the only non-zero one of the four.
TEST_F(ReceiverBench, AQdxDanlChannelWritesOnlyItsBlock)
{
    const auto run = suite(DeviceName::QDX7800);
    ASSERT_TRUE(run->run(run->test("TestDANL_QDX7800", 2)));
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    // The four channel blocks start at 333920 − 128000 = 205920. Channel 2 therefore starts at
    // 205920 + 2 × 32000 = 269920 and ends at 301920.
    constexpr int kArea = 333920 - 4 * 32000;
    for (int channel = 0; channel < 4; ++channel) {
        const QByteArray block = file.mid(kArea + channel * 32000, 32000);
        // A block is all zero exactly when every byte is '\0'. That must hold for channels 0, 1
        // and 3, and must not hold for channel 2.
        EXPECT_EQ(block.count('\0') == block.size(), channel != 2) << channel;
    }
    EXPECT_EQ(recordDouble(file, 269920), 5.1e6);
    // The channel's last entry is 16 bytes before its block ends, at point 1999: 5.1 MHz + 1999 ×
    // 10 MHz = 19995.1 MHz.
    EXPECT_EQ(recordDouble(file, 301920 - 16), 19995.1e6);
}

// On the MZ860 option the DANL section has room for 4350 entries but only 4080 are measured. The
// area starts at 254384 − 4350 × 16 = 184784.
TEST_F(ReceiverBench, TheMz860OptionRepeatsItsLastEntryAndLimitsRiseAbove24GHz)
{
    const auto run = suite(DeviceName::MZ860BOptIF);
    CalTest* test = run->test("TestDANL_MZ860");
    ASSERT_TRUE(run->run(test));
    const QByteArray file = run->resultsFile();
    constexpr int kArea = 254384 - 4350 * 16;
    // Entry 4079 is the last measured point: 5.1 + 4079 × 10 = 40795.1 MHz. Each of the 270
    // unmeasured slots after it must repeat its 16 bytes exactly.
    const QByteArray last = file.mid(kArea + 4079 * 16, 16);
    EXPECT_EQ(recordDouble(last, 0), 40795.1e6);
    for (int i = 4080; i < 4350; ++i)
        ASSERT_EQ(file.mid(kArea + i * 16, 16), last) << i;

    // DANL limits are upper limits only. At the two frequencies sampled, the limit is the band's
    // file limit plus a fixed extra amount, compared to within 1e-9.
    for (const TestPoint& p : test->testPoints) {
        EXPECT_FALSE(p.uses_min);
        EXPECT_TRUE(p.uses_max);
        if (p.frequency == 40005.1e6)
            EXPECT_NEAR(p.max_val, test->limits[4] + 4.40561, 1e-9);
        if (p.frequency == 30005.1e6)
            EXPECT_NEAR(p.max_val, test->limits[3] + 3.00255, 1e-9);
    }
    // The last output line ends with the reading's unit followed by the verdict.
    EXPECT_TRUE(run->output(test).last().endsWith(QStringLiteral(" dBm Pass")));
}

// --- Limits

// The MZ700's last band takes "post_rev_l" for a unit with the HMC862 part, chosen for the unit
// each run finds: a plain unit next in the same session is judged by the sixth limit again.
TEST_F(ReceiverBench, TheHmc862LimitFollowsTheUnitOfEachRun)
{
    // Each pass builds a fresh suite whose first MZ unit reports the hmc862 property. The limit
    // column of the report (index 3) then shows −145 outside production and −146 in production.
    for (bool production : {false, true}) {
        const auto run = suite(DeviceName::MZ700A, production, [](nlohmann::json& bench) {
            firstUnit(bench, "MZ")["properties"]["hmc862"] = "1";
        });
        CalTest* test = run->test("TestDANL_MZ700");
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(run->reportRows(test).last().at(3),
                  production ? QStringLiteral("-146.00") : QStringLiteral("-145.00"));
        EXPECT_EQ(test->testPoints.last().max_val, production ? -146.0 : -145.0);
        if (production)
            continue;

        // Only the non-production pass continues. The simulated bench is reset and the unit
        // reopened, then the same test object runs again. It must report limits[5] (−140), so the
        // HMC862 limit of the earlier run is not kept on the test.
        SimBench::instance().reset();
        Bench& bench = run->session().bench;
        bench.mzDevice.close();
        ASSERT_TRUE(bench.mzDevice.open());
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(run->reportRows(test).last().at(3), QStringLiteral("-140.00"));
        EXPECT_EQ(test->limits[5], -140.0);
    }
}

// A DANL entry for the MZ700 with the six band limits is rejected unless it also carries
// post_rev_l. Adding that key alone makes the same entry load.
TEST(ReceiverDanlLimits, AnMz700EntryWithoutPostRevLimitDoesNotLoad)
{
    TestLimitsFolder limitsFolder;
    const BareSession bare(DeviceName::MZ700A);
    CalTest* test = bare.test("TestDANL_MZ700");
    ASSERT_NE(test, nullptr);
    const QJsonArray six{-150.0, -155.0, -153.0, -150.0, -146.0, -140.0};
    EXPECT_FALSE(test->loadLimits(QJsonObject{{"name", "danl"}, {"limits", six}}));
    EXPECT_TRUE(
        test->loadLimits(QJsonObject{{"name", "danl"}, {"limits", six}, {"post_rev_l", -145.0}}));
}

// file is the single value written for every limit. production is the value each limit must take
// once Preferences marks the session as production.
struct ReceiverProductionCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    double file;
    double production;
};

// The fixture keeps a TestLimitsFolder alive for the whole of each test, so the limits loaded
// below have a folder to be written to.
class ReceiverProduction : public ::testing::TestWithParam<ReceiverProductionCase>
{
protected:
    TestLimitsFolder limitsFolder;
};

// Per the table, QDX limits stay as loaded, while the other classes tighten by 1 dB for DANL and
// residuals and drop from 1.0 to 0.15 for timebase.
TEST_P(ReceiverProduction, LimitsFollowTheClassRule)
{
    const ReceiverProductionCase& c = GetParam();
    for (bool production : {false, true}) {
        Preferences prefs;
        prefs.isProduction = production;
        // prefs is declared before session in the same pass, so it is destroyed after the session
        // that was given its address.
        const std::unique_ptr<ModelSession> session = ModelSession::build(c.kind, &prefs);
        CalTest* test = SuiteRun::find(*session, c.className);
        ASSERT_NE(test, nullptr);
        // post_rev_l is given the same value so the MZ700 DANL entry loads and stays even. Without
        // it the load fails, as the test above shows.
        ASSERT_TRUE(
            loadEvenLimits(test, test->limitsName, c.file, QJsonObject{{"post_rev_l", c.file}}));
        // Every limit, not only the first, must match to within 1e-12.
        for (double limit : test->limits)
            EXPECT_NEAR(limit, production ? c.production : c.file, 1e-12) << production;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ReceiverProduction,
    ::testing::Values(
        ReceiverProductionCase{"QDX_danl", DeviceName::QDX7800, "TestDANL_QDX7800", -140, -140},
        ReceiverProductionCase{"MZ700_danl", DeviceName::MZ700A, "TestDANL_MZ700", -140, -141},
        ReceiverProductionCase{"NV290_danl", DeviceName::NV290, "TestDANL_NV290", -140, -141},
        ReceiverProductionCase{"MZ860_danl", DeviceName::MZ860B, "TestDANL_MZ860", -140, -141},
        ReceiverProductionCase{"QDX_residuals", DeviceName::QDX7800, "TestResiduals_QDX7800", -90,
                               -90},
        ReceiverProductionCase{"MZ700_residuals", DeviceName::MZ700A, "TestResiduals_MZ700", -90,
                               -91},
        ReceiverProductionCase{"NV290_residuals", DeviceName::NV290, "TestResiduals_NV290", -90,
                               -91},
        ReceiverProductionCase{"MZ860_residuals", DeviceName::MZ860C, "TestResiduals_MZ860", -90,
                               -91},
        ReceiverProductionCase{"QDX_timebase", DeviceName::QDX7800, "TestTimebase_QDX7800", 1.0,
                               1.0},
        ReceiverProductionCase{"MZ700_timebase", DeviceName::MZ700A, "TestTimebase_MZ700", 1.0,
                               0.15},
        ReceiverProductionCase{"NV290_timebase", DeviceName::NV290, "TestTimebase_NV290", 1.0,
                               0.15},
        ReceiverProductionCase{"MZ860_timebase", DeviceName::MZ860B, "TestTimebase_MZ860", 1.0,
                               0.15}),
    caseName<ReceiverProductionCase>);

// A reading exactly at its limit must fail, so the comparison for passing is strictly below the
// limit.
TEST_F(ReceiverBench, AResidualEqualToTheLimitFails)
{
    expectAReadingAtItsLimitFails(DeviceName::QDX7800, "TestResiduals_QDX7800");
}

// --- Residuals on the default bench

struct ResidualsRunCase
{
    // An empty topRow skips the top-row check. NV290 has a single range, so it has no "low − high"
    // row to compare.
    const char* what;
    DeviceName kind;
    const char* className;
    int rows;
    const char* topRow;
    int nth = 0;
};

using ResidualsRuns = ReceiverBenchCases<ResidualsRunCase>;

// Residuals produce one point, one output line and one report row per range. Each is judged only
// against an upper limit.
TEST_P(ResidualsRuns, PassWithARowPerRange)
{
    const ResidualsRunCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className, c.nth);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed) << run->output(test).join('\n').toStdString();
    EXPECT_EQ(test->testPoints.size(), c.rows);
    EXPECT_EQ(run->output(test).size(), c.rows);
    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), c.rows);
    if (*c.topRow != '\0')
        EXPECT_EQ(rows.last().first(), QString::fromLatin1(c.topRow));
    for (const TestPoint& p : test->testPoints) {
        EXPECT_TRUE(p.uses_max);
        EXPECT_FALSE(p.uses_min);
    }
    EXPECT_EQ(run->resultsFile(), run->record().bytes());
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ResidualsRuns,
    ::testing::Values(ResidualsRunCase{"QDX_channel_0", DeviceName::QDX7800,
                                       "TestResiduals_QDX7800", 3, "15000.00 - 20000.00"},
                      ResidualsRunCase{"MZ700A", DeviceName::MZ700A, "TestResiduals_MZ700", 3,
                                       "15000.00 - 20000.00"},
                      ResidualsRunCase{"NV290", DeviceName::NV290, "TestResiduals_NV290", 1, ""},
                      ResidualsRunCase{"MZ860B", DeviceName::MZ860B, "TestResiduals_MZ860", 3,
                                       "15000.00 - 43500.00"},
                      ResidualsRunCase{"MZ860B_option", DeviceName::MZ860BOptIF,
                                       "TestResiduals_MZ860", 3, "15000.00 - 40800.00"}),
    caseName<ResidualsRunCase>);

// The first range is swept from exactly 100 kHz (centre 40,049,999.5 Hz, span 79,899,999 Hz): a
// line of the unit on a bin of that sweep is found at its own frequency.
TEST_F(ReceiverBench, TheFirstRangeStartsAtItsEdge)
{
    const double line = 100e3 + 40000 * (1e3 / 4.096);
    for (DeviceName kind : {DeviceName::QDX7800, DeviceName::MZ700A}) {
        const char* family = kind == DeviceName::QDX7800 ? "QDX" : "MZ";
        // Only the first unit of the family is given the line, at −100 dBm.
        const auto run = suite(kind, false, [&](nlohmann::json& bench) {
            firstUnit(bench, family)["receiver"]["residuals"] =
                nlohmann::json::array({{{"frequencyHz", line}, {"levelDbm", -100.0}}});
        });
        CalTest* test = run->test(kind == DeviceName::QDX7800 ? "TestResiduals_QDX7800"
                                                              : "TestResiduals_MZ700");
        ASSERT_TRUE(run->run(test));
        // The peak of the first range must be reported at exactly the injected frequency, not a
        // neighbouring bin, and the first row must show the 0.10–80.00 MHz range.
        EXPECT_EQ(test->testPoints.first().frequency, line);
        EXPECT_EQ(run->reportRows(test).first().first(), QStringLiteral("0.10 - 80.00"));
    }
}

TEST_F(ReceiverBench, ResidualEntriesFollowTheChannelAndLeaveTheFourthZero)
{
    {
        // The QDX7800 session holds the rack's MZ as its analyzer: closed before the MZ700's.
        const auto run = suite(DeviceName::QDX7800);
        // nth 3 is the fourth channel. Each channel has four 16-byte entries, so this channel owns
        // entries 12–15.
        ASSERT_TRUE(run->run(run->test("TestResiduals_QDX7800", 3)));
        const QByteArray file = run->resultsFile();
        const int area = run->record().sectionOffset(run->record().section("Residuals"));
        for (int entry = 0; entry < 16; ++entry) {
            // Only entries 12, 13 and 14 may hold a non-zero frequency. Entry 15, the fourth of
            // the channel, and all other channels' entries stay zero.
            const bool written = entry >= 12 && entry < 15;
            EXPECT_EQ(recordDouble(file, area + entry * 16) != 0.0, written) << entry;
        }
    }

    // The MZ700 writes its three ranges to entries 0–2. Both doubles of entry 3 must stay zero.
    const auto mz = suite(DeviceName::MZ700A);
    ASSERT_TRUE(mz->run(mz->test("TestResiduals_MZ700")));
    const QByteArray mzFile = mz->resultsFile();
    const int mzArea = mz->record().sectionOffset(mz->record().section("Residuals"));
    EXPECT_NE(recordDouble(mzFile, mzArea + 2 * 16), 0.0);
    EXPECT_EQ(recordDouble(mzFile, mzArea + 3 * 16), 0.0);
    EXPECT_EQ(recordDouble(mzFile, mzArea + 3 * 16 + 8), 0.0);
}

// A point list longer than the ranges (a session file of another version): the rows past them
// have an empty range cell.
TEST_F(ReceiverBench, ResidualRowsPastTheRangesHaveNoRange)
{
    // One point is appended after the run, giving four points for three ranges.
    const auto run = suite(DeviceName::MZ700A);
    CalTest* test = run->test("TestResiduals_MZ700");
    ASSERT_TRUE(run->run(test));
    test->testPoints.append(test->testPoints.first());
    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), 4);
    // The fourth row has an empty range cell, but its frequency cell is still filled from the
    // appended point, so it matches row 0.
    EXPECT_TRUE(rows[3][0].isEmpty());
    EXPECT_EQ(rows[3][1], rows[0][1]);
}

// --- Faults fail exactly their points

TEST_F(ReceiverBench, ARaisedFloorFailsTheSpansInsideItsBand)
{
    struct Case
    {
        DeviceName kind;
        const char* className;
        const char* family;
    };
    for (const Case& c : {Case{DeviceName::QDX7800, "TestDANL_QDX7800", "QDX"},
                          Case{DeviceName::MZ700A, "TestDANL_MZ700", "MZ"},
                          Case{DeviceName::NV290, "TestDANL_NV290", "NV"},
                          Case{DeviceName::MZ860B, "TestDANL_MZ860", "MZ"}}) {
        const auto run = suite(c.kind);
        // Raises the noise floor by 20 between 8.05 and 9.05 GHz on the DUT family. Points at
        // 8055.1 to 9045.1 MHz fall inside: (9045.1 − 8055.1) / 10 + 1 = 100 points.
        vtsim::Fault f;
        f.name = "danl";
        f.target = c.family;
        f.value = 20.0;
        f.minHz = 8.05e9;
        f.maxHz = 9.05e9;
        SimBench::instance().setFault(f);
        CalTest* test = run->test(c.className);
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(failedPoints(test), 100) << c.className;
        for (const TestPoint& p : test->testPoints)
            EXPECT_EQ(p.pass, !(p.frequency >= 8055.1e6 && p.frequency <= 9045.2e6)) << p.frequency;
        EXPECT_FALSE(test->passed);
    }
}

TEST_F(ReceiverBench, AResidualLineFailsItsRangeOnly)
{
    struct Case
    {
        DeviceName kind;
        const char* className;
        const char* family;
    };
    for (const Case& c : {Case{DeviceName::QDX7800, "TestResiduals_QDX7800", "QDX"},
                          Case{DeviceName::MZ700A, "TestResiduals_MZ700", "MZ"},
                          Case{DeviceName::NV290, "TestResiduals_NV290", "NV"},
                          Case{DeviceName::MZ860B, "TestResiduals_MZ860", "MZ"}}) {
        // Every unit of the family gets one −60 dBm line at 7.5 GHz, whichever unit the run picks.
        const auto run = suite(c.kind, false, [&](nlohmann::json& bench) {
            for (auto& unit : bench["duts"][c.family])
                unit["receiver"]["residuals"] =
                    nlohmann::json::array({{{"frequencyHz", 7.5e9}, {"levelDbm", -60.0}}});
        });
        CalTest* test = run->test(c.className);
        ASSERT_TRUE(run->run(test));
        // Only the range holding 7.5 GHz fails, and exactly one output line says "Fail".
        EXPECT_EQ(failedPoints(test), 1) << c.className;
        for (const TestPoint& p : test->testPoints) {
            // Within a bin of the line (the widest bins are 11.7 kHz), above the limit.
            if (!p.pass) {
                EXPECT_NEAR(p.frequency, 7.5e9, 12e3);
                EXPECT_GT(p.actual_val, p.max_val);
            }
        }
        EXPECT_EQ(run->output(test).filter(QStringLiteral("Fail")).size(), 1);
    }
}

// A sweep that gives no trace (the unit's calls fail) reads -1000 and fails its point.
TEST_F(ReceiverBench, ASweepWithoutATraceFailsItsPoint)
{
    const auto run = suite(DeviceName::NV290);
    // Makes the unit's nvGetSweep calls return status −5 under the fault's call-count settings.
    // The first run only requires that at least one point fails.
    vtsim::Fault f;
    f.name = "status";
    f.function = "nvGetSweep";
    f.target = "NV";
    f.value = -5;
    f.afterCalls = 10;
    f.firstCalls = 11;
    SimBench::instance().setFault(f);
    CalTest* test = run->test("TestDANL_NV290");
    ASSERT_TRUE(run->run(test));
    EXPECT_GE(failedPoints(test), 1);
    for (const TestPoint& p : test->testPoints) {
        // Each failed point reads the −1000 value given for a missing trace.
        if (!p.pass)
            EXPECT_EQ(p.actual_val, -1000.0);
    }

    // The failed call closed the unit: every later sweep of the run failed as well, and the
    // report's bands of failed sweeps read failed.
    EXPECT_EQ(test->testPoints.last().actual_val, -1000.0);
    // The report row holds the band, the frequency, the reading, the limit and the verdict. The
    // top band shows its failed point at 12005.10 MHz with −1000.00 against −142.00.
    EXPECT_EQ(run->reportRows(test).last(),
              QStringList({"12000.00 - 14500.00", "12005.10", "-1000.00", "-142.00", "Fail"}));
    // Clears the fault and reopens the NV290 if the failed call left it closed. The residuals run
    // below must therefore start from an open unit.
    SimBench::instance().clearFaults();
    if (!run->session().bench.nvDevice.isOpen())
        ASSERT_TRUE(run->session().bench.nvDevice.open());
    // The same fault is set again with both call counts zeroed. The residuals test's single point
    // must then fail with −1000.
    f.afterCalls = 0;
    f.firstCalls = 0;
    SimBench::instance().setFault(f);
    CalTest* residuals = run->test("TestResiduals_NV290");
    ASSERT_TRUE(run->run(residuals));
    ASSERT_EQ(residuals->testPoints.size(), 1);
    EXPECT_FALSE(residuals->testPoints.first().pass);
    EXPECT_EQ(residuals->testPoints.first().actual_val, -1000.0);
}

// --- Aborts keep the last run and leave the unit at automatic attenuation

struct TerminatedAbortCase
{
    // family and unitId name the unit whose attenuation is checked after the abort.
    // linesBeforeAbort is passed on to expectAbortKeeps.
    const char* what;
    DeviceName kind;
    const char* className;
    ReceiverDut::Family family;
    const char* unitId;
    int linesBeforeAbort;
};

using TerminatedAborts = ReceiverBenchCases<TerminatedAbortCase>;

// A complete run comes first, so keptRun can capture it. Its result is then what the aborted run
// must leave in place.
TEST_P(TerminatedAborts, KeepTheLastRun)
{
    const TerminatedAbortCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    expectAbortKeeps(*run, test, keptRun(*run, test), c.linesBeforeAbort);
    // After the abort, the named unit must be back at automatic attenuation.
    expectAutomaticAttenuation(*run, c.family, c.unitId);
}

// NV290 residuals has one range, so its abort comes during its only sweep, with no output lines
// before it.
INSTANTIATE_TEST_SUITE_P(
    Bodies, TerminatedAborts,
    ::testing::Values(
        TerminatedAbortCase{"QDX_danl", DeviceName::QDX7800, "TestDANL_QDX7800",
                            ReceiverDut::Family::QDX, "QDX:78001", 100},
        TerminatedAbortCase{"MZ860_danl", DeviceName::MZ860B, "TestDANL_MZ860",
                            ReceiverDut::Family::MZ, "MZ:86031", 100},
        TerminatedAbortCase{"MZ700_residuals", DeviceName::MZ700A, "TestResiduals_MZ700",
                            ReceiverDut::Family::MZ, "MZ:70342", 1},
        TerminatedAbortCase{"MZ860_residuals", DeviceName::MZ860B, "TestResiduals_MZ860",
                            ReceiverDut::Family::MZ, "MZ:86031", 1},
        TerminatedAbortCase{"NV290_residuals_during_its_sweep", DeviceName::NV290,
                            "TestResiduals_NV290", ReceiverDut::Family::NV, "NV:29011", 0}),
    caseName<TerminatedAbortCase>);

} // namespace
