// The XKD900A and XKD80A EVM tests run as the program runs them: the analyzer handed to Prowl
// and back, the demodulation set-up Prowl receives, the points' limits and record places, a
// unit whose modulation is poor, Prowl missing or refusing the analyzer, and aborts. The runs
// play a few points of each sweep; the full lists are checked as plans.
#include "CaseName.h"
#include "XkdBench.h"
#include "XkdBodyOnPoints.h"

#include "BenchFile.h"
#include "ProwlServer.h"
#include "SimBench.h"
#include "vt_os.h"

#include "instruments/Bench.h"
#include "instruments/dut/MZDevice.h"
#include "suites/generators/XkdEvmTest.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace xkd;

// One row per model. M is the number of points in each sweep. The offsets are byte places in the
// results record, where each point takes 16 bytes: its frequency as a double, then its reading as
// a double.
struct EvmModelCase
{
    const char* what;
    XkdModelCase model;
    int evmPoints;   // M
    double lastHz;   // the sweeps' last frequency
    int qam16Offset; // the record's places
    int qpskOffset;
    int oneGHzOffset;
};

// 19.95 GHz is 50 MHz + 199 × 100 MHz, and 5.95 GHz is 50 MHz + 59 × 100 MHz. Each section is M ×
// 16 bytes long. For example, 80176 - 76976 = 3200 = 200 × 16, and 26416 - 25456 = 960 = 60 × 16.
const EvmModelCase kEvmModels[] = {
    {"XKD900A", kXkd900A, 200, 19.95e9, 76976, 80176, 83376},
    {"XKD80A", kXkd80A, 60, 5.95e9, 25456, 26416, 27376},
};

// These commands must reach Prowl in this order. Other lines may fall between them.
const char* const kDdemodSetup[] = {
    "DDEMOD:POWER:RF:RLEVEL -10DBM", "DDEMOD:SRATE 4MHz",       "DDEMOD:RLENGTH 511",
    "DDEMOD:FILTER RNYQUIST",        "DDEMOD:FILTER:ABT 0.2",   "DDEMOD:IFBW:AUTO ON",
    "DDEMOD:AVERAGE OFF",            "DDEMOD:AVERAGE:COUNT 1",  "DDEMOD:COMP:IQINVERSION OFF",
    "DDEMOD:COMP:IQOFFSET OFF",      "DDEMOD:COMP:ADROOP OFF",  "TRIG:DDEM:SOUR IMM",
};

