// The YLM700 source-spectrum tests run as the program runs them on the simulated bench, with
// the MZ860B as spectrum analyzer: nonharmonic spurious, typical harmonics and timebase.
#include "YlmCalibrationBench.h"

#include "SimBench.h"

#include "session/ModelSession.h"

#include <cmath>
#include <memory>

namespace {

using namespace ylmcal;
using vtsim::SimBench;

// These class names pick the tests out of the session's catalogue; an index after them selects the
// port.
constexpr const char* kSpurious = "TestSpurious_YLM700";
constexpr const char* kHarmonics = "CollectHarmonicData_YLM700";
constexpr const char* kTimebase = "TestTimebase_YLM700";
// This is one analyzer bin in hertz. It serves as the tolerance wherever a found spur frequency is
// compared with an expected one.
constexpr double kSpectrumBinHz = 39062.5;
// These are byte offsets of the records in the results file. Each entry is 16 bytes, a frequency
// then a level. Port 2's spurious record starts 1600 bytes later, after port 1's 100 entries.
constexpr int kSpuriousAt = 504;
constexpr int kHarmonicsAt = 215200;

// Where the MZ860B serving as spectrum analyzer takes its input.
std::string mzPort()
{
    // It falls back to "none" when the bench has no port for the analyzer unit.
    return SimBench::instance().unitPort("MZ:86031").value_or("none");
}

double testFrequency(int i)
{
    // The 100 tones run evenly from 40 MHz (i = 0) to 40 GHz (i = 99) in steps of about 403.64
    // MHz. Tone 20 is 8112.73 MHz, tone 22 is 8920.00 MHz and tone 25 is 10130.91 MHz.
    return 40e6 + i * (39.96e9 / 99.0);
}

struct MissingCase
{
    const char* className;
    int nth;
};

// The session is built without the bench. Each of the four tests, including the port-2 spurious
// and harmonics ones, must list both the unit and the analyzer as missing.
TEST_F(YlmCalibrationRuns, SourceSpectrumTestsMissTheAnalyzerAndTheMz860WhenNothingIsEntered)
{
    Preferences prefs;
    const std::unique_ptr<ModelSession> bare = ModelSession::build(DeviceName::YLM700, &prefs);
    for (const MissingCase& c : {MissingCase{kSpurious, 0}, MissingCase{kSpurious, 1},
                                 MissingCase{kHarmonics, 1}, MissingCase{kTimebase, 0}}) {
        SCOPED_TRACE(c.className);
        CalTest* test = SuiteRun::find(*bare, c.className, c.nth);
        ASSERT_NE(test, nullptr);
        EXPECT_FALSE(test->checkEquipment(false));
        EXPECT_EQ(test->missingText,
                  QStringLiteral("Missing DUT\nMissing MZ860 Spectrum Analyzer\n"));
    }
}

// What the run gave for one tone before its sweeps were rendered faster: its output line and
// report row (cells joined by '|'), and the dBc its record entry holds.
struct SpuriousPin
{
    int tone;
    const char* line;
    const char* row;
    double dbc;
};

struct SpuriousPortCase
{
    int port;
    int recordAt;
    std::vector<SpuriousPin> pins;
};

class YlmSpuriousPorts : public YlmCalibrationCases<SpuriousPortCase>
{
};

// From tone 25 (10130.91 MHz) up, the unit's spur is expected near -60 dBc at three quarters of
// the tone. Below that tone every spur must read under -70 dBc. The limit is -50 below 8 GHz and
// -45 from there.
TEST_P(YlmSpuriousPorts, AGoodUnitPassesAndAboveTenGigahertzItsSpurIsTheThreeQuarterProduct)
{
    const SpuriousPortCase& c = GetParam();
    SuiteRun run(DeviceName::YLM700);
    // Ports are numbered from 1 but the catalogue index from 0.
    CalTest* test = run.test(kSpurious, c.port - 1);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 100);
    EXPECT_EQ(run.reportRows(test).size(), 100);
    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), 260000);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const TestPoint& p = test->testPoints[i];
        const double f = testFrequency(i);
        EXPECT_DOUBLE_EQ(p.frequency, f);
        EXPECT_EQ(p.max_val, f < 8e9 ? -50.0 : -45.0);
        EXPECT_FALSE(p.uses_min);
        if (i >= 25) {
            EXPECT_NEAR(p.actual_val, -60.0, 0.5);
            // For this test min_val holds the found spur's frequency in hertz, not a lower limit;
            // uses_min stays false. The spur must lie within one bin of 0.75 times the tone.
            EXPECT_LE(std::fabs(p.min_val - 0.75 * f), kSpectrumBinHz);
        } else {
            EXPECT_LT(p.actual_val, -70.0);
        }
        // Each record entry has the tone's frequency at its first 8 bytes and the point's dBc at
        // the next 8.
        EXPECT_EQ(doubleAt(file, c.recordAt + 16 * i), f);
        EXPECT_EQ(doubleAt(file, c.recordAt + 16 * i + 8), p.actual_val);
    }
    const QStringList lines = run.output(test);
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines[0],
              QString::asprintf("Frequency 40.00 MHz Spur %.2f dBc @ %.2f MHz Pass",
                                test->testPoints[0].actual_val, test->testPoints[0].min_val / 1e6));
    // A report row holds the tone in MHz, the spur in MHz, the dBc, the limit and the verdict.
    const QStringList row = run.reportRows(test).at(25);
    EXPECT_EQ(row, (QStringList{QStringLiteral("10130.91"),
                                QString::asprintf("%.2f", test->testPoints[25].min_val / 1e6),
                                QString::asprintf("%.2f", test->testPoints[25].actual_val),
                                QStringLiteral("-45.00"), QStringLiteral("Pass")}));
    // The pins fix exact text and a dBc to 1e-9, so any change in how the sweeps are rendered
    // shows up here.
    for (const SpuriousPin& pin : c.pins) {
        SCOPED_TRACE(pin.tone);
        EXPECT_EQ(lines.value(pin.tone), QString::fromLatin1(pin.line));
        EXPECT_EQ(run.reportRows(test).value(pin.tone).join(QLatin1Char('|')),
                  QString::fromLatin1(pin.row));
        EXPECT_NEAR(doubleAt(file, c.recordAt + 16 * pin.tone + 8), pin.dbc, 1e-9);
    }
}

