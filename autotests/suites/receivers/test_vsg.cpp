// The QDX7800 built-in generator tests run as the program runs them on the simulated bench, and
// the bench's generator that they read: catalogue facts, full runs, the results record and
// file, limits, faults failing exactly their points, failed readings, short lists and aborts.
#include "CaseName.h"
#include "ReceiverBenchCases.h"

#include "instruments/dut/MZDevice.h"
#include "session/RizovOziData.h"
#include "suites/receivers/QdxVsgTest.h"

#include <QElapsedTimer>

#include <cmath>

namespace {

using vtsim::SimBench;

constexpr const char* kVsgAmplitudeClass = "TestVSGAmplitude_QDX7800";
constexpr const char* kVsgFeedthroughClass = "TestVSGCarrierFT_QDX7800";
constexpr const char* kVsgImageClass = "TestVSGIQImbalance_QDX7800";
constexpr const char* kQdxUnit = "QDX:78001";
constexpr const char* kVsgSensor = "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR";
// Byte offset of the "VSG Amplitude Accuracy" section. Entries are 24 bytes, so entry n sits at
// 366816 + 24 n; level 1's first entry (n = 400) is at 376416.
constexpr int kVsgAmplitudeArea = 366816;
// End of the amplitude area, which is also where the IQ imbalance section begins. The area spans
// 40320 bytes, or 1680 entries, of which 1200 are filled.
constexpr int kVsgAreaEnd = 407136;

// Builds a fault aimed at the QDX unit's built-in generator source. The cases built with no band
// (both limits 0) act over the whole sweep, as the imbalance case that fails every image point
// from 500 MHz shows.
vtsim::Fault vsgFault(const char* name, double value, double minHz = 0.0, double maxHz = 0.0)
{
    vtsim::Fault f;
    f.name = name;
    f.target = SimBench::vsgSourceId(kQdxUnit);
    f.value = value;
    f.minHz = minHz;
    f.maxHz = maxHz;
    return f;
}

// --- The bench's generator

class QdxVsgBench : public SuiteBenchTest
{
protected:
    // What reaches a port of the bench around a frequency, 1 MHz wide.
    static double levelAt(const std::string& port, double hz)
    {
        // Power the bench delivers to the port within a 1 MHz span centred on hz.
        return SimBench::instance().powerAt(port, hz, 1e6);
    }
};

// A -10 dBm tone at 2 GHz has its feedthrough 23.4375 MHz above at -60 and its image 46.875 MHz
// above at -55. Faults banded to 1.9–2.1 GHz raise the tone by 2 dB to -8 and lift the feedthrough
// to 30 dB below it. The unbanded 12 dB imbalance puts the image at -55 + 2 + 12 = -41. At 3 GHz,
// outside the band, the tone and the feedthrough return to the fault-free levels.
TEST_F(QdxVsgBench, TheToneCarriesItsFeedthroughAndImageWithTheirFaults)
{
    SimBench& bench = SimBench::instance();
    const std::string port = bench.unitPort(kQdxUnit).value_or(std::string());
    bench.setUnitVsg(kQdxUnit, 2e9, -10.0);
    ASSERT_TRUE(bench.source(SimBench::vsgSourceId(kQdxUnit)).has_value());
    EXPECT_NEAR(levelAt(port, 2e9), -10.0, 0.01);
    EXPECT_NEAR(levelAt(port, 2e9 + 23.4375e6), -60.0, 0.01);
    EXPECT_NEAR(levelAt(port, 2e9 + 46.875e6), -55.0, 0.01);

    bench.setFault(vsgFault("gainError", 2.0, 1.9e9, 2.1e9));
    bench.setFault(vsgFault("dcOffset", 20.0, 1.9e9, 2.1e9));
    bench.setFault(vsgFault("iqImbalance", 12.0));
    bench.setUnitVsg(kQdxUnit, 2e9, -10.0);
    EXPECT_NEAR(levelAt(port, 2e9), -8.0, 0.01);
    EXPECT_NEAR(levelAt(port, 2e9 + 46.875e6), -53.0 + 12.0, 0.01);
    // The feedthrough follows the tone's frequency, inside the band.
    EXPECT_NEAR(levelAt(port, 2e9 + 23.4375e6) - levelAt(port, 2e9), -30.0, 0.01);
    bench.setUnitVsg(kQdxUnit, 3e9, -10.0);
    EXPECT_NEAR(levelAt(port, 3e9), -10.0, 0.01);
    EXPECT_NEAR(levelAt(port, 3e9 + 23.4375e6), -60.0, 0.01);

    // Clearing the generator removes its source, so the port falls below -100.
    bench.clearUnitVsg(kQdxUnit);
    EXPECT_LT(levelAt(port, 3e9), -100.0);
}

// --- Facts and equipment

struct VsgFactsCase
{
    const char* what;
    const char* className;
    const char* title;
    // Text that BareSession reports for the class on a session with no equipment, one "Missing"
    // line each.
    const char* missing;
};

using VsgFacts = BareSessionCases<VsgFactsCase>;

TEST_P(VsgFacts, CatalogueTitleAndMissingList)
{
    const VsgFactsCase& c = GetParam();
    // A bare QDX7800 session; the cast proves each class is built as a QdxVsgTest.
    const BareSession bare(DeviceName::QDX7800);
    CalTest* found = bare.test(c.className);
    ASSERT_NE(dynamic_cast<QdxVsgTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_EQ(bare.missing(c.className), QString::fromLatin1(c.missing));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, VsgFacts,
    ::testing::Values(VsgFactsCase{"amplitude", kVsgAmplitudeClass, "VSG Amplitude",
                                   "Missing DUT\nMissing USB Power Sensor\n"},
                      VsgFactsCase{"feedthrough", kVsgFeedthroughClass, "VSG Carrier Feedthrough",
                                   "Missing DUT\nMissing Spectrum Analyzer\n"},
                      VsgFactsCase{"image", kVsgImageClass, "VSG IQ Imbalance",
                                   "Missing DUT\nMissing Spectrum Analyzer\n"}),
    caseName<VsgFactsCase>);

TEST_F(ReceiverBench, VsgMissingListsNameTheEmptyRoles)
{
    const auto run = suite(DeviceName::QDX7800);
    CalTest* amplitude = run->test(kVsgAmplitudeClass);
    CalTest* image = run->test(kVsgImageClass);
    CalTest* feedthrough = run->test(kVsgFeedthroughClass);
    // On the full bench all three pass the equipment check. Removing the USB power sensor fails
    // only the amplitude test, and its missing text names only the sensor.
    EXPECT_TRUE(amplitude->checkEquipment(true));
    EXPECT_TRUE(image->checkEquipment(true));
    EXPECT_TRUE(feedthrough->checkEquipment(false));

    run->removeEquipment(StandardType::UsbPowSens);
    EXPECT_FALSE(amplitude->checkEquipment(true));
    EXPECT_EQ(amplitude->missingText, QStringLiteral("Missing USB Power Sensor\n"));
    EXPECT_TRUE(image->checkEquipment(true));

    // The analyzer is the bench's MZ as it stands, whatever other roles hold.
    run->session().bench.mzDevice.close();
    for (CalTest* t : {image, feedthrough}) {
        EXPECT_FALSE(t->checkEquipment(true));
        EXPECT_EQ(t->missingText, QStringLiteral("Missing Spectrum Analyzer\n"));
    }
}

// --- Amplitude runs

TEST_F(ReceiverBench, VsgAmplitudePassesWith1200ReadingsInLevelOrder)
{
    // The amplitude test reads 3 levels (-30, -20 and -10 dBm) at 400 frequencies, 50 MHz to 20
    // GHz in 50 MHz steps, in level order: point 400 k + j is level k at 50 MHz × (j + 1). The
    // first and last frequency of each level are checked against a window of ±limits[0] around the
    // level and against their output line.
    const auto run = suite(DeviceName::QDX7800);
    CalTest* test = run->test(kVsgAmplitudeClass);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed)
        << run->output(test).filter(QStringLiteral("FAIL")).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), 1200);

    const QStringList lines = run->output(test);
    ASSERT_EQ(lines.size(), 1200);
    const double tolerance = test->limits[0];
    for (int k = 0; k < 3; ++k) {
        const double expected = -30.0 + 10.0 * k;
        for (int j : {0, 399}) {
            const int i = 400 * k + j;
            const TestPoint& p = test->testPoints[i];
            EXPECT_EQ(p.frequency, 50e6 * (j + 1));
            EXPECT_DOUBLE_EQ(p.min_val, expected - tolerance);
            EXPECT_DOUBLE_EQ(p.max_val, expected + tolerance);
            EXPECT_TRUE(p.uses_min && p.uses_max);
            EXPECT_EQ(lines[i],
                      QString::asprintf("freq: %.2f MHz min: %.2f max: %.2f val: %.2f PASS",
                                        p.frequency / 1e6, p.min_val, p.max_val, p.actual_val));
        }
    }

    // The report: the deviation of each level's reading, the set-up's 0.3 dB cable below.
    EXPECT_TRUE(run->reportText(test).contains(QStringLiteral("Test Limit +/- 1.50 dB")));
    EXPECT_FALSE(run->reportText(test).contains(QStringLiteral("* Indicates")));
    // The report has one row per frequency, 400 in all, holding the frequency in MHz and the three
    // levels' deviations. Each deviation is about -0.30 dB, the set-up's cable loss.
    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), 400);
    EXPECT_EQ(rows.first().first(), QStringLiteral("50"));
    EXPECT_EQ(rows.last().first(), QStringLiteral("20000"));
    for (const QStringList& row : rows) {
        ASSERT_EQ(row.size(), 4);
        for (int c = 1; c < 4; ++c)
            EXPECT_NEAR(row[c].toDouble(), -0.30, 0.05) << row.join(' ').toStdString();
    }

    // The file is the record; level k's reading j is entry 400 k + j of the area, whose entries
    // from 1,200 on stay zero.
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    // An entry holds the frequency, the window's centre and the reading. Entries 1200 and up, from
    // 366816 + 24 × 1200 = 395616 to the area's end, must stay zero.
    ASSERT_EQ(file.size(), 413536);
    const RizovOziData& record = run->record();
    EXPECT_EQ(record.sectionOffset(record.section("VSG Amplitude Accuracy")), kVsgAmplitudeArea);
    for (int i = 0; i < 1200; ++i) {
        const int at = kVsgAmplitudeArea + 24 * i;
        const TestPoint& p = test->testPoints[i];
        ASSERT_EQ(recordDouble(file, at), p.frequency) << i;
        ASSERT_EQ(recordDouble(file, at + 8), (p.min_val + p.max_val) / 2) << i;
        ASSERT_EQ(recordDouble(file, at + 16), p.actual_val) << i;
    }
    EXPECT_EQ(recordDouble(file, 376416), 50e6);
    EXPECT_EQ(recordDouble(file, 376416 + 8), -20.0);
    EXPECT_EQ(recordDouble(file, 376416 + 16), test->testPoints[400].actual_val);
    EXPECT_EQ(file.mid(395616, kVsgAreaEnd - 395616), QByteArray(kVsgAreaEnd - 395616, '\0'));
}

