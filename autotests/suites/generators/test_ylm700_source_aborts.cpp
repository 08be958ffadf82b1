// What every YLM700 source test shares at its ends: the temperature rule, and Abort in the
// middle of a run, which keeps the last run's points, the session's record and the results file
// and ends within a second also when the worker waits in a sweep, a silent instrument or the
// operator's dialog.
#include "Wait.h"
#include "YlmCalibrationBench.h"

#include "SimBench.h"
#include "vt_os.h"

#include "suites/generators/TestGageConnector_YLM700.h"

#include <QLineEdit>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace ylmcal;
using vtsim::SimBench;

struct ColdCase
{
    const char* className;
    int nth;
};

class YlmSourceCold : public YlmCalibrationCases<ColdCase>
{
};

TEST_P(YlmSourceCold, AtExactly35DegreesTheTestEndsWithTheTemperatureLineAndNoPoints)
{
    const ColdCase& c = GetParam();
    SuiteRun run(DeviceName::YLM700);
    SimBench::instance().setFault("temperature", kUnit, 35.0);
    prompts.clear(); // the station's own
    CalTest* test = run.test(c.className, c.nth);
    test->testPoints = {TestPoint()};
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_EQ(run.output(test).join(QLatin1Char('\n')), temperatureLine());
    EXPECT_TRUE(run.resultsFile().isEmpty());
    // The gage test asks for no readings.
    EXPECT_EQ(prompts.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, YlmSourceCold,
    ::testing::Values(ColdCase{"TestSpurious_YLM700", 1}, ColdCase{"TestTimebase_YLM700", 0},
                      ColdCase{"TestSourcePower_YLM700", 0}, ColdCase{"TestTraceNoise_YLM700", 0},
                      ColdCase{"TestGageConnector_YLM700", 0}),
    [](const auto& info) {
        return std::string(info.param.className) + "_" + std::to_string(info.param.nth + 1);
    });

TEST_F(YlmCalibrationRuns, TypicalHarmonicsRunsWhateverTheTemperature)
{
    SuiteRun run(DeviceName::YLM700);
    SimBench::instance().setFault("temperature", kUnit, 35.0);
    CalTest* test = run.test("CollectHarmonicData_YLM700");
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(test->testPoints.size(), 1);
    EXPECT_EQ(run.resultsFile().size(), 260000);
}

// Where the second run is when Abort is pressed.
enum class AbortAt
{
    FirstLine,     // the worker is held in its first output line
    SilentMz,      // waits in a sweep of a silent MZ860B
    SilentSensor,  // waits in a read of a silent USB power sensor
    Sweep,         // in a sweep of the analyzer
    AfterTheDialog // the operator has closed the dialog
};

struct AbortCase
{
    const char* what;
    const char* className;
    int nth;
    AbortAt at;
};

class YlmSourceAborts : public YlmCalibrationCases<AbortCase>
{
};

TEST_P(YlmSourceAborts, AbortMidRunKeepsPointsRecordAndFileAndEndsWithinASecond)
{
    const AbortCase& c = GetParam();
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(c.className, c.nth);
    prompts.answerDialog([](QDialog* d) {
        for (QLineEdit* edit : d->findChildren<QLineEdit*>())
            edit->setText(QStringLiteral("0.0010"));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> points = test->testPoints;
    ASSERT_FALSE(points.isEmpty());
    const QByteArray file = run.resultsFile();
    const QByteArray record = run.record().bytes();
    ASSERT_EQ(file, record);

    // The second run measures other values: had they been kept, the record would differ.
    SimBench::instance().setFault("gainError", kUnit, 0.5);
    SimBench::instance().setFault("timebaseError", kUnit, 0.3);
    std::atomic<bool> held{false};
    QElapsedTimer since;
    std::function<bool()> when;
    switch (c.at) {
    case AbortAt::FirstLine:
    case AbortAt::AfterTheDialog: {
        // Only the worker is held; the page's own lines come on the GUI thread.
        const auto hold = [&held, test] {
            if (QThread::currentThread() == test->thread())
                return;
            held = true;
            while (!vtos::cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        if (c.at == AbortAt::FirstLine) {
            QObject::connect(test, &CalTest::addText, test, hold, Qt::DirectConnection);
        } else {
            auto* gage = static_cast<TestGageConnector_YLM700*>(test);
            prompts.answerDialog([](QDialog* d) {
                d->findChildren<QLineEdit*>().first()->setText(QStringLiteral("0.0020"));
                return int(QDialog::Accepted);
            });
            QObject::connect(gage, &TestGageConnector_YLM700::getReadings, gage, hold,
                             Qt::DirectConnection);
        }
        when = [&held] { return held.load(); };
        break;
    }
    case AbortAt::SilentMz:
        SimBench::instance().setFault("silent", "MZ:86031");
        break;
    case AbortAt::SilentSensor:
        SimBench::instance().setFault("silent", "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR");
        break;
    case AbortAt::Sweep:
        break;
    }
    if (!when) {
        // Well inside the wait: the sweeps and reads of the run take longer than this.
        when = [&since] {
            if (!since.isValid())
                since.start();
            return since.elapsed() >= 300;
        };
    }
    // The run waits in real time from its start on; the start's check of the units before it
    // keeps the test's scale (it probes a silent unit call by call, each call waiting out its
    // timeout).
    const std::function<void()> starting = test->runStarting;
    test->runStarting = [starting] {
        if (starting)
            starting();
        vtos::setTimeScale(1.0);
    };
    double abortedWithinMs = 0.0;
    ASSERT_TRUE(run.abortWhen(test, when, &abortedWithinMs));
    EXPECT_LT(abortedWithinMs, timeBoundMs(1000));
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("Test aborted")));
    ASSERT_EQ(test->testPoints.size(), points.size());
    for (int i = 0; i < points.size(); ++i)
        EXPECT_EQ(test->testPoints[i].actual_val, points[i].actual_val) << i;
    EXPECT_EQ(run.record().bytes(), record);
    EXPECT_EQ(run.resultsFile(), file);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, YlmSourceAborts,
    ::testing::Values(
        AbortCase{"spurious", "TestSpurious_YLM700", 0, AbortAt::FirstLine},
        AbortCase{"harmonics", "CollectHarmonicData_YLM700", 1, AbortAt::FirstLine},
        AbortCase{"timebase", "TestTimebase_YLM700", 0, AbortAt::SilentMz},
        AbortCase{"source_power", "TestSourcePower_YLM700", 1, AbortAt::FirstLine},
        AbortCase{"silent_sensor", "TestSourcePower_YLM700", 0, AbortAt::SilentSensor},
        AbortCase{"trace_noise_sweep", "TestTraceNoise_YLM700", 0, AbortAt::Sweep},
        AbortCase{"gage_dialog", "TestGageConnector_YLM700", 0, AbortAt::AfterTheDialog}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(YlmCalibrationRuns, AnAbortBeforeTheDialogShowsAsksNothing)
{
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test("TestGageConnector_YLM700");
    prompts.clear(); // the station's own
    ASSERT_TRUE(run.abortWhen(test, [] { return true; }));
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_TRUE(run.resultsFile().isEmpty());
}

} // namespace
