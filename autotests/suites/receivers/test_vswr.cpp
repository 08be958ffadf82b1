// The MZ860 VSWR test runs as the program runs it on the simulated bench, with the lab network
// analyzer's stored calibration and the operator's guided calibration scripted: catalogue facts,
// full runs, the results record and file, limits, the input-match fault failing exactly its
// points, short replies, the calibration-set cases and aborts.
#include "CaseName.h"
#include "ReceiverBenchCases.h"

#include "session/RizovOziData.h"
#include "suites/receivers/MzVswrTest.h"

#include "VnaCalSets.h"

#include <QDate>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>

namespace {

using vtsim::SimBench;

constexpr const char* kVswrClass = "TestVSWR_MZ860";
constexpr const char* kVswrVna = "GPIB0::16::INSTR";
constexpr const char* kVswrSet = "MZ860_FC_VSWR_Test";
constexpr int kVswrArea = 280152;

// Frequency of point i: 45 MHz plus i steps of 54.31875 MHz. For example, i = 800 gives 45 + 43455
// = 43500 MHz, which is the last row of the 801-point run. i = 751 gives 40838.38 MHz, which is
// the last row of the 752-point option run.
double vswrHz(int i)
{
    return 45e6 + i * 54.31875e6;
}

// Fixture shared by every VSWR case. It reaches the simulated analyzer's stored calibration sets
// at kVswrVna and scripts the operator's answer to the calibration box.
class Vswr : public ReceiverBench
{
protected:
    // The stored set of the test's name, changed as the case needs.
    static void editVswrSet(const std::function<void(vtsim::VnaCalSet&)>& edit)
    {
        // The edit is applied to every set named kVswrSet, and the whole list is written back. If
        // no set has that name, the list is written back unchanged.
        vtsim::VnaCalSets sets(SimBench::instance(), kVswrVna);
        std::vector<vtsim::VnaCalSet> all = sets.sets();
        for (vtsim::VnaCalSet& s : all) {
            if (s.name == kVswrSet)
                edit(s);
        }
        sets.setSets(all);
    }

    static std::vector<std::string> setNames()
    {
        std::vector<std::string> names;
        for (const vtsim::VnaCalSet& s : vtsim::VnaCalSets(SimBench::instance(), kVswrVna).sets())
            names.push_back(s.name);
        return names;
    }

    // Compares against the names read fresh from the analyzer, so it sees retirements and renames
    // made during the run.
    static bool hasSet(const QString& name)
    {
        const std::vector<std::string> names = setNames();
        return std::find(names.begin(), names.end(), name.toStdString()) != names.end();
    }

    // The operator's calibration: what the box said, then the analyzer calibrated at the
    // stimulus the run set (or at another stop frequency), and OK.
    void calibrateWhenAsked(double otherStopHz = 0.0)
    {
        // The answer is registered before the run, so it is used only when the test opens a
        // dialog. The box text and the dialog widths are kept for the later checks.
        prompts.answerDialog([this, otherStopHz](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            alertText = box != nullptr ? box->text() : QString();
            alertWidth = dialog->minimumSizeHint().width();
            alertMinimumWidth = dialog->minimumWidth();
            // Moving the stop before calibrating makes the new calibration cover a different
            // stimulus from the one the run set. This drives the calibration-failed path.
            if (otherStopHz > 0.0) {
                vtsim::VnaCalSets sets(SimBench::instance(), kVswrVna);
                vtsim::VnaStimulus stimulus = sets.stimulus();
                stimulus.stopHz = otherStopHz;
                sets.setStimulus(stimulus);
            }
            SimBench::instance().calibrateVna(kVswrVna);
            // Ok is what lets the test go on to measure after the operator's calibration.
            return int(QMessageBox::Ok);
        });
    }