// A reading equal to an edge of its window fails: on a bench without reading noise the run
// reads the same again, so the tolerance is set to put the lower edge on the first reading.
TEST_F(ReceiverBench, VsgAmplitudeReadingOnItsWindowEdgeFails)
{
    // Zeroing every noise term makes a rerun read exactly the same value.
    const auto quiet = [](nlohmann::json& bench) {
        bench["measurementNoiseDb"] = 0.0;
        for (auto& i : bench["instruments"])
            i["noiseDb"] = 0.0;
    };
    const auto run = suite(DeviceName::QDX7800, false, quiet);
    CalTest* test = run->test(kVsgAmplitudeClass);
    ASSERT_TRUE(run->run(test));
    ASSERT_TRUE(test->passed);
    const double reading = test->testPoints[0].actual_val;
    ASSERT_LT(reading, -30.0);
    // Setting the tolerance to -30 - reading puts the window's lower edge on the reading. The
    // ASSERT checks that the subtraction round-trips exactly, so the failure that follows is due
    // to the strict edge and not to rounding.
    test->limits = {-30.0 - reading};
    ASSERT_EQ(-30.0 - test->limits[0], reading);
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(test->testPoints[0].actual_val, reading);
    EXPECT_FALSE(test->testPoints[0].pass);
}

