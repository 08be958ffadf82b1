// The receiver intercept tests run as the program runs them on the simulated bench: catalogue
// facts and missing lists, full runs with their one swap box, points, report and record areas,
// the limit bands and their run-time changes, production limits, a reading at its limit, the
// bench's intercept faults failing exactly their points, a unit that shows nothing, and aborts.
#include "CaseName.h"
#include "ReceiverBenchCases.h"
#include "Wait.h"

#include "core/MeasurementHelpers.h"
#include "session/RizovOziData.h"
#include "suites/receivers/ReceiverInterceptTest.h"

#include <QElapsedTimer>
#include <QMessageBox>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vtsim::SimBench;

// The two generators whose command logs interceptLevelsSet reads.
constexpr const char* kGeneratorAddress = "GPIB0::20::INSTR";
constexpr const char* kGenerator2Address = "GPIB0::21::INSTR";
// The coupler lists and the divider list differ only in their last line: the high-band coupler or
// the power divider.
constexpr const char* kCouplerMissing =
    "Missing DUT\nMissing Signal Generator\nMissing Second Signal Generator\nMissing Directional "
    "Coupler (Low)\nMissing Directional Coupler (High)\n";
constexpr const char* kDividerMissing =
    "Missing DUT\nMissing Signal Generator\nMissing Second Signal Generator\nMissing Directional "
    "Coupler (Low)\nMissing Power Divider\n";

// The levels a generator was set to, in the bench's command log.
std::vector<double> interceptLevelsSet(const char* address)
{
    // Keeps only commands that start with "POW:LEV " and parses the rest, in the order sent. For
    // example, "POW:LEV -3" adds -3.0.
    std::vector<double> levels;
    for (const std::string& c : SimBench::instance().commands(address)) {
        if (c.rfind("POW:LEV ", 0) == 0)
            levels.push_back(std::stod(c.substr(8)));
    }
    return levels;
}

// Whether the MZ unit's preselector is in: a tone put straight onto its input reads 20 dB high
// only with the preselector in.
bool interceptPreselectorIn(SuiteRun& run)
{
    // A +20 dB gain fault that applies only with the preselector in, and a -30 dBm tone at 1 GHz.
    // The peak then reads near -10 with the preselector in and near -30 without it, and -20 splits
    // the two. Both the tone and the fault are removed before returning.
    SimBench& bench = SimBench::instance();
    vtsim::Fault f;
    f.name = "gainError";
    f.target = "MZ";
    f.value = 20.0;
    f.preselector = 1;
    bench.setFault(f);
    vtsim::Source tone;
    tone.id = "intercept-preselector-probe";
    tone.port = "mz";
    tone.frequencyHz = 1e9;
    tone.levelDbm = -30.0;
    bench.setSource(tone);
    ReceiverDut unit(run.session().bench, ReceiverDut::Family::MZ);
    AnalyzerDevice::SweepRequest sweep{1e9, 100e3, 1e3, 1e3, -10.0, 1, 0, 1, 2, 0, 0};
    const double level = unit.sweepPeakLevel(sweep);
    bench.removeSource(tone.id);
    bench.clearFault("gainError", "MZ");
    return level > -20.0;
}

// --- Facts and equipment

struct InterceptFactsCase
{
    // Which of the session's same-class tests to take. QDX7800 holds one per channel, so nth = 3
    // is "Channel 4 IP2".
    const char* what;
    DeviceName kind;
    const char* className;
    int nth;
    const char* title;
    const char* missing;
};

using InterceptFacts = BareSessionCases<InterceptFactsCase>;

TEST_P(InterceptFacts, CatalogueTitleAndMissingList)
{
    const InterceptFactsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className, c.nth);
    ASSERT_NE(dynamic_cast<ReceiverInterceptTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_EQ(bare.missing(c.className, c.nth), QString::fromLatin1(c.missing));
}

