// What the YLM700 suite's tests share: the equipment lines of every class, the MZ860B serving
// as the suite's spectrum analyzer, the generator step, the set-ups cabled onto the analyzer's
// ports and the unit's faults limited to a band of frequencies.
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"
#include "YlmCalibrationBench.h"

#include "SimBench.h"

#include "instruments/Bench.h"
#include "session/ModelSession.h"
#include "session/SetupPictures.h"
#include "suites/generators/YlmTest.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

using vtsim::SimBench;

constexpr const char* kYlmUnit = "YLM700:70015";

// A YLM700 test of any class of the suite, for what the frame does on its own.
class YlmFrameProbe : public YlmTest
{
public:
    // Forwards className and port unchanged to YlmTest; the equipment check answers by them, as
    // kYlmEquipment shows for each class.
    YlmFrameProbe(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                  int port)
        : YlmTest(bench, prefs, results, className, port)
    {
    }
    // Left empty because these tests judge points, output and testPerformed, never a report.
    void writeReport(ReportDocument*) override {}
    // The temperature rule, then one point; with abortAtTheRule the operator has pressed Abort
    // as the rule reads the temperature.
    void run() override
    {
        // Keeps the worker at the rule until abortRequested is set, with a 20000 ms cap in case
        // Abort never comes; reachedTheRule tells the waiting test when to press Abort, so the
        // press lands just before warmEnough reads the temperature.
        if (abortAtTheRule) {
            reachedTheRule = true;
            QElapsedTimer waiting;
            waiting.start();
            while (!abortRequested && waiting.elapsed() < 20000)
                QThread::msleep(1);
        }
        // The rule refuses unless the unit is over 35 C: 35.01 measures, but 35.0 and 20.0 end
        // here without points (see kYlmTemperatures).
        if (!warmEnough())
            return;
        // One default point is enough to tell a run that got past the rule from one that did not.
        completeRun({TestPoint()});
    }

    // Set before the run starts; only run() reads it.
    bool abortAtTheRule = false;
    // Atomic because run() sets it while the test's abort condition polls it during the run.
    std::atomic<bool> reachedTheRule{false};

    using YlmTest::driveGenerator;
    using YlmTest::stopSweepForGenerator;
};

// One row per class: the port handed to the constructor and what that class misses on a bare
// bench.
struct YlmEquipmentCase
{
    const char* className;
    int port;
    const char* missing; // with nothing connected, after "Missing DUT\n"
};

// Every class misses the DUT first. Trace noise needs nothing else, so its extra text is empty.
const YlmEquipmentCase kYlmEquipment[] = {
    {"TestUncorrectedErrorTerms_YLM700", 0, "Missing Calibration Kit\n"},
    {"TestDynamicRange_YLM700", 0, "Missing Calibration Kit\n"},
    {"TestTimebase_YLM700", 0, "Missing MZ860 Spectrum Analyzer\n"},
    {"TestSpurious_YLM700", 2, "Missing MZ860 Spectrum Analyzer\n"},
    {"CollectHarmonicData_YLM700", 1, "Missing MZ860 Spectrum Analyzer\n"},
    {"TestSourcePower_YLM700", 1, "Missing USB Power Sensor\n"},
    {"TestTraceNoise_YLM700", 0, ""},
    {"TestGageConnector_YLM700", 0, "Missing Connector Gage\n"},
};

