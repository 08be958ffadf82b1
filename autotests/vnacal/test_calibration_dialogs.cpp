// The interactive calibration dialogs on the simulated YLM700: standards picked through the
// prompt service, swept while the event loop turns, stored into the calibration record by their
// frequency ranges, and the record they leave corrects the analyzer's sweeps.
#include "ScriptedPrompts.h"
#include "VnaBench.h"

#include "vnacal/Calibration.h"
#include "vnacal/SweepController.h"
#include "vnacal/TraceMath.h"
#include "vnacal/editors/CalKitEditor.h"
#include "vnacal/editors/CalKitWizard.h"
#include "vnacal/editors/CalSetupDlg.h"
#include "vnacal/editors/ClassEditor.h"
#include "vnacal/editors/SOLCalDlg.h"
#include "vnacal/editors/SOLTCalDlg.h"
#include "vnacal/editors/StandardEditor.h"
#include "vnacal/editors/StandardMaps.h"
#include "vnacal/editors/StandardSelector.h"
#include "vnacal/editors/UnitText.h"
#include "vnacal/editors/VNACalStdPicker.h"
#include "vnacal/editors/VNAChannel.h"
#include "vnacal/editors/VNAPortExtensionDialog.h"
#include "vnacal/editors/VTLineEdits.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using vnacal::Calibration;
// Map entries compare field by field (found by QList's comparison in their namespace).
namespace vnacal {
// All four fields must match exactly. This lets whole maps be compared against literal
// expectations in the tests below.
static bool operator==(const StdMapEntry& a, const StdMapEntry& b)
{
    return a.Std == b.Std && a.Priority == b.Priority && a.StartFreq == b.StartFreq &&
           a.StopFreq == b.StopFreq;
}
} // namespace vnacal

using vnacal::CalStandard;
using vnacal::StdMap;
using vnacal::StdMapEntry;
using vnacal::Stimulus;
using vnacal::SweepController;
using vnacal::SweepData;
using vnacal::Trace;
using vtsim::SimBench;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Renders each entry as {id, priority, start MHz, stop MHz}, only for the failure messages.
std::string mapText(const StdMap& map)
{
    std::string out;
    for (const StdMapEntry& e : map)
        out += "{" + std::to_string(e.Std) + ", " + std::to_string(e.Priority) + ", " +
               std::to_string(e.StartFreq / 1e6) + ", " + std::to_string(e.StopFreq / 1e6) + "}";
    return out;
}

// ---- Standard maps and the copy within a range ------------------------------------------------

struct MapUpdateCase
{
    const char* name;
    StdMap before;
    int id;
    double start;
    double stop;
    StdMap after;
};

// Entries read {standard, priority, start, stop}, where priority 0 is the latest. In "new standard
// pushes back every other", 9 takes priority 0 and every other entry gains one (2→3, 0→1, 1→2). 9
// goes before 7 because 2.5e9 is below 3e9. In "re-measured", 7 had priority 1, so only 6
// (priority 0) moves back. The range passed for a standard already in the map is ignored.
TEST(CalStandardMaps, UpdatePutsTheLatestStandardInFrontAndKeepsStartOrder)
{
    const MapUpdateCase cases[] = {
        {"empty map", {}, 5, 1e9, 2e9, {{5, 0, 1e9, 2e9}}},
        {"new standard after",
         {{5, 0, 1e9, 2e9}},
         6,
         1.5e9,
         3e9,
         {{5, 1, 1e9, 2e9}, {6, 0, 1.5e9, 3e9}}},
        {"new standard before",
         {{5, 0, 1e9, 2e9}},
         6,
         0.5e9,
         3e9,
         {{6, 0, 0.5e9, 3e9}, {5, 1, 1e9, 2e9}}},
        {"equal start goes in front",
         {{5, 0, 1e9, 2e9}},
         6,
         1e9,
         3e9,
         {{6, 0, 1e9, 3e9}, {5, 1, 1e9, 2e9}}},
        {"same standard again keeps its range",
         {{5, 0, 1e9, 2e9}},
         5,
         7e9,
         8e9,
         {{5, 0, 1e9, 2e9}}},
        {"re-measured pushes back only those in front",
         {{5, 2, 1e9, 2e9}, {6, 0, 2e9, 3e9}, {7, 1, 3e9, 4e9}, {8, 3, 4e9, 5e9}},
         7,
         0.0,
         0.0,
         {{5, 2, 1e9, 2e9}, {6, 1, 2e9, 3e9}, {7, 0, 3e9, 4e9}, {8, 3, 4e9, 5e9}}},
        {"new standard pushes back every other",
         {{5, 2, 1e9, 2e9}, {6, 0, 2e9, 3e9}, {7, 1, 3e9, 4e9}},
         9,
         2.5e9,
         6e9,
         {{5, 3, 1e9, 2e9}, {6, 1, 2e9, 3e9}, {9, 0, 2.5e9, 6e9}, {7, 2, 3e9, 4e9}}},
    };
    for (const MapUpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        StdMap map = c.before;
        vnacal::updateStdMap(map, c.id, c.start, c.stop);
        EXPECT_TRUE(map == c.after) << mapText(map) << " expected " << mapText(c.after);
    }
}