// --- Feedthrough and image runs

struct VsgRatioCase
{
    const char* what;
    const char* className;
    const char* section;
    // Section offset. The image area's 200 entries of 16 bytes run from 407136 to 410336, where
    // the LO FT area begins.
    int sectionOffset;
    // Typical dBc on the default bench; each point must be within 1 dB of it.
    double dbc; // on the default bench
    const char* firstLine;
};

using VsgRatioRuns = ReceiverBenchCases<VsgRatioCase>;

// Feedthrough and image each read 200 points, 100 MHz to 20 GHz in 100 MHz steps, with only an
// upper limit. The report's last row holds the frequency, the signed value, the limit and Pass.
// Each record entry is 16 bytes: the frequency and then the value.
TEST_P(VsgRatioRuns, PassWith200PointsAndTheirRecordArea)
{
    const VsgRatioCase& c = GetParam();
    const auto run = suite(DeviceName::QDX7800);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed)
        << run->output(test).filter(QStringLiteral("FAIL")).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), 200);
    const QStringList lines = run->output(test);
    ASSERT_EQ(lines.size(), 200);
    EXPECT_TRUE(lines.first().startsWith(QString::fromLatin1(c.firstLine)))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("freq: 20000.00 MHz ")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" PASS")));
    for (int i = 0; i < 200; ++i) {
        const TestPoint& p = test->testPoints[i];
        EXPECT_EQ(p.frequency, 100e6 * (i + 1));
        EXPECT_NEAR(p.actual_val, c.dbc, 1.0) << i;
        EXPECT_FALSE(p.uses_min);
        EXPECT_TRUE(p.uses_max);
    }

    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), 200);
    const TestPoint& last = test->testPoints.last();
    EXPECT_EQ(rows.last(),
              (QStringList{QStringLiteral("20000"), QString::asprintf("%+.2f", last.actual_val),
                           QString::asprintf("%.2f", last.max_val), QStringLiteral("Pass")}));

    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    const RizovOziData& record = run->record();
    EXPECT_EQ(record.sectionOffset(record.section(c.section)), c.sectionOffset);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(recordDouble(file, c.sectionOffset + 16 * i), 100e6 * (i + 1));
        EXPECT_EQ(recordDouble(file, c.sectionOffset + 16 * i + 8), test->testPoints[i].actual_val);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, VsgRatioRuns,
                         ::testing::Values(VsgRatioCase{"feedthrough", kVsgFeedthroughClass,
                                                        "VSG LO FT", 410336, -50.0,
                                                        "freq: 100.00 MHz lo: "},
                                           VsgRatioCase{"image", kVsgImageClass, "VSG IQ Imbalance",
                                                        407136, -45.0, "freq: 100.00 MHz image: "}),
                         caseName<VsgRatioCase>);