// The MZ860 tests, plain or option, need a power divider where the others need a high-band
// directional coupler.
INSTANTIATE_TEST_SUITE_P(
    Classes, InterceptFacts,
    ::testing::Values(InterceptFactsCase{"QDX7800_IP2_channel1", DeviceName::QDX7800,
                                         "TestIP2_QDX7800", 0, "Channel 1 IP2", kCouplerMissing},
                      InterceptFactsCase{"QDX7800_IP2_channel4", DeviceName::QDX7800,
                                         "TestIP2_QDX7800", 3, "Channel 4 IP2", kCouplerMissing},
                      InterceptFactsCase{"MZ700B_IP2", DeviceName::MZ700B, "TestIP2_MZ700", 0,
                                         "IP2", kCouplerMissing},
                      InterceptFactsCase{"NV290_IP2", DeviceName::NV290, "TestIP2_NV290", 0, "IP2",
                                         kCouplerMissing},
                      InterceptFactsCase{"MZ860C_IP2", DeviceName::MZ860C, "TestIP2_MZ860", 0,
                                         "IP2", kDividerMissing},
                      InterceptFactsCase{"QDX7800_IP3_channel2", DeviceName::QDX7800,
                                         "TestIP3_QDX7800", 1, "Channel 2 IP3", kCouplerMissing},
                      InterceptFactsCase{"MZ700C_IP3", DeviceName::MZ700C, "TestIP3_MZ700", 0,
                                         "IP3", kCouplerMissing},
                      InterceptFactsCase{"NV290_IP3", DeviceName::NV290, "TestIP3_NV290", 0, "IP3",
                                         kCouplerMissing},
                      InterceptFactsCase{"MZ860B_option_IP3", DeviceName::MZ860BOptIF,
                                         "TestIP3_MZ860", 0, "IP3", kDividerMissing}),
    caseName<InterceptFactsCase>);

// A full bench passes. Emptying the model's last role lists only that role. Emptying two more
// lists them in a fixed order ahead of it.
TEST_F(ReceiverBench, InterceptMissingListsNameTheEmptyRoles)
{
    struct Case
    {
        DeviceName kind;
        const char* className;
        StandardType last;
        const char* lastLine;
    };
    for (const Case& c :
         {Case{DeviceName::MZ700A, "TestIP2_MZ700", StandardType::DirectionalCouplerHi,
               "Missing Directional Coupler (High)\n"},
          Case{DeviceName::MZ860B, "TestIP2_MZ860", StandardType::PowerDivider,
               "Missing Power Divider\n"}}) {
        const auto run = suite(c.kind);
        CalTest* test = run->test(c.className);
        ASSERT_NE(test, nullptr);
        EXPECT_TRUE(test->checkEquipment(true)) << test->missingText.toStdString();
        run->removeEquipment(c.last);
        EXPECT_FALSE(test->checkEquipment(true));
        EXPECT_EQ(test->missingText, QString::fromLatin1(c.lastLine));
        run->removeEquipment(StandardType::SigGen2);
        run->removeEquipment(StandardType::DirectionalCouplerLo);
        EXPECT_FALSE(test->checkEquipment(true));
        EXPECT_EQ(test->missingText, QStringLiteral("Missing Second Signal Generator\nMissing "
                                                    "Directional Coupler (Low)\n") +
                                         QString::fromLatin1(c.lastLine));
    }
}

// --- Runs on the default bench

// A point whose limit index the run must show: its band frequency (MHz, as the report prints
// it) and the limit.
struct InterceptEdge
{
    // The report row's first column, which the run must find, and the index into the test's limits
    // that its third column must print.
    const char* rowMHz;
    int limit;
};

struct InterceptRunCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int nth;
    int points;
    double firstHz; // the first point's band frequency
    double lastHz;
    double recorded; // the intercept on the default bench (within 1 dB)
    // The only box the run shows. linesAtBox is how many output lines exist when that box is
    // answered.
    const char* box; // the swap box's text
    int linesAtBox;  // output lines before it
    const char* swapSetup;
    int areaOffset;  // where the run's entries start in the file
    // This can exceed the point count. MZ860B_option measures 231 points but writes 244 entries,
    // with the last 13 repeating the last point.
    int areaEntries; // entries the run writes (copies of the last included)
    int fileSize;
    std::vector<InterceptEdge> edges;
};

using InterceptRuns = ReceiverBenchCases<InterceptRunCase>;