    QString alertText;
    int alertWidth = 0;
    int alertMinimumWidth = 0;
};

// Lets each parameterised group reuse the Vswr helpers with its own case struct.
template <class Case> class VswrCases : public Vswr, public ::testing::WithParamInterface<Case>
{
};

// --- Facts and equipment

struct VswrFactsCase
{
    const char* what;
    DeviceName kind;
    bool option;
};

using VswrFacts = VswrCases<VswrFactsCase>;

// Equipment is checked twice. A bare session built from preferences has neither the device under
// test nor the analyzer. A suite run has both until its analyzer is removed.
TEST_P(VswrFacts, CatalogueTitleAndMissingList)
{
    const VswrFactsCase& c = GetParam();
    {
        Preferences prefs;
        const std::unique_ptr<ModelSession> session = ModelSession::build(c.kind, &prefs);
        auto* found = dynamic_cast<MzVswrTest*>(SuiteRun::find(*session, kVswrClass));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, QStringLiteral("VSWR"));
        EXPECT_EQ(found->hasIfOutputOption, c.option);
        // The bare session has no bench equipment, so both missing lines appear, device under test
        // first.
        EXPECT_FALSE(found->checkEquipment(false));
        EXPECT_EQ(found->missingText,
                  QStringLiteral("Missing DUT\nMissing Vector Network Analyzer\n"));
    }
    // The bench suite connects the equipment, so only removing the VNA brings back its single
    // missing line.
    const auto run = suite(c.kind);
    CalTest* test = run->test(kVswrClass);
    EXPECT_TRUE(test->checkEquipment(true));
    run->removeEquipment(StandardType::Vna);
    EXPECT_FALSE(test->checkEquipment(true));
    EXPECT_EQ(test->missingText, QStringLiteral("Missing Vector Network Analyzer\n"));
}

INSTANTIATE_TEST_SUITE_P(Sessions, VswrFacts,
                         ::testing::Values(VswrFactsCase{"B", DeviceName::MZ860B, false},
                                           VswrFactsCase{"C", DeviceName::MZ860C, false},
                                           VswrFactsCase{"B_option", DeviceName::MZ860BOptIF, true},
                                           VswrFactsCase{"C_option", DeviceName::MZ860COptIF,
                                                         true}),
                         caseName<VswrFactsCase>);

// --- Runs on the default bench

struct VswrRunCase
{
    const char* what;
    DeviceName kind;
    int points;
    const char* lastRow;
};

using VswrRuns = VswrCases<VswrRunCase>;

// One output line, one point and one report row per frequency. Limits are checked at the band
// edges, and the results file is compared byte for byte with the record.
TEST_P(VswrRuns, PassWithTheirPointsAndRecordArea)
{
    const VswrRunCase& c = GetParam();
    const auto run = suite(c.kind);
    // Clearing the prompts here means any count taken later covers only the dialogs this test
    // opens.
    prompts.clear(); // the station's own questions
    CalTest* test = run->test(kVswrClass);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed)
        << run->output(test).filter(QStringLiteral("Fail")).join('\n').toStdString();
    // The suite's stored set is within its age limit, so no calibration box is expected.
    EXPECT_EQ(prompts.count(), 0) << "the stored set is a day old";
    ASSERT_EQ(test->testPoints.size(), c.points);

    const QStringList lines = run->output(test);
    ASSERT_EQ(lines.size(), c.points);
    const TestPoint& first = test->testPoints.first();
    EXPECT_EQ(lines.first(), QString::asprintf("Frequency 45.00 MHz  VSWR %.3f  Spec %.1f  Pass",
                                               first.actual_val, test->limits[0]));
    for (int i = 0; i < c.points; ++i) {
        const TestPoint& p = test->testPoints[i];
        EXPECT_EQ(p.frequency, vswrHz(i));
        EXPECT_GT(p.actual_val, 1.0);
        EXPECT_LT(p.actual_val, 1.5);
        EXPECT_FALSE(p.uses_min);
        EXPECT_TRUE(p.uses_max);
    }
    // Below 10 GHz, below 20 GHz, from 20 GHz.
    for (auto [i, limit] : {std::pair<int, int>{183, 0}, {184, 1}, {367, 1}, {368, 2}})
        EXPECT_EQ(test->testPoints[i].max_val, test->limits[limit]) << i;

    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), c.points);
    EXPECT_EQ(rows.first().first(), QStringLiteral("45.00"));
    // The report's last row has the frequency, the value, the from-20-GHz limit and the verdict,
    // each number printed to two decimals.
    EXPECT_EQ(rows.last(),
              (QStringList{QString::fromLatin1(c.lastRow),
                           QString::asprintf("%.2f", test->testPoints.last().actual_val),
                           QString::asprintf("%.2f", test->limits[2]), QStringLiteral("Pass")}));

    // The file is the record; with the option the area's entries past the last assessed one
    // hold copies of it.
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    // The VSWR area holds 801 entries of 16 bytes: the frequency double, then the value double.
    // That is 12816 bytes starting at 280152, which ends inside the 295496-byte file.
    ASSERT_EQ(file.size(), 295496);
    const RizovOziData& record = run->record();
    EXPECT_EQ(record.sectionOffset(record.section("VSWR")), kVswrArea);
    for (int i = 0; i < 801; ++i) {
        // With 752 points, entries 752 to 800 repeat point 751. With 801 points, every entry is
        // its own point.
        const int from = std::min(i, c.points - 1);
        ASSERT_EQ(recordDouble(file, kVswrArea + 16 * i), vswrHz(from)) << i;
        ASSERT_EQ(recordDouble(file, kVswrArea + 16 * i + 8), test->testPoints[from].actual_val)
            << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, VswrRuns,
                         ::testing::Values(VswrRunCase{"B", DeviceName::MZ860B, 801, "43500.00"},
                                           VswrRunCase{"C_option", DeviceName::MZ860COptIF, 752,
                                                       "40838.38"}),
                         caseName<VswrRunCase>);