// Both ports' sources show the same spectrum on the default bench.
const std::vector<SpuriousPin> kSpuriousPins = {
    {0, "Frequency 40.00 MHz Spur -99.93 dBc @ 0.88 MHz Pass", "40.00|0.88|-99.93|-50.00|Pass",
     -99.931179046630859},
    {24, "Frequency 9727.27 MHz Spur -74.34 dBc @ 9727.80 MHz Pass",
     "9727.27|9727.80|-74.34|-45.00|Pass", -74.341864109039307},
    {50, "Frequency 20221.82 MHz Spur -60.00 dBc @ 15166.35 MHz Pass",
     "20221.82|15166.35|-60.00|-45.00|Pass", -59.995385527610779},
    {99, "Frequency 40000.00 MHz Spur -59.93 dBc @ 29999.98 MHz Pass",
     "40000.00|29999.98|-59.93|-45.00|Pass", -59.93038173019886}};

// Port 2's record starts 1600 bytes after port 1's, which is 100 entries of 16 bytes.
INSTANTIATE_TEST_SUITE_P(Ports, YlmSpuriousPorts,
                         ::testing::Values(SpuriousPortCase{1, kSpuriousAt, kSpuriousPins},
                                           SpuriousPortCase{2, kSpuriousAt + 1600, kSpuriousPins}));

TEST_F(YlmCalibrationRuns, ASpurFaultFailsExactlyTheTonesInItsBandAtItsOffset)
{
    // The faulted band from 8.05 to 9.05 GHz holds tones 20 to 22 (8112.73, 8516.36 and 8920.00
    // MHz). Tone 19 at 7709.09 MHz and tone 23 at 9323.64 MHz fall outside it. The -40 dBc line is
    // expected 123.4 MHz above each of the three tones and breaks the -45 limit.
    SimBench::instance().setFault(bandFault("spur", -40.0, 8.05e9, 9.05e9));
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kSpurious);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 100);
    EXPECT_EQ(SuiteRun::failedPoints(test), 3);
    for (int i = 20; i <= 22; ++i) {
        SCOPED_TRACE(i);
        const TestPoint& p = test->testPoints[i];
        EXPECT_FALSE(p.pass);
        EXPECT_NEAR(p.actual_val, -40.0, 0.5);
        EXPECT_LE(std::fabs(p.min_val - (p.frequency + 123.4e6)), kSpectrumBinHz);
    }
    EXPECT_EQ(run.reportRows(test).at(20).at(0), QStringLiteral("8112.73"));
    EXPECT_EQ(run.reportRows(test).at(22).at(0), QStringLiteral("8920.00"));
    EXPECT_EQ(run.reportRows(test).at(22).at(4), QStringLiteral("Fail"));
    EXPECT_TRUE(run.output(test).at(21).endsWith(QStringLiteral(" Fail")));
}

