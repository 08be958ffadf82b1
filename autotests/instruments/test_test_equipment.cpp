/*
 * Tests for the connection of CTestEquipment drivers to GPIB instruments on the bench and for the
 * cal due date rules that decide whether a connection counts. Each test loads the three-instrument
 * bench and clears the stored due dates. A driver connects from its constructor, and
 * ScriptedPrompts answers each message box and date dialog in the order queued while recording
 * what was asked. The connection reads the identity reply into manufacturer, model, serial and
 * firmware. It then looks up the due date by serial and, when none is stored or it is not after
 * today, asks through QDateDialog. A refused date shows an invalid-date box and leaves the driver
 * unconnected. The QDateDialog tests check its layout and the date it opens on, and drive it
 * through its widgets as an operator would.
 */
#include "instruments/lab/CTestEquipment.h"
#include "instruments/lab/QDateDialog.h"

#include "ScriptedPrompts.h"
#include "SimBench.h"
#include "core/AppSettings.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using vtsim::SimBench;

namespace {

// Three instruments: a full identity, one whose identity carries no serial, and one that only
// knows the older mnemonics.
const char* const kBench = R"json({
  "instruments": [
    { "address": "GPIB0::13::INSTR", "kind": "powerMeter", "model": "E4418B",
      "identity": "Agilent Technologies,E4418B,GB100,A1.08.00" },
    { "address": "GPIB0::22::INSTR", "kind": "multimeter", "model": "34401A",
      "identity": "HEWLETT-PACKARD,34401A,,11-5-2" },
    { "address": "GPIB0::18::INSTR", "kind": "spectrumAnalyzer", "model": "8563EC" }
  ]
})json";

// The smallest driver: connects at construction like every driver of the station.
class BenchInstrument : public CTestEquipment
{
public:
    // Sets serial before connecting, so a preset serial is already in place when the identity
    // reply is parsed and stays over the reply's serial.
    BenchInstrument(unsigned address, const QString& presetSerial,
                    const QString& name = QStringLiteral("Power Meter"))
        : CTestEquipment(name)
    {
        serial = presetSerial;
        connectGpib(address);
    }
};

// Returns an invalid QDate when nothing is stored under serial, because an empty QVariant converts
// to an invalid date.
QDate storedDate(const QString& serial)
{
    return DueDateSettings().value(serial).toDate();
}

// Answers a date dialog by selecting date in its calendar and reporting Accepted, as Done would.
// An invalid date leaves the dialog's own preselection, and a dialog that is not a QDateDialog is
// still accepted.
std::function<int(QDialog*)> pickDate(const QDate& date)
{
    return [date](QDialog* dialog) {
        auto* d = dynamic_cast<QDateDialog*>(dialog);
        if (d != nullptr && date.isValid())
            d->calendar->setSelectedDate(date);
        return int(QDialog::Accepted);
    };
}

// Closes the dialog the way the window's close button does, choosing nothing.
int closeWithoutChoosing(QDialog*)
{
    return QDialog::Rejected;
}

// Collects prompt titles in the order asked, for comparison with the expected lists.
QStringList titlesOf(const ScriptedPrompts& prompts)
{
    QStringList titles;
    for (const auto& p : prompts.asked())
        titles << p.title;
    return titles;
}

class TestEquipmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        // A bench that fails to load stops the test with the loader's message.
        ASSERT_TRUE(SimBench::instance().load(kBench, &error)) << error;
        // Clears the store so no due date carries over between tests.
        DueDateSettings().clear();
    }
    void TearDown() override { SimBench::instance().reset(); }

    // Taken once per test; every case states its dates as day offsets from it.
    const QDate today = QDate::currentDate();
};

} // namespace

TEST_F(TestEquipmentTest, ConnectsToASimulatedGpibInstrumentAndParsesItsIdentity)
{
    // Stored under GB100, the serial the identity reply gives, so the connection finds a date 30
    // days ahead and asks nothing.
    storeCalDueDate(QStringLiteral("GB100"), today.addDays(30));
    ScriptedPrompts prompts;
    BenchInstrument meter(13, QString());

    EXPECT_TRUE(meter.connected);
    EXPECT_EQ(meter.lastStatus, VI_SUCCESS);
    EXPECT_NE(meter.session, 0u);
    EXPECT_EQ(meter.manufacturer, "Agilent Technologies");
    EXPECT_EQ(meter.model, "E4418B");
    EXPECT_EQ(meter.serial, "GB100");
    // The reply's line feed is not part of the text.
    EXPECT_EQ(meter.firmware, QStringLiteral("A1.08.00"));
    EXPECT_EQ(meter.calDueDate, today.addDays(30));
    EXPECT_EQ(prompts.count(), 0);
    // The first command sent to the instrument is the identity query.
    EXPECT_EQ(SimBench::instance().commands("GPIB0::13::INSTR").at(0), "*IDN?");

    // A second connection of a connected driver opens nothing.
    const ViSession session = meter.session;
    // Connecting an already connected driver returns true, keeps its session and sends no further
    // command.
    EXPECT_TRUE(meter.connectResource("GPIB0::13::INSTR"));
    EXPECT_EQ(meter.session, session);
    EXPECT_EQ(SimBench::instance().commands("GPIB0::13::INSTR").size(), 1u);
}