// --- Limits

TEST_F(Vswr, ProductionLimitsAre002BelowTheFile)
{
    // With production on, the middle limit drops from 2.0 to 1.98, so production limits sit 0.02
    // below the stored values.
    for (bool production : {false, true}) {
        const auto run = suite(DeviceName::MZ860B, production);
        CalTest* test = run->test(kVswrClass);
        ASSERT_EQ(test->limits.size(), 3);
        EXPECT_DOUBLE_EQ(test->limits[1], production ? 1.98 : 2.0);
    }
    Preferences prefs;
    prefs.isProduction = true;
    const std::unique_ptr<ModelSession> session = ModelSession::build(DeviceName::MZ860C, &prefs);
    CalTest* test = SuiteRun::find(*session, kVswrClass);
    // Loading limits in a production session applies the same 0.02 cut: a file value of 2.0
    // becomes 1.98.
    ASSERT_TRUE(test->loadLimits(
        QJsonObject{{"name", test->limitsName}, {"limits", QJsonArray{2.0, 2.0, 2.0}}}));
    EXPECT_DOUBLE_EQ(test->limits[0], 1.98);
}

// A VSWR exactly at its limit fails: without reading noise the run reads the same again.
TEST_F(Vswr, ValueEqualToItsLimitFails)
{
    // With every noise source at zero, a second run reads exactly the same value. The equality
    // case can then be set up from the first reading.
    const auto run = suite(DeviceName::MZ860B, false, [](nlohmann::json& bench) {
        bench["measurementNoiseDb"] = 0.0;
        for (auto& i : bench["instruments"])
            i["noiseDb"] = 0.0;
    });
    CalTest* test = run->test(kVswrClass);
    ASSERT_TRUE(run->run(test));
    ASSERT_TRUE(test->passed);
    const double at = test->testPoints[100].actual_val;
    // Setting all three limits to point 100's reading covers that point whichever band it falls
    // in.
    test->limits = {at, at, at};
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(test->testPoints[100].actual_val, at);
    // The point fails at equality, so a pass needs the value strictly below its maximum.
    EXPECT_FALSE(test->testPoints[100].pass);
}

// --- Faults

struct VswrFaultCase
{
    const char* what;
    DeviceName kind;
    const char* unit;
    int failed;
};

using VswrFaults = VswrCases<VswrFaultCase>;

// A worse input match from 20 GHz fails exactly the points from 20 GHz.
TEST_P(VswrFaults, ReturnLossFailsItsBand)
{
    const VswrFaultCase& c = GetParam();
    const auto run = suite(c.kind);
    vtsim::Fault f;
    f.name = "returnLoss";
    f.target = c.unit;
    // The -15 return loss applies only from minHz, so only the points at 20 GHz and above should
    // fail.
    f.value = -15.0;
    f.minHz = 20e9;
    SimBench::instance().setFault(f);
    CalTest* test = run->test(kVswrClass);
    ASSERT_TRUE(run->run(test));
    // Failures start at index 368. That gives 801 - 368 = 433 failures on the plain unit and 752 -
    // 368 = 384 with the option.
    EXPECT_EQ(failedPoints(test), c.failed);
    for (const TestPoint& p : test->testPoints)
        EXPECT_EQ(p.pass, p.frequency < 20e9) << p.frequency;
    // The two spaces before Fail match the output line's layout, so only verdict fields are
    // counted.
    EXPECT_EQ(run->output(test).filter(QStringLiteral("  Fail")).size(), c.failed);
}

INSTANTIATE_TEST_SUITE_P(Units, VswrFaults,
                         ::testing::Values(VswrFaultCase{"B", DeviceName::MZ860B, "MZ:86031", 433},
                                           VswrFaultCase{"B_option", DeviceName::MZ860BOptIF,
                                                         "MZ:86142", 384}),
                         caseName<VswrFaultCase>);

// Early ends: the run finishes failed with its line and no points, the last results kept.
struct VswrEarlyCase
{
    const char* what;
    std::function<void()> fault;
    const char* line;
};

using VswrEarlyEnd = VswrCases<VswrEarlyCase>;

