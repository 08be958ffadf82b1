#include "instruments/lab/CTestEquipment.h"
#include "instruments/lab/QDateDialog.h"

#include "ScriptedPrompts.h"
#include "SimBench.h"
#include "core/AppSettings.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>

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
    BenchInstrument(unsigned address, const QString& presetSerial,
                    const QString& name = QStringLiteral("Power Meter"))
        : CTestEquipment(name)
    {
        serial = presetSerial;
        connectGpib(address);
    }
};

QDate storedDate(const QString& serial)
{
    return DueDateSettings().value(serial).toDate();
}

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
        ASSERT_TRUE(SimBench::instance().load(kBench, &error)) << error;
        DueDateSettings().clear();
    }
    void TearDown() override { SimBench::instance().reset(); }

    const QDate today = QDate::currentDate();
};

} // namespace

TEST_F(TestEquipmentTest, ConnectsToASimulatedGpibInstrumentAndParsesItsIdentity)
{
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
    EXPECT_EQ(SimBench::instance().commands("GPIB0::13::INSTR").at(0), "*IDN?");

    // A second connection of a connected driver opens nothing.
    const ViSession session = meter.session;
    EXPECT_TRUE(meter.connectResource("GPIB0::13::INSTR"));
    EXPECT_EQ(meter.session, session);
    EXPECT_EQ(SimBench::instance().commands("GPIB0::13::INSTR").size(), 1u);
}

TEST_F(TestEquipmentTest, APresetSerialIsKeptOverTheIdentityReply)
{
    storeCalDueDate(QStringLiteral("MY-PRESET"), today.addDays(1));
    ScriptedPrompts prompts;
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
        int storedDays; // relative to today; 999: nothing stored
        bool answer;    // whether the dialog is answered at all
        int answerDays; // the date picked, relative to today
        QStringList titles;
        bool connected;
        int resultDays; // the stored value afterwards; 999: nothing stored
    };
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
        if (c.connected) {
            EXPECT_EQ(meter.calDueDate, stored);
        }
    }
}

TEST_F(TestEquipmentTest, TheBoxesSayWhichInstrumentAndWhy)
{
    ScriptedPrompts prompts;
    prompts.answer(QMessageBox::Ok).answerDialog(closeWithoutChoosing);
    BenchInstrument meter(13, QString(), QStringLiteral("Signal Generator 2"));
    ASSERT_EQ(prompts.count(), 3);
    EXPECT_EQ(prompts.asked()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(prompts.asked()[0].text,
              "No Cal Due Date has been specified for the Signal Generator 2. You will need "
              "to enter one to continue.");
    EXPECT_EQ(prompts.asked()[2].text, "The Cal Due date provided is invalid or expired.");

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
    const ViSession first = meter.session;
    EXPECT_NE(first, 0u);
    // The session is still usable: it was not closed.
    EXPECT_EQ(viClear(first), VI_SUCCESS);

    prompts.answer(QMessageBox::Ok).answerDialog(pickDate(today.addDays(10)));
    EXPECT_TRUE(meter.connectResource("GPIB0::13::INSTR"));
    EXPECT_NE(meter.session, first);
    EXPECT_EQ(storedDate(QStringLiteral("GB100")), today.addDays(10));
}

TEST_F(TestEquipmentTest, AnInstrumentWithoutSerialIsAskedEveryTimeAndNothingIsStored)
{
    for (int round = 0; round < 2; ++round) {
        ScriptedPrompts prompts;
        prompts.answer(QMessageBox::Ok).answerDialog(pickDate(today.addDays(30)));
        BenchInstrument multimeter(22, QString(), QStringLiteral("Multimeter"));
        EXPECT_TRUE(multimeter.connected);
        EXPECT_TRUE(multimeter.serial.isEmpty());
        EXPECT_EQ(titlesOf(prompts).value(0), "No Cal Due information");
    }
    EXPECT_TRUE(DueDateSettings().allKeys().isEmpty());
}

TEST_F(TestEquipmentTest, AskCalDueDateTakesOnlyAFutureDateAndStoresTheResult)
{
    storeCalDueDate(QStringLiteral("GB100"), today.addDays(20));
    ScriptedPrompts prompts;
    BenchInstrument meter(13, QString());
    ASSERT_TRUE(meter.connected);

    prompts.answerDialog(pickDate(today.addDays(100)));
    meter.askCalDueDate();
    EXPECT_EQ(prompts.last().title, "Enter Cal Due Date for E4418B");
    EXPECT_EQ(meter.calDueDate, today.addDays(100));
    EXPECT_EQ(storedDate(QStringLiteral("GB100")), today.addDays(100));

    // A rejected date keeps the previous one and stores it again, with no box.
    DueDateSettings().remove(QStringLiteral("GB100"));
    prompts.clear();
    prompts.answerDialog(pickDate(today));
    meter.askCalDueDate();
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_EQ(meter.calDueDate, today.addDays(100));
    EXPECT_EQ(storedDate(QStringLiteral("GB100")), today.addDays(100));
}

TEST_F(TestEquipmentTest, AResourceManagerThatDoesNotOpenIsReportedAndRetried)
{
    resourceManagerStatus = -1; // as before the first connection of the process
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
    EXPECT_EQ(dialog.size(), QSize(300, 300));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    ASSERT_NE(dialog.calendar, nullptr);
    EXPECT_EQ(dialog.calendar->parent(), &dialog);
    EXPECT_EQ(dialog.calendar->geometry(), QRect(0, 0, 300, 220));
    EXPECT_EQ(dialog.calendar->selectedDate(), QDate::currentDate());

    auto* done = dialog.findChild<QPushButton*>();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), "Done");
    EXPECT_EQ(done->geometry(), QRect(230, 270, 70, 30));
    dialog.show();
    done->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