TEST_F(TestEquipmentTest, APresetSerialIsKeptOverTheIdentityReply)
{
    storeCalDueDate(QStringLiteral("MY-PRESET"), today.addDays(1));
    ScriptedPrompts prompts;
    // The due date is looked up under the preset serial, where the date was stored.
    BenchInstrument meter(13, QStringLiteral("MY-PRESET"));
    EXPECT_TRUE(meter.connected);
    EXPECT_EQ(meter.serial, "MY-PRESET");
    EXPECT_EQ(meter.model, "E4418B");
}

TEST_F(TestEquipmentTest, DueDateRules)
{
    const QString noInfo = QStringLiteral("No Cal Due information");
    const QString expired = QStringLiteral("Expired Cal Due Date");
    const QString invalid = QStringLiteral("Invalid Date");
    const QString byName = QStringLiteral("Enter Cal Due Date for Power Meter");
    const QString byModel = QStringLiteral("Enter Cal Due Date for E4418B");

    struct Case
    {
        const char* what;
        // The value 999 means no date is stored.
        int storedDays; // relative to today; 999: nothing stored
        bool answer;    // whether the dialog is answered at all
        int answerDays; // the date picked, relative to today
        QStringList titles;
        bool connected;
        int resultDays; // the stored value afterwards; 999: nothing stored
    };
    // The dialog is titled with the driver's name when no date is stored, and with the model when
    // the stored date has expired. For "expired, closed unchosen", stored -1 gives the expired
    // box, then the dialog titled E4418B is closed, so the invalid box follows. The driver is not
    // connected and -1 stays stored. For "future", nothing is asked and the queued 50 is never
    // used, so 1 stays stored.
    const Case cases[] = {
        {"none stored, a future date", 999, true, 90, {noInfo, byName}, true, 90},
        {"none stored, closed unchosen", 999, false, 0, {noInfo, byName, invalid}, false, 999},
        {"none stored, a past date", 999, true, -3, {noInfo, byName, invalid}, false, 999},
        {"expired, a future date", -1, true, 200, {expired, byModel}, true, 200},
        {"expired, closed unchosen", -1, false, 0, {expired, byModel, invalid}, false, -1},
        {"today counts as expired", 0, true, 0, {expired, byModel, invalid}, false, 0},
        {"today, a future date", 0, true, 1, {expired, byModel}, true, 1},
        {"future", 1, true, 50, {}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DueDateSettings().clear();
        if (c.storedDays != 999)
            storeCalDueDate(QStringLiteral("GB100"), today.addDays(c.storedDays));

        ScriptedPrompts prompts;
        // Three rounds cover the longest sequence: box, dialog, invalid box.
        for (int i = 0; i < 3; ++i) {
            // Boxes take the next answer too: each box gets OK, the dialog its date.
            prompts.answer(QMessageBox::Ok);
            prompts.answerDialog(c.answer ? pickDate(today.addDays(c.answerDays))
                                          : closeWithoutChoosing);
        }
        BenchInstrument meter(13, QString());

        EXPECT_EQ(titlesOf(prompts), c.titles);
        EXPECT_EQ(meter.connected, c.connected);
        const QDate stored = storedDate(QStringLiteral("GB100"));
        if (c.resultDays == 999) {
            EXPECT_FALSE(stored.isValid());
        } else {
            EXPECT_EQ(stored, today.addDays(c.resultDays));
        }
        // calDueDate is compared only when connected, since a refused date leaves the stored value
        // unused.
        if (c.connected) {
            EXPECT_EQ(meter.calDueDate, stored);
        }
    }
}

TEST_F(TestEquipmentTest, TheBoxesSayWhichInstrumentAndWhy)
{
    ScriptedPrompts prompts;
    // One box answer and one closing dialog are queued, yet three prompts are recorded, the last
    // being the invalid-date box.
    prompts.answer(QMessageBox::Ok).answerDialog(closeWithoutChoosing);
    BenchInstrument meter(13, QString(), QStringLiteral("Signal Generator 2"));
    ASSERT_EQ(prompts.count(), 3);
    EXPECT_EQ(prompts.asked()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(prompts.asked()[0].text,
              "No Cal Due Date has been specified for the Signal Generator 2. You will need "
              "to enter one to continue.");
    EXPECT_EQ(prompts.asked()[2].text, "The Cal Due date provided is invalid or expired.");

    // Now an expired date is stored. The same unconnected driver connects again and is asked
    // again, this time with the expired wording.
    storeCalDueDate(QStringLiteral("GB100"), today.addDays(-10));
    prompts.clear();
    prompts.answer(QMessageBox::Ok).answerDialog(pickDate(today.addDays(5)));
    EXPECT_TRUE(meter.connectResource("GPIB0::13::INSTR"));
    ASSERT_GE(prompts.count(), 1);
    EXPECT_EQ(prompts.asked()[0].text, "The Cal Due Date on file for the Signal Generator 2 is "
                                       "expired, you will need to enter a new to continue");
}

TEST_F(TestEquipmentTest, ARefusedDateLeavesTheSessionOpenAndAllowsAnotherTry)
{
    ScriptedPrompts prompts;
    prompts.answer(QMessageBox::Ok).answerDialog(closeWithoutChoosing);
    BenchInstrument meter(13, QString());
    ASSERT_FALSE(meter.connected);
    // After the refused date the session stays nonzero and open, even though connected is false.
    const ViSession first = meter.session;
    EXPECT_NE(first, 0u);
    // The session is still usable: it was not closed.
    EXPECT_EQ(viClear(first), VI_SUCCESS);

    prompts.answer(QMessageBox::Ok).answerDialog(pickDate(today.addDays(10)));
    EXPECT_TRUE(meter.connectResource("GPIB0::13::INSTR"));
    // The retry opens a new session rather than reusing the first.
    EXPECT_NE(meter.session, first);
    EXPECT_EQ(storedDate(QStringLiteral("GB100")), today.addDays(10));
}

TEST_F(TestEquipmentTest, AnInstrumentWithoutSerialIsAskedEveryTimeAndNothingIsStored)
{
    // Each round builds a new driver. With an empty serial there is no key to look up or store
    // under, so both rounds start with the no-information box.
    for (int round = 0; round < 2; ++round) {
        ScriptedPrompts prompts;
        prompts.answer(QMessageBox::Ok).answerDialog(pickDate(today.addDays(30)));
        BenchInstrument multimeter(22, QString(), QStringLiteral("Multimeter"));
        EXPECT_TRUE(multimeter.connected);
        EXPECT_TRUE(multimeter.serial.isEmpty());
        EXPECT_EQ(titlesOf(prompts).value(0), "No Cal Due information");
    }
    // No date was stored under any key.
    EXPECT_TRUE(DueDateSettings().allKeys().isEmpty());
}

TEST_F(TestEquipmentTest, AskCalDueDateTakesOnlyAFutureDateAndStoresTheResult)
{
    storeCalDueDate(QStringLiteral("GB100"), today.addDays(20));
    ScriptedPrompts prompts;
    BenchInstrument meter(13, QString());
    ASSERT_TRUE(meter.connected);

    // askCalDueDate on a connected driver shows only the dialog, titled with the model, and stores
    // a future choice.
    prompts.answerDialog(pickDate(today.addDays(100)));
    meter.askCalDueDate();
    EXPECT_EQ(prompts.last().title, "Enter Cal Due Date for E4418B");
    EXPECT_EQ(meter.calDueDate, today.addDays(100));
    EXPECT_EQ(storedDate(QStringLiteral("GB100")), today.addDays(100));

    // A rejected date keeps the previous one and stores it again, with no box.
    DueDateSettings().remove(QStringLiteral("GB100"));
    prompts.clear();
    // Today is not accepted as future. The earlier date 100 days ahead is kept and written to the
    // store again; the one prompt is the dialog itself.
    prompts.answerDialog(pickDate(today));
    meter.askCalDueDate();
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_EQ(meter.calDueDate, today.addDays(100));
    EXPECT_EQ(storedDate(QStringLiteral("GB100")), today.addDays(100));
}

TEST_F(TestEquipmentTest, AResourceManagerThatDoesNotOpenIsReportedAndRetried)
{
    resourceManagerStatus = -1; // as before the first connection of the process
    // The VISA refuse fault makes opening the resource manager fail. The status lands in both
    // lastStatus and the global resourceManagerStatus, and one critical box is shown.
    SimBench::instance().setFault("refuse", "VISA");
    storeCalDueDate(QStringLiteral("GB100"), today.addDays(5));
    ScriptedPrompts prompts;
    BenchInstrument meter(13, QString());
    EXPECT_FALSE(meter.connected);
    EXPECT_EQ(meter.lastStatus, VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(resourceManagerStatus, VI_ERROR_SYSTEM_ERROR);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().icon, QMessageBox::Critical);
    EXPECT_EQ(prompts.last().title, "Error");
    EXPECT_EQ(prompts.last().text, "Could not open a session to the VISA Resource Manager!");

    SimBench::instance().clearFaults();
    // Once the fault is cleared, connectGpib opens the resource manager again and connects.
    EXPECT_TRUE(meter.connectGpib(13));
    EXPECT_EQ(resourceManagerStatus, VI_SUCCESS);
}

TEST_F(TestEquipmentTest, BenchFaultsReachTheDriverAsTheConnectionReportsThem)
{
    storeCalDueDate(QStringLiteral("PRESET"), today.addDays(5));
    auto& bench = SimBench::instance();

    {
        // Nothing at the address, or a refusing instrument: no box, the status is kept.
        ScriptedPrompts prompts;
        // Address 5 is not on the bench, so the status is VI_ERROR_RSRC_NFOUND; a refusing
        // instrument gives VI_ERROR_RSRC_BUSY. Neither case shows a box.
        BenchInstrument nobody(5, QStringLiteral("PRESET"));
        EXPECT_FALSE(nobody.connected);
        EXPECT_EQ(nobody.lastStatus, VI_ERROR_RSRC_NFOUND);
        bench.setFault("refuse", "GPIB0::13::INSTR");
        BenchInstrument refusing(13, QStringLiteral("PRESET"));
        EXPECT_FALSE(refusing.connected);
        EXPECT_EQ(refusing.lastStatus, VI_ERROR_RSRC_BUSY);
        EXPECT_EQ(prompts.count(), 0);
        bench.clearFaults();
    }
    for (const char* fault : {"silent", "garble"}) {
        // A reply that never comes, or one that does not parse, leaves the identity as it was;
        // the connection goes on with the preset serial.
        SCOPED_TRACE(fault);
        bench.setFault(fault, "GPIB0::13::INSTR");
        ScriptedPrompts prompts;
        // A silent instrument must not hold up construction for 2 s or more.
        const auto start = std::chrono::steady_clock::now();
        BenchInstrument meter(13, QStringLiteral("PRESET"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_TRUE(meter.connected);
        EXPECT_TRUE(meter.manufacturer.isEmpty());
        EXPECT_TRUE(meter.model.isEmpty());
        EXPECT_TRUE(meter.firmware.isEmpty());
        EXPECT_EQ(meter.serial, "PRESET");
        EXPECT_EQ(prompts.count(), 0);
        bench.clearFaults();
    }
    {
        // The older analyzers do not know the identity query at all.
        ScriptedPrompts prompts;
        // The 8563EC entry has no identity, so the model stays empty while the connection still
        // succeeds on the preset serial's date.
        BenchInstrument analyzer(18, QStringLiteral("PRESET"));
        EXPECT_TRUE(analyzer.connected);
        EXPECT_TRUE(analyzer.model.isEmpty());
    }
}

TEST(QDateDialogTest, IsACalendarWithADoneButton)
{
    QDateDialog dialog(QStringLiteral("Power Meter"));
    EXPECT_EQ(dialog.windowTitle(), "Enter Cal Due Date for Power Meter");
    EXPECT_TRUE(dialog.isModal());
    // At least 300 wide, and as wide as its title needs: the title bar does not cut it.
    const int w = dialog.width();
    EXPECT_GE(w, 300);
    EXPECT_GT(w, dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()));
    EXPECT_EQ(dialog.height(), 300);
    // Equal minimum and maximum sizes make the dialog fixed-size.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    ASSERT_NE(dialog.calendar, nullptr);
    EXPECT_EQ(dialog.calendar->parent(), &dialog);
    // The calendar fills the full width over the top 220 pixels; Done sits 70 by 30 at the bottom
    // right, at (w - 70, 270).
    EXPECT_EQ(dialog.calendar->geometry(), QRect(0, 0, w, 220));
    // With no due date given, the calendar preselects the same day next year.
    EXPECT_EQ(dialog.calendar->selectedDate(), QDate::currentDate().addYears(1));

    auto* done = dialog.findChild<QPushButton*>();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), "Done");
    EXPECT_EQ(done->geometry(), QRect(w - 70, 270, 70, 30));
    dialog.show();
    done->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(QDateDialogTest, OpensOnADateTheCheckWouldAccept)
{
    const QDate today = QDate::currentDate();
    // A due date after today is shown as is. No date, today or a past date opens a year ahead,
    // because the check rejects today.
    const struct
    {
        const char* what;
        QDate dueDate;
        QDate shown;
    } cases[] = {
        {"no date", QDate(), today.addYears(1)},
        {"a due date ahead", today.addDays(40), today.addDays(40)},
        {"due today", today, today.addYears(1)},
        {"expired", today.addDays(-5), today.addYears(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDateDialog dialog(QStringLiteral("E4418B"), c.dueDate);
        EXPECT_EQ(dialog.calendar->selectedDate(), c.shown);
    }
}

namespace {

// The operator's hands on the date dialog: it is shown as the real one is and worked through its
// widgets; the answer is what the dialog ended with.
using DateHands = std::function<void(QDateDialog&)>;

// Shows the dialog and runs hands on it. The result is Rejected if the dialog is still visible
// afterwards, otherwise the dialog's own result. The dialog is hidden before returning, and
// anything that is not a QDateDialog is rejected.
std::function<int(QDialog*)> operate(const DateHands& hands)
{
    return [hands](QDialog* d) {
        auto* dialog = dynamic_cast<QDateDialog*>(d);
        if (dialog == nullptr)
            return int(QDialog::Rejected);
        dialog->show();
        QTest::qWaitForWindowExposed(dialog);
        hands(*dialog);
        const int result = dialog->isVisible() ? int(QDialog::Rejected) : dialog->result();
        dialog->hide();
        return result;
    };
}

void pressDone(QDateDialog& dialog)
{
    // Done is the dialog's push button, as the layout test checks.
    dialog.findChild<QPushButton*>()->click();
}

// Clicks the year above the calendar, types one and presses Enter.
DateHands typeYear(int year)
{
    // Reaches Qt's year button and year editor by their object names. The Return that commits the
    // year must also close the dialog, as the check below asserts.
    return [year](QDateDialog& dialog) {
        QTest::mouseClick(
            dialog.calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton")),
            Qt::LeftButton);
        auto* edit = dialog.calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(year));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << "Enter leaves the dialog open";
    };
}

// Types a date into the calendar in the operator's short date form and presses Enter.
DateHands typeDate(const QDate& date)
{
    return [date](QDateDialog& dialog) {
        auto* days = dialog.calendar->findChild<QTableView*>();
        days->setFocus();
        // The date is typed in the calendar locale's short format, the form that locale parses.
        QTest::keyClicks(days, dialog.calendar->locale().toString(date, QLocale::ShortFormat));
        QTest::keyClick(days, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << "Enter leaves the dialog open";
    };
}

} // namespace

TEST_F(TestEquipmentTest, WhatTheOperatorDoesInTheDateDialogDecidesTheConnection)
{
    // Two years and ten days ahead, clearly a future date.
    const QDate typedDay = today.addYears(2).addDays(10);
    const struct
    {
        const char* what;
        DateHands hands;
        bool connected;
        QDate stored;
    } cases[] = {
        {"Done as it opens", pressDone, true, today.addYears(1)},
        {"a year typed and Enter", typeYear(today.year() + 3), true, today.addYears(3)},
        {"a date typed and Enter", typeDate(typedDay), true, typedDay},
        {"closed without choosing", [](QDateDialog& dialog) { dialog.reject(); }, false, QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DueDateSettings().clear();
        ScriptedPrompts prompts;
        prompts.answer(QMessageBox::Ok).answerDialog(operate(c.hands));
        BenchInstrument meter(13, QString());
        EXPECT_EQ(meter.connected, c.connected);
        EXPECT_EQ(storedDate(QStringLiteral("GB100")), c.stored);
    }
}

TEST_F(TestEquipmentTest, ChangingTheDateOpensOnTheDueDateAndDoneKeepsIt)
{
    const QDate due = today.addDays(45);
    storeCalDueDate(QStringLiteral("GB100"), due);
    ScriptedPrompts prompts;
    BenchInstrument meter(13, QString());
    ASSERT_TRUE(meter.connected);

    QDate shown;
    // Records the selection the dialog opens on, before pressing Done.
    prompts.answerDialog(operate([&shown](QDateDialog& dialog) {
        shown = dialog.calendar->selectedDate();
        pressDone(dialog);
    }));
    meter.askCalDueDate();
    // Changing the date opens on the stored due date, and Done keeps it.
    EXPECT_EQ(shown, due);
    EXPECT_EQ(meter.calDueDate, due);
    EXPECT_EQ(storedDate(QStringLiteral("GB100")), due);
}