TEST(CalStandardMaps, CoverageChainsTheEntriesWithoutGaps)
{
    struct CoverCase
    {
        const char* name;
        StdMap map;
        double start;
        double stop;
        bool covered;
    };
    // The entries must meet end to start across the asked range: 10 MHz to 6 GHz, then 6 GHz to 20
    // GHz. A range that starts below the first entry or ends past the last one is not covered, and
    // neither is a 5–6 GHz hole.
    const StdMap lowThenHigh = {{1, 1, 10e6, 6e9}, {2, 0, 6e9, 20e9}};
    const CoverCase cases[] = {
        {"empty", {}, 10e6, 20e9, false},
        {"low band only", {{1, 0, 10e6, 6e9}}, 10e6, 20e9, false},
        {"high band only", {{2, 0, 6e9, 20e9}}, 10e6, 20e9, false},
        {"both bands", lowThenHigh, 10e6, 20e9, true},
        {"both, measured the other way round",
         {{1, 0, 10e6, 6e9}, {2, 1, 6e9, 20e9}},
         10e6,
         20e9,
         true},
        {"a gap", {{1, 0, 10e6, 5e9}, {2, 1, 6e9, 20e9}}, 10e6, 20e9, false},
        {"starts below the first entry", lowThenHigh, 1e6, 20e9, false},
        {"ends past the last", lowThenHigh, 10e6, 21e9, false},
        {"inside one entry", {{3, 0, 0.0, 999e9}}, 40e6, 20e9, true},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vnacal::stdMapCovers(c.map, c.start, c.stop), c.covered);
    }
}

TEST(CalStandardMaps, CopyTakesThePointsWithinTheRangeAndStopsAtTheShorterTrace)
{
    // Point i is copied only when f[i] lies within [fMin, fMax], with both ends included. {9, 9}
    // marks a point left untouched, and copying stops at whichever trace is shorter.
    const QVector<double> f = {1e9, 2e9, 3e9, 4e9};
    const Trace source = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    struct CopyCase
    {
        const char* name;
        Trace source;
        int destinationSize;
        double fMin;
        double fMax;
        Trace expected;
    };
    const CopyCase cases[] = {
        {"whole range", source, 4, 0.0, 999e9, source},
        {"ends included", source, 4, 2e9, 3e9, {{9, 9}, {2, 2}, {3, 3}, {9, 9}}},
        {"nothing within", source, 4, 5e9, 6e9, {{9, 9}, {9, 9}, {9, 9}, {9, 9}}},
        {"short source", {{1, 1}, {2, 2}}, 4, 0.0, 999e9, {{1, 1}, {2, 2}, {9, 9}, {9, 9}}},
        {"short destination", source, 2, 0.0, 999e9, {{1, 1}, {2, 2}}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Trace destination(c.destinationSize, {9, 9});
        vnacal::copyTraceInRange(c.source, destination, f, c.fMin, c.fMax);
        EXPECT_EQ(destination, c.expected);
    }
}

// ---- The set-up dialog ------------------------------------------------------------------------

TEST(CalSetupDialog, ThePortIsChosenForSolOnlyAndAcceptWritesTypeAndPort)
{
    struct SetupCase
    {
        int type;
        bool portEnabled;
        int port;
    };
    // Only type 1 enables the port box. For the other types the port written is 0 even though the
    // box is set to 1 before accepting.
    const SetupCase cases[] = {{0, false, 0}, {1, true, 1}, {2, false, 0}};
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.type);
        Calibration calibration;
        CalSetupDlg dialog(&calibration);
        dialog.typeBox()->setCurrentData(c.type);
        // The type is set before calTypeUpdated runs, so the port box's enabled state is checked
        // after the dialog has reacted to the new type.
        dialog.calTypeUpdated();
        EXPECT_EQ(dialog.portBox()->isEnabled(), c.portEnabled);
        dialog.portBox()->setCurrentData(1);
        dialog.verifyCalSetup();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(calibration.CalType, c.type);
        EXPECT_EQ(calibration.CalPort, c.port);
    }
}

// ---- Calibrations on the simulated analyzer ---------------------------------------------------

// The picker answered by pressing the Select button of a standard; the IDs it offered are kept.
ScriptedPrompts::Answer pick(int id, QList<int>* offered = nullptr)
{
    // Runs when the picker is shown. Any other dialog is rejected. Every button carrying a
    // "std_id" property is recorded when a list is given, and the one matching `id` is clicked.
    // The picker's result after that click is what the prompt returns.
    ScriptedPrompts::Answer a;
    a.fillIn = [id, offered](QDialog* dialog) {
        auto* picker = qobject_cast<VNACalStdPicker*>(dialog);
        if (picker == nullptr)
            return int(QDialog::Rejected);
        for (QPushButton* button : picker->findChildren<QPushButton*>()) {
            const QVariant std = button->property("std_id");
            if (offered != nullptr && std.isValid())
                offered->append(std.toInt());
            if (std.isValid() && std.toInt() == id)
                button->click();
        }
        return picker->result();
    };
    return a;
}