// prompts.answerAfter counts the output lines at the moment the box is answered, which shows where
// in the run the swap falls.
TEST_P(InterceptRuns, PassWithOneSwapBoxAndFillOnlyTheirArea)
{
    const InterceptRunCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className, c.nth);
    ASSERT_NE(dynamic_cast<ReceiverInterceptTest*>(test), nullptr);
    const QByteArray before = run->record().bytes();
    prompts.clear();
    int linesAtBox = -1;
    prompts.answerAfter([&] { linesAtBox = run->output(test).size(); });
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed)
        << run->output(test).filter(QStringLiteral("Fail")).join('\n').toStdString();

    // Exactly one box, with no title and only an OK button.
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().text, QLatin1String(c.box));
    EXPECT_EQ(prompts.last().title, QString());
    EXPECT_EQ(prompts.last().buttons, QMessageBox::Ok);
    EXPECT_EQ(linesAtBox, c.linesAtBox);
    // After the run the bench is left on the swap setup the box asked for.
    EXPECT_EQ(SimBench::instance().activeSetup(), c.swapSetup);

    ASSERT_EQ(test->testPoints.size(), c.points);
    EXPECT_EQ(test->testPoints.first().frequency, c.firstHz);
    EXPECT_EQ(test->testPoints.last().frequency, c.lastHz);
    // Intercepts use only minimum limits: each point must read above its band's limit.
    for (const TestPoint& p : test->testPoints) {
        EXPECT_TRUE(p.uses_min);
        EXPECT_FALSE(p.uses_max);
        EXPECT_NEAR(p.actual_val, c.recorded, 1.0) << p.frequency;
    }
    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), c.points);
    // For each edge, the report row at that MHz must print the limit of the expected band.
    for (const InterceptEdge& e : c.edges) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const QStringList& r) {
            return r.first() == QLatin1String(e.rowMHz);
        });
        ASSERT_NE(row, rows.end()) << e.rowMHz;
        EXPECT_EQ(row->at(2), QString::asprintf("%.2f", test->limits[e.limit])) << e.rowMHz;
    }

    // The file is the record; only the run's area changed, entry by entry {f, intercept}.
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    ASSERT_EQ(file.size(), c.fileSize);
    // For example, QDX7800 channel 2 ends at 185344 + 16 × 126 = 187360. Bytes before 185344 and
    // from 187360 on must match the record as it was before the run.
    const int areaEnd = c.areaOffset + 16 * c.areaEntries;
    EXPECT_EQ(file.left(c.areaOffset), before.left(c.areaOffset));
    EXPECT_EQ(file.mid(areaEnd), before.mid(areaEnd));
    for (int i = 0; i < c.areaEntries; ++i) {
        // Entries beyond the last point repeat the last point. For MZ860B_option, entries 231 to
        // 243 all hold point 230.
        const TestPoint& p = test->testPoints[std::min(i, c.points - 1)];
        EXPECT_EQ(recordDouble(file, c.areaOffset + 16 * i), p.frequency) << i;
        EXPECT_EQ(recordDouble(file, c.areaOffset + 16 * i + 8), p.actual_val) << i;
    }
}

constexpr const char* kIp2Box = "Now switch to the high frequency directional coupler.";
constexpr const char* kIp3Box = "Now switch to the higher frequency directional coupler.";
constexpr const char* kDividerBox = "Now switch to the power divider.";

// MZ860B and its option share area 264872 and 244 entries. The option stops at 40801 MHz with 231
// points and has no edge rows to check.
INSTANTIATE_TEST_SUITE_P(
    Ip2, InterceptRuns,
    ::testing::Values(InterceptRunCase{"QDX7800_channel2",
                                       DeviceName::QDX7800,
                                       "TestIP2_QDX7800",
                                       1,
                                       126,
                                       51e6,
                                       19801e6,
                                       45.0,
                                       kIp2Box,
                                       46,
                                       "2sig-gens-QDX7800_coupler#2",
                                       185344,
                                       126,
                                       413536,
                                       {{"6801.00", 0}, {"7001.00", 1}, {"9001.00", 2}}},
                      InterceptRunCase{
                          "MZ700A",
                          DeviceName::MZ700A,
                          "TestIP2_MZ700",
                          0,
                          128,
                          51e6,
                          20201e6,
                          55.0, // 45 at its mixer, behind the 10 dB its automatic attenuation
                                // takes at the sweeps' 0 dBm reference level
                          kIp2Box,
                          46,
                          "2sig-gens-mz700_coupler#2",
                          89344,
                          128,
                          167928,
                          {{"1801.00", 0}, {"2201.00", 1}, {"13601.00", 2}, {"15001.00", 3}}},
                      InterceptRunCase{"NV290",
                                       DeviceName::NV290,
                                       "TestIP2_NV290",
                                       0,
                                       100,
                                       51e6,
                                       14601e6,
                                       45.0,
                                       kIp2Box,
                                       46,
                                       "2sig-gens-nv290#2",
                                       39888,
                                       100,
                                       68960,
                                       {{"481.00", 0}, {"521.00", 1}, {"13001.00", 2}}},
                      InterceptRunCase{"MZ860B",
                                       DeviceName::MZ860B,
                                       "TestIP2_MZ860",
                                       0,
                                       244,
                                       51e6,
                                       43401e6,
                                       55.0,
                                       kDividerBox,
                                       37,
                                       "2sig-gens-mz860_coupler-divider#2",
                                       264872,
                                       244,
                                       295496,
                                       {{"19801.00", 0}, {"20001.00", 1}, {"24001.00", 2}}},
                      InterceptRunCase{"MZ860B_option",
                                       DeviceName::MZ860BOptIF,
                                       "TestIP2_MZ860",
                                       0,
                                       231,
                                       51e6,
                                       40801e6,
                                       55.0,
                                       kDividerBox,
                                       37,
                                       "2sig-gens-mz860_coupler-divider#2",
                                       264872,
                                       244,
                                       295496,
                                       {}}),
    caseName<InterceptRunCase>);