// Points 0 to 3 (up to 400 MHz) take limits[0], and from point 4 (500 MHz) on they take limits[1].
// The run must hold two distinct limits for this to be visible.
TEST_F(ReceiverBench, VsgImageTakesTheSecondLimitFrom500MHz)
{
    const auto run = suite(DeviceName::QDX7800);
    CalTest* test = run->test(kVsgImageClass);
    ASSERT_TRUE(run->run(test));
    ASSERT_NE(test->limits[0], test->limits[1]);
    EXPECT_EQ(test->testPoints[3].frequency, 400e6);
    EXPECT_EQ(test->testPoints[3].max_val, test->limits[0]);
    EXPECT_EQ(test->testPoints[4].max_val, test->limits[1]);
    EXPECT_EQ(run->output(test)[4],
              QString::asprintf("freq: 500.00 MHz image: %.2f dbc Threshold %.2f PASS",
                                test->testPoints[4].actual_val, test->limits[1]));
}

// A value exactly at its limit fails: without reading noise the run reads the same again.
TEST_F(ReceiverBench, VsgRatioValueEqualToItsLimitFails)
{
    // All noise is zeroed, the receivers' noiseJitterDb included, so the 1 GHz point (index 9)
    // rereads the same value. Every limit is then set to that value, and the point must fail.
    for (const char* className : {kVsgFeedthroughClass, kVsgImageClass}) {
        const auto run =
            suite(DeviceName::QDX7800, false, [](nlohmann::json& bench) {
                bench["measurementNoiseDb"] = 0.0;
                for (auto& i : bench["instruments"])
                    i["noiseDb"] = 0.0;
                // Nor a floor that differs from sweep to sweep under the lines.
                for (auto& [family, units] : bench["duts"].items()) {
                    for (auto& u : units) {
                        if (u.contains("receiver"))
                            u["receiver"]["noiseJitterDb"] = 0.0;
                    }
                }
            });
        CalTest* test = run->test(className);
        ASSERT_TRUE(run->run(test));
        ASSERT_TRUE(test->passed) << className;
        const double at9 = test->testPoints[9].actual_val; // 1 GHz
        test->limits = QVector<double>(test->limits.size(), at9);
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(test->testPoints[9].actual_val, at9) << className;
        EXPECT_FALSE(test->testPoints[9].pass) << className;
    }
}