TEST_P(VswrEarlyEnd, KeepsTheLastResults)
{
    const VswrEarlyCase& c = GetParam();
    const auto run = suite(DeviceName::MZ860B);
    prompts.clear(); // the station's own questions
    CalTest* test = run->test(kVswrClass);
    ASSERT_TRUE(run->run(test));
    // These copies come from a good first run. An early end must leave both record and file
    // untouched.
    const QByteArray record = run->record().bytes();
    const QByteArray file = run->resultsFile();

    c.fault();
    ASSERT_TRUE(run->run(test));
    // The early end's reason is the last output line. The run asks the operator nothing and clears
    // its points.
    EXPECT_EQ(run->output(test).last(), QString::fromLatin1(c.line));
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(run->record().bytes(), record);
    EXPECT_EQ(run->resultsFile(), file);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VswrEarlyEnd,
    ::testing::Values(
        VswrEarlyCase{"short_reply",
                      [] { SimBench::instance().setFault("shortReply", kVswrVna, 800); },
                      "VNA sweep has too few points."},
        VswrEarlyCase{"analyzer_to_40GHz",
                      [] { SimBench::instance().setFault("maxFrequencyHz", kVswrVna, 40e9); },
                      "VNA has insufficient frequency range."}),
    caseName<VswrEarlyCase>);

// --- The calibration set

struct VswrCalCase
{
    const char* what;
    std::function<void(vtsim::VnaCalSet&)> edit;
    // The prefix "VNA cal required: " is added before this reason on the first output line.
    const char* reason;       // null: the set is used as it is
    int retiredDaysAgo;       // the date in the retired set's name; -1: none retired
    double otherStopHz = 0.0; // the operator calibrates at this stop instead
};

using VswrCalibration = VswrCases<VswrCalCase>;

// Each case edits the stored set first. A usable set gives a plain 801-line pass. Otherwise one
// calibration box appears, the old set is retired under a dated name, and the operator's new set
// is used.
TEST_P(VswrCalibration, UsedOrRenewedByTheOperator)
{
    const VswrCalCase& c = GetParam();
    const auto run = suite(DeviceName::MZ860B);
    // The edit runs after the suite is built, so it changes the set the run will find, not the
    // suite's setup.
    editVswrSet(c.edit);
    prompts.clear(); // the station's own questions
    if (c.reason != nullptr)
        calibrateWhenAsked(c.otherStopHz);
    CalTest* test = run->test(kVswrClass);
    ASSERT_TRUE(run->run(test));
    const QStringList lines = run->output(test);
    ASSERT_FALSE(lines.isEmpty());

    if (c.reason == nullptr) {
        EXPECT_EQ(prompts.count(), 0);
        EXPECT_EQ(lines.size(), 801);
        EXPECT_TRUE(test->passed);
        return;
    }
    EXPECT_EQ(lines.first(), QStringLiteral("VNA cal required: ") + c.reason);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("VNA Cal Invalid"));
    // The box is owned by the test's page.
    EXPECT_EQ(prompts.last().parent, test->page);
    EXPECT_TRUE(alertText.startsWith(
        "Please perform a calibration of the VNA by following these steps:\n\n** You will need "
        "the 85056D Calibration Kit **\n\n1) From the menu bar"));
    EXPECT_TRUE(alertText.endsWith(
        "7) Connect the VNA to the RF IN port on the MZ860.\n8) Click Ok to continue test."));
    EXPECT_EQ(alertMinimumWidth, 600);
    // The hint is checked as well as the minimum, so the laid-out box really reaches 600 pixels.
    EXPECT_GE(alertWidth, 600);

    // The retired name ends in the date of the set's description, written as M-d-yyyy without
    // leading zeros. With -1 no such set must exist.
    const QString retired = QStringLiteral("MZ860_FC_VSWR_Test_LOG_") +
                            QDate::currentDate().addDays(-c.retiredDaysAgo).toString("M-d-yyyy");
    EXPECT_EQ(hasSet(retired), c.retiredDaysAgo >= 0) << retired.toStdString();

    vtsim::VnaCalSets sets(SimBench::instance(), kVswrVna);
    if (c.otherStopHz > 0.0) {
        // The operator calibrated at another stop, so the run stops before measuring, with no
        // points.
        EXPECT_EQ(lines.last(), QStringLiteral("VNA calibration failed."));
        EXPECT_TRUE(test->testPoints.isEmpty());
        EXPECT_FALSE(test->passed);
        return;
    }
    // 802 lines: the cal-required line plus one line per point.
    EXPECT_EQ(lines.size(), 802);
    EXPECT_TRUE(test->passed);
    const auto active = sets.active();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->name, kVswrSet);
    // The renewed set keeps the test's name and carries today's date as its description. That is
    // how its age is read on the next run.
    EXPECT_EQ(QString::fromStdString(active->description),
              QDate::currentDate().toString(QStringLiteral("M-d-yyyy")));

    // The new set is used by the next run, with no operator.
    prompts.clear();
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(prompts.count(), 0);
    // The pane is not cleared between runs, so the second run only appends its 801 lines.
    EXPECT_EQ(run->output(test).size(), lines.size() + 801); // the pane keeps the first run's
}