// The analyzer's factory standards: short 1, open 2, load 3, flush thru 4.
vnacal::CalKit benchKit()
{
    // The Open, Short, Load and Thru lists are the IDs the picker can offer for each step, with
    // one standard per class.
    vnacal::CalKit kit;
    kit.name = QStringLiteral("Bench kit");
    CalStandard shortStd;
    shortStd.ID = 1;
    shortStd.Type = CalStandard::Short;
    shortStd.Delay = 25.0;
    shortStd.L0 = 5.0;
    CalStandard openStd;
    openStd.ID = 2;
    openStd.Type = CalStandard::Open;
    openStd.Delay = 30.0;
    openStd.C0 = 15.0;
    CalStandard loadStd;
    loadStd.ID = 3;
    loadStd.Type = CalStandard::Load;
    CalStandard thruStd;
    thruStd.ID = 4;
    thruStd.Type = CalStandard::Thru;
    kit.standards << shortStd << openStd << loadStd << thruStd;
    kit.Open = {2};
    kit.Short = {1};
    kit.Load = {3};
    kit.Thru = {4};
    return kit;
}

Stimulus calStimulus()
{
    // With averaging on and a count of 4, each measurement takes four sweeps of 401 points, which
    // the SOLT test counts through ylmBeginSweep().
    Stimulus s;
    s.StartFreq = 40e6;
    s.StopFreq = 20e9;
    s.Span = s.StopFreq - s.StartFreq;
    s.CenterFreq = (s.StartFreq + s.StopFreq) / 2;
    s.SweepPoints = 401;
    s.IFBW = 1000.0;
    s.AvgEnabled = true;
    s.AvgCount = 4;
    return s;
}

// Counts exact matches only, so the arguments must be written as the bench records them.
int countOf(const std::vector<std::string>& commands, const std::string& command)
{
    return int(std::count(commands.begin(), commands.end(), command));
}

class CalDialogTest : public VnaBench
{
protected:
    void SetUp() override
    {
        VnaBench::SetUp();
        calibration.stimulus = calStimulus();
        calibration.calKit = benchKit();
        // The controller drives the analyzer that the base fixture has just opened. Without the
        // attach, no dialog could sweep.
        ASSERT_TRUE(controller.attach(analyzer.handle()));
    }

    // Presses a measure button with the standard connected and the picker answered (id -1:
    // no picker is expected).
    template <typename Dialog>
    void measure(Dialog& dialog, int step, const char* connection, int id)
    {
        // The connection and the picker's answer must be in place before the click, because the
        // click runs the picker and the sweep before it returns. The command log is cleared so
        // commands() afterwards holds only this step's traffic.
        connect(connection);
        if (id >= 0)
            prompts.answer(pick(id));
        SimBench::instance().clearCommands();
        dialog.measureButton(step)->click();
    }

    // One sweep of the calibration's stimulus corrected with the record's terms.
    vnacal::SParams correctedSweep(const char* connection, bool hdr)
    {
        // The record is marked valid and its correction terms are built for its own stimulus. A
        // separate controller then sweeps all four parameters once, and that sweep is corrected
        // into `out`.
        connect(connection);
        calibration.valid = true;
        calibration.BuildCorrections(calibration.stimulus);
        EXPECT_TRUE(calibration.correctionOn);
        SweepController sweeper;
        EXPECT_TRUE(sweeper.attach(analyzer.handle()));
        sweeper.configureTwoPort(calibration.stimulus, true, true, true, hdr, hdr);
        const SweepData sweep = sweeper.getSweep();
        vnacal::SParams out;
        calibration.applyCorrection(out, sweep, false);
        return out;
    }

    Calibration calibration;
    SweepController controller;
    ScriptedPrompts prompts;
};

// Steps in order: port 1 short, open and load; port 2 short, open and load; thru; isolation. An ID
// of -1 means no picker is answered for that step.
const char* const kSoltConnections[8] = {"short,load", "open,load", "load,load", "load,short",
                                         "load,open",  "load,load", "thru",      "load,load"};
const int kSoltIds[8] = {1, 2, 3, 1, 2, 3, 4, -1};

TEST_F(CalDialogTest, SoltMeasuresEveryStandardAveragedIntoTheRecordAndCorrectsTheThru)
{
    SOLTCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
    // Stops before isolation, so these steps cover everything Done requires.
    for (int step = 0; step < SOLTCalDlg::IsolationStep; ++step) {
        SCOPED_TRACE(step);
        measure(dialog, step, kSoltConnections[step], kSoltIds[step]);
        EXPECT_EQ(dialog.statusLabel(step)->text(), CalMeasureDialog::completeText());
        EXPECT_EQ(countOf(commands(), "ylmBeginSweep()"), 4);
        EXPECT_TRUE(dialog.isDone(step));
        // Steps below thruMap each have their own map and later steps share the thru map. Each map
        // must hold only the picked standard, at priority 0 over the whole range.
        const int map = std::min(step, int(Calibration::thruMap));
        EXPECT_TRUE((calibration.stdMaps[size_t(map)] == StdMap{{kSoltIds[step], 0, 0.0, 999e9}}))
            << mapText(calibration.stdMaps[size_t(map)]);

        // Not done until the thru is measured: Done warns and the dialog stays.
        if (step == SOLTCalDlg::Port2Load) {
            prompts.clear();
            dialog.checkIfCalDone();
            ASSERT_EQ(prompts.count(), 1);
            EXPECT_EQ(prompts.last().title, QStringLiteral("Not Complete"));
            EXPECT_EQ(prompts.last().text,
                      QStringLiteral("Calibration incomplete, finish calibration."));
            EXPECT_EQ(dialog.result(), 0);
        }
    }
    // Ten traces, each in normal and HDR form, are filled by the steps above, while the isolation
    // traces stay empty.
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(calibration.measured[size_t(k)].size(), 401) << k;
        EXPECT_EQ(calibration.measuredHdr[size_t(k)].size(), 401) << k;
    }
    EXPECT_TRUE(calibration.measured[Calibration::IsolationFwd].isEmpty());

    // Escape asks; No keeps the dialog.
    prompts.clear();
    // The No is queued before Escape, because the question is asked while the key is handled.
    prompts.answer(QMessageBox::No);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Question"));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Calibration incomplete, are you sure you wish to cancel?"));
    EXPECT_EQ(prompts.last().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(dialog.result(), 0);

    // Accepted without isolation.
    dialog.checkIfCalDone();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Corrected, the thru must read within 0.05 dB of 0 dB in transmission and below -40 dB in
    // reflection at every point.
    const vnacal::SParams thru = correctedSweep("thru", true);
    ASSERT_EQ(thru.S21.size(), 401);
    for (int i = 0; i < thru.S21.size(); ++i) {
        ASSERT_NEAR(vnacal::complexDb(thru.S21[i]), 0.0, 0.05) << i;
        ASSERT_LT(vnacal::complexDb(thru.S11[i]), -40.0) << i;
    }
}