// The MZ860 IP3 runs start at 100 MHz rather than 20 MHz and show their swap box after 20 lines.
// The option again fills the plain model's 434 entries from its 408 points.
INSTANTIATE_TEST_SUITE_P(
    Ip3, InterceptRuns,
    ::testing::Values(InterceptRunCase{"QDX7800_channel3",
                                       DeviceName::QDX7800,
                                       "TestIP3_QDX7800",
                                       2,
                                       227,
                                       20e6,
                                       19.9e9,
                                       25.0,
                                       kIp3Box,
                                       47,
                                       "2sig-gens-QDX7800_coupler#2",
                                       198656,
                                       227,
                                       413536,
                                       {{"2900.00", 0}, {"3000.00", 1}, {"9000.00", 2}}},
                      InterceptRunCase{
                          "MZ700A",
                          DeviceName::MZ700A,
                          "TestIP3_MZ700",
                          0,
                          227,
                          20e6,
                          19.9e9,
                          25.0,
                          kIp3Box,
                          47,
                          "2sig-gens-mz700_coupler#2",
                          91392,
                          227,
                          167928,
                          {{"3900.00", 0}, {"4000.00", 1}, {"6000.00", 2}, {"14000.00", 3}}},
                      InterceptRunCase{"NV290",
                                       DeviceName::NV290,
                                       "TestIP3_NV290",
                                       0,
                                       173,
                                       20e6,
                                       14.5e9,
                                       25.0,
                                       kIp3Box,
                                       47,
                                       "2sig-gens-nv290#2",
                                       41488,
                                       173,
                                       68960,
                                       {{"2700.00", 0}, {"2800.00", 1}, {"5400.00", 2}}},
                      InterceptRunCase{"MZ860B",
                                       DeviceName::MZ860B,
                                       "TestIP3_MZ860",
                                       0,
                                       434,
                                       100e6,
                                       43.4e9,
                                       25.0,
                                       kDividerBox,
                                       20,
                                       "2sig-gens-mz860_coupler-divider#2",
                                       268776,
                                       434,
                                       295496,
                                       {{"3900.00", 0}, {"4000.00", 1}, {"6000.00", 2}}},
                      InterceptRunCase{"MZ860C_option",
                                       DeviceName::MZ860COptIF,
                                       "TestIP3_MZ860",
                                       0,
                                       408,
                                       100e6,
                                       40.8e9,
                                       25.0,
                                       kDividerBox,
                                       20,
                                       "2sig-gens-mz860_coupler-divider#2",
                                       268776,
                                       434,
                                       295496,
                                       {}}),
    caseName<InterceptRunCase>);

// --- Limits

