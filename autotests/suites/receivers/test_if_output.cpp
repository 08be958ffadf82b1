// The MZ860 IF-output tests run as the program runs them on the simulated bench, and the bench's
// IF output that they read: catalogue facts, full runs, the results record and file, limits,
// faults failing exactly their points, failed readings and aborts.
#include "CaseName.h"
#include "ReceiverBenchCases.h"

#include "core/MeasurementHelpers.h"
#include "session/RizovOziData.h"
#include "suites/receivers/MzIfOutputTest.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

using vtsim::SimBench;

// The catalogue class names the runs look up. As the case tables below show, the same two classes
// serve both the B and the C option model.
constexpr const char* kAmplitudeClass = "TestIFOutputAmplitude_MZ860";
constexpr const char* kImageClass = "TestIFOutputImageResponse_MZ860";
constexpr const char* kLabAnalyzerAddress = "GPIB0::18::INSTR";

// The i-th point's input frequency, in 250 MHz steps from 24 GHz. For example, i = 0 gives 24 GHz
// and i = 78 gives 24e9 + 78 × 250e6 = 43.5 GHz, the 79th and last point. i = 64 lands exactly on
// 40 GHz and i = 65 on 40.25 GHz, the pair the limit checks compare.
double ifInputHz(int i)
{
    return 24e9 + 250e6 * i;
}

// --- The bench's IF output

class MzIfOutputBench : public SuiteBenchTest
{
protected:
    // A -10 dBm line straight onto the unit's input, and what its IF connector then carries
    // around 1.5 GHz.
    static double ifLevelFor(const std::string& unitId, double inputHz)
    {
        // The probe source is set, read and removed within this one call, so it does not stay on
        // the bench for later reads. A unit without the named port gives an empty port string here
        // rather than an error.
        SimBench& bench = SimBench::instance();
        vtsim::Source line;
        line.id = "if-probe";
        line.port = bench.unitPort(unitId).value_or(std::string());
        line.frequencyHz = inputHz;
        line.levelDbm = -10.0;
        bench.setSource(line);
        const double level =
            bench.powerAt(bench.unitPort(unitId, "if").value_or(std::string()), 1.5e9, 1e6);
        bench.removeSource(line.id);
        return level;
    }
};

// Once the IF output is set to 30 GHz, the 30 GHz input passes at its own level. Its image at 27
// GHz (30 − 2 × 1.5) comes out 60 dB down, and 33 GHz gives nothing.
TEST_F(MzIfOutputBench, TheOptionConvertsTheInputAndItsImageOnceSet)
{
    SimBench& bench = SimBench::instance();
    const std::string unit = "MZ:86142"; // MZ860B Opt. IF Output
    EXPECT_LT(ifLevelFor(unit, 30e9), -100.0) << "nothing before the output is set";
    bench.setUnitIfOutput(unit, 30e9);
    EXPECT_NEAR(ifLevelFor(unit, 30e9), -10.0, 0.01);
    EXPECT_NEAR(ifLevelFor(unit, 27e9), -70.0, 0.01);
    EXPECT_LT(ifLevelFor(unit, 33e9), -100.0) << "neither the input nor its image";

    // A -20 dB gain fault over 29 to 31 GHz on the unit's IF port.
    vtsim::Fault gain;
    gain.name = "gainError";
    gain.target = unit + ".if";
    gain.value = -20.0;
    gain.minHz = 29e9;
    gain.maxHz = 31e9;
    bench.setFault(gain);
    // The image fault copies the gain fault's target and band. Both faults act on the 27 GHz image
    // although 27 GHz lies outside 29 to 31 GHz: -70 − 20 + 40 = -50. Moving the output setting to
    // 35 GHz clears both.
    vtsim::Fault image = gain;
    image.name = "image";
    image.value = 40.0;
    bench.setFault(image);
    EXPECT_NEAR(ifLevelFor(unit, 30e9), -30.0, 0.01);
    EXPECT_NEAR(ifLevelFor(unit, 27e9), -50.0, 0.01);
    bench.setUnitIfOutput(unit, 35e9); // outside the faults' band
    EXPECT_NEAR(ifLevelFor(unit, 35e9), -10.0, 0.01);

    // A disconnected unit carries nothing out of its IF port, even outside any fault band.
    bench.setFault("disconnected", unit);
    EXPECT_LT(ifLevelFor(unit, 35e9), -100.0);
}