TEST_F(CalDialogTest, SoltIsolationFillsItsTracesAndNoDoneFlag)
{
    SOLTCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
    // Isolation uses no picker, so no prompt may appear.
    measure(dialog, SOLTCalDlg::IsolationStep, "load,load", -1);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(dialog.statusLabel(SOLTCalDlg::IsolationStep)->text(),
              CalMeasureDialog::completeText());
    for (int k : {int(Calibration::IsolationFwd), int(Calibration::IsolationRev)}) {
        EXPECT_EQ(calibration.measured[size_t(k)].size(), 401);
        EXPECT_EQ(calibration.measuredHdr[size_t(k)].size(), 401);
    }
    for (int step = 0; step < SOLTCalDlg::doneCount; ++step)
        EXPECT_FALSE(dialog.isDone(step));
}

TEST_F(CalDialogTest, SolOnPortTwoCorrectsALoad)
{
    // CalPort 1 is the second port, so each connection puts the standard on its second end and the
    // correction is checked on S22.
    calibration.CalType = Calibration::Sol;
    calibration.CalPort = 1;
    SOLCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
    const char* const connections[3] = {"load,short", "load,open", "load,load"};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        QList<int> offered;
        connect(connections[step]);
        prompts.answer(pick(step + 1, &offered));
        dialog.measureButton(step)->click();
        // Each step's class holds one standard in the bench kit, so the picker must offer exactly
        // that one ID.
        EXPECT_EQ(offered, QList<int>{step + 1});
        EXPECT_EQ(dialog.statusLabel(step)->text(), CalMeasureDialog::completeText());
        EXPECT_TRUE(dialog.isDone(step));
        EXPECT_EQ(calibration.solMeasured[size_t(step)].size(), 401);
    }
    dialog.checkIfCalDone();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const vnacal::SParams load = correctedSweep("load,load", false);
    ASSERT_EQ(load.S22.size(), 401);
    for (int i = 0; i < load.S22.size(); ++i)
        ASSERT_LT(vnacal::complexDb(load.S22[i]), -40.0) << i;
}

TEST_F(CalDialogTest, SolrMeasuresTheThruWithoutAPickerWithItsSwitchTerms)
{
    // SOLR measures the thru without a picker and records it as standard 0 over the full range,
    // together with switch terms and gammas of 401 points each.
    calibration.CalType = Calibration::Solr;
    SOLTCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
    for (int step = 0; step < SOLTCalDlg::ThruStep; ++step)
        measure(dialog, step, kSoltConnections[step], kSoltIds[step]);
    prompts.clear();
    measure(dialog, SOLTCalDlg::ThruStep, "thru:100", -1);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(dialog.isDone(SOLTCalDlg::ThruStep));
    EXPECT_TRUE((calibration.stdMaps[Calibration::thruMap] == StdMap{{0, 0, 0.0, 999e9}}));
    for (const Trace* t : {&calibration.SwitchTermsFwd, &calibration.SwitchTermsRev,
                           &calibration.GammaFwd, &calibration.GammaRev})
        EXPECT_EQ(t->size(), 401);
    dialog.checkIfCalDone();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const vnacal::SParams thru = correctedSweep("thru:100", false);
    const QVector<double> f = calibration.stimulus.frequencies();
    ASSERT_EQ(thru.S21.size(), 401);
    for (int i = 0; i < thru.S21.size(); ++i) {
        ASSERT_NEAR(vnacal::complexDb(thru.S21[i]), 0.0, 0.05) << i;
        // With the 100 ps shown in the expected phase, at 5 GHz the expected phase is -π, i.e.
        // half a turn. std::remainder folds the difference into [-π, π], so a whole-turn wrap is
        // not counted as an error and only a deviation over 1 degree fails.
        const double expected = -2.0 * kPi * f[i] * 100e-12;
        const double off = std::remainder(vnacal::complexArg(thru.S21[i]) - expected, 2.0 * kPi);
        ASSERT_LT(std::abs(off) * 180.0 / kPi, 1.0) << i;
    }
}

// ---- Measuring on the GUI thread --------------------------------------------------------------