TEST_F(ReceiverBench, InterceptProductionLimits)
{
    // Intercepts use minimum limits, so the production addition raises each one. The addition is 1
    // dB for some models and 0 for others; the QDX7800 and the NV290's IP3 get none.
    struct Case
    {
        DeviceName kind;
        const char* className;
        QVector<double> file;
        double added; // in production
    };
    for (const Case& c : {Case{DeviceName::QDX7800, "TestIP2_QDX7800", {25.0, 20.0, 15.0}, 0.0},
                          Case{DeviceName::MZ700C, "TestIP2_MZ700", {30.0, 25.0, 20.0, 15.0}, 1.0},
                          Case{DeviceName::NV290, "TestIP2_NV290", {30.0, 25.0, 20.0}, 1.0},
                          Case{DeviceName::MZ860C, "TestIP2_MZ860", {35.0, 45.0, 30.0}, 1.0},
                          Case{DeviceName::QDX7800, "TestIP3_QDX7800", {5.0, 8.0, 5.0}, 0.0},
                          Case{DeviceName::MZ700A, "TestIP3_MZ700", {5.0, 8.0, 10.0, 5.0}, 1.0},
                          Case{DeviceName::NV290, "TestIP3_NV290", {5.0, 5.0, 0.0}, 0.0},
                          Case{DeviceName::MZ860B, "TestIP3_MZ860", {5.0, 10.0, 8.0}, 1.0}}) {
        for (bool production : {false, true}) {
            const auto run = suite(c.kind, production);
            CalTest* test = run->test(c.className);
            ASSERT_NE(test, nullptr);
            QVector<double> expected = c.file;
            for (double& limit : expected)
                limit += production ? c.added : 0.0;
            EXPECT_EQ(test->limits, expected) << c.className << " " << production;
        }
    }
}

// limitIndex returns the index of the first edge strictly above the frequency, or the edge count
// when there is none. A frequency equal to an edge takes the next band (7e9 gives 1, 9e9 gives 2),
// and empty edges give 0.
TEST(InterceptLimitBands, FirstBandWhoseEdgeLiesAbove)
{
    const std::vector<double> edges = {7e9, 9e9};
    const struct
    {
        double hz;
        int index;
    } cases[] = {{51e6, 0}, {6.801e9, 0}, {7e9, 1}, {7.001e9, 1}, {9e9, 2}, {19.801e9, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ReceiverInterceptTest::limitIndex(edges, c.hz), c.index) << c.hz;
    EXPECT_EQ(ReceiverInterceptTest::limitIndex({}, 1e9), 0);
}

// An MZ700 with the HMC862 part takes limits[3] from 13.5 GHz; the plain unit from 15 GHz.
TEST_F(ReceiverBench, InterceptMz700Hmc862BandStartsAt13500MHz)
{
    const auto run = suite(DeviceName::MZ700A, false, [](nlohmann::json& bench) {
        // Only the first MZ unit in the bench JSON gets the hmc862 property.
        firstUnit(bench, "MZ")["properties"]["hmc862"] = "1";
    });
    CalTest* test = run->test("TestIP2_MZ700");
    ASSERT_TRUE(run->run(test));
    for (const TestPoint& p : test->testPoints) {
        // Band edges of 2, 11 and 13.5 GHz pick limits[0] to limits[3]. A point exactly on an edge
        // takes the higher band.
        const int expected = p.frequency < 2e9      ? 0
                             : p.frequency < 11e9   ? 1
                             : p.frequency < 13.5e9 ? 2
                                                    : 3;
        EXPECT_EQ(p.min_val, test->limits[expected]) << p.frequency;
    }
    // After a completed run the preselector is out again.
    EXPECT_TRUE(interceptPreselectorIn(*run) == false);
}

// The exception serials' products from 20 to 24 GHz must exceed 50 dBm in that run; the test's
// limits stay the file's.
TEST_F(ReceiverBench, InterceptMz860ExceptionSerialRaisesTheMiddleBandForTheRun)
{
    // Only the serial's difference decides the middle band's limit in the report: 50 for 22104000,
    // 45 for 22103999.
    for (const auto& [serial, middle] :
         {std::pair<int, double>{22104000, 50.0}, {22103999, 45.0}}) {
        const auto run = suite(DeviceName::MZ860B, false, [serial = serial](nlohmann::json& bench) {
            for (auto& unit : bench["duts"]["MZ"]) {
                if (unit["model"] == "MZ860B")
                    unit["serial"] = serial;
            }
        });
        CalTest* test = run->test("TestIP2_MZ860");
        ASSERT_TRUE(run->run(test)) << serial;
        int rows = 0;
        for (const QStringList& row : run->reportRows(test)) {
            const double mhz = row.first().toDouble();
            if (mhz < 20000.0 || mhz >= 24000.0)
                continue;
            ++rows;
            EXPECT_EQ(row.at(2), QString::asprintf("%.2f", middle)) << serial << " " << mhz;
        }
        // 200 MHz steps from 20001 to 23801 MHz: (23801 − 20001) / 200 + 1 = 20 rows.
        EXPECT_EQ(rows, 20) << serial; // 20001.00 to 23801.00
        // The raised middle limit shows only in the run's rows; the test's own limits[1] stays at
        // the file's 45.
        EXPECT_EQ(test->limits[1], 45.0);
        EXPECT_TRUE(test->passed) << serial;
    }
}

// A value equal to its limit fails: the second run reads what the first read, with every limit
// at one point's intercept.
TEST_F(ReceiverBench, InterceptEqualToItsLimitFails)
{
    for (const auto& [kind, className] :
         {std::pair<DeviceName, const char*>{DeviceName::NV290, "TestIP2_NV290"},
          {DeviceName::MZ860B, "TestIP2_MZ860"},
          {DeviceName::MZ700B, "TestIP3_MZ700"}}) {
        // The first run, in its own scope, only reads point 40's intercept. A fresh suite then
        // runs with every limit equal to it, so the check depends on two default suites reading
        // the same.
        double at = 0.0;
        {
            const auto run = suite(kind);
            CalTest* test = run->test(className);
            ASSERT_TRUE(run->run(test));
            at = test->testPoints[40].actual_val;
        }
        const auto run = suite(kind);
        CalTest* test = run->test(className);
        for (double& limit : test->limits)
            limit = at;
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(test->testPoints[40].actual_val, at) << className;
        EXPECT_FALSE(test->testPoints[40].pass) << className;
        for (const TestPoint& p : test->testPoints)
            EXPECT_EQ(p.pass, p.actual_val > at) << className << " " << p.frequency;
    }
}

// --- Faults

struct InterceptFaultCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* target;
    const char* fault;
    double value;
    int failed;
    double firstFailedHz; // band frequencies of the failed points
    double lastFailedHz;
};