// Every MZ unit without an "ifOutput" property accepts setUnitIfOutput yet stays silent at its IF
// port.
TEST_F(MzIfOutputBench, AUnitWithoutTheOptionPutsNothingOut)
{
    SimBench& bench = SimBench::instance();
    const std::vector<vtsim::DutUnit> units = bench.dutUnits("MZ");
    for (const vtsim::DutUnit& u : units) {
        if (u.properties.count("ifOutput") != 0)
            continue;
        const std::string id = vtsim::dutId(u.family, u.serial);
        bench.setUnitIfOutput(id, 30e9);
        EXPECT_LT(ifLevelFor(id, 30e9), -100.0) << id;
    }
}

// --- Facts and equipment

struct IfFactsCase
{
    // The case's label. The remaining fields are what the bare session's catalogue must show for
    // this model and class.
    const char* what;
    DeviceName kind;
    const char* className;
    const char* title;
};

using IfOutputFacts = BareSessionCases<IfFactsCase>;

// On a bare session checkEquipment(false) fails, and missingText lists DUT, signal generator and
// spectrum analyzer in that order, each line ending in a newline.
TEST_P(IfOutputFacts, CatalogueTitleAndMissingList)
{
    const IfFactsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className);
    ASSERT_NE(dynamic_cast<MzIfOutputTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_FALSE(found->checkEquipment(false));
    EXPECT_EQ(found->missingText,
              QStringLiteral("Missing DUT\nMissing Signal Generator\nMissing Spectrum Analyzer\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, IfOutputFacts,
    ::testing::Values(IfFactsCase{"B_amplitude", DeviceName::MZ860BOptIF, kAmplitudeClass,
                                  "IF Output Amplitude"},
                      IfFactsCase{"C_amplitude", DeviceName::MZ860COptIF, kAmplitudeClass,
                                  "IF Output Amplitude"},
                      IfFactsCase{"B_image", DeviceName::MZ860BOptIF, kImageClass,
                                  "IF Output Image Response"},
                      IfFactsCase{"C_image", DeviceName::MZ860COptIF, kImageClass,
                                  "IF Output Image Response"}),
    caseName<IfFactsCase>);

// Starting from a full bench, roles are emptied one at a time. The missing text names only the
// empty roles and keeps its own order: the generator comes before the analyzer although the
// analyzer was removed first.
TEST_F(ReceiverBench, IfOutputMissingListsNameTheEmptyRoles)
{
    const auto run = suite(DeviceName::MZ860BOptIF);
    CalTest* test = run->test(kImageClass);
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->checkEquipment(true));
    run->removeEquipment(StandardType::SpecAn);
    EXPECT_FALSE(test->checkEquipment(true));
    EXPECT_EQ(test->missingText, QStringLiteral("Missing Spectrum Analyzer\n"));
    run->removeEquipment(StandardType::SigGen);
    EXPECT_FALSE(test->checkEquipment(true));
    EXPECT_EQ(test->missingText,
              QStringLiteral("Missing Signal Generator\nMissing Spectrum Analyzer\n"));
}

// --- Runs on the default bench

struct IfRunCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // The record section's title; sectionOffset is the byte offset where that section's area
    // starts in the results file.
    const char* section;
    int sectionOffset;
    // Exclusive bounds: every point's value must lie strictly between low and high.
    double low;  // the value's range on the default bench
    double high;
};

using IfOutputRuns = ReceiverBenchCases<IfRunCase>;