TEST_F(CalDialogTest, AWrongOrMissingStandardIsRefusedBeforeSweeping)
{
    // Each type starts from a fresh record. The short class lists the open (2) and an ID no
    // standard has. Picking the open as a short, or picking ID 0, must be refused with no sweep
    // begun and no trace or map stored.
    for (int type : {Calibration::Sol, Calibration::Solt}) {
        SCOPED_TRACE(type);
        calibration = Calibration();
        calibration.stimulus = calStimulus();
        calibration.calKit = benchKit();
        calibration.CalType = type;
        // The open, and an ID no standard has (the picker offers it as a default standard).
        calibration.calKit.Short = {2, 9};
        SOLCalDlg sol(&calibration, &controller, &analyzer.sweepLock());
        SOLTCalDlg solt(&calibration, &controller, &analyzer.sweepLock());
        for (int id : {2, 0}) {
            SCOPED_TRACE(id);
            if (type == Calibration::Sol)
                measure(sol, SOLCalDlg::ShortStep, "short,short", id);
            else
                measure(solt, SOLTCalDlg::Port1Short, "short,short", id);
            QLabel* status = type == Calibration::Sol ? sol.statusLabel(0) : solt.statusLabel(0);
            EXPECT_EQ(status->text(), CalMeasureDialog::notCompleteText());
            EXPECT_EQ(countOf(commands(), "ylmBeginSweep()"), 0);
            EXPECT_TRUE(calibration.solMeasured[0].isEmpty());
            EXPECT_TRUE(calibration.solMaps[0].isEmpty());
            EXPECT_TRUE(calibration.measured[0].isEmpty());
            EXPECT_TRUE(calibration.stdMaps[0].isEmpty());
        }
    }
}

TEST_F(CalDialogTest, AFailedOrStalledSweepStoresNothing)
{
    struct FaultCase
    {
        const char* fault;
        double value;
    };
    // Each fault is set on this unit for one case only and cleared at the end of it, so the next
    // case and the final check start without it.
    const FaultCase cases[] = {{"offline", 0.0}, {"sweepStall", 100.0}};
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        SimBench::instance().setFault(c.fault, unit, c.value);
        SOLTCalDlg solt(&calibration, &controller, &analyzer.sweepLock());
        measure(solt, SOLTCalDlg::Port1Short, "short,load", 1);
        EXPECT_EQ(solt.statusLabel(0)->text(), CalMeasureDialog::notCompleteText());
        // A failed measurement leaves the button enabled and the step not done, so it can be tried
        // again.
        EXPECT_TRUE(solt.measureButton(0)->isEnabled());
        EXPECT_FALSE(solt.isDone(0));
        EXPECT_TRUE(calibration.measured[0].isEmpty());
        EXPECT_TRUE(calibration.stdMaps[0].isEmpty());

        // The same record is reused for the SOL dialog and switched back to SOLT before the next
        // fault.
        calibration.CalType = Calibration::Sol;
        SOLCalDlg sol(&calibration, &controller, &analyzer.sweepLock());
        measure(sol, SOLCalDlg::ShortStep, "short,load", 1);
        EXPECT_EQ(sol.statusLabel(0)->text(), CalMeasureDialog::notCompleteText());
        EXPECT_TRUE(calibration.solMeasured[0].isEmpty());
        EXPECT_TRUE(calibration.solMaps[0].isEmpty());
        calibration.CalType = Calibration::Solt;
        SimBench::instance().clearFault(c.fault, unit);
    }
    // The stalled sweep was ended: the analyzer sweeps again.
    SOLTCalDlg solt(&calibration, &controller, &analyzer.sweepLock());
    measure(solt, SOLTCalDlg::Port1Short, "short,load", 1);
    EXPECT_EQ(solt.statusLabel(0)->text(), CalMeasureDialog::completeText());
}

TEST_F(CalDialogTest, CancellingDuringALongSweepAbortsAtOnceAndKeepsTheRecord)
{
    // Real time is used here (TearDown restores the earlier scale), so the sweep really is long
    // and any early end can only come from the cancel.
    vtos::setTimeScale(1.0);
    calibration.stimulus.IFBW = 100.0;
    calibration.stimulus.SweepPoints = 1601; // about 16 s a sweep
    calibration.stimulus.AvgEnabled = false;
    const Calibration before = calibration;
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "close");
        SOLTCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
        dialog.show();
        QElapsedTimer clock;
        qint64 askedAt = -1;
        // Fires 300 ms after the measurement starts, from the event loop that s1Pressed turns
        // while it sweeps. The queued answers are taken in order: the picker first, then Yes to
        // the cancel question.
        QTimer::singleShot(300, &dialog, [&] {
            askedAt = clock.elapsed();
            if (byEscape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        prompts.answer(pick(1)).answer(QMessageBox::Yes);
        connect("short,load");
        clock.start();
        dialog.s1Pressed();
        const qint64 endedAt = clock.elapsed();
        ASSERT_GE(askedAt, 0);
        // Ending within a second of the cancel, far short of the sweep's length, shows the sweep
        // was aborted rather than finished.
        EXPECT_LT(endedAt - askedAt, 1000);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.statusLabel(0)->text(), CalMeasureDialog::notCompleteText());
        EXPECT_TRUE(calibration.measured[0].isEmpty());
        EXPECT_TRUE(calibration.stdMaps[0].isEmpty());
        // Both queued answers were used, so the cancel question was in fact asked.
        EXPECT_EQ(prompts.pending(), 0);
    }
    EXPECT_EQ(calibration.stimulus, before.stimulus);
}