using InterceptFaults = ReceiverBenchCases<InterceptFaultCase>;

// A fault over 8.05 to 9.05 GHz. The IP2 points, 200 MHz apart, fail from 8201 to 9001 MHz: 5
// points, with 8001 below the band. The IP3 points, 100 MHz apart, fail from 8.1 to 9.0 GHz: 10
// points.
TEST_P(InterceptFaults, FailExactlyThePointsOfTheirBand)
{
    const InterceptFaultCase& c = GetParam();
    const auto run = suite(c.kind);
    vtsim::Fault f;
    f.name = c.fault;
    f.target = c.target;
    f.value = c.value;
    f.minHz = 8.05e9;
    f.maxHz = 9.05e9;
    SimBench::instance().setFault(f);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(failedPoints(test), c.failed);
    for (const TestPoint& p : test->testPoints) {
        const bool inBand = p.frequency >= c.firstFailedHz && p.frequency <= c.lastFailedHz;
        EXPECT_EQ(p.pass, !inBand) << p.frequency;
    }
    // Failed lines are counted by "Fail" at the line's end.
    EXPECT_EQ(run->output(test).filter(QRegularExpression(QStringLiteral("Fail$"))).size(),
              c.failed);
    EXPECT_FALSE(test->passed);
}

INSTANTIATE_TEST_SUITE_P(
    Ip2, InterceptFaults,
    ::testing::Values(InterceptFaultCase{"QDX7800", DeviceName::QDX7800, "TestIP2_QDX7800", "QDX",
                                         "iip2", -40.0, 5, 8201e6, 9001e6},
                      InterceptFaultCase{"MZ700A", DeviceName::MZ700A, "TestIP2_MZ700", "MZ",
                                         "iip2", -40.0, 5, 8201e6, 9001e6},
                      InterceptFaultCase{"NV290", DeviceName::NV290, "TestIP2_NV290", "NV", "iip2",
                                         -40.0, 5, 8201e6, 9001e6},
                      InterceptFaultCase{"MZ860B", DeviceName::MZ860B, "TestIP2_MZ860", "MZ",
                                         "iip2", -40.0, 5, 8201e6, 9001e6}),
    caseName<InterceptFaultCase>);

INSTANTIATE_TEST_SUITE_P(
    Ip3, InterceptFaults,
    ::testing::Values(InterceptFaultCase{"QDX7800", DeviceName::QDX7800, "TestIP3_QDX7800", "QDX",
                                         "iip3", -30.0, 10, 8.1e9, 9.0e9},
                      InterceptFaultCase{"MZ700A", DeviceName::MZ700A, "TestIP3_MZ700", "MZ",
                                         "iip3", -30.0, 10, 8.1e9, 9.0e9},
                      InterceptFaultCase{"NV290", DeviceName::NV290, "TestIP3_NV290", "NV", "iip3",
                                         -30.0, 10, 8.1e9, 9.0e9},
                      InterceptFaultCase{"MZ860B", DeviceName::MZ860B, "TestIP3_MZ860", "MZ",
                                         "iip3", -30.0, 10, 8.1e9, 9.0e9}),
    caseName<InterceptFaultCase>);