// The lines Prowl received that start with a text, in order.
std::vector<std::string> receivedStartingWith(const vtsim::ProwlServer& prowl, const char* head)
{
    std::vector<std::string> lines;
    // The received order is kept. rfind at position 0 matches only lines that begin with the head
    // text.
    for (const std::string& line : prowl.received()) {
        if (line.rfind(head, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

class XkdEvm : public XkdSuite, public ::testing::WithParamInterface<EvmModelCase>
{
protected:
    std::string evmClass() const { return className("TestEVM_", GetParam().model); }
};

TEST_P(XkdEvm, TheSweepsCoverTheModelsFrequenciesEveryHundredMegahertz)
{
    const EvmModelCase& c = GetParam();
    const XkdModel* model = XkdGeneratorTest::modelOf(evmClass().c_str());
    ASSERT_NE(model, nullptr);
    const std::vector<XkdEvmTest::SweepPoint> plan = XkdEvmTest::sweepPlan(*model);
    // The plan must hold exactly M points. Point i sits at index i and at 50 MHz + 100 MHz × i.
    ASSERT_EQ(int(plan.size()), c.evmPoints);
    EXPECT_DOUBLE_EQ(plan.front().frequencyHz, 50e6);
    EXPECT_DOUBLE_EQ(plan.back().frequencyHz, c.lastHz);
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].index, int(i));
        EXPECT_DOUBLE_EQ(plan[i].frequencyHz, 50e6 + 100e6 * double(i));
    }
}

TEST_P(XkdEvm, AGoodUnitPassesWithProwlSetUpAndTheAnalyzerGivenBack)
{
    const EvmModelCase& c = GetParam();
    SuiteRun run(c.model.kind);
    // Clearing the prompts first makes the count of one refer to this run's "Open Prowl." prompt
    // alone.
    prompts.clear();
    const std::string name = evmClass();
    // 50 MHz, 2.95 GHz (the lower limits), 3.05 GHz (the upper) and the last.
    auto test = bodyOnPoints<XkdEvmTest>(run, name.c_str(), {0, 29, 30, c.evmPoints - 1});
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run.run(test.get()));
    const QStringList lines = run.output(test.get());
    EXPECT_TRUE(test->passed) << lines.join('\n').toStdString();

    // Each sweep's points, then the 1 GHz point.
    const double sweepHz[] = {50e6, 2.95e9, 3.05e9, c.lastHz};
    // The limits are 3 % below 3 GHz and 4 % above it. The 1 GHz point has its own 2.5 % limit.
    const double limit[] = {3.0, 3.0, 4.0, 4.0};
    ASSERT_EQ(test->testPoints.size(), 9);
    for (int s = 0; s < 2; ++s) {
        for (int j = 0; j < 4; ++j) {
            const TestPoint& p = test->testPoints[4 * s + j];
            EXPECT_DOUBLE_EQ(p.frequency, sweepHz[j]);
            EXPECT_DOUBLE_EQ(p.max_val, limit[j]);
            EXPECT_TRUE(p.uses_max && !p.uses_min);
            EXPECT_NEAR(p.actual_val, 1.0, 0.05) << p.frequency;
        }
    }
    EXPECT_DOUBLE_EQ(test->testPoints[8].frequency, 1e9);
    EXPECT_DOUBLE_EQ(test->testPoints[8].max_val, 2.5);
    EXPECT_NEAR(test->testPoints[8].actual_val, 1.0, 0.05);

    EXPECT_TRUE(lines.contains(QStringLiteral("2950.00 MHz, QAM16, EVM Avg 1.00%, Spec 3.00%, PASS")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("3050.00 MHz, QPSK, EVM Avg 1.00%, Spec 4.00%, PASS")));
    EXPECT_TRUE(lines.contains(QStringLiteral("1000.00 MHz, QAM16, EVM Avg 1.00%, Spec 2.50%, PASS")));

    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("EVM"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Open Prowl."));

    // Prowl: the set-up in order, the modulations, and the analyzer released at the end.
    ASSERT_NE(run.prowl(), nullptr);
    std::vector<std::string> all = run.prowl()->received();
    // Each search starts from the previous match, so the set-up commands must appear in order, but
    // they need not be adjacent.
    auto at = all.begin();
    for (const char* command : kDdemodSetup) {
        at = std::find(at, all.end(), std::string(command));
        ASSERT_NE(at, all.end()) << command;
    }
    // The modulation is sent once per part of the run: the QAM16 sweep, the QPSK sweep, then QAM16
    // again for the 1 GHz point.
    EXPECT_EQ(receivedStartingWith(*run.prowl(), "DDEMOD:MOD"),
              (std::vector<std::string>{"DDEMOD:MOD QAM16", "DDEMOD:MOD QPSK",
                                        "DDEMOD:MOD QAM16"}));
    const std::vector<std::string> centres =
        receivedStartingWith(*run.prowl(), "DDEMOD:FREQ:CENTER");
    // One centre command is sent per point, giving nine. Each carries the frequency in Hz with six
    // decimals.
    ASSERT_EQ(centres.size(), 9u);
    EXPECT_EQ(centres.front(), "DDEMOD:FREQ:CENTER 50000000.000000");
    EXPECT_EQ(centres.back(), "DDEMOD:FREQ:CENTER 1000000000.000000");
    // Prowl's last line releases it, and after the run the MZ device is open again on the bench.
    EXPECT_EQ(all.back(), "SYSTEM:CLOSE");
    EXPECT_TRUE(run.session().bench.mzDevice.isOpen());

    // The record: QAM16 pair i, QPSK pair M + i, the 1 GHz pair.
    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), c.model.recordBytes);
    // The file on disk must equal the session's record byte for byte.
    EXPECT_EQ(file, run.record().bytes());
    const int places[] = {0, 29, 30, c.evmPoints - 1};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(doubleAt(file, c.qam16Offset + 16 * places[j]), sweepHz[j]);
        EXPECT_EQ(doubleAt(file, c.qam16Offset + 16 * places[j] + 8), test->testPoints[j].actual_val);
        EXPECT_EQ(doubleAt(file, c.qpskOffset + 16 * places[j]), sweepHz[j]);
        EXPECT_EQ(doubleAt(file, c.qpskOffset + 16 * places[j] + 8),
                  test->testPoints[4 + j].actual_val);
    }
    // Place 1 (150 MHz) was not played, so its frequency slot stays zero.
    EXPECT_EQ(doubleAt(file, c.qam16Offset + 16), 0.0); // a point not played
    EXPECT_EQ(doubleAt(file, c.oneGHzOffset), 1e9);
    EXPECT_EQ(doubleAt(file, c.oneGHzOffset + 8), test->testPoints[8].actual_val);

    // The report names each row's modulation.
    const QVector<QStringList> rows = run.reportRows(test.get());
    ASSERT_EQ(rows.size(), 9);
    const char* const modulation[] = {"QAM16", "QAM16", "QAM16", "QAM16", "QPSK",
                                      "QPSK",  "QPSK",  "QPSK",  "QAM16"};
    for (int r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r].value(1), QString::fromLatin1(modulation[r])) << r;
    // A row holds the frequency in GHz, the modulation, the EVM, the spec and the verdict, each
    // with two decimals where numeric.
    EXPECT_EQ(rows[1], (QStringList{"2.95 GHz", "QAM16", "1.00", "3.00", "Pass"}));
    EXPECT_EQ(rows[8].value(0), QStringLiteral("1.00 GHz"));
    EXPECT_TRUE(run.reportText(test.get())
                    .contains(QStringLiteral("Tested at -10 dBm with 300 kHz frequency offset")));
}