TEST_F(CalDialogTest, ALockHeldElsewhereIsWaitedForWithTheEventLoopTurning)
{
    std::atomic<bool> held{false};
    // The other thread takes the sweep lock and keeps it for one second. The loop below waits
    // until it holds the lock, so the dialog is sure to find it taken.
    std::thread other([&] {
        std::lock_guard<std::mutex> lock(analyzer.sweepLock());
        held = true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    while (!held)
        std::this_thread::yield();

    calibration.CalType = Calibration::Sol;
    SOLCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
    int ticks = 0;
    bool sawWaiting = false;
    QTimer timer;
    // Ticks every 20 ms prove the event loop keeps running while the dialog waits, and the tick
    // handler also catches the waiting state.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        sawWaiting = sawWaiting || dialog.isWaitingForSweep();
    });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    measure(dialog, SOLCalDlg::ShortStep, "short,load", 1);
    const qint64 took = clock.elapsed();
    other.join();

    // The lock was held for about a second before the measurement could start, so both the elapsed
    // time and the tick count have lower bounds.
    EXPECT_GE(took, 900);
    EXPECT_GE(ticks, 20);
    EXPECT_TRUE(sawWaiting);
    EXPECT_FALSE(dialog.isWaitingForSweep());
    EXPECT_EQ(dialog.statusLabel(0)->text(), CalMeasureDialog::completeText());
    EXPECT_EQ(calibration.solMeasured[0].size(), 401);
}

TEST_F(CalDialogTest, CancellingWhileAnotherUserHoldsTheLockGivesUpWithoutSweeping)
{
    // A worker holds the analyzer until the dialog is gone (as one waiting in a prompt would).
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The worker holds the lock until `release` is set, which happens only after measure returns.
    // The dialog must therefore give up on its own when Escape comes 200 ms in.
    std::thread worker([&] {
        std::lock_guard<std::mutex> lock(analyzer.sweepLock());
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held)
        std::this_thread::yield();

    SOLTCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
    dialog.show();
    QTimer::singleShot(200, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    prompts.answer(pick(1)).answer(QMessageBox::Yes);
    // The picker answer is already queued above, so measure is told not to queue another.
    measure(dialog, SOLTCalDlg::Port1Short, "short,load", -1);
    release = true;
    worker.join();

    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isWaitingForSweep());
    EXPECT_EQ(dialog.statusLabel(0)->text(), CalMeasureDialog::notCompleteText());
    EXPECT_EQ(countOf(commands(), "ylmBeginSweep()"), 0);
    EXPECT_TRUE(calibration.measured[0].isEmpty());
    EXPECT_TRUE(calibration.stdMaps[0].isEmpty());
}

TEST_F(CalDialogTest, SolSweepsTheCalibrationsStimulusWhateverTheControllerHad)
{
    // The controller is left at 101 points, so a dialog that trusted the controller's state would
    // sweep the wrong count.
    Stimulus other = calStimulus();
    other.SweepPoints = 101;
    ASSERT_TRUE(controller.configureOnePort(other, 0));

    calibration.CalType = Calibration::Sol;
    SOLCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
    measure(dialog, SOLCalDlg::ShortStep, "short,load", 1);
    EXPECT_EQ(dialog.statusLabel(0)->text(), CalMeasureDialog::completeText());
    // Each setting command is sent exactly once, showing the dialog configures the analyzer itself
    // before its sweeps.
    EXPECT_EQ(countOf(commands(), "ylmSetDataType(0)"), 1);
    EXPECT_EQ(countOf(commands(), "ylmSweepSetPoints(401)"), 1);
    EXPECT_EQ(countOf(commands(), "ylmSweepSetHDR(0, 0)"), 1);
    ASSERT_EQ(calibration.solMeasured[0].size(), 401);
    // A short reads near full reflection at every point, the last included.
    for (int i = 0; i < 401; ++i)
        ASSERT_GT(std::abs(calibration.solMeasured[0][i]), 0.01) << i;
}

// ---- Port extension on a calibrated channel ---------------------------------------------------

class PortExtensionTest : public CalDialogTest
{
protected:
    void SetUp() override
    {
        CalDialogTest::SetUp();
        // A full SOLT calibration without isolation is measured and copied into the channel, whose
        // terms are built for the channel's stimulus.
        SOLTCalDlg dialog(&calibration, &controller, &analyzer.sweepLock());
        for (int step = 0; step < SOLTCalDlg::IsolationStep; ++step)
            measure(dialog, step, kSoltConnections[step], kSoltIds[step]);
        dialog.checkIfCalDone();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        channel.stimulus = calibration.stimulus;
        channel.calibration = calibration;
        channel.calibration.valid = true;
        channel.calibration.BuildCorrections(channel.stimulus);
        ASSERT_TRUE(channel.calibration.correctionOn);
    }

    static void type(QLineEdit* edit, const QString& text)
    {
        // setText does not emit editingFinished, so it is emitted by hand to make the dialog read
        // the field.
        edit->setText(text);
        emit edit->editingFinished();
    }

    VNAChannel channel;
};

TEST_F(PortExtensionTest, AnOpenAndAShortGiveTheMeanDelayAndNoLossOnEachPort)
{
    struct PortCase
    {
        int port;
        const char* open;
        const char* shortEnd;
    };
    const PortCase cases[] = {{0, "open@1969.25,load", "short@2174.9,load"},
                              {1, "load,open@1969.25", "load,short@2174.9"}};
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.port);
        VNAPortExtensionDialog dialog(&controller, &channel, &analyzer.sweepLock());
        dialog.measureLossBox()->setChecked(true);
        connect(c.open);
        c.port == 0 ? dialog.measPort1Open() : dialog.measPort2Open();
        // The open alone gives 2.000 ns. After the short, the delay becomes 2.100 ns. Only the
        // measured port changes, and both loss points are fitted to near zero.
        EXPECT_NEAR(dialog.settings().delay[size_t(c.port)], 2.000e-9, 1e-12);
        connect(c.shortEnd);
        c.port == 0 ? dialog.measPort1Short() : dialog.measPort2Short();
        const PortExtension& ext = dialog.settings();
        const auto p = size_t(c.port);
        EXPECT_NEAR(ext.delay[p], 2.100e-9, 1e-12);
        EXPECT_EQ(ext.delay[1 - p], 0.0);
        EXPECT_TRUE(ext.useLoss1[p] && ext.useLoss2[p]);
        EXPECT_DOUBLE_EQ(ext.freq1[p], 5.030e9);
        EXPECT_DOUBLE_EQ(ext.freq2[p], 15.010e9);
        EXPECT_NEAR(ext.loss1[p], 0.0, 0.01);
        EXPECT_NEAR(ext.loss2[p], 0.0, 0.01);
        EXPECT_EQ(dialog.portWidgets(c.port).delay->text(), formatTime(ext.delay[p], 3));
    }
}