// Each fault moves only its own order's intercept.
TEST_F(ReceiverBench, InterceptFaultsLeaveTheOtherOrder)
{
    // An iip3 fault on an IP2 run, or an iip2 fault on an IP3 run, changes nothing the run
    // measures, so the run passes.
    for (const auto& [className, fault] :
         {std::pair<const char*, const char*>{"TestIP2_NV290", "iip3"},
          {"TestIP3_NV290", "iip2"}}) {
        const auto run = suite(DeviceName::NV290);
        vtsim::Fault f;
        f.name = fault;
        f.target = "NV";
        f.value = -40.0;
        SimBench::instance().setFault(f);
        CalTest* test = run->test(className);
        ASSERT_TRUE(run->run(test));
        EXPECT_TRUE(test->passed) << className;
    }
}

// A unit whose input shows nothing fails every point, and no tone is raised above +12 dBm.
TEST_F(ReceiverBench, InterceptUnitShowingNothingFailsEveryPointWithinTheLevelBound)
{
    struct Case
    {
        DeviceName kind;
        const char* className;
        const char* target;
    };
    for (const Case& c : {Case{DeviceName::QDX7800, "TestIP2_QDX7800", "QDX"},
                          Case{DeviceName::MZ700A, "TestIP2_MZ700", "MZ"},
                          Case{DeviceName::NV290, "TestIP2_NV290", "NV"},
                          Case{DeviceName::MZ860B, "TestIP2_MZ860", "MZ"},
                          Case{DeviceName::QDX7800, "TestIP3_QDX7800", "QDX"},
                          Case{DeviceName::MZ700A, "TestIP3_MZ700", "MZ"},
                          Case{DeviceName::NV290, "TestIP3_NV290", "NV"},
                          Case{DeviceName::MZ860B, "TestIP3_MZ860", "MZ"}}) {
        const auto run = suite(c.kind);
        // The command log is cleared after the fault is set, so it holds only this run's commands.
        SimBench::instance().setFault("disconnected", c.target);
        SimBench::instance().clearCommands();
        CalTest* test = run->test(c.className);
        ASSERT_TRUE(run->run(test)) << c.className;
        EXPECT_EQ(failedPoints(test), test->testPoints.size()) << c.className;
        EXPECT_FALSE(test->testPoints.isEmpty());
        // Both generators must have been set at least once, and no level sent to either may exceed
        // +12 dBm.
        for (const char* address : {kGeneratorAddress, kGenerator2Address}) {
            const std::vector<double> levels = interceptLevelsSet(address);
            ASSERT_FALSE(levels.empty()) << c.className;
            EXPECT_LE(*std::max_element(levels.begin(), levels.end()), 12.0)
                << c.className << " " << address;
        }
    }
}

// --- Aborts

struct InterceptAbortCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // When true, the abort must leave the unit's preselector out, which interceptPreselectorIn
    // checks after the abort.
    bool preselector; // the run switches it on
};

using InterceptAborts = ReceiverBenchCases<InterceptAbortCase>;

// An abort mid-run keeps the last run's points, the record and the file, leaves the preselector
// out, and the run does not finish.
TEST_P(InterceptAborts, KeepTheLastRunAndTakeThePreselectorOut)
{
    const InterceptAbortCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed);
    // The first, passing run's points, record and file, which the abort must leave in place.
    const KeptRun kept = keptRun(*run, test);
    // A second run that would fail everywhere, were its points kept.
    for (const char* target : {"QDX", "MZ", "NV"}) {
        // The faults are set on every family target, so whichever unit the model uses is hit.
        SimBench::instance().setFault("iip2", target, -40.0);
        SimBench::instance().setFault("iip3", target, -30.0);
    }
    expectAbortKeeps(*run, test, kept, 60);
    if (c.preselector) {
        EXPECT_FALSE(interceptPreselectorIn(*run)) << c.className;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ip2, InterceptAborts,
    ::testing::Values(InterceptAbortCase{"QDX7800", DeviceName::QDX7800, "TestIP2_QDX7800", false},
                      InterceptAbortCase{"MZ700A", DeviceName::MZ700A, "TestIP2_MZ700", true},
                      InterceptAbortCase{"MZ860B", DeviceName::MZ860B, "TestIP2_MZ860", true}),
    caseName<InterceptAbortCase>);