// --- Faults

struct VsgFaultCase
{
    const char* what;
    const char* className;
    vtsim::Fault fault;
    // Number of points the fault must fail; they are exactly those from firstFailedHz to
    // lastFailedHz inclusive.
    int failed;
    double firstFailedHz, lastFailedHz;
    int starredRows;     // rows of the report with a starred cell
    double starredValue; // what the starred amplitude cells read (NaN: not checked)
};

using VsgFaults = ReceiverBenchCases<VsgFaultCase>;

// Each case counts the failed points, the FAIL lines and the starred report cells against failed.
// Every point outside the band must pass, and the report's footnote appears only when something
// fails.
TEST_P(VsgFaults, FailExactlyTheirPoints)
{
    const VsgFaultCase& c = GetParam();
    const auto run = suite(DeviceName::QDX7800);
    SimBench::instance().setFault(c.fault);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(failedPoints(test), c.failed);
    for (const TestPoint& p : test->testPoints) {
        const bool inBand = p.frequency >= c.firstFailedHz && p.frequency <= c.lastFailedHz;
        EXPECT_EQ(p.pass, c.failed == 0 || !inBand) << p.frequency;
    }
    EXPECT_EQ(run->output(test).filter(QStringLiteral(" FAIL")).size(), c.failed);
    EXPECT_EQ(test->passed, c.failed == 0);

    // Each failed reading's cell is starred, in the rows of the band; the amplitude cells
    // read the deviation the fault makes.
    int starredRows = 0;
    int cells = 0;
    for (const QStringList& row : run->reportRows(test)) {
        const QStringList starred = row.filter(QStringLiteral("*"));
        starredRows += starred.isEmpty() ? 0 : 1;
        cells += starred.size();
        for (const QString& cell : starred) {
            EXPECT_TRUE(cell.endsWith(QLatin1Char('*'))) << cell.toStdString();
            if (!std::isnan(c.starredValue))
                EXPECT_NEAR(cell.chopped(1).toDouble(), c.starredValue, 0.05) << cell.toStdString();
        }
    }
    EXPECT_EQ(starredRows, c.starredRows);
    EXPECT_EQ(cells, c.failed);
    EXPECT_EQ(run->reportText(test).contains(
                  QStringLiteral("* Indicates an out of specification reading")),
              c.failed > 0);
}