TEST_F(YlmCalibrationRuns, NoCarrierOnTheAnalyzersInputEndsTheSpuriousRunAtTheFirstTone)
{
    SuiteRun run(DeviceName::YLM700);
    // The analyzer's input is cut before the run starts.
    SimBench::instance().setFault("disconnected", mzPort());
    CalTest* test = run.test(kSpurious);
    // A leftover point is planted so the check can show the run clears the points before it gives
    // up.
    test->testPoints = {TestPoint()};
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    const QStringList lines = run.output(test);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("No RF input detected, ")))
        << lines[0].toStdString();
    EXPECT_TRUE(run.resultsFile().isEmpty());
}

TEST_F(YlmCalibrationRuns, AFailedAnalyzerSweepIsNoCarrier)
{
    SuiteRun run(DeviceName::YLM700);
    // A failing sweep status on the analyzer must read like an empty trace: the run reports no
    // carrier instead of judging stale levels.
    SimBench::instance().setFault("status:mzGetSweep", "MZ:86031", -5);
    CalTest* test = run.test(kSpurious);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    ASSERT_EQ(run.output(test).size(), 1);
    EXPECT_TRUE(run.output(test).at(0).startsWith(QStringLiteral("No RF input detected, ")));
}

TEST_F(YlmCalibrationRuns, TypicalHarmonicsCollectsEveryProductIntoTheRecordAndPasses)
{
    for (int port : {1, 2}) {
        SCOPED_TRACE(port);
        SuiteRun run(DeviceName::YLM700);
        CalTest* test = run.test(kHarmonics, port - 1);
        ASSERT_TRUE(run.run(test));
        EXPECT_TRUE(test->passed);
        ASSERT_EQ(test->testPoints.size(), 1);
        const TestPoint& p = test->testPoints[0];
        EXPECT_EQ(p.frequency, 1e9);
        EXPECT_EQ(p.max_val, 0.0);
        // The single point holds fixed values; the product levels go only into the record's
        // blocks.
        EXPECT_EQ(p.actual_val, -5.0);
        EXPECT_TRUE(run.reportText(test).isEmpty());
        EXPECT_EQ(run.output(test).size(), 100);

        const QByteArray file = run.resultsFile();
        // The first block holds each tone's frequency and worst dBc. Product j's block lies 1600 ×
        // (1 + j) bytes further on, for each port 16000 bytes apart.
        const int at = kHarmonicsAt + 16000 * (port - 1);
        const double multiples[] = {0.25, 0.5, 0.75, 2, 3, 4, 5, 6, 7};
        const double dbc[] = {-60, -60, -60, -45, -50, -55, -55, -55, -55};
        int measuredProducts = 0; // one level sweep each
        for (int i = 0; i < 100; ++i) {
            SCOPED_TRACE(i);
            const double f = testFrequency(i);
            double worst = -1000.0;
            for (int j = 0; j < 9; ++j) {
                const int entry = at + 1600 * (1 + j) + 16 * i;
                EXPECT_EQ(doubleAt(file, entry), f);
                // Harmonics (j ≥ 3) are measured at every tone, while sub-harmonics are measured
                // only from 10 GHz. Any product is skipped above 43.5 GHz plus 1 MHz of slack. At
                // 40 GHz, for example, 10, 20 and 30 GHz are measured but 80 GHz is not.
                const bool measured = (j >= 3 || f >= 10e9) && multiples[j] * f <= 43.5e9 + 1e6;
                if (measured) {
                    ++measuredProducts;
                    // The harmonics read with the analyzer's own distortion on them; nothing
                    // makes sub-harmonics but the source.
                    if (j < 3)
                        EXPECT_NEAR(doubleAt(file, entry + 8), dbc[j], 0.5) << multiples[j];
                    else
                        EXPECT_LT(doubleAt(file, entry + 8), -25.0) << multiples[j];
                    // No product may read more than 0.5 dB below the level the source itself makes
                    // at it.
                    EXPECT_GE(doubleAt(file, entry + 8), dbc[j] - 0.5) << multiples[j];
                    worst = std::max(worst, doubleAt(file, entry + 8));
                } else {
                    // A product that was not measured leaves 0.0 in its entry.
                    EXPECT_EQ(doubleAt(file, entry + 8), 0.0) << multiples[j];
                }
            }
            EXPECT_EQ(doubleAt(file, at + 16 * i), f);
            // Every tone has at least one measured product. Below 10 GHz twice the tone is at most
            // 20 GHz; from 10 GHz the quarter product is measured. So the worst never stays at
            // -1000.
            EXPECT_EQ(doubleAt(file, at + 16 * i + 8), worst);
        }
        // The count pins how many level sweeps the run made over both ranges of products.
        EXPECT_EQ(measuredProducts, 398);
        // The first output line rounds tone 0's worst dBc to whole decibels.
        EXPECT_EQ(run.output(test).at(0),
                  QString::asprintf("Freq: 40.00 MHz Worst %.0f", doubleAt(file, at + 8)) +
                      QStringLiteral(" dBc"));
    }
}