INSTANTIATE_TEST_SUITE_P(
    Ip3, InterceptAborts,
    ::testing::Values(InterceptAbortCase{"NV290", DeviceName::NV290, "TestIP3_NV290", false},
                      InterceptAbortCase{"MZ700C", DeviceName::MZ700C, "TestIP3_MZ700", true},
                      InterceptAbortCase{"MZ860B", DeviceName::MZ860B, "TestIP3_MZ860", true}),
    caseName<InterceptAbortCase>);

} // namespace

namespace {

// At full time scale an abort in a run's settling wait (IP2 below 500 MHz: 500 ms; the MZ860's
// first IP3 point: 1000 ms) ends the run well before the wait would.
TEST_F(ReceiverBench, InterceptAbortInASettlingWaitEndsWithinASecond)
{
    struct Case
    {
        DeviceName kind;
        const char* className;
        // The abort becomes due once this many output lines exist and intoWaitMs more have
        // elapsed.
        int lines;      // output lines once the wait has begun
        int intoWaitMs; // the abort comes this long after
    };
    for (const Case& c : {Case{DeviceName::NV290, "TestIP2_NV290", 1, 0},
                          Case{DeviceName::MZ860B, "TestIP3_MZ860", 1, 100}}) {
        const auto run = suite(c.kind);
        CalTest* test = run->test(c.className);
        const QByteArray record = run->record().bytes();
        QElapsedTimer sinceLines;
        double abortedWithinMs = 0.0;
        {
            const RealTimeFromLine realTime(test);
            EXPECT_TRUE(run->abortWhen(
                test,
                [&] {
                    if (run->output(test).size() < c.lines)
                        return false;
                    // The timer starts the first time the predicate sees enough lines, so the
                    // delay counts from the start of the wait rather than from the run's start.
                    if (!sinceLines.isValid())
                        sinceLines.start();
                    return sinceLines.elapsed() >= c.intoWaitMs;
                },
                &abortedWithinMs))
                << c.className;
        }
        // The abort must take effect within the bound timeBoundMs gives for 400 ms, though the
        // waits last 500 and 1000 ms.
        EXPECT_LT(abortedWithinMs, timeBoundMs(400)) << c.className;
        // An abort before any point completes leaves no points and the record unchanged.
        EXPECT_TRUE(test->testPoints.isEmpty());
        EXPECT_EQ(run->record().bytes(), record);
        if (c.kind == DeviceName::MZ860B) {
            EXPECT_FALSE(interceptPreselectorIn(*run));
        }
    }
}

} // namespace

namespace {

// A tone that cannot be levelled within 10 dB of its start (15 dB more loss on its way) fails
// every point, although its intercept still computes; the generator stops at the bound.
TEST_F(ReceiverBench, InterceptToneBeyondTheLevellingBoundFailsEveryPoint)
{
    struct Case
    {
        DeviceName kind;
        const char* className;
        // For example, NV290 starts its tone at 2 dBm, so the bound is 12. MZ860B starts at -13
        // dBm, so the bound is -3.
        double highest; // dBm: the start level + 10 dB
    };
    for (const Case& c : {Case{DeviceName::NV290, "TestIP2_NV290", 12.0},
                          Case{DeviceName::MZ860B, "TestIP2_MZ860", -3.0}}) {
        const auto run = suite(c.kind);
        vtsim::Fault loss;
        // 15 dB more loss after the second generator, more than the 10 dB the levelling may add.
        loss.name = "extraLoss";
        loss.target = "sigGen2";
        loss.value = 15.0;
        SimBench::instance().setFault(loss);
        SimBench::instance().clearCommands();
        CalTest* test = run->test(c.className);
        ASSERT_TRUE(run->run(test)) << c.className;
        EXPECT_EQ(failedPoints(test), test->testPoints.size()) << c.className;
        const std::vector<double> levels = interceptLevelsSet(kGenerator2Address);
        ASSERT_FALSE(levels.empty());
        // The generator's highest commanded level is exactly the bound, never above it.
        EXPECT_DOUBLE_EQ(*std::max_element(levels.begin(), levels.end()), c.highest) << c.className;
    }
}

} // namespace