TEST_P(XkdEvm, APoorModulatorFailsEveryPoint)
{
    const EvmModelCase& c = GetParam();
    // The unit's properties in the built-in bench are given 5 % EVM, which is above every limit
    // (4, 3 and 2.5). Place 40 yields three points: QAM16, QPSK and 1 GHz.
    ASSERT_TRUE(SuiteRun::loadBuiltInBenchWith("XKD", c.model.what, [](QJsonObject& unit) {
        QJsonObject properties = unit.value("properties").toObject();
        properties.insert("evmPercent", 5.0);
        unit.insert("properties", properties);
    }));
    SuiteRun run(c.model.kind);
    const std::string name = evmClass();
    auto test = bodyOnPoints<XkdEvmTest>(run, name.c_str(), {40});
    ASSERT_TRUE(run.run(test.get()));
    ASSERT_EQ(test->testPoints.size(), 3);
    EXPECT_EQ(SuiteRun::failedPoints(test.get()), 3);
    EXPECT_NEAR(test->testPoints[0].actual_val, 5.0, 0.1);
}

TEST_P(XkdEvm, AnImbalancedModulatorFailsThePointsItsBandHolds)
{
    const EvmModelCase& c = GetParam();
    // 2.575 to 3.425 GHz holds the carriers (300 kHz above) of 2.65 to 3.35 GHz.
    fault(c.model.unit, "iqImbalance", 0.1, 2.575e9, 3.425e9);
    SuiteRun run(c.model.kind);
    const std::string name = evmClass();
    // The places are 2.55, 2.65, 3.35 and 3.45 GHz. Their carriers, 300 kHz higher, fall inside
    // the band only for 2.65 and 3.35 GHz. The 1 GHz point lies outside the band and passes.
    auto test = bodyOnPoints<XkdEvmTest>(run, name.c_str(), {25, 26, 33, 34});
    ASSERT_TRUE(run.run(test.get()));
    ASSERT_EQ(test->testPoints.size(), 9);
    std::vector<bool> failed;
    for (const TestPoint& p : test->testPoints)
        failed.push_back(!p.pass);
    EXPECT_EQ(failed, (std::vector<bool>{false, true, true, false, false, true, true, false, false}));
}