// The gain band 8.025–9.075 GHz covers 21 of the 50 MHz frequencies (8.05 to 9.05 GHz) at each of
// 3 levels: 63 points in 21 rows. The starred cells read 2.0 - 0.30 = 1.70 dB. The feedthrough
// band covers 8.1 to 9.0 GHz, 10 points. The imbalance fails 200 - 4 = 196 image points from 500
// MHz on.
INSTANTIATE_TEST_SUITE_P(
    Named, VsgFaults,
    ::testing::Values(VsgFaultCase{"gain_fails_three_levels_8_to_9GHz", kVsgAmplitudeClass,
                                   vsgFault("gainError", 2.0, 8.025e9, 9.075e9), 63, 8.05e9, 9.05e9,
                                   21, 1.70},
                      VsgFaultCase{"dc_offset_fails_feedthrough", kVsgFeedthroughClass,
                                   vsgFault("dcOffset", 20.0, 8.05e9, 9.05e9), 10, 8.1e9, 9.0e9, 10,
                                   NAN},
                      VsgFaultCase{"dc_offset_leaves_the_image", kVsgImageClass,
                                   vsgFault("dcOffset", 20.0, 8.05e9, 9.05e9), 0, 0.0, 0.0, 0, NAN},
                      VsgFaultCase{"imbalance_fails_the_image_from_500MHz", kVsgImageClass,
                                   vsgFault("iqImbalance", 12.0), 196, 500e6, 20e9, 196, NAN},
                      VsgFaultCase{"imbalance_leaves_the_feedthrough", kVsgFeedthroughClass,
                                   vsgFault("iqImbalance", 12.0), 0, 0.0, 0.0, 0, NAN}),
    caseName<VsgFaultCase>);

// A sensor that stops answering mid-run: every reading from then on is none, and fails.
TEST_F(ReceiverBench, VsgAmplitudeSensorFallingSilentFailsTheRest)
{
    const auto run = suite(DeviceName::QDX7800);
    vtsim::Fault silent;
    silent.name = "silent";
    silent.target = kVsgSensor;
    // The sensor falls silent after 1000 calls. The readings before that pass; from the first
    // failure on, every reading is 1000.0 and fails, down to the report's last cell, which is
    // starred.
    silent.afterCalls = 1000;
    SimBench::instance().setFault(silent);
    CalTest* test = run->test(kVsgAmplitudeClass);
    ASSERT_TRUE(run->run(test));
    ASSERT_EQ(test->testPoints.size(), 1200);
    int firstFailed = -1;
    for (int i = 0; i < 1200; ++i) {
        const TestPoint& p = test->testPoints[i];
        if (firstFailed < 0 && !p.pass)
            firstFailed = i;
        if (firstFailed >= 0) {
            EXPECT_FALSE(p.pass) << i;
            EXPECT_EQ(p.actual_val, 1000.0) << i;
        }
    }
    ASSERT_GT(firstFailed, 0);
    EXPECT_LT(firstFailed, 1200);
    EXPECT_EQ(failedPoints(test), 1200 - firstFailed);
    EXPECT_TRUE(run->reportText(test).contains(
        QStringLiteral("* Indicates an out of specification reading")));
    EXPECT_TRUE(run->reportRows(test).last().last().endsWith(QLatin1Char('*')));
}

// A failed analyzer sweep reads no level: the point fails whatever the difference.
TEST_F(ReceiverBench, VsgRatioFailedSweepFailsItsPoint)
{
    for (const char* className : {kVsgFeedthroughClass, kVsgImageClass}) {
        const auto run = suite(DeviceName::QDX7800);
        vtsim::Fault f;
        f.name = "status";
        f.function = "mzGetSweep";
        f.target = "MZ";
        f.value = -5;
        // A status of -5 from mzGetSweep after the first call fails every point of both ratio
        // tests: all 200.
        f.afterCalls = 1; // the first point's second sweep, then every later one
        SimBench::instance().setFault(f);
        CalTest* test = run->test(className);
        ASSERT_TRUE(run->run(test));
        ASSERT_EQ(test->testPoints.size(), 200);
        EXPECT_EQ(failedPoints(test), 200) << className;
    }
}