TEST_P(IfOutputRuns, PassWith79PointsAndTheirRecordArea)
{
    const IfRunCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed)
        << run->output(test).filter(QStringLiteral("Fail")).join('\n').toStdString();

    const QStringList lines = run->output(test);
    // One output line per point. Frequencies are printed in MHz with two decimals and the verdict
    // ends the line.
    ASSERT_EQ(lines.size(), 79);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Frequency 24000.00 MHz "))) << lines.first().toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Frequency 43500.00 MHz "))) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" Pass")));

    ASSERT_EQ(test->testPoints.size(), 79);
    // The amplitude test uses only minimum limits, so the level must exceed them. The image
    // response uses only maximum limits, so the image must stay below them.
    const bool amplitude = std::string(c.className) == kAmplitudeClass;
    for (int i = 0; i < 79; ++i) {
        const TestPoint& p = test->testPoints[i];
        EXPECT_EQ(p.frequency, ifInputHz(i));
        EXPECT_GT(p.actual_val, c.low) << i;
        EXPECT_LT(p.actual_val, c.high) << i;
        EXPECT_EQ(p.uses_min, amplitude);
        EXPECT_EQ(p.uses_max, !amplitude);
    }
    // 40 GHz itself takes the first limit, 40.25 GHz the second.
    const double limit64 = amplitude ? test->testPoints[64].min_val : test->testPoints[64].max_val;
    const double limit65 = amplitude ? test->testPoints[65].min_val : test->testPoints[65].max_val;
    EXPECT_EQ(limit64, test->limits[0]);
    EXPECT_EQ(limit65, test->limits[1]);
    // The two limits must differ, or the checks on points 64 and 65 could not tell which band each
    // point took.
    EXPECT_NE(test->limits[0], test->limits[1]);

    // Each report row holds the frequency in MHz, the value, the limit and the verdict, with
    // numbers printed to two decimals.
    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), 79);
    EXPECT_EQ(rows.first().first(), QStringLiteral("24000.00"));
    EXPECT_EQ(rows.last(), (QStringList{QStringLiteral("43500.00"),
                                        QString::asprintf("%.2f", test->testPoints.last().actual_val),
                                        QString::asprintf("%.2f", test->limits[1]),
                                        QStringLiteral("Pass")}));

    // The file is the record; the test's area holds {f, value} per point, the IF areas end
    // where the record does.
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    // The file size does not depend on which IF test ran: 295496 bytes for both the B and C option
    // models.
    ASSERT_EQ(file.size(), 295496);
    const RizovOziData& record = run->record();
    EXPECT_EQ(record.sectionOffset(record.section(c.section)), c.sectionOffset);
    for (int i = 0; i < 79; ++i) {
        // Each entry is 16 bytes: the frequency in Hz, then the value, as doubles. For example,
        // 292968 + 79 × 16 = 294232 is where the image area starts, and 294232 + 1264 = 295496 is
        // the file's end.
        EXPECT_EQ(recordDouble(file, c.sectionOffset + 16 * i), ifInputHz(i));
        EXPECT_EQ(recordDouble(file, c.sectionOffset + 16 * i + 8),
                  test->testPoints[i].actual_val);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, IfOutputRuns,
    ::testing::Values(IfRunCase{"B_amplitude", DeviceName::MZ860BOptIF, kAmplitudeClass,
                                "IF Output Amplitude", 292968, -14.0, -10.0},
                      IfRunCase{"C_amplitude", DeviceName::MZ860COptIF, kAmplitudeClass,
                                "IF Output Amplitude", 292968, -14.0, -10.0},
                      IfRunCase{"B_image", DeviceName::MZ860BOptIF, kImageClass,
                                "IF Output Image Response", 294232, -61.0, -59.0},
                      IfRunCase{"C_image", DeviceName::MZ860COptIF, kImageClass,
                                "IF Output Image Response", 294232, -61.0, -59.0}),
    caseName<IfRunCase>);

// After both runs, each area's last entry holds the 43.5 GHz point. 294232 − 16 is the amplitude
// area's last entry and 295496 − 16 is the image area's.
TEST_F(ReceiverBench, IfOutputRunsFillTheirAreasUpToTheRecordEnd)
{
    const auto run = suite(DeviceName::MZ860COptIF);
    ASSERT_TRUE(run->run(run->test(kAmplitudeClass)));
    ASSERT_TRUE(run->run(run->test(kImageClass)));
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file.size(), 295496);
    EXPECT_EQ(recordDouble(file, 295496 - 16), 43.5e9);
    EXPECT_EQ(recordDouble(file, 294232 - 16), 43.5e9);
    // The amplitude reads at most -10 dBm and the image at least 60 dB down, so -10 and -50
    // separate the two areas' values.
    EXPECT_LT(recordDouble(file, 294232 - 8), -10.0);
    EXPECT_LT(recordDouble(file, 295496 - 8), -50.0);
}