// Each row gives the fault set on the Prowl server and the line the output must contain.
struct ProwlFailureCase
{
    const char* what;
    const char* fault;
    const char* line;
};

class XkdEvmProwl : public XkdSuite, public ::testing::WithParamInterface<ProwlFailureCase>
{
};

TEST_P(XkdEvmProwl, ProwlThatCannotServeEndsTheRunWithoutPointsOrFile)
{
    const ProwlFailureCase& c = GetParam();
    fault("prowl", c.fault, 1.0);
    SuiteRun run(DeviceName::XKD900A);
    CalTest* test = run.test("TestEVM_XKD900A");
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_TRUE(run.output(test).contains(QString::fromLatin1(c.line)))
        << run.output(test).join('\n').toStdString();
    // A failed hand-over leaves no results file and leaves the MZ device closed, unlike the good
    // run, which gets the analyzer back.
    EXPECT_TRUE(run.resultsFile().isEmpty());
    EXPECT_FALSE(run.session().bench.mzDevice.isOpen());
}

// "missing" expects the not-open line. "refuse" expects the line saying the device cannot be
// connected.
const ProwlFailureCase kProwlFailures[] = {
    {"missing", "missing", "Prowl not open."},
    {"refusing", "refuse", "Unable to connect MZ700/860 device #70342 in Prowl."},
};

// The operator is told, and the run measures on: the mode box's answer changes nothing.
TEST_F(XkdEvmProwl, AModeProwlDoesNotTakeIsShownAndTheRunGoesOn)
{
    nlohmann::json doc = nlohmann::json::parse(vtsim::BenchFile::builtInText());
    // The built-in bench is edited so that Prowl answers "sa" to the mode request, and the edited
    // document is then loaded.
    doc["prowl"]["instReply"] = "sa";
    ASSERT_TRUE(vtsim::SimBench::instance().load(doc.dump()));
    SuiteRun run(DeviceName::XKD80A);
    prompts.clear();
    auto test = bodyOnPoints<XkdEvmTest>(run, "TestEVM_XKD80A", {0});
    ASSERT_TRUE(run.run(test.get()));
    EXPECT_TRUE(test->passed) << run.output(test.get()).join('\n').toStdString();
    EXPECT_EQ(test->testPoints.size(), 3);
    // The first prompt is "Open Prowl."; the second is the error about the mode.
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(prompts.asked()[1].title, QStringLiteral("Error"));
    EXPECT_EQ(prompts.asked()[1].text, QStringLiteral("Prowl could not switch to required mode."));
}

INSTANTIATE_TEST_SUITE_P(Faults, XkdEvmProwl, ::testing::ValuesIn(kProwlFailures),
                         caseName<ProwlFailureCase>);