INSTANTIATE_TEST_SUITE_P(
    Sets, VswrCalibration,
    ::testing::Values(
        VswrCalCase{"aged_7_days",
                    [](vtsim::VnaCalSet& s) { s.description = vtsim::vnaDateText(-7); }, nullptr,
                    -1},
        VswrCalCase{"aged_8_days",
                    [](vtsim::VnaCalSet& s) { s.description = vtsim::vnaDateText(-8); },
                    "Cal expired", 8},
        VswrCalCase{"stop_43_499GHz", [](vtsim::VnaCalSet& s) { s.stopHz = 43.499e9; },
                    "Stop freqs do not match", 0},
        VswrCalCase{"missing", [](vtsim::VnaCalSet& s) { s.name = "Someone_Else"; },
                    "No previous cal found", -1},
        VswrCalCase{"calibrated_at_another_stop",
                    [](vtsim::VnaCalSet& s) { s.description = vtsim::vnaDateText(-8); },
                    "Cal expired", 8, 43e9}),
    caseName<VswrCalCase>);

// Two retirements on one day keep both retired sets, each under a name of its own.
TEST_F(Vswr, TwoRetirementsADayKeepBothSets)
{
    // "factory" holds no date, so each run reports the date as not found and retires the set.
    const auto undated = [](vtsim::VnaCalSet& s) { s.description = "factory"; };
    const QString today =
        QStringLiteral("MZ860_FC_VSWR_Test_LOG_") + QDate::currentDate().toString("M-d-yyyy");
    const auto run = suite(DeviceName::MZ860B);
    prompts.clear(); // the station's own questions
    editVswrSet(undated);
    CalTest* test = run->test(kVswrClass);
    calibrateWhenAsked();
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(run->output(test).first(), QStringLiteral("VNA cal required: Date not found"));
    // Re-dating the renewed set forces a second retirement on the same day. That one must take the
    // _2 suffix instead of overwriting the first.
    editVswrSet(undated);
    calibrateWhenAsked();
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(prompts.count(), 2);
    EXPECT_TRUE(hasSet(today));
    EXPECT_TRUE(hasSet(today + QStringLiteral("_2")));
    EXPECT_TRUE(hasSet(QString::fromLatin1(kVswrSet)));
}

// --- Abort

// In real time, Abort ends a run that waits for an analyzer that does not answer; the run
// ends aborted, its last points, record and file kept.
TEST_F(Vswr, AbortInASilentAnalyzerReadKeepsTheLastResults)
{
    const auto run = suite(DeviceName::MZ860C);
    CalTest* test = run->test(kVswrClass);
    ASSERT_TRUE(run->run(test));
    const QVector<TestPoint> points = test->testPoints;
    const QByteArray record = run->record().bytes();
    const QByteArray file = run->resultsFile();
    const int lines = run->output(test).size();

    // The analyzer stops answering, so the run blocks in its read until aborted.
    SimBench::instance().setFault("silent", kVswrVna);
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&] { finished = true; });
    // Scale 1.0 runs the run's waits in real time, so the 300 ms elapsed condition can fire while
    // the read is still pending. The scale is set back to 0.0 right after.
    vtos::setTimeScale(1.0);
    QElapsedTimer started;
    started.start();
    double abortedWithinMs = -1.0;
    EXPECT_TRUE(run->abortWhen(
        test, [&] { return started.elapsed() > 300; }, &abortedWithinMs));
    vtos::setTimeScale(0.0);
    EXPECT_GE(abortedWithinMs, 0.0);
    // The abort must land within a second of being asked for.
    EXPECT_LT(abortedWithinMs, 1000.0);
    // An aborted run does not emit testJustFinished.
    EXPECT_FALSE(finished);
    EXPECT_EQ(run->output(test).mid(lines), QStringList{QStringLiteral("Test aborted")});
    EXPECT_EQ(test->testPoints.size(), points.size());
    // The verdict, points, record and file are all still those of the earlier good run. The only
    // trace of the abort is the one appended line.
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(run->record().bytes(), record);
    EXPECT_EQ(run->resultsFile(), file);
}

} // namespace