// --- Limits

TEST_F(ReceiverBench, IfOutputProductionLimits)
{
    // Production moves each limit 1 dB in the stricter direction. The amplitude minimum rises (-25
    // to -24) and the image maximum falls (-35 to -36).
    struct Case
    {
        const char* className;
        double file0, file1, production0, production1;
    };
    for (const Case& c : {Case{kAmplitudeClass, -25.0, -30.0, -24.0, -29.0},
                          Case{kImageClass, -35.0, -30.0, -36.0, -31.0}}) {
        for (bool production : {false, true}) {
            const auto run = suite(DeviceName::MZ860BOptIF, production);
            CalTest* test = run->test(c.className);
            ASSERT_NE(test, nullptr);
            ASSERT_EQ(test->limits.size(), 2);
            EXPECT_DOUBLE_EQ(test->limits[0], production ? c.production0 : c.file0);
            EXPECT_DOUBLE_EQ(test->limits[1], production ? c.production1 : c.file1);
        }
    }
    // The Part's own example: -20 dBm becomes -19 dBm, -40 dBc becomes -41 dBc.
    Preferences prefs;
    prefs.isProduction = true;
    const std::unique_ptr<ModelSession> session =
        ModelSession::build(DeviceName::MZ860COptIF, &prefs);
    CalTest* amplitude = SuiteRun::find(*session, kAmplitudeClass);
    CalTest* image = SuiteRun::find(*session, kImageClass);
    // loadLimits takes a JSON object naming the test's limitsName with a limits array. On a
    // production session the 1 dB shift is applied as the limits load.
    ASSERT_TRUE(amplitude->loadLimits(QJsonObject{{"name", amplitude->limitsName},
                                                  {"limits", QJsonArray{-20.0, -20.0}}}));
    ASSERT_TRUE(image->loadLimits(QJsonObject{{"name", image->limitsName},
                                              {"limits", QJsonArray{-40.0, -40.0}}}));
    EXPECT_DOUBLE_EQ(amplitude->limits[0], -19.0);
    EXPECT_DOUBLE_EQ(image->limits[0], -41.0);
}

// A value exactly at its limit fails: on a bench without reading noise the same run reads the
// same, so the second run's limits are set to the first run's values.
TEST_F(ReceiverBench, IfOutputValueEqualToItsLimitFails)
{
    for (const char* className : {kAmplitudeClass, kImageClass}) {
        // With measurement and instrument noise both zeroed, a second run reads exactly what the
        // first one read.
        const auto run = suite(DeviceName::MZ860BOptIF, false, [](nlohmann::json& bench) {
            bench["measurementNoiseDb"] = 0.0;
            for (auto& i : bench["instruments"])
                i["noiseDb"] = 0.0;
        });
        CalTest* test = run->test(className);
        ASSERT_TRUE(run->run(test));
        ASSERT_TRUE(test->passed) << className;
        const double at64 = test->testPoints[64].actual_val;
        const double at65 = test->testPoints[65].actual_val;
        // The limits are set straight on the test between the two runs, with no file load, so the
        // production shift plays no part.
        test->limits = {at64, at65};
        SimBench::instance().clearCommands();
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(test->testPoints[64].actual_val, at64) << className;
        EXPECT_EQ(test->testPoints[65].actual_val, at65) << className;
        // Equality fails for both the minimum limits (amplitude) and the maximum limits (image),
        // so both comparisons are strict.
        EXPECT_FALSE(test->testPoints[64].pass) << className;
        EXPECT_FALSE(test->testPoints[65].pass) << className;
    }
}

// --- Faults

struct IfFaultCase
{
    const char* what;
    const char* className;
    const char* fault;
    double value;
    double minHz, maxHz;
    int failed;
    double firstFailedHz, lastFailedHz;
};

using IfOutputFaults = ReceiverBenchCases<IfFaultCase>;