TEST_F(PortExtensionTest, TypedValuesAreClampedAndShownWithTheirUnits)
{
    VNAPortExtensionDialog dialog(&controller, &channel, &analyzer.sweepLock());
    const VNAPortExtensionDialog::PortWidgets& p1 = dialog.portWidgets(0);
    const VNAPortExtensionDialog::PortWidgets& p2 = dialog.portWidgets(1);

    // About 197.9 mm is the distance 1 ns covers at 0.66 of light speed, so the length follows the
    // delay and the velocity factor.
    type(p1.delay, QStringLiteral("1 ns"));
    type(dialog.velocityFactorField(), QStringLiteral("0.66"));
    EXPECT_EQ(dialog.settings().delay[0], 1e-9);
    EXPECT_EQ(p1.length->text(), QStringLiteral("197.863050 mm"));

    // A factor above 1 is held at 1.0, and a frequency above 100 GHz is held at 100 GHz and shown
    // with six decimals.
    type(dialog.velocityFactorField(), QStringLiteral("1.5"));
    EXPECT_EQ(dialog.settings().velocityFactor, 1.0);

    type(p2.freq1, QStringLiteral("200 GHz"));
    EXPECT_EQ(dialog.settings().freq1[1], 1e11);
    EXPECT_EQ(p2.freq1->text(), QStringLiteral("100.000000 GHz"));

    // The second loss point is enabled only while the first is checked. Unchecking the first also
    // unchecks the second and clears its use in the settings.
    p2.use1->setChecked(true);
    EXPECT_TRUE(p2.use2->isEnabled());
    p2.use2->setChecked(true);
    p2.use1->setChecked(false);
    EXPECT_FALSE(p2.use2->isEnabled());
    EXPECT_FALSE(p2.use2->isChecked());
    EXPECT_FALSE(dialog.settings().useLoss2[1]);

    // Clearing zeroes both ports' delays and lengths and restores the first loss frequency to 1
    // GHz and the factor to 1.0.
    dialog.clearPressed();
    for (int port = 0; port < 2; ++port) {
        EXPECT_EQ(dialog.portWidgets(port).delay->text(), QStringLiteral("0.0 s"));
        EXPECT_EQ(dialog.portWidgets(port).length->text(), QStringLiteral("0.0 m"));
    }
    EXPECT_EQ(dialog.settings().freq1[1], 1e9);
    EXPECT_EQ(dialog.settings().velocityFactor, 1.0);
}

TEST_F(PortExtensionTest, CancelLeavesTheChannelAndSaveCopiesTheSettings)
{
    // The dialog starts from the channel's settings (6 ps on port 2). Rejecting leaves the channel
    // as it was, while workBeforeAccept copies the dialog's settings into it.
    channel.portExtension.delay = {{5e-12, 6e-12}};
    const PortExtension before = channel.portExtension;
    {
        VNAPortExtensionDialog dialog(&controller, &channel, &analyzer.sweepLock());
        EXPECT_EQ(dialog.settings().delay[1], 6e-12);
        connect("open@1969.25,load");
        dialog.measPort1Open();
        type(dialog.velocityFactorField(), QStringLiteral("0.7"));
        dialog.reject();
        EXPECT_EQ(channel.portExtension.delay, before.delay);
        EXPECT_EQ(channel.portExtension.velocityFactor, before.velocityFactor);
    }
    VNAPortExtensionDialog dialog(&controller, &channel, &analyzer.sweepLock());
    dialog.measPort1Open();
    type(dialog.velocityFactorField(), QStringLiteral("0.7"));
    dialog.workBeforeAccept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(channel.portExtension.delay, dialog.settings().delay);
    EXPECT_EQ(channel.portExtension.velocityFactor, 0.7);
}