// Each test gets its own limits folder and scripted prompts, which last for the length of that
// test.
class YlmFrame : public SuiteBenchTest
{
protected:
    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// points is testPoints' size after the run, finishes is testPerformed, and output is the run's
// lines joined by newlines.
struct YlmTemperatureCase
{
    double celsius;
    bool abortAtTheRule;
    bool finishes;
    int points;
    const char* output;
};

// A refusal at 35.0 or 20.0 empties the two points loaded beforehand and still counts as
// performed; an abort keeps both and does not.
const YlmTemperatureCase kYlmTemperatures[] = {
    {35.01, false, true, 1, ""},
    {35.0, false, true, 0,
     "Instrument not at correct temperature.\nCurrent temp 35.00 C, (Must be over 35.0 C)."},
    {20.0, false, true, 0,
     "Instrument not at correct temperature.\nCurrent temp 20.00 C, (Must be over 35.0 C)."},
    // Abort at the refusal: silent, the last run's points kept.
    {35.0, true, false, 2, "Test aborted"},
};

TEST_F(YlmFrame, TheTemperatureRuleMeasuresOnlyAbove35Degrees)
{
    SuiteRun station(DeviceName::YLM700);
    Preferences prefs;
    for (const YlmTemperatureCase& c : kYlmTemperatures) {
        SCOPED_TRACE(c.celsius);
        // The simulated unit reports this temperature when the rule reads it.
        SimBench::instance().setFault("temperature", kYlmUnit, c.celsius);
        YlmFrameProbe test(&station.session().bench, &prefs, station.session().rawResults(),
                           "TestTraceNoise_YLM700", 0);
        test.abortAtTheRule = c.abortAtTheRule;
        // Two points stand in for the last run's results, so the test can see whether a refusal
        // clears them or an abort keeps them.
        test.testPoints = {TestPoint(), TestPoint()};
        // abortWhen presses Abort only once the probe is parked at the rule.
        if (c.abortAtTheRule)
            EXPECT_TRUE(station.abortWhen(&test, [&] { return test.reachedTheRule.load(); }));
        else
            EXPECT_TRUE(station.run(&test));
        EXPECT_EQ(test.testPoints.size(), c.points);
        EXPECT_EQ(station.output(&test).join(QLatin1Char('\n')), QString::fromLatin1(c.output));
        EXPECT_EQ(test.testPerformed, c.finishes);
    }
}

TEST_F(YlmFrame, EachClassMissesTheAnalyzerAndItsOwnEquipmentAndFindsThemOnTheStation)
{
    Preferences prefs;
    // ModelSession::build gives a session with nothing entered on its bench, unlike the station
    // that SuiteRun sets up.
    const std::unique_ptr<ModelSession> bare = ModelSession::build(DeviceName::YLM700, &prefs);
    SuiteRun station(DeviceName::YLM700);
    for (const YlmEquipmentCase& c : kYlmEquipment) {
        SCOPED_TRACE(c.className);
        YlmFrameProbe nothing(&bare->bench, &prefs, bare->rawResults(), c.className, c.port);
        // Both values of the probe flag must give the same verdict and the same text.
        for (bool probe : {false, true}) {
            EXPECT_FALSE(nothing.checkEquipment(probe));
            EXPECT_EQ(nothing.missingText, QStringLiteral("Missing DUT\n") + c.missing);
        }
        YlmFrameProbe entered(&station.session().bench, &prefs, station.session().rawResults(),
                              c.className, c.port);
        for (bool probe : {false, true}) {
            EXPECT_TRUE(entered.checkEquipment(probe)) << entered.missingText.toStdString();
            EXPECT_EQ(entered.missingText, QString());
        }
    }
}

TEST_F(YlmFrame, TheStationsSpectrumAnalyzerIsTheMz860B)
{
    SuiteRun station(DeviceName::YLM700);
    MZDevice& mz = station.session().bench.mzDevice;
    ASSERT_TRUE(mz.isOpen());
    EXPECT_EQ(mz.deviceType(), 3);
    EXPECT_EQ(mz.serialNumber(), 86031);
    // The calibration kit and connector gage found here are what the bare bench misses for the
    // error-term, dynamic-range and gage classes.
    EXPECT_NE(station.session().bench.passiveDeviceForType(StandardType::CalibrationKit), nullptr);
    EXPECT_NE(station.session().bench.passiveDeviceForType(StandardType::ConnectorGage), nullptr);
}

TEST_F(YlmFrame, TheGeneratorStepStopsTheSweepThenSetsThePortAndReadsTheUnitsEstimate)
{
    SuiteRun station(DeviceName::YLM700);
    Preferences prefs;
    YlmFrameProbe test(&station.session().bench, &prefs, station.session().rawResults(),
                       "TestSourcePower_YLM700", 2);
    // Cleared so that only the three calls below are counted.
    SimBench::instance().clearCommands();
    test.stopSweepForGenerator();
    // The unit's own table: 5 dBm at 0 Hz, 0.1 dB less per GHz, less the attenuation.
    EXPECT_NEAR(test.driveGenerator(2, 3e9, 10), 5.0 - 10.0 - 0.3, 1e-4);
    const std::vector<std::string> calls = SimBench::instance().commands(kYlmUnit);
    // The calls come in this order: the sweep is stopped, then the generator is set and the
    // estimate read. Port 2 appears as 1 in the unit's calls.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "ylmAbortSweep()");
    EXPECT_EQ(calls[1], "ylmSetGenerator(1, 3000000000, 10)");
    EXPECT_EQ(calls[2], "ylmEstimatePowerFromAtten(1, 3000000000, 10)");
}

struct YlmCablingCase
{
    const char* picture;
    const char* ports;
};

// Each set-up picture with what port 1 and port 2 see once it is cabled.
const YlmCablingCase kYlmCabling[] = {
    {":/terminated-ylm700.png", "load,load"},
    {":/ylm-thru.png", "thru:120"},
    {":/ylm-p1-mz860.png", "load,open"},
    {":/ylm-p2-pow-sens.png", "open,load"},
    {":/ylm.png", "open,open"},
};

TEST_F(YlmFrame, ACabledSetUpSetsWhatThePortsSee)
{
    for (const YlmCablingCase& c : kYlmCabling) {
        SCOPED_TRACE(c.picture);
        // Reset to short,short first, so each expected value can only come from the picture just
        // cabled.
        ASSERT_TRUE(SimBench::instance().setVnaConnection(kYlmUnit, "short,short"));
        ASSERT_TRUE(SetupPictures::cable(QString::fromLatin1(c.picture), 1, {{"dut", "@YLM700"}}));
        EXPECT_EQ(SimBench::instance().vnaConnection(kYlmUnit), c.ports);
    }
    // A connection made by hand after the cabling holds.
    ASSERT_TRUE(SimBench::instance().setVnaConnection(kYlmUnit, "short,open"));
    EXPECT_EQ(SimBench::instance().vnaConnection(kYlmUnit), "short,open");
}

TEST_F(YlmFrame, AFaultWithABandHoldsPointByPoint)
{
    // The isolation leak is limited to 26.5 to 32 GHz. The four checks straddle both edges and
    // show that the edges themselves are inside the band.
    SimBench::instance().setFault(ylmcal::bandFault("isolationLeak", -60.0, 26.5e9, 32e9));
    SimBench::instance().setFault("directivityError", kYlmUnit, 20.0);
    // Checked before being dereferenced, because vnaModel returns an optional.
    const auto model = SimBench::instance().vnaModel(kYlmUnit);
    ASSERT_TRUE(model.has_value());
    using vtsim::VnaModel;
    EXPECT_FALSE(VnaModel::faultAt(model->isolationLeakDb, 26.49e9).has_value());
    EXPECT_EQ(VnaModel::faultAt(model->isolationLeakDb, 26.5e9), -60.0);
    EXPECT_EQ(VnaModel::faultAt(model->isolationLeakDb, 32e9), -60.0);
    EXPECT_FALSE(VnaModel::faultAt(model->isolationLeakDb, 32.01e9).has_value());
    // One without a band holds everywhere.
    EXPECT_EQ(VnaModel::faultAt(model->directivityErrorDb, 40e6), 20.0);
    EXPECT_EQ(VnaModel::faultAt(model->directivityErrorDb, 40e9), 20.0);
}

} // namespace