// The fault sits on the IF port of the same unit the first test probes. Points inside
// [firstFailedHz, lastFailedHz] must fail and all others pass; a failed count of 0 means every
// point passes.
TEST_P(IfOutputFaults, FailExactlyTheirPoints)
{
    const IfFaultCase& c = GetParam();
    const auto run = suite(DeviceName::MZ860BOptIF);
    vtsim::Fault f;
    f.name = c.fault;
    f.target = "MZ:86142.if";
    f.value = c.value;
    f.minHz = c.minHz;
    f.maxHz = c.maxHz;
    SimBench::instance().setFault(f);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(failedPoints(test), c.failed);
    for (const TestPoint& p : test->testPoints) {
        const bool inBand = p.frequency >= c.firstFailedHz && p.frequency <= c.lastFailedHz;
        EXPECT_EQ(p.pass, c.failed == 0 || !inBand) << p.frequency;
    }
    // Each failed point also shows as one output line containing " Fail".
    EXPECT_EQ(run->output(test).filter(QStringLiteral(" Fail")).size(), c.failed);
    EXPECT_EQ(test->passed, c.failed == 0);
}

// The gain fault over 40.1 to 43.6 GHz fails points 65 to 78, that is 14 points. The image fault
// over 23.9 to 30.1 GHz fails 24 to 30 GHz: (30 − 24) / 0.25 + 1 = 25 points. Each fault leaves
// the other test passing.
INSTANTIATE_TEST_SUITE_P(
    Named, IfOutputFaults,
    ::testing::Values(
        IfFaultCase{"gain_fails_amplitude_above_40GHz", kAmplitudeClass, "gainError", -20.0,
                    40.1e9, 43.6e9, 14, 40.25e9, 43.5e9},
        IfFaultCase{"gain_leaves_the_image_ratio", kImageClass, "gainError", -20.0, 40.1e9,
                    43.6e9, 0, 0.0, 0.0},
        IfFaultCase{"image_fails_image_to_30GHz", kImageClass, "image", 40.0, 23.9e9, 30.1e9, 25,
                    24e9, 30e9},
        IfFaultCase{"image_leaves_the_amplitude", kAmplitudeClass, "image", 40.0, 23.9e9, 30.1e9,
                    0, 0.0, 0.0}),
    caseName<IfFaultCase>);

// A lab analyzer that never answers reads nothing: every point fails.
TEST_F(ReceiverBench, IfOutputSilentAnalyzerFailsEveryPoint)
{
    // The run still completes, returning true; only its 79 points fail.
    for (const char* className : {kAmplitudeClass, kImageClass}) {
        const auto run = suite(DeviceName::MZ860BOptIF);
        SimBench::instance().setFault("silent", kLabAnalyzerAddress);
        CalTest* test = run->test(className);
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(failedPoints(test), 79) << className;
        EXPECT_FALSE(test->passed);
    }
}

// --- Abort

TEST_F(ReceiverBench, IfOutputAbortKeepsPointsRecordAndFile)
{
    // A passing run is kept first. Then a -30 dB gain fault would make a second run's points fail,
    // were they kept.
    for (const char* className : {kAmplitudeClass, kImageClass}) {
        const auto run = suite(DeviceName::MZ860COptIF);
        CalTest* test = run->test(className);
        ASSERT_TRUE(run->run(test));
        const QVector<TestPoint> points = test->testPoints;
        const QByteArray record = run->record().bytes();
        const QByteArray file = run->resultsFile();
        SimBench::instance().setFault("gainError", "MZ:86364.if", -30.0);

        const int linesBefore = run->output(test).size();
        bool finished = false;
        // testJustFinished is the signal a completed run emits; an aborted run must not emit it.
        QObject::connect(test, &CalTest::testJustFinished, [&] { finished = true; });
        // The source's settling keeps the run going while the abort arrives.
        vtos::setTimeScale(0.05);
        // The abort arrives once ten more output lines have appeared during the second run.
        EXPECT_TRUE(run->abortWhen(
            test, [&] { return run->output(test).size() >= linesBefore + 10; }));
        vtos::setTimeScale(0.0);
        EXPECT_FALSE(finished) << className;
        // The aborted run leaves behind the first run's points, verdict, record and file
        // unchanged.
        EXPECT_EQ(test->testPoints.size(), points.size());
        EXPECT_EQ(test->testPoints.first().actual_val, points.first().actual_val);
        EXPECT_TRUE(test->passed);
        EXPECT_EQ(run->record().bytes(), record);
        EXPECT_EQ(run->resultsFile(), file);
    }
}

} // namespace