TEST_F(PortExtensionTest, MeasuresUnderTheLockAtTheChannelsStimulusAndAFailureChangesNothing)
{
    // The controller was last set to other points.
    Stimulus other = calStimulus();
    other.SweepPoints = 101;
    ASSERT_TRUE(controller.configureOnePort(other, 0));
    connect("open@1969.25,load");
    {
        VNAPortExtensionDialog dialog(&controller, &channel, &analyzer.sweepLock());
        SimBench::instance().clearCommands();
        dialog.measPort1Open();
        // The sweep uses the channel's 401 points, not the controller's 101, and each setting is
        // sent once.
        EXPECT_EQ(countOf(commands(), "ylmSweepSetPoints(401)"), 1);
        EXPECT_EQ(countOf(commands(), "ylmSweepSetHDR(1, 0)"), 1);
        EXPECT_NEAR(dialog.settings().delay[0], 2.000e-9, 1e-12);
    }
    {
        // Another user holds the analyzer for half a second: the dialog waits for it with the
        // event loop turning.
        std::atomic<bool> held{false};
        std::thread user([&] {
            std::lock_guard<std::mutex> lock(analyzer.sweepLock());
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        });
        while (!held)
            std::this_thread::yield();
        VNAPortExtensionDialog dialog(&controller, &channel, &analyzer.sweepLock());
        bool sawWaiting = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout,
                         [&] { sawWaiting = sawWaiting || dialog.isWaitingForSweep(); });
        timer.start(20);
        dialog.measPort1Open();
        user.join();
        EXPECT_TRUE(sawWaiting);
        EXPECT_NEAR(dialog.settings().delay[0], 2.000e-9, 1e-12);
    }
    {
        // With the unit offline, the open measurement leaves the delay at 0 and the loss unused,
        // even with loss measurement asked for.
        SimBench::instance().setFault("offline", unit);
        VNAPortExtensionDialog dialog(&controller, &channel, &analyzer.sweepLock());
        dialog.measureLossBox()->setChecked(true);
        dialog.measPort1Open();
        EXPECT_EQ(dialog.settings().delay[0], 0.0);
        EXPECT_FALSE(dialog.settings().useLoss1[0]);
    }
}

} // namespace

// ---- Every editor and dialog, drawn ------------------------------------------------------------

// Nothing in the program opens the kit editors and the calibration dialogs: each is built here
// as its own tests build it, shown and drawn with its title. With VT_EDITOR_PICTURES naming a
// folder, a picture of each is left there, which is how to see them.
TEST_F(CalDialogTest, EveryEditorAndDialogIsShownWithItsTitle)
{
    const vnacal::CalKit kit = benchKit();
    VNAChannel channel;
    channel.stimulus = calibration.stimulus;
    struct Shown
    {
        std::unique_ptr<QDialog> dialog;
        const char* title;
        const char* picture;
    };
    // Each entry owns its dialog and gives the expected window title and the picture's file name.
    std::vector<Shown> shown;
    shown.push_back({std::make_unique<CalKitWizard>(), "Calibration Kits", "kit_manager"});
    shown.push_back({std::make_unique<CalKitEditor>(kit), "Cal Kit Editor", "kit_editor"});
    shown.push_back({std::make_unique<ClassEditor>(kit), "Assign Classes", "class_editor"});
    shown.push_back(
        {std::make_unique<StandardSelector>(5), "Add New Standard", "standard_selector"});
    shown.push_back({std::make_unique<StandardEditor>(kit.standards.first()), "Standard Editor",
                     "standard_editor"});
    shown.push_back({std::make_unique<VNACalStdPicker>(kit.standards.toVector()), "Select Standard",
                     "standard_picker"});
    shown.push_back(
        {std::make_unique<CalSetupDlg>(&calibration), "Calibration Setup", "calibration_setup"});
    shown.push_back({std::make_unique<SOLCalDlg>(&calibration, &controller, &analyzer.sweepLock()),
                     "SOL Calibration - Port 1", "sol_calibration"});
    shown.push_back({std::make_unique<SOLTCalDlg>(&calibration, &controller, &analyzer.sweepLock()),
                     "SOLT Calibration", "solt_calibration"});
    shown.push_back(
        {std::make_unique<VNAPortExtensionDialog>(&controller, &channel, &analyzer.sweepLock()),
         "Port Extensions", "port_extensions"});

    const QString folder = qEnvironmentVariable("VT_EDITOR_PICTURES");
    for (Shown& s : shown) {
        SCOPED_TRACE(s.picture);
        EXPECT_EQ(s.dialog->windowTitle(), QString::fromLatin1(s.title));
        s.dialog->show();
        // Events are processed after show so the dialog is laid out and drawn before it is checked
        // and grabbed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(s.dialog->isVisible());
        const QImage picture = s.dialog->grab().toImage();
        // A grab larger than 100 by 50 shows the dialog drew its content, not an empty window.
        EXPECT_GT(picture.width(), 100);
        EXPECT_GT(picture.height(), 50);
        if (!folder.isEmpty())
            EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + QLatin1String(s.picture) +
                                     QStringLiteral(".png")));
        // Each dialog is closed before the next is shown, so only one is on screen at a time.
        s.dialog->close();
    }
}