struct TimebaseCase
{
    const char* what;
    double ppm; // the unit's timebase error
    bool passes;
};

class YlmTimebaseRuns : public YlmCalibrationCases<TimebaseCase>
{
};

TEST_P(YlmTimebaseRuns, TheToneOfPort1IsJudgedInPpmAgainstTheLimit)
{
    const TimebaseCase& c = GetParam();
    // A zero error runs the default bench with no fault.
    if (c.ppm != 0.0)
        SimBench::instance().setFault("timebaseError", kUnit, c.ppm);
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kTimebase);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(test->passed, c.passes);
    ASSERT_EQ(test->testPoints.size(), 1);
    const TestPoint& p = test->testPoints[0];
    EXPECT_NEAR(p.actual_val, c.ppm, 0.01);
    EXPECT_EQ(p.min_val, -1.0);
    EXPECT_EQ(p.max_val, 1.0);
    // The timebase reading sits at byte 496 of the results file.
    EXPECT_EQ(doubleAt(run.resultsFile(), 496), p.actual_val);
    EXPECT_EQ(run.output(test), QStringList{QString::asprintf("%.2f ppm %s", p.actual_val,
                                                              c.passes ? "Pass" : "Fail")});
    EXPECT_EQ(run.reportRows(test).at(0),
              (QStringList{QString::asprintf("%.2f", p.actual_val), QStringLiteral("+/- 1.00"),
                           c.passes ? QStringLiteral("Pass") : QStringLiteral("Fail")}));
}

INSTANTIATE_TEST_SUITE_P(Errors, YlmTimebaseRuns,
                         ::testing::Values(TimebaseCase{"good", 0.0, true},
                                           TimebaseCase{"half_a_ppm", 0.5, true},
                                           TimebaseCase{"one_and_a_half_ppm", 1.5, false},
                                           TimebaseCase{"minus_one_and_a_half", -1.5, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The limit is set to 0 ppm so that a reading of exactly 0.0 meets it. The run must still fail,
// because a reading equal to its limit does not pass.
TEST_F(YlmCalibrationRuns, ATimebaseErrorAtTheLimitFails)
{
    // The unit's error exactly at the limit: the tone lies on a bin of the 1 GHz sweep.
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kTimebase);
    test->limits = {0.0};
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(test->testPoints.at(0).actual_val, 0.0);
}

struct LowToneCase
{
    const char* what;
    const char* fault;
    const char* target; // null: the MZ860B's input port
    double value;
    const char* expected = "Expected power -0.10 dBm";
};

class YlmTimebaseLowTone : public YlmCalibrationCases<LowToneCase>
{
};

TEST_P(YlmTimebaseLowTone, NoToneOrAFailedSweepEndsTheRunWithTheLowRfLines)
{
    const LowToneCase& c = GetParam();
    SuiteRun run(DeviceName::YLM700);
    // A null target means the fault lands on the analyzer's input port.
    SimBench::instance().setFault(c.fault, c.target == nullptr ? mzPort() : c.target, c.value);
    CalTest* test = run.test(kTimebase);
    // A planted point lets the check show that the run ends with no points at all.
    test->testPoints = {TestPoint()};
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    const QStringList lines = run.output(test);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Low/no RF input detected"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Peak power detected ")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines.contains(QString::fromLatin1(c.expected))) << lines.join('|').toStdString();
    EXPECT_TRUE(run.resultsFile().isEmpty());
}

// The unit's gain is lowered 6 dB, which puts the tone past the 5 dB window that toneFound allows.
// A failed power estimate leaves the expected power as NaN, which is printed as "nan".
INSTANTIATE_TEST_SUITE_P(
    Faults, YlmTimebaseLowTone,
    ::testing::Values(LowToneCase{"disconnected", "disconnected", nullptr, 0.0},
                      LowToneCase{"weak_tone", "gainError", kUnit, -6.0},
                      LowToneCase{"failed_sweep", "status:mzGetSweep", "MZ:86031", -5.0},
                      LowToneCase{"no_estimate", "status:ylmEstimatePowerFromAtten", kUnit, -5.0,
                                  "Expected power nan dBm"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