// --- Short lists

TEST_F(ReceiverBench, VsgReportsOfShortListsLeaveCellsEmptyAndRowsOut)
{
    const auto run = suite(DeviceName::QDX7800);
    CalTest* amplitude = run->test(kVsgAmplitudeClass);
    TestPoint p;
    p.min_val = -31.0;
    p.max_val = -29.0;
    p.actual_val = -30.5;
    p.pass = true;
    // 402 points fill level 0 and only the first two frequencies of level 1, yet the report still
    // has 400 rows. Cells without a point stay empty. The deviation is the reading minus the
    // window's centre: -30.5 - (-30) = -0.50, and the failed -31.2 gives -1.20*.
    amplitude->testPoints = QVector<TestPoint>(402, p);
    amplitude->testPoints[401].actual_val = -31.2;
    amplitude->testPoints[401].pass = false;
    const QVector<QStringList> rows = run->reportRows(amplitude);
    ASSERT_EQ(rows.size(), 400);
    EXPECT_EQ(rows[0], (QStringList{"50", "-0.50", "-0.50", ""}));
    EXPECT_EQ(rows[1], (QStringList{"100", "-0.50", "-1.20*", ""}));
    EXPECT_EQ(rows[2], (QStringList{"150", "-0.50", "", ""}));

    // With fewer points than one level holds, the report has one row per point: 3 for the
    // amplitude test, 5 for the image.
    amplitude->testPoints.resize(3);
    EXPECT_EQ(run->reportRows(amplitude).size(), 3);

    CalTest* image = run->test(kVsgImageClass);
    image->testPoints = QVector<TestPoint>(5, p);
    EXPECT_EQ(run->reportRows(image).size(), 5);
}

// --- Abort

TEST_F(ReceiverBench, VsgAbortKeepsPointsRecordAndFile)
{
    for (const char* className : {kVsgAmplitudeClass, kVsgFeedthroughClass, kVsgImageClass}) {
        const auto run = suite(DeviceName::QDX7800);
        CalTest* test = run->test(className);
        ASSERT_TRUE(run->run(test));
        EXPECT_TRUE(test->passed) << className;
        // A completed run is snapshotted before a 5 dB gain fault, so a second run that did
        // complete would leave different points. At time scale 0.05 the abort lands mid-run, the
        // snapshot must stand, and the generator must be off afterwards.
        const KeptRun kept = keptRun(*run, test);
        SimBench::instance().setFault(vsgFault("gainError", 5.0));
        // The generator's settling keeps the run going while the abort arrives.
        vtos::setTimeScale(0.05);
        expectAbortKeeps(*run, test, kept, 10);
        vtos::setTimeScale(0.0);
        // The generator is off.
        EXPECT_FALSE(SimBench::instance().source(SimBench::vsgSourceId(kQdxUnit)).has_value());
    }
}

// In real time, Abort ends a run that waits for a sensor that does not answer at once.
TEST_F(ReceiverBench, VsgAbortInASilentSensorReadEndsWithinASecond)
{
    // The sensor is silent from its first call, and the bench runs at real time. The abort comes
    // after 300 ms and must end the run within a second, with the test not performed and the
    // generator off.
    const auto run = suite(DeviceName::QDX7800);
    SimBench::instance().setFault("silent", kVsgSensor);
    CalTest* test = run->test(kVsgAmplitudeClass);
    vtos::setTimeScale(1.0);
    QElapsedTimer started;
    started.start();
    double abortedWithinMs = -1.0;
    EXPECT_TRUE(run->abortWhen(
        test, [&] { return started.elapsed() > 300; }, &abortedWithinMs));
    vtos::setTimeScale(0.0);
    EXPECT_GE(abortedWithinMs, 0.0);
    EXPECT_LT(abortedWithinMs, 1000.0);
    EXPECT_FALSE(test->testPerformed);
    EXPECT_FALSE(SimBench::instance().source(SimBench::vsgSourceId(kQdxUnit)).has_value());
}

} // namespace