TEST_P(XkdEvm, AnAbortDuringTheQpskSweepKeepsTheLastRunAndLeavesTheAnalyzerClosed)
{
    const EvmModelCase& c = GetParam();
    SuiteRun run(c.model.kind);
    const std::string name = evmClass();
    auto test = bodyOnPoints<XkdEvmTest>(run, name.c_str(), {0, 1});
    ASSERT_TRUE(run.run(test.get()));
    // Places 0 and 1 give 2 QAM16 points, 2 QPSK points and the 1 GHz point, which is 5 in all.
    ASSERT_EQ(test->testPoints.size(), 5);
    const QVector<TestPoint> before = test->testPoints;
    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), c.model.recordBytes);

    const auto inQpsk = [&] {
        return run.output(test.get()).filter(QStringLiteral(", QPSK, ")).size() >= 1;
    };
    // The abort fires on the first QPSK output line. The points and the file of the earlier run
    // stay as they were, and the analyzer is not reopened.
    ASSERT_TRUE(run.abortWhen(test.get(), inQpsk));
    EXPECT_EQ(test->testPoints.size(), before.size());
    EXPECT_EQ(run.resultsFile(), file);
    EXPECT_FALSE(run.session().bench.mzDevice.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Models, XkdEvm, ::testing::ValuesIn(kEvmModels),
                         caseName<EvmModelCase>);

class XkdEvmRealTime : public XkdSuite
{
};

// Prowl's wait for the analyzer to come up polls once a second: an abort ends it at once.
TEST_F(XkdEvmRealTime, AnAbortWhileProwlWaitsForTheAnalyzerEndsTheRunWithinASecond)
{
    // With the "inactive" fault, Prowl never reports the analyzer active, so the run keeps polling
    // with the ACTive? query until the abort.
    fault("prowl", "inactive", 1.0);
    SuiteRun run(DeviceName::XKD80A);
    CalTest* test = run.test("TestEVM_XKD80A");
    const auto polling = [&] {
        for (const std::string& line : run.prowl()->received()) {
            if (line.rfind(":SYSTem:DEVice:ACTive?", 0) == 0)
                return true;
        }
        return false;
    };
    // Real time is turned on for the wait and set back to 0.0 afterwards, so the other tests keep
    // running without real waits.
    vtos::setTimeScale(1.0);
    double abortedWithinMs = 0.0;
    const bool aborted = run.abortWhen(test, polling, &abortedWithinMs);
    vtos::setTimeScale(0.0);
    EXPECT_TRUE(aborted);
    EXPECT_LT(abortedWithinMs, 1000.0);
    // No "Unable to connect" line appears, which shows the abort, not a timeout, ended the run.
    EXPECT_TRUE(run.output(test).filter(QStringLiteral("Unable to connect")).isEmpty());
    EXPECT_TRUE(test->testPoints.isEmpty());
}

class XkdEvmProduction : public XkdSuite
{
};

TEST_F(XkdEvmProduction, EachLimitIsScaledBy89PercentAndTheBandsSplitAt3GHz)
{
    for (const XkdModelCase& m : kXkdModels) {
        SCOPED_TRACE(m.what);
        SuiteRun run(m.kind, true);
        CalTest* test = run.test(className("TestEVM_", m).c_str());
        ASSERT_NE(test, nullptr);
        ASSERT_EQ(test->limits.size(), 5);
        // Each limit is multiplied by 0.89: 3 × 0.89 = 2.67, 4 × 0.89 = 3.56 and 2.5 × 0.89 =
        // 2.225. The order is QAM16 low and high, QPSK low and high, then the 1 GHz point.
        const double expected[] = {2.67, 3.56, 2.67, 3.56, 2.225};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(test->limits[i], expected[i], 1e-9) << i;
        // The first argument picks the sweep, where false means QAM16 (indices 0 and 1) and true
        // means QPSK (indices 2 and 3). Exactly 3 GHz already takes the upper limit.
        EXPECT_EQ(XkdEvmTest::sweepLimitIndex(false, 2.95e9), 0);
        EXPECT_EQ(XkdEvmTest::sweepLimitIndex(false, 3e9), 1);
        EXPECT_EQ(XkdEvmTest::sweepLimitIndex(true, 2.95e9), 2);
        EXPECT_EQ(XkdEvmTest::sweepLimitIndex(true, 3.05e9), 3);
    }
}

} // namespace
