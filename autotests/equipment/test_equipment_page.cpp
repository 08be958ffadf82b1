/*
 * Drives the equipment page (EquipmentEntry) against the simulated bench. Each case builds a Bench
 * and a page for one DeviceName, clicks Connect, and checks which lab roles fill bench->equipment,
 * the texts each role and the DUT line show, and the library handles left open. An
 * EquipmentOperator answers the prompts: date dialogs a year ahead, others by script or an
 * optional handler. SetUp resets the SimBench singleton and the stored settings, then presets the
 * default addresses; looping cases call it again per row. The page is destroyed before its Bench
 * and before TearDown resets the simulation.
 */
#include "equipment/EquipmentEntry.h"

#include "../session/CaseName.h"
#include "BenchFile.h"
#include "EquipmentOperator.h"
#include "OversizedText.h"
#include "SimBench.h"
#include "TestEnvironment.h"
#include "TestLimitsFolder.h"
#include "core/AppSettings.h"
#include "core/Paths.h"
#include "core/Preferences.h"
#include "equipment/ActiveEquipmentEntry.h"
#include "equipment/PassiveEquipmentEntry.h"
#include "equipment/PhaseNoiseTestSystemDUTComponentsEntryDialog.h"
#include "instruments/Bench.h"
#include "instruments/DutWrapper.h"
#include "instruments/EquipmentRequirementTable.h"
#include "instruments/dut/TwxSwitchDriver.h"
#include "instruments/lab/CPowerMeter.h"
#include "instruments/lab/CSignalGenerator.h"
#include "instruments/lab/CSignalSourceAnalyzer.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "instruments/lab/CTestEquipment.h"
#include "instruments/lab/CUSBPowerSensor.h"
#include "instruments/lab/CVectorNetworkAnalyzer.h"
#include "instruments/lab/DigitalMultimeter.h"
#include "kr_api.h"
#include "lt_api.h"
#include "mz_api.h"
#include "nv_api.h"
#include "qdx_api.h"
#include "session/CalNavigation.h"
#include "session/CalTest.h"
#include "session/ModelSession.h"
#include "vt_os.h"
#include "xkd_api.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

using vtsim::SimBench;

namespace {

// Sums the open handles of the five simulated DUT libraries. Cases expect zero once a page or
// session is gone, meaning every DUT it opened was closed.
int openAnalyzerHandles()
{
    return mzSimOpenHandleCount() + nvSimOpenHandleCount() + krSimOpenHandleCount() +
           qdxSimOpenHandleCount() + ltSimOpenHandleCount();
}

// Turns a loop index into a role. The loops below treat indices below kActiveStandardCount as the
// active roles, which also index bench->equipment.
StandardType roleOf(int value)
{
    return static_cast<StandardType>(value);
}

// Row texts in list order, compared whole with the expected role names, so both content and order
// count.
QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

QColor roleColour(const QListWidget* list, StandardType role)
{
    // Matches rows by the role's display name, which is how the page labels them.
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text() == standardTypeName(role))
            return list->item(row)->foreground().color();
    }
    // With no row of that name the result is an invalid QColor, which never equals a real colour
    // such as Qt::darkGreen, so the colour check fails instead of crashing.
    return {};
}

// Every active role pointed at its instrument on the default bench.
void presetDefaultBenchAddresses()
{
    PresetSettings settings;
    // Keys are gpibAddresses/ followed by the role's settings key. For example powMet is stored as
    // 13, the address the fault cases name as GPIB0::13::INSTR.
    const std::map<QString, int> addresses = {
        {"sigGen", 19}, {"sigGen2", 20}, {"funcGen", 10}, {"powMet", 13},
        {"specAn", 18}, {"vna", 16},     {"pna", 17},     {"mm", 22},
    };
    for (const auto& [key, address] : addresses)
        settings.setValue(QStringLiteral("gpibAddresses/") + key, address);
    // The two USB sensors get serial numbers instead of addresses, since the page reaches them by
    // serial only.
    settings.setValue(QStringLiteral("serialNumbers/usbPowSens"), QStringLiteral("MY55410001"));
    settings.setValue(QStringLiteral("serialNumbers/usbPowSens2"), QStringLiteral("MY55410002"));
}

class EquipmentPageTest : public ::testing::Test
{
protected:
    // Runs before each case and again at the top of each row of the looping cases, so it must
    // leave the same state however often it runs. It never touches the page itself.
    void SetUp() override
    {
        // The instruments' own waits (a sensor's zeroing, a generator's settle) are no part of
        // what the page shows.
        vtos::setTimeScale(0.0);
        // Resetting the simulation and its command log first keeps the faults and recorded
        // commands of an earlier case or row out of this one; cases that inspect commands rely on
        // the empty log.
        SimBench::instance().reset();
        SimBench::instance().clearCommands();
        // Clears stored due dates and presets so no instrument starts with a remembered date or
        // address; the default addresses are written again at the end.
        DueDateSettings().clear();
        PresetSettings().clear();
        // Removes the stored passive devices file so every page starts from the same empty store.
        QFile::remove(Paths::appDataFolder() + QStringLiteral("passiveDevices.json"));
        presetDefaultBenchAddresses();
    }
    void TearDown() override
    {
        // The page asks its probe while it is destroyed; a pretend run ends first.
        testRunning = false;
        // The page goes before the simulation reset, so whatever it releases on destruction (bench
        // slots, DUT and switch handles) is released against the live simulation.
        page.reset();
        SimBench::instance().reset();
        // Restores the scale read when the fixture was constructed, before SetUp set it to zero.
        vtos::setTimeScale(m_savedScale);
    }

private:
    // Initialised when the fixture object is built, which happens before SetUp, so it holds the
    // scale in force outside the case.
    const double m_savedScale = vtos::timeScale();

protected:

    // The old page is destroyed before the bench is replaced because the page empties the bench
    // slots it filled when it goes, so its bench must still exist then. The returned reference
    // stays valid until the next makePage or page.reset().
    EquipmentEntry& makePage(DeviceName kind)
    {
        page.reset();
        bench = std::make_unique<Bench>();
        page = std::make_unique<EquipmentEntry>(bench.get(), kind, &prefs);
        return *page;
    }

    // Found by object name. A null result would crash the cases that click it, so the object name
    // is part of what they rely on.
    QPushButton* connectButton() const
    {
        return page->findChild<QPushButton*>(QStringLiteral("connectButton"));
    }
    QListWidget* activeList() const
    {
        return page->findChild<QListWidget*>(QStringLiteral("activeList"));
    }

    // Role indices whose slot holds a driver, as a sorted set compared with literal sets such as
    // {0, 1, 2, 3, 4, 6}.
    std::set<int> filledSlots() const
    {
        std::set<int> filled;
        for (int role = 0; role < kActiveStandardCount; ++role) {
            if (bench->equipment[static_cast<std::size_t>(role)] != nullptr)
                filled.insert(role);
        }
        return filled;
    }

    // One Preferences object serves every page of a case, including a second page built beside the
    // first.
    Preferences prefs;
    bool testRunning = false; // what a probe set by a case answers; outlives the page
    // Declared before page, so when the fixture is destroyed the page goes first and its bench
    // outlives it.
    std::unique_ptr<Bench> bench;
    std::unique_ptr<EquipmentEntry> page;
};

} // namespace

// For every DeviceName the page shows exactly the roles the requirement table lists. Active roles
// get only active entries and passive roles only passive ones, each with the table's category and
// range texts; nothing is connected yet.
TEST_F(EquipmentPageTest, EveryKindShowsTheRolesOfTheCatalogue)
{
    const EquipmentRequirementTable table;
    for (int kind = 0; kind < kDeviceNameCount; ++kind) {
        SCOPED_TRACE(deviceModelName(static_cast<DeviceName>(kind)).toStdString());
        EquipmentOperator prompts;
        EquipmentEntry& shown = makePage(static_cast<DeviceName>(kind));

        QStringList activeNames;
        QStringList passiveNames;
        for (int r = 0; r < kStandardTypeCount; ++r) {
            const StandardType role = roleOf(r);
            const int id = table.requirementId(static_cast<DeviceName>(kind), role);
            const EquipmentRequirement info = table.requirementInfo(id);
            if (isActiveStandard(role)) {
                ActiveEquipmentEntry* entry = shown.activeEntryFor(role);
                // An id of 0 means the kind does not use the role. An entry must exist exactly
                // when the id is non-zero, in both directions.
                ASSERT_EQ(entry != nullptr, id != 0) << "role " << r;
                EXPECT_EQ(shown.passiveEntryFor(role), nullptr);
                if (entry == nullptr)
                    continue;
                activeNames << standardTypeName(role);
                EXPECT_EQ(entry->categoryLabel->text(), info.category);
                EXPECT_EQ(entry->rangeLabel->text(), info.rangeText);
                EXPECT_EQ(entry->suggestedModelCombo->count(), info.suggestions.size());
                // A model choice is offered only with two or more suggestions; a single suggestion
                // leaves the combo disabled.
                EXPECT_EQ(entry->suggestedModelCombo->isEnabled(), info.suggestions.size() >= 2);
                EXPECT_EQ(entry->statusLabel->text(), "Not Connected");
                const bool usb =
                    role == StandardType::UsbPowSens || role == StandardType::UsbPowSens2;
                // The USB sensors are reached by serial number only.
                EXPECT_EQ(entry->gpibField->isEnabled(), !usb);
                EXPECT_EQ(entry->serialField->isEnabled(), usb);
                if (usb) {
                    // The disabled GPIB field of a USB sensor still shows 0 rather than an
                    // address.
                    EXPECT_EQ(entry->gpibField->text(), "0");
                }
            } else {
                PassiveEquipmentEntry* entry = shown.passiveEntryFor(role);
                ASSERT_EQ(entry != nullptr, id != 0) << "role " << r;
                if (entry == nullptr)
                    continue;
                passiveNames << standardTypeName(role);
                EXPECT_EQ(entry->categoryLabel->text(), info.category);
                EXPECT_EQ(entry->modelLabel->text(), "N/A");
                EXPECT_EQ(entry->calDueLabel->text(), "N/A");
            }
        }
        // Names were collected in ascending role value, so both lists must show the roles in that
        // order.
        EXPECT_EQ(listTexts(activeList()), activeNames);
        EXPECT_EQ(listTexts(shown.findChild<QListWidget*>(QStringLiteral("passiveList"))),
                  passiveNames);
        // JDLT7 is the one kind whose DUT line reads N/A for status and TBD for serial before
        // Connect. Every other kind starts Not Connected with serial N/A.
        const bool jdlt = kind == static_cast<int>(DeviceName::JDLT7);
        EXPECT_EQ(shown.dutStatusText(), jdlt ? "N/A" : "Not Connected");
        EXPECT_EQ(shown.dutSerialText(), jdlt ? "TBD" : "N/A");
    }
}

// Connect on the default bench fills the expected slots and shows the DUT connected. Each row must
// account for every shown active role: it is in filled, notFound or servedByMz, or the ASSERT_NE
// on its slot fails.
TEST_F(EquipmentPageTest, ConnectFillsTheExpectedSlotsAndShowsTheDut)
{
    struct Row
    {
        DeviceName kind;
        std::set<int> filled;
        std::set<int> notFound; // required roles that no lab instrument serves
        QString dutStatus;
        std::set<int> servedByMz = {}; // roles the bench's MZ700A serves
    };
    // Role indices follow StandardType: 0 and 1 the generators, 2 the function generator, 3 the
    // power meter, 4 and 5 the USB sensors, 6 the spectrum analyzer, 7 the network analyzer, 8 the
    // phase-noise analyzer, 9 the multimeter. The MZ700A row thus fills 0 to 4 and 6.
    const std::vector<Row> rows = {
        // The MZ family's analyzer role takes the lab analyzer.
        {DeviceName::MZ700A, {0, 1, 2, 3, 4, 6}, {}, "Connected"},
        {DeviceName::NV290, {0, 1, 2, 3, 4, 6}, {}, "Connected"},
        {DeviceName::ZD600, {7, 9}, {}, "Connected"},
        // The JDLT-7 has no control interface: it counts as connected once its serial is typed
        // in; its analyzer is the MZ unit.
        {DeviceName::JDLT7, {3, 8}, {}, "Connected", {6}},
        // A chamber line: the switch matrix is on the default bench.
        {DeviceName::VortaForward, {0, 4, 5}, {}, "Connected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(deviceModelName(row.kind).toStdString());
        // Starts each row from the default bench and cleared settings; makePage below replaces the
        // previous row's page.
        SetUp();
        EquipmentOperator prompts;
        // Only the JDLT-7 row types a serial: the handler puts 70007 in the dialog's line edit and
        // accepts, and rejects any dialog without one. EquipmentOperator consults it only when no
        // scripted answer is pending.
        if (row.kind == DeviceName::JDLT7)
            prompts.dialogHandler = [](QDialog* dialog) {
                auto* serial = dialog->findChild<QLineEdit*>();
                if (serial == nullptr)
                    return int(QDialog::Rejected);
                serial->setText(QStringLiteral("70007"));
                return int(QDialog::Accepted);
            };
        EquipmentEntry& shown = makePage(row.kind);
        // One Connect click must emit equipmentUpdated exactly once, however many roles it fills.
        QSignalSpy updated(&shown, &EquipmentEntry::equipmentUpdated);

        connectButton()->click();

        EXPECT_EQ(updated.count(), 1);
        EXPECT_EQ(filledSlots(), row.filled);
        EXPECT_EQ(shown.dutStatusText(), row.dutStatus);
        for (int r = 0; r < kActiveStandardCount; ++r) {
            ActiveEquipmentEntry* entry = shown.activeEntryFor(roleOf(r));
            if (entry == nullptr)
                continue;
            SCOPED_TRACE("role " + std::to_string(r));
            if (row.notFound.count(r) != 0) {
                EXPECT_EQ(entry->statusLabel->text(), "No Device Found");
                continue;
            }
            // On the JDLT-7 page role 6 is served by the bench's MZ unit, not a lab driver. Its
            // slot stays empty and the entry shows the unit's model and serial.
            if (row.servedByMz.count(r) != 0) {
                EXPECT_EQ(entry->statusLabel->text(), "Connected");
                EXPECT_EQ(entry->modelLabel->text(), "MZ700A");
                EXPECT_EQ(entry->serialField->text(), "70342");
                EXPECT_TRUE(bench->mzDevice.isUsedAsSpectrumAnalyzer());
                continue;
            }
            // Every other shown role must hold a connected driver whose model and serial the entry
            // copies.
            const CTestEquipment* driver = bench->equipment[static_cast<std::size_t>(r)];
            ASSERT_NE(driver, nullptr);
            EXPECT_TRUE(driver->connected);
            EXPECT_EQ(entry->statusLabel->text(), "Connected");
            EXPECT_EQ(entry->modelLabel->text(), driver->model);
            EXPECT_EQ(entry->serialField->text(), driver->serial);
            EXPECT_TRUE(entry->serialField->isEnabled());
            // The due date is the one EquipmentOperator gives every date dialog, today plus one
            // year, in Qt::TextDate form.
            EXPECT_EQ(entry->calDueLabel->text(),
                      QDate::currentDate().addYears(1).toString(Qt::TextDate));
            // A connected role's row in the active list is painted dark green.
            EXPECT_EQ(roleColour(activeList(), roleOf(r)), QColor(Qt::darkGreen));
        }
    }
}

// A failed role is tried again by the next Connect, while connected roles keep their drivers
// untouched. The fault hides the power meter's preset address 13, and clearing the function
// generator's field keeps role 2 from being tried at all.
TEST_F(EquipmentPageTest, FailedRolesAreRetriedAloneByTheNextConnect)
{
    EquipmentOperator prompts;
    SimBench::instance().setFault("missing", "GPIB0::13::INSTR");
    EquipmentEntry& shown = makePage(DeviceName::MZ700A);
    // An empty address leaves a role alone.
    shown.activeEntryFor(StandardType::FuncGen)->gpibField->clear();

    connectButton()->click();

    // Role 2 (no address) and role 3 (nothing at 13) stay empty; the other roles MZ700A needs
    // fill.
    EXPECT_EQ(filledSlots(), (std::set<int>{0, 1, 4, 6}));
    EXPECT_EQ(shown.activeEntryFor(StandardType::PowMet)->statusLabel->text(), "No Device Found");
    EXPECT_EQ(shown.activeEntryFor(StandardType::FuncGen)->statusLabel->text(), "Not Connected");
    // Address 10, the function generator's preset, got no command at all: an empty field means the
    // role is not tried.
    EXPECT_TRUE(SimBench::instance().commands("GPIB0::10::INSTR").empty());
    // A copy of the slot pointers after the first Connect, to prove the second Connect keeps the
    // same driver objects.
    const auto first = bench->equipment;

    SimBench::instance().clearFault("missing", "GPIB0::13::INSTR");
    // With the log emptied, any command seen from here on comes from the second Connect.
    SimBench::instance().clearCommands();
    QSignalSpy updated(&shown, &EquipmentEntry::equipmentUpdated);
    connectButton()->click();

    EXPECT_EQ(updated.count(), 1);
    // Role 3 fills now. Role 2 stays empty because its field is still blank.
    EXPECT_EQ(filledSlots(), (std::set<int>{0, 1, 3, 4, 6}));
    EXPECT_EQ(shown.activeEntryFor(StandardType::PowMet)->statusLabel->text(), "Connected");
    for (int r : {0, 1, 4, 6})
        EXPECT_EQ(bench->equipment[static_cast<std::size_t>(r)],
                  first[static_cast<std::size_t>(r)]);
    // Connected instruments are not spoken to again.
    EXPECT_TRUE(SimBench::instance().commands("GPIB0::19::INSTR").empty());
    // Only the address that failed before is spoken to.
    EXPECT_FALSE(SimBench::instance().commands("GPIB0::13::INSTR").empty());
}

// An instrument that never answers its identity leaves only its own role empty; the other roles of
// the kind fill as usual.
TEST_F(EquipmentPageTest, AnInstrumentThatNeverAnswersFailsOnlyItsRole)
{
    EquipmentOperator prompts;
    // Without an identity there is no stored due date; the operator refuses to give one.
    prompts.refusedDateDialogs << QStringLiteral("Enter Cal Due Date for Power Meter");
    SimBench::instance().setFault("silent", "GPIB0::13::INSTR");
    EquipmentEntry& shown = makePage(DeviceName::MZ700A);

    connectButton()->click();

    // Role 3 stays empty while roles 0, 1, 2, 4 and 6 fill.
    EXPECT_EQ(filledSlots(), (std::set<int>{0, 1, 2, 4, 6}));
    // It was there: what kept it out is the refused date, not a missing instrument.
    EXPECT_EQ(shown.activeEntryFor(StandardType::PowMet)->statusLabel->text(),
              "Found, Cal Due Date Refused");
    // Connect stays available after a partial failure, so another attempt can follow.
    EXPECT_TRUE(connectButton()->isEnabled());
}

// The switch line asks for the switch's address on every Connect. The handler counts the asks and
// types whatever address holds at that moment.
TEST_F(EquipmentPageTest, TheMicrowaveSwitchLineAsksItsAddressOnEveryConnect)
{
    EquipmentOperator prompts;
    // Captured by reference in the handler, so changing it to 3 below takes effect on the second
    // Connect.
    int asked = 0;
    int address = 28; // where the default bench has the switch
    prompts.dialogHandler = [&](QDialog* dialog) {
        auto* input = dynamic_cast<QInputDialog*>(dialog);
        if (input == nullptr)
            return int(QDialog::Rejected);
        ++asked;
        EXPECT_EQ(input->labelText(), "Enter GPIB address of AG8769M");
        // The proposed value stays 28 on the second ask too; it does not follow the address typed
        // before.
        EXPECT_EQ(input->intValue(), 28);
        input->setIntValue(address);
        return int(QDialog::Accepted);
    };
    EquipmentEntry& shown = makePage(DeviceName::Agilent8769MMZ700);

    connectButton()->click();
    EXPECT_EQ(shown.dutStatusText(), "Connected");
    EXPECT_EQ(shown.dutSerialText(), "N/A");
    EXPECT_TRUE(bench->ag8769mSwitch.isOpen());
    // The lab drivers' due-date boxes follow the line's own two.
    EXPECT_EQ(prompts.messageTexts().mid(0, 2),
              (QStringList{"Ensure you are using all metrology grade connectors.",
                           "These tests require MZ700 adaptors."}));
    // The address dialog was shown once for this Connect.
    EXPECT_EQ(prompts.dialogTitles().count(QStringLiteral("SP6T address")), 1);

    // Asked again although the switch is open; the open switch serves whatever is typed.
    address = 3;
    // The switch is already open, so the line still reports Connected; the address is asked again
    // all the same, which brings asked to 2.
    connectButton()->click();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(shown.dutStatusText(), "Connected");
}

// GPIB primary addresses are 0 to 30: the address box takes nothing else.
TEST_F(EquipmentPageTest, TheSwitchAddressBoxTakesGpibAddressesOnly)
{
    // The handler checks the box's bounds of 0 to 30, then types into its spin box key by key as a
    // person would.
    EquipmentOperator prompts;
    prompts.dialogHandler = [](QDialog* dialog) {
        auto* input = dynamic_cast<QInputDialog*>(dialog);
        if (input == nullptr)
            return int(QDialog::Rejected);
        EXPECT_EQ(input->intMinimum(), 0);
        EXPECT_EQ(input->intMaximum(), 30);
        auto* box = input->findChild<QSpinBox*>();
        EXPECT_NE(box, nullptr);
        if (box != nullptr) {
            // Selecting all first makes the typed keys replace the proposed value instead of
            // adding to it.
            box->selectAll();
            // The spin box refuses any key that would take the value past 30. The keys 3 and 0
            // give 30; the next 0 and the 1 would give 300 and 301 and are refused, so 30 remains,
            // the address the status names.
            QTest::keyClicks(box, QStringLiteral("3001"));
            // Commits the typed text to the value before the dialog is accepted.
            box->interpretText();
        }
        return int(QDialog::Accepted);
    };
    EquipmentEntry& shown = makePage(DeviceName::Agilent8769MMZ860);
    connectButton()->click();
    // "3001" went in as far as it is an address; no switch answers there on this bench.
    EXPECT_EQ(shown.dutStatusText(),
              "Not Connected: no AG8769M switch answered at GPIB address 30");
}

// The switch line reports missing or overlong path-loss tables in one message and still connects.
// The case moves the working folder, since the tables are read from there, and restores it on
// leaving.
TEST_F(EquipmentPageTest, TheMicrowaveSwitchLineTellsOfMissingPathLossTables)
{
    // The switch loads the station's path-loss tables from the working folder; no test reads
    // them, so the operator hears that they are missing and that the line works all the same.
    struct RestoreFolder
    {
        // Restoring in a destructor brings the folder back even when an ASSERT returns early from
        // the case.
        ~RestoreFolder() { QDir::setCurrent(path); }
        QString path;
    } restore{QDir::currentPath()};
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/line_tables");
    // The tables' folder exists but holds no file yet, so the first Connect meets only missing
    // tables.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/AG8769MPathLoss")));
    ASSERT_TRUE(QDir::setCurrent(folder));
    // Each call builds a fresh page, connects it and returns the path-loss prompts as "title:
    // text". The page is destroyed before the call returns, while the call's own operator still
    // exists.
    const auto connectLine = [this]() {
        EquipmentOperator prompts;
        // Accepts every dialog and puts 28, where the default bench has the switch, into the
        // address box.
        prompts.dialogHandler = [](QDialog* dialog) {
            if (auto* input = dynamic_cast<QInputDialog*>(dialog))
                input->setIntValue(28);
            return int(QDialog::Accepted);
        };
        EquipmentEntry& shown = makePage(DeviceName::Agilent8769MMZ860);
        connectButton()->click();
        EXPECT_EQ(shown.dutStatusText(), "Connected");
        QStringList pathLoss;
        // Other prompts of Connect, such as notes and due dates, are ignored; only texts starting
        // with either path-loss phrase are kept.
        for (const auto& p : prompts.asked()) {
            if (p.text.startsWith(QStringLiteral("Path loss")) ||
                p.text.startsWith(QStringLiteral("One or more path loss")))
                pathLoss << p.title + QStringLiteral(": ") + p.text;
        }
        page.reset();
        return pathLoss;
    };

    const QStringList missing = connectLine();
    ASSERT_EQ(missing.size(), 1);
    // No table at all: the message says they are missing, not that one is of a wrong length.
    EXPECT_TRUE(missing[0].contains(QStringLiteral("One or more path loss files missing")))
        << missing[0].toStdString();
    EXPECT_TRUE(missing[0].contains(QStringLiteral("AG8769MPathLoss"))) << missing[0].toStdString();
    EXPECT_TRUE(missing[0].endsWith(QStringLiteral(
        "The switch is connected: no test of this line reads these tables, and every test runs "
        "without them.")))
        << missing[0].toStdString();

    // Writes DUT1.csv to DUT6.csv, 5000 lines of frequency and loss each. With i from 0 to 4999
    // the frequencies run from 10000000.0 to 5009000000.0 in 1 MHz steps, all at -1.5.
    for (int dut = 1; dut <= 6; ++dut) {
        QFile table(folder + QStringLiteral("/AG8769MPathLoss/DUT%1.csv").arg(dut));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        for (int i = 0; i < 5000; ++i)
            table.write(QByteArray::number(1e7 + i * 1e6, 'f', 1) + ", -1.5\n");
    }
    // With all six tables present and within bounds, Connect raises no path-loss prompt.
    EXPECT_TRUE(connectLine().isEmpty());

    // A table past a bound is named with the bound; the line works all the same.
    QFile table(folder + QStringLiteral("/AG8769MPathLoss/DUT2.csv"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Append));
    table.write(OversizedText::paddedLine("5010000000.0,", "-1.5", 2000) + '\n');
    table.close();
    const QStringList refused = connectLine();
    ASSERT_EQ(refused.size(), 1);
    // The message names the file, the line number, the length with a thousands separator and the
    // bound, then the absolute folder, then says the switch is connected.
    EXPECT_TRUE(refused[0].startsWith(
        QStringLiteral("AG8769M Path Loss: Path loss file DUT2.csv line 5001 holds 2,000 "
                       "characters; at most 1,024 are read in ") +
        QDir::current().absoluteFilePath(QStringLiteral("AG8769MPathLoss")) +
        QStringLiteral(". The switch is connected")))
        << refused[0].toStdString();
}

// A switch line whose switch does not answer stays Not Connected, leaves the switch closed and
// gives no connector note.
TEST_F(EquipmentPageTest, AChamberLineWithoutItsSwitchStaysNotConnected)
{
    EquipmentOperator prompts; // the address dialog is cancelled: the usual 28
    // Hides address 28, the value the cancelled address dialog leaves in place.
    SimBench::instance().setFault("missing", "GPIB0::28::INSTR");
    EquipmentEntry& shown = makePage(DeviceName::Agilent8769MMZ860);
    connectButton()->click();
    EXPECT_EQ(shown.dutStatusText(),
              "Not Connected: no AG8769M switch answered at GPIB address 28");
    EXPECT_EQ(shown.dutSerialText(), "Not Connected");
    EXPECT_FALSE(bench->ag8769mSwitch.isOpen());
    // The connector note comes only after the switch has answered, so it is absent here.
    EXPECT_FALSE(prompts.messageTexts().contains(
        QStringLiteral("Ensure you are using all metrology grade connectors.")));
}

// While the probe reports a running test nothing on the page reaches the bench: the controls are
// disabled, direct calls of the handlers do nothing, and an edited serial waits until the test
// ends.
TEST_F(EquipmentPageTest, NothingTouchesTheBenchWhileATestRuns)
{
    EquipmentOperator prompts;
    testRunning = true;
    EquipmentEntry& shown = makePage(DeviceName::MZ700A);
    // The probe reads the fixture's flag, so flipping testRunning is all a case needs to start or
    // end a pretend run. The controls below are found disabled without any call of
    // updateBenchAccess.
    shown.setTestRunningProbe([this] { return testRunning; });
    ActiveEquipmentEntry* meter = shown.activeEntryFor(StandardType::PowMet);
    PassiveEquipmentEntry* sensor = shown.passiveEntryFor(StandardType::PowerSensor);
    ASSERT_NE(sensor, nullptr);

    EXPECT_FALSE(connectButton()->isEnabled());
    EXPECT_FALSE(meter->changeCalDueButton->isEnabled());
    EXPECT_FALSE(sensor->deviceUsedCombo->isEnabled());
    EXPECT_FALSE(sensor->removeButton->isEnabled());
    // Even when reached past the disabled controls.
    shown.handleConnectBtn();
    shown.handleChangeCalDueDate(StandardType::PowMet);
    // Neither call filled a slot or raised a single prompt.
    EXPECT_TRUE(filledSlots().empty());
    EXPECT_EQ(prompts.count(), 0);

    testRunning = false;
    // Called after ending the run, to bring the probe's new answer to the controls.
    shown.updateBenchAccess();
    EXPECT_TRUE(connectButton()->isEnabled());
    EXPECT_TRUE(meter->changeCalDueButton->isEnabled());
    EXPECT_TRUE(sensor->deviceUsedCombo->isEnabled());
    connectButton()->click();
    ASSERT_NE(bench->equipment[3], nullptr);

    // A serial typed while a test runs reaches the driver once the test has ended.
    testRunning = true;
    meter->serialField->setText(QStringLiteral("GB-NEW"));
    emit meter->serialField->editingFinished();
    // The driver keeps the serial it got at Connect for as long as the run lasts.
    EXPECT_EQ(bench->equipment[3]->serial, "GB43312240");
    testRunning = false;
    shown.updateBenchAccess();
    // Once access returns, the edited serial reaches the driver.
    EXPECT_EQ(bench->equipment[3]->serial, "GB-NEW");
}

// Change Cal Due Date on a connected role replaces its date with the operator's, a year ahead, on
// both the driver and the label.
TEST_F(EquipmentPageTest, ChangingADueDateShowsTheNewDate)
{
    EquipmentOperator prompts;
    EquipmentEntry& shown = makePage(DeviceName::ZD600);
    connectButton()->click();
    ActiveEquipmentEntry* vna = shown.activeEntryFor(StandardType::Vna);
    ASSERT_NE(bench->equipment[7], nullptr);
    // Thirty days ahead differs from the date the operator will give, so the change is visible.
    bench->equipment[7]->calDueDate = QDate::currentDate().addDays(30);

    vna->changeCalDueButton->click();
    const QDate expected = QDate::currentDate().addYears(1);
    EXPECT_EQ(bench->equipment[7]->calDueDate, expected);
    EXPECT_EQ(vna->calDueLabel->text(), expected.toString(Qt::TextDate));
}

// Roles 7 and 9, filled by the ZD600 page, are empty again once the page is destroyed, while the
// bench lives on.
TEST_F(EquipmentPageTest, DestroyingThePageEmptiesTheBenchSlotsItFilled)
{
    EquipmentOperator prompts;
    makePage(DeviceName::ZD600);
    connectButton()->click();
    ASSERT_EQ(filledSlots(), (std::set<int>{7, 9}));
    page.reset();
    EXPECT_TRUE(filledSlots().empty());
}

// Text that is not a serial number sets the wrapper's serial to 0; it does not keep the previous
// one.
TEST_F(EquipmentPageTest, JdltSerialTypedOnThePageIsTheWrappers)
{
    EquipmentEntry& shown = makePage(DeviceName::JDLT7);
    shown.setJDLT7Serial(QStringLiteral("70007"));
    EXPECT_EQ(bench->jdltDevice.serialNumber(), 70007);
    shown.setJDLT7Serial(QStringLiteral("7x"));
    EXPECT_EQ(bench->jdltDevice.serialNumber(), 0);
}

// One answer of the operator to the JDLT-7 serial dialog: the text in the field and whether the
// dialog was accepted (OK) or closed (Escape, the close box).
struct Typed
{
    const char* text;
    bool accepted;
    bool refused = false; // the operator is told it is no serial number
};

struct SerialCase
{
    // Names the case in test output through PrintTo and caseName.
    const char* what;
    // The serial the wrapper holds before the prompt. 0 means none, and then the dialog offers an
    // empty field.
    int before;
    std::vector<Typed> answers;
    // The serial the wrapper must hold afterwards.
    int after;
};

// gtest prints a parameter with this in its messages, so only the description appears instead of
// the struct's raw bytes.
void PrintTo(const SerialCase& c, std::ostream* os)
{
    *os << c.what;
}

// Runs the fixture once for each SerialCase value.
class JdltSerialPrompt : public EquipmentPageTest, public ::testing::WithParamInterface<SerialCase>
{
};

// Scripts one dialog answer per Typed entry, in order, plus an OK for the message that follows
// each refused answer. The prompt repeats after each refusal until it gets an accepted valid
// serial or an Escape.
TEST_P(JdltSerialPrompt, TakesOnlyASerialNumberAndEscapeKeepsTheOldOne)
{
    const SerialCase& c = GetParam();
    EquipmentOperator prompts;
    EquipmentEntry& shown = makePage(DeviceName::JDLT7);
    bench->jdltDevice.serial = c.before;
    QStringList shownFirst;
    QStringList expectedRefusals;
    for (const Typed& typed : c.answers) {
        // typed is captured by value. The handler records the text the field showed on opening,
        // then types the answer and accepts or rejects.
        prompts.answerDialog([&shownFirst, typed](QDialog* dialog) {
            auto* field = dialog->findChild<QLineEdit*>();
            EXPECT_NE(field, nullptr);
            if (field == nullptr)
                return int(QDialog::Rejected);
            shownFirst << field->text();
            field->setText(QString::fromUtf8(typed.text));
            return int(typed.accepted ? QDialog::Accepted : QDialog::Rejected);
        });
        if (typed.refused) {
            prompts.answer(QMessageBox::Ok);
            // The expected quote is the trimmed text, so blanks around a refused entry do not
            // appear in the message.
            expectedRefusals << QString::fromUtf8(typed.text).trimmed();
        }
    }

    // Runs the whole prompt loop in one call, using up the script.
    shown.askJDLT7Serial();

    // Every scripted answer was used, so the dialog came exactly once per Typed entry and each
    // refusal message once.
    EXPECT_EQ(prompts.pending(), 0) << "asked once per answer";
    EXPECT_EQ(bench->jdltDevice.serialNumber(), c.after);
    QStringList refused;
    for (const QString& text : prompts.messageTexts())
        refused << text.section(QLatin1Char('"'), 1, 1);
    EXPECT_EQ(refused, expectedRefusals);
    for (const ScriptedPrompts::Prompt& prompt : prompts.asked()) {
        if (prompt.kind == ScriptedPrompts::Kind::Message) {
            EXPECT_EQ(prompt.title, QStringLiteral("JDLT-7 Serial Number"));
            EXPECT_TRUE(prompt.text.endsWith(QStringLiteral("digits only (1 to 2147483647).")))
                << prompt.text.toStdString();
        }
    }
    // The dialog offers the serial the wrapper holds, if any.
    ASSERT_FALSE(shownFirst.isEmpty());
    // Only the first opening is checked: it shows the held serial, or nothing when that is 0.
    EXPECT_EQ(shownFirst.first(), c.before > 0 ? QString::number(c.before) : QString());
}

// The limits are those of a positive 32-bit int: 2147483647 is taken, while 2147483648, one past
// it, is refused. Zero, any sign, letters and empty text are refused too, and blanks around digits
// are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Answers, JdltSerialPrompt,
    ::testing::Values(SerialCase{"digits", 0, {{"1042", true}}, 1042},
                      SerialCase{"blanks around the digits", 0, {{" 1042 ", true}}, 1042},
                      SerialCase{"the label text is refused and asked again",
                                 0,
                                 {{"JD7-1042", true, true}, {"1042", true}},
                                 1042},
                      SerialCase{"escape keeps the serial", 77, {{"JD7-1042", false}}, 77},
                      SerialCase{"escape after a refusal keeps the serial",
                                 77,
                                 {{"JD7-1042", true, true}, {"", false}},
                                 77},
                      SerialCase{
                          "escape on a new unit leaves it without a serial", 0, {{"", false}}, 0},
                      SerialCase{"OK on the offered serial keeps it", 77, {{"77", true}}, 77},
                      SerialCase{"zero, signs, letters, nothing and too large are refused",
                                 5,
                                 {{"0", true, true},
                                  {"-5", true, true},
                                  {"+5", true, true},
                                  {"12a", true, true},
                                  {"", true, true},
                                  {"2147483648", true, true},
                                  {"2147483647", true}},
                                 2147483647}),
    caseName<SerialCase>);

namespace {

// Whether a widget's area of the grab holds drawn content: enough pixels that stand out from the
// area's most common colour (text, frames, list rows).
bool hasInk(const QImage& image, const QWidget* widget, const QWidget* page)
{
    // The widget's rectangle in the page's coordinates, clipped to the grabbed image. mapTo needs
    // page to be an ancestor of widget.
    const QRect area =
        QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()).intersected(image.rect());
    // A widget of zero size, or wholly outside the grab, has no ink.
    if (area.isEmpty())
        return false;
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // The most common colour is taken as the background. With equal counts the strict > keeps the
    // first in the map's order, the lower QRgb value.
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Colour distance is the sum of the three channel differences, 0 to 765, with alpha
            // ignored. White against grey 200,200,200 gives 165 and counts as ink; against
            // 230,230,230 it gives 75 and does not.
            const int difference = std::abs(qRed(p) - qRed(background)) +
                                   std::abs(qGreen(p) - qGreen(background)) +
                                   std::abs(qBlue(p) - qBlue(background));
            if (difference > 120)
                ++ink;
        }
    }
    // Fewer than 20 differing pixels count as an empty widget.
    return ink >= 20;
}

} // namespace

// After Connect the grabbed page has visible content in each listed widget, with the power meter's
// entry on show.
TEST_F(EquipmentPageTest, ScreenshotAfterConnectShowsTheDutTheRolesAndWhatWasFound)
{
    EquipmentOperator prompts;
    EquipmentEntry& shown = makePage(DeviceName::MZ700A);
    shown.resize(1100, 800);
    shown.show();
    connectButton()->click();
    activeList()->setCurrentRow(3); // the power meter
    // Lets the show, the Connect results and the row change lay out and paint before the grab.
    QCoreApplication::processEvents();

    const QImage image = shown.grab().toImage();
    // Saving happens only when VT_SCREENSHOT_DIR names a folder; the checks below never depend on
    // it.
    if (const QByteArray folder = qgetenv("VT_SCREENSHOT_DIR"); !folder.isEmpty())
        image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/equipment_page.png"));

    ActiveEquipmentEntry* meter = shown.activeEntryFor(StandardType::PowMet);
    // Selecting row 3 is what brings the meter's entry on show.
    ASSERT_TRUE(meter->isVisible());
    const std::vector<std::pair<const char*, const QWidget*>> drawn = {
        {"DUT name", shown.findChild<QLabel*>(QStringLiteral("dutName"))},
        {"DUT status", shown.findChild<QLabel*>(QStringLiteral("dutStatus"))},
        {"active roles", activeList()},
        {"passive roles", shown.findChild<QListWidget*>(QStringLiteral("passiveList"))},
        {"meter status", meter->statusLabel},
        {"meter model", meter->modelLabel},
        {"meter serial", meter->serialField},
        {"meter due date", meter->calDueLabel},
        {"Connect", connectButton()},
    };
    for (const auto& [what, widget] : drawn) {
        ASSERT_NE(widget, nullptr) << what;
        EXPECT_TRUE(hasInk(image, widget, &shown)) << what;
    }
    EXPECT_EQ(meter->statusLabel->text(), "Connected");
}

// A generator whose maximum falls short of the LT12B range is still used, after one warning that
// names the reduced upper limit. One reaching 4.4 GHz is used with no warning.
TEST_F(EquipmentPageTest, AnLt12bGeneratorShortOfItsRangeIsUsedAfterAWarning)
{
    for (const double maxHz : {3.2e9, 4.4e9}) {
        SCOPED_TRACE(maxHz);
        // Loads a bench of one generator at address 19, the preset sigGen address. 'g' with 12
        // digits writes 3.2e9 as the plain number 3200000000.
        ASSERT_TRUE(SimBench::instance().load(QStringLiteral(R"json({ "instruments": [
                { "address": "GPIB0::19::INSTR", "kind": "signalGenerator", "model": "N5181A",
                  "identity": "Agilent Technologies,N5181A,MY1,A.01.80",
                  "maxFrequencyHz": %1 } ] })json")
                                                  .arg(maxHz, 0, 'g', 12)
                                                  .toStdString()));
        EquipmentOperator prompts;
        QStringList warnings;
        // Collects both texts of every message box that reaches the handler and accepts each one;
        // other prompts are answered as EquipmentOperator does.
        prompts.dialogHandler = [&warnings](QDialog* dialog) {
            if (auto* box = dynamic_cast<QMessageBox*>(dialog))
                warnings << box->text() << box->informativeText();
            return int(QDialog::Accepted);
        };
        makePage(DeviceName::LT12B);
        connectButton()->click();

        ASSERT_NE(bench->equipment[0], nullptr);
        // 3.2e9 Hz is 3200 MHz, the limit the warning names.
        if (maxHz < 4.4e9) {
            EXPECT_EQ(warnings,
                      (QStringList{"WARNING: A limited calibration can be performed with this "
                                   "signal generator.",
                                   "The DUT will be calibrated up to 3200 MHz."}));
        } else {
            EXPECT_TRUE(warnings.isEmpty());
        }
    }
}

// The analyzer DUTs connect with their serial; a missing unit stays "Not Connected" with the
// library's reason, which a later successful connect clears; the page leaves no library handle
// open behind it.
TEST_F(EquipmentPageTest, AnalyzerDutsConnectWithTheirSerialAndAreReleasedWithThePage)
{
    const struct
    {
        DeviceName kind;
        const char* family;
        const char* serial;
        QString reason; // of an open that finds no unit
    } rows[] = {{DeviceName::MZ700A, "MZ", "70342", "No MZ device found"},
                {DeviceName::NV290, "NV", "29011", "No NV290 device found"},
                {DeviceName::KR80A, "KR", "80110", "No KR80 device found"},
                {DeviceName::QDX7800, "QDX", "78001", "Device failed to open"},
                {DeviceName::LT12A, "LT", "12045", "No LT device found"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(deviceModelName(row.kind).toStdString());
        SetUp();
        // Hides the family's units, so the DUT's open finds nothing and the page shows the
        // library's reason after "Not Connected: ".
        SimBench::instance().setFault("missing", row.family);
        EquipmentOperator prompts;
        EquipmentEntry& shown = makePage(row.kind);
        connectButton()->click();
        EXPECT_TRUE(shown.dutStatusText().startsWith(QStringLiteral("Not Connected: ")))
            << shown.dutStatusText().toStdString();
        EXPECT_TRUE(shown.dutStatusText().endsWith(row.reason))
            << shown.dutStatusText().toStdString();
        EXPECT_EQ(shown.dutSerialText(), "Not Connected");

        // The same page connects once the units are back, and the earlier reason is gone.
        SimBench::instance().clearFault("missing", row.family);
        connectButton()->click();
        EXPECT_EQ(shown.dutStatusText(), "Connected");
        EXPECT_EQ(shown.dutSerialText(), row.serial);
        // The successful open clears the failure the wrapper stored.
        EXPECT_TRUE(dutWrapperFor(*bench, row.kind).openFailure().isEmpty());
        page.reset();
        // Destroying the page leaves no handle open in any of the five libraries.
        EXPECT_EQ(openAnalyzerHandles(), 0);
    }
}

// Each analyzer family's session: Connect opens the DUT, which no test tab then misses.
TEST_F(EquipmentPageTest, AnalyzerSessionsShowTheirDutConnectedForEveryTest)
{
    // Limits come from a test folder so the session can load them; the first check in each row
    // asserts this.
    TestLimitsFolder limits;
    Preferences sessionPrefs;
    const struct
    {
        DeviceName kind;
    } rows[] = {{DeviceName::MZ700A}, {DeviceName::NV290}, {DeviceName::KR80A},
                {DeviceName::KR80C},  {DeviceName::KR80D}, {DeviceName::QDX7800},
                {DeviceName::LT12A},  {DeviceName::LT390B}};
    for (const auto& row : rows) {
        SCOPED_TRACE(deviceModelName(row.kind).toStdString());
        SetUp();
        EquipmentOperator prompts;
        {
            // The session builds its own equipment page. The inner scope destroys it before the
            // handle count below.
            CalNavigation session(row.kind, &sessionPrefs);
            ASSERT_TRUE(session.limitsLoaded());
            session.equipmentPage()
                ->findChild<QPushButton*>(QStringLiteral("connectButton"))
                ->click();
            EXPECT_EQ(session.equipmentPage()->dutStatusText(), "Connected");
            ASSERT_FALSE(session.session()->tests.isEmpty());
            // The DUT counts as present for every test: placeholders enable, measuring tests
            // wait only for the lab equipment and passive items they list.
            for (const CalTest* test : session.session()->tests) {
                // A disabled tab must carry a tooltip saying why, and the reason must not be the
                // DUT: a connected DUT counts for every test.
                const QString why = session.tabButton(test->tabId)->toolTip();
                EXPECT_TRUE(session.tabButton(test->tabId)->isEnabled() ||
                            (!why.isEmpty() && !why.contains(QStringLiteral("Missing DUT"))))
                    << test->name.toStdString() << ": " << why.toStdString();
            }
        }
        EXPECT_EQ(openAnalyzerHandles(), 0);
    }
}

// A DUT or fixture that fails to open gives Not Connected with its own reason and serial Not
// Connected, and loses the connected colour.
TEST_F(EquipmentPageTest, ADutOrFixtureThatDoesNotConnectSaysWhy)
{
    struct Row
    {
        DeviceName kind;
        const char* fixtureFault; // "missing" on this fixture, or none
        QString status;
    };
    // Each row's fault hides that fixture's units; for the switch line it hides address 28.
    const std::vector<Row> rows = {
        {DeviceName::XKD900A, "XKD", "Not Connected: no XKD generator could be opened (-1)"},
        {DeviceName::VortaReverse, "vorta", "Not Connected: the switch matrix did not initialise"},
        {DeviceName::SP6TXKD900, "sp6t", "Not Connected: the six-way switch did not initialise"},
        // The address dialog is cancelled: the usual 28, where the switch is missing today.
        {DeviceName::Agilent8769MMZ700, "GPIB0::28::INSTR",
         "Not Connected: no AG8769M switch answered at GPIB address 28"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(deviceModelName(row.kind).toStdString());
        SetUp();
        if (row.fixtureFault != nullptr)
            SimBench::instance().setFault("missing", row.fixtureFault);
        EquipmentOperator prompts;
        EquipmentEntry& shown = makePage(row.kind);
        // A status left from an earlier connection is not shown in its colour any more.
        shown.setDutConnected(true);
        connectButton()->click();
        EXPECT_EQ(shown.dutStatusText(), row.status);
        EXPECT_EQ(shown.dutSerialText(), "Not Connected");
        // The status label's style sheet must no longer carry the connected colour that
        // setDutConnected(true) put there.
        EXPECT_FALSE(shown.findChild<QLabel*>(QStringLiteral("dutStatus"))
                         ->styleSheet()
                         .contains(QStringLiteral("rgba(0, 99, 37")));
    }
}

// modelOfDeviceType names a reported type within the page's family, so KR80C with type 1 gives
// KR80A. A type with no model in the family gives "device type" and the number, as type 7 does for
// KR80C.
TEST_F(EquipmentPageTest, AWrongModelIsNamedByTheTypeItReports)
{
    struct Row
    {
        DeviceName kind;
        int32_t reportedType;
        QString model;
    };
    const std::vector<Row> rows = {
        {DeviceName::KR80C, 1, "KR80A"},         {DeviceName::KR80A, 3, "KR80D"},
        {DeviceName::MZ700A, 3, "MZ860B"},       {DeviceName::MZ860COptIF, 0, "MZ700A"},
        {DeviceName::LT12B, 1, "LT12A"},         {DeviceName::TWX3, 1, "TWX70"},
        {DeviceName::HW17A, 2, "HW380A"},        {DeviceName::XKD80A, 1, "XKD900A"},
        {DeviceName::KR80C, 7, "device type 7"}, {DeviceName::NV290, 0, "device type 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(deviceModelName(row.kind).toStdString());
        // Each row builds its own page, because the name given depends on the page's kind.
        EXPECT_EQ(makePage(row.kind).modelOfDeviceType(row.reportedType), row.model);
    }
}

// An instrument found but refused for its due date shows the Found status and its model while its
// slot stays empty. A missing one shows No Device Found and model N/A.
TEST_F(EquipmentPageTest, AnInstrumentFoundButRefusedForItsDueDateSaysSo)
{
    struct Row
    {
        DeviceName kind;
        StandardType role;
        const char* missing;     // an address the bench lacks, or none
        const char* refusedDate; // the title of the date dialog the operator refuses, or none
        QString status;
        QString model;
    };
    const std::vector<Row> rows = {
        {DeviceName::MZ700A, StandardType::PowMet, nullptr, "Enter Cal Due Date for Power Meter",
         "Found, Cal Due Date Refused", "E4418B"},
        {DeviceName::MZ700A, StandardType::SigGen, nullptr,
         // Its identity has blanks after the commas, which the model keeps.
         "Enter Cal Due Date for Signal Generator", "Found, Cal Due Date Refused", " N5181A"},
        {DeviceName::MZ700A, StandardType::UsbPowSens, nullptr,
         "Enter Cal Due Date for USB Power Sensor", "Found, Cal Due Date Refused", "U2002A"},
        {DeviceName::ZD600, StandardType::Vna, nullptr,
         "Enter Cal Due Date for Vector Network Analyzer", "Found, Cal Due Date Refused", "E8364A"},
        {DeviceName::MZ700A, StandardType::PowMet, "GPIB0::13::INSTR", nullptr, "No Device Found",
         "N/A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(standardTypeName(row.role).toStdString());
        SetUp();
        if (row.missing != nullptr)
            SimBench::instance().setFault("missing", row.missing);
        EquipmentOperator prompts;
        if (row.refusedDate != nullptr)
            prompts.refusedDateDialogs << QString::fromLatin1(row.refusedDate);
        EquipmentEntry& shown = makePage(row.kind);
        connectButton()->click();
        ActiveEquipmentEntry* entry = shown.activeEntryFor(row.role);
        EXPECT_EQ(entry->statusLabel->text(), row.status);
        EXPECT_EQ(entry->modelLabel->text(), row.model);
        // Refused or missing, the role's slot gets no driver.
        EXPECT_EQ(bench->equipment[static_cast<std::size_t>(row.role)], nullptr);
        // Given a date the next time, the same instrument connects.
        if (row.refusedDate != nullptr) {
            // With the refusal dropped, the same page's next Connect takes the instrument.
            prompts.refusedDateDialogs.clear();
            connectButton()->click();
            EXPECT_EQ(entry->statusLabel->text(), "Connected");
        }
    }
}

// An instrument let go for its due date is not lost: "Change Cal Due Date" asks for a date again
// and takes the instrument once the date is accepted.
TEST_F(EquipmentPageTest, ChangeCalDueDateTakesAnInstrumentWhoseDateWasRefused)
{
    const struct
    {
        DeviceName kind;
        StandardType role;
        const char* dateDialog;
    } rows[] = {
        {DeviceName::MZ700A, StandardType::PowMet, "Enter Cal Due Date for Power Meter"},
        {DeviceName::MZ700A, StandardType::UsbPowSens, "Enter Cal Due Date for USB Power Sensor"},
        {DeviceName::ZD600, StandardType::Vna, "Enter Cal Due Date for Vector Network Analyzer"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dateDialog);
        SetUp();
        EquipmentOperator prompts;
        prompts.refusedDateDialogs << QString::fromLatin1(row.dateDialog);
        EquipmentEntry& shown = makePage(row.kind);
        // At Connect the date is refused, leaving the instrument found but not taken.
        connectButton()->click();
        ActiveEquipmentEntry* entry = shown.activeEntryFor(row.role);
        const auto slot = static_cast<std::size_t>(row.role);
        ASSERT_EQ(entry->statusLabel->text(), "Found, Cal Due Date Refused");

        // Refused again, it stays out and can be asked once more.
        prompts.clear();
        // With the refusal still in force, Change Cal Due Date reports the date as invalid or
        // expired and leaves the role as it was.
        entry->changeCalDueButton->click();
        EXPECT_TRUE(prompts.messageTexts().contains(
            QStringLiteral("The Cal Due date provided is invalid or expired.")));
        EXPECT_EQ(bench->equipment[slot], nullptr);
        EXPECT_EQ(entry->statusLabel->text(), "Found, Cal Due Date Refused");

        prompts.refusedDateDialogs.clear();
        prompts.clear();
        QSignalSpy updated(&shown, &EquipmentEntry::equipmentUpdated);
        entry->changeCalDueButton->click();
        // EquipmentOperator answers date dialogs without recording them, so the recorded prompts
        // are the others; the first is the No Cal Due information notice.
        ASSERT_GE(prompts.count(), 1);
        EXPECT_EQ(prompts.asked()[0].title, "No Cal Due information");
        ASSERT_NE(bench->equipment[slot], nullptr);
        EXPECT_EQ(entry->statusLabel->text(), "Connected");
        const QDate due = QDate::currentDate().addYears(1);
        EXPECT_EQ(bench->equipment[slot]->calDueDate, due);
        EXPECT_EQ(entry->calDueLabel->text(), due.toString(Qt::TextDate));
        // Taking the instrument emits equipmentUpdated once.
        EXPECT_EQ(updated.count(), 1);

        // Taken, it is an instrument like any other: the button only changes its date.
        const CTestEquipment* taken = bench->equipment[slot];
        prompts.clear();
        entry->changeCalDueButton->click();
        // For a taken instrument the click raises no recorded prompt, keeps the same driver and
        // emits no further equipmentUpdated. Only its date dialog appears, answered without being
        // recorded.
        EXPECT_EQ(prompts.count(), 0);
        EXPECT_EQ(bench->equipment[slot], taken);
        EXPECT_EQ(updated.count(), 1);
    }
}

// The XKD80A session's Spectrum Analyzer is the MZ700A, the XKD37A session's the KR; a refused
// due date leaves the unit unused and its handle released.
TEST_F(EquipmentPageTest, GeneratorSessionsSpectrumAnalyzerIsTheMzOrTheKr)
{
    const struct
    {
        DeviceName kind;
        const char* model;
        const char* serial;
        const char* dateDialog;
        // The simulated library's open-handle count for the row's analyzer family.
        int (*handles)();
    } rows[] = {{DeviceName::XKD80A, "MZ700A", "70342", "Enter Cal Due Date for MZ700",
                 mzSimOpenHandleCount},
                {DeviceName::XKD37A, "KR80A", "80110", "Enter Cal Due Date for KR80",
                 krSimOpenHandleCount}};
    for (const auto& row : rows) {
        for (bool refused : {false, true}) {
            SCOPED_TRACE(std::string(row.model) + (refused ? " refused" : ""));
            SetUp();
            EquipmentOperator prompts;
            if (refused)
                prompts.refusedDateDialogs << QString::fromLatin1(row.dateDialog);
            EquipmentEntry& shown = makePage(row.kind);
            connectButton()->click();
            ActiveEquipmentEntry* entry = shown.activeEntryFor(StandardType::SpecAn);
            ASSERT_NE(entry, nullptr);
            // The cast gives both branches of the conditional the same type, AnalyzerDevice&, so
            // one reference serves both rows.
            AnalyzerDevice& analyzer = row.kind == DeviceName::XKD37A
                                           ? static_cast<AnalyzerDevice&>(bench->krDevice)
                                           : bench->mzDevice;
            if (refused) {
                EXPECT_NE(entry->statusLabel->text(), "Connected");
                // A refused date releases the analyzer's handle; no unused unit stays open.
                EXPECT_EQ(row.handles(), 0);
                continue;
            }
            EXPECT_EQ(entry->statusLabel->text(), "Connected");
            EXPECT_EQ(entry->modelLabel->text(), row.model);
            EXPECT_EQ(entry->serialField->text(), row.serial);
            EXPECT_EQ(entry->calDueLabel->text(),
                      QDate::currentDate().addYears(1).toString(Qt::TextDate));
            EXPECT_TRUE(analyzer.isUsedAsSpectrumAnalyzer());
            EXPECT_EQ(analyzer.calDueDate(), QDate::currentDate().addYears(1));
            // Once taken, the unit holds exactly one handle, which the page gives back when
            // destroyed.
            EXPECT_EQ(row.handles(), 1);
            page.reset();
            EXPECT_EQ(row.handles(), 0);
        }
    }
}

// No prompt of Connect may appear while the Connecting wait box shows or be owned by it, and the
// box is gone once Connect ends.
TEST_F(EquipmentPageTest, TheWaitBoxIsOutOfTheWayOfEveryPromptOfConnect)
{
    // Records, at each prompt, whether the wait box was showing and whether it was the owner.
    class WatchingOperator : public EquipmentOperator
    {
    public:
        QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton def) override
        {
            look(parent);
            return EquipmentOperator::message(parent, icon, title, text, buttons, def);
        }
        int exec(QDialog* dialog) override
        {
            // For a dialog, its parent widget is the owner checked against the box.
            look(dialog->parentWidget());
            return EquipmentOperator::exec(dialog);
        }
        void look(QWidget* owner)
        {
            ++seen;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                // Counts a wait box, told apart by its text, that is visible or owns the prompt.
                if (box != nullptr && box->text().startsWith(QStringLiteral("Connecting")) &&
                    (box->isVisible() || box == owner))
                    ++inTheWay;
            }
        }
        int seen = 0;
        int inTheWay = 0;
    };
    WatchingOperator watcher;
    watcher.dialogHandler = [](QDialog* dialog) {
        if (auto* input = dynamic_cast<QInputDialog*>(dialog))
            input->setIntValue(28); // where the default bench has the switch
        return int(QDialog::Accepted);
    };
    // Every instrument asks for its due date; the Agilent line adds its address and two notes.
    EquipmentEntry& shown = makePage(DeviceName::Agilent8769MMZ700);
    shown.show();
    connectButton()->click();
    EXPECT_EQ(shown.dutStatusText(), "Connected");
    ASSERT_GT(watcher.seen, 0);
    EXPECT_EQ(watcher.inTheWay, 0);
    // After Connect no Connecting box remains among the top-level widgets, shown or hidden.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            EXPECT_FALSE(box->text().startsWith(QStringLiteral("Connecting")));
    }
}

// With no preset addresses or serials stored, Connect on each kind still fills the same slots as
// with the default presets.
TEST_F(EquipmentPageTest, ANewStationsFirstConnectFindsTheInstrumentsOfTheBench)
{
    const std::vector<std::pair<DeviceName, std::set<int>>> rows = {
        {DeviceName::MZ700A, {0, 1, 2, 3, 4, 6}},
        {DeviceName::ZD600, {7, 9}},
        {DeviceName::VortaForward, {0, 4, 5}},
    };
    for (const auto& [kind, filled] : rows) {
        SCOPED_TRACE(deviceModelName(kind).toStdString());
        SetUp();
        PresetSettings().clear(); // nothing typed on this station yet
        EquipmentOperator prompts;
        makePage(kind);
        connectButton()->click();
        // The sets match the ConnectFillsTheExpectedSlots rows for the same kinds.
        EXPECT_EQ(filledSlots(), filled);
    }
}

// Every active role connects on one of four kinds, and its driver gives a reading from the
// simulation; together the kinds must cover all kActiveStandardCount roles.
TEST_F(EquipmentPageTest, EveryLabRoleConnectsAndItsDriverReadsTheBench)
{
    // The generator's carrier reaches the meters and the analyzer; the JDLT-7's the phase-noise
    // analyzer.
    auto& sim = SimBench::instance();
    // The last argument acts as a path loss. With the generator at level -10, the meters read -10
    // - 6 = -16 and the analyzer's peak reads -10 - 1 = -11, as checked below.
    sim.connect("sigGen", "powMet", 6.0);
    sim.connect("sigGen", "usbPowSens", 6.0);
    sim.connect("sigGen", "usbPowSens2", 6.0);
    sim.connect("sigGen", "specAn", 1.0);
    sim.connect("jdlt", "pna", 0.5);
    // Roles read over all kinds; a role seen on several kinds counts once.
    std::set<int> read;
    for (const DeviceName kind :
         {DeviceName::MZ700A, DeviceName::ZD600, DeviceName::JDLT7, DeviceName::VortaForward}) {
        SCOPED_TRACE(deviceModelName(kind).toStdString());
        EquipmentOperator prompts;
        makePage(kind);
        connectButton()->click();
        // The carrier is set to 1 GHz at level -10 only when slot 0 holds a generator; the loop
        // does not reset the simulation between kinds.
        if (auto* generator = dynamic_cast<CSignalGenerator*>(bench->equipment[0]))
            generator->setFrequencyAndLevel(1e9F, -10.0F);
        for (int role = 0; role < kActiveStandardCount; ++role) {
            CTestEquipment* driver = bench->equipment[static_cast<std::size_t>(role)];
            if (driver == nullptr)
                continue;
            SCOPED_TRACE(role);
            ASSERT_TRUE(driver->connected);
            if (auto* g = dynamic_cast<CSignalGenerator*>(driver)) {
                EXPECT_GT(g->maxFrequency(), 1e6);
            } else if (auto* m = dynamic_cast<CPowerMeter*>(driver)) {
                EXPECT_NEAR(m->measurePower(1, 1e9, -16.0, true), -16.0, 0.2);
            } else if (auto* s = dynamic_cast<CUSBPowerSensor*>(driver)) {
                EXPECT_NEAR(s->readPower(1e9, -16.0), -16.0, 0.2);
            } else if (auto* a = dynamic_cast<CSpectrumAnalyzer*>(driver)) {
                // The analyzer must be within 1 of -11, the carrier less its path of 1.
                EXPECT_NEAR(a->measurePeak(1e9, 10e6, 100e3, 100e3, 0, 10, false).first, -11.0,
                            1.0);
            } else if (auto* v = dynamic_cast<CVectorNetworkAnalyzer*>(driver)) {
                EXPECT_DOUBLE_EQ(v->maxStopFrequency(), 50e9);
            } else if (auto* p = dynamic_cast<CSignalSourceAnalyzer*>(driver)) {
                std::vector<std::pair<double, double>> pairs(6);
                p->measurePhaseNoise(pairs);
                EXPECT_NEAR(pairs[0].second, -110.0, 0.2);
            } else if (auto* d = dynamic_cast<DigitalMultimeter*>(driver)) {
                EXPECT_NE(d->measureVoltageDC(), DigitalMultimeter::kNoReading);
            } else {
                // A driver of a type not listed here fails the case, so each driver kind needs its
                // own branch.
                ADD_FAILURE() << "a driver of no known kind";
            }
            read.insert(role);
        }
        page.reset();
    }
    // Every role index from 0 to kActiveStandardCount - 1 was read on some kind.
    EXPECT_EQ(read.size(), std::size_t(kActiveStandardCount));
}

namespace {

// The operator of a DUT connection: the JDLT-7's serial as its label gives it, the first COM port
// for a TWX switch, the phase-noise system's components as the dialog proposes them.
int answerDutDialog(QDialog* dialog)
{
    // The components dialog is tried first, so the general line-edit branch below never answers
    // it. 70342 is the bench's MZ unit serial seen in the connect cases.
    if (auto* components = dynamic_cast<PhaseNoiseTestSystemDUTComponentsEntryDialog*>(dialog)) {
        components->firstSerialField->setText(QStringLiteral("70342"));
        return int(QDialog::Accepted);
    }
    // Any other dialog with a line edit gets 70007; a dialog with neither is rejected.
    if (auto* field = dialog->findChild<QLineEdit*>()) {
        field->setText(QStringLiteral("70007"));
        return int(QDialog::Accepted);
    }
    return int(QDialog::Rejected);
}

} // namespace

// Each DUT kind of the default bench connects with its serial through answerDutDialog. Destroying
// the page closes the unit, so it can be opened again.
TEST_F(EquipmentPageTest, EveryDutOfTheDefaultBenchConnectsWithItsSerial)
{
    const struct
    {
        DeviceName kind;
        const char* serial;
    } rows[] = {
        {DeviceName::ZD600, "60021"},      {DeviceName::PhaseNoiseTestSystem, "60021"},
        {DeviceName::JDLT7, "70007"},      {DeviceName::TWX3, "30030003"},
        {DeviceName::HW17A, "17005"},      {DeviceName::XKD37A, "37008"},
        {DeviceName::XKD900A, "90080027"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(deviceModelName(row.kind).toStdString());
        SetUp();
        EquipmentOperator prompts;
        prompts.dialogHandler = answerDutDialog;
        EquipmentEntry& shown = makePage(row.kind);
        connectButton()->click();
        EXPECT_EQ(shown.dutStatusText(), "Connected");
        EXPECT_EQ(shown.dutSerialText(), row.serial);
        EXPECT_TRUE(isDutOpen(*bench, row.kind));
        if (row.kind == DeviceName::PhaseNoiseTestSystem) {
            // The phase-noise system holds three components: first the ZD600 found at 60021, then
            // the unit typed as 70342.
            ASSERT_EQ(bench->dutComponents.size(), 3);
            EXPECT_EQ(bench->dutComponents[0].kind, DeviceName::ZD600);
            EXPECT_EQ(bench->dutComponents[0].serial, 60021u);
            EXPECT_EQ(bench->dutComponents[1].serial, 70342u);
        }
        // The page going away closes the DUT (the JDLT-7 has nothing to close): its unit opens
        // again.
        page.reset();
        if (row.kind != DeviceName::JDLT7) {
            EXPECT_FALSE(isDutOpen(*bench, row.kind));
            Device& wrapper = dutWrapperFor(*bench, row.kind);
            // Opening the wrapper again shows the destroyed page released the unit.
            EXPECT_TRUE(wrapper.open());
            wrapper.close();
        }
    }
}

// The function generator's serial is asked at each Connect with what the station knows of it:
// a new session's prompt shows the serial the last one was given, also when the program ended
// without closing its page.
TEST_F(EquipmentPageTest, TheFunctionGeneratorsSerialPromptShowsTheStoredSerial)
{
    struct Operator : EquipmentOperator
    {
        // Answers the prompt whose label holds that model text with US777 and records the proposed
        // text; every other text prompt goes to EquipmentOperator.
        QString getText(QWidget* parent, const QString& title, const QString& label,
                        const QString& text, bool* ok, QLineEdit::EchoMode mode) override
        {
            if (!label.contains(QLatin1String("33120A")))
                return EquipmentOperator::getText(parent, title, label, text, ok, mode);
            proposed << text;
            if (ok != nullptr)
                *ok = true;
            return QStringLiteral("US777");
        }
        QStringList proposed;
    } prompts;
    makePage(DeviceName::KR80A);
    connectButton()->click();
    EXPECT_EQ(page->activeEntryFor(StandardType::FuncGen)->serialField->text(), "US777");
    // The next start, while this page is still open (a killed program never closes it).
    Bench nextBench;
    // A second page on a fresh bench, built while the first still exists and sharing prefs. It
    // must see the serial stored at the first Connect, not one stored when the first page is
    // destroyed.
    EquipmentEntry nextStart(&nextBench, DeviceName::KR80A, &prefs);
    nextStart.findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    // The first prompt offered nothing; the second offered the serial typed at the first.
    EXPECT_EQ(prompts.proposed, (QStringList{"", "US777"}));
}

// Escape on the JDLT-7's serial dialog at connect keeps the serial: a unit typed in before stays
// connected; a new unit without one is not connected, never "Connected" with serial "TBD" or 0.
TEST_F(EquipmentPageTest, EscapeOnTheJdlt7SerialAtConnectKeepsTheSerialShown)
{
    // 77 stands for a unit typed in before, and 0 for a new unit.
    for (const int before : {0, 77}) {
        SCOPED_TRACE(before);
        SetUp();
        EquipmentOperator prompts; // the dialog unanswered: closed with Escape
        EquipmentEntry& shown = makePage(DeviceName::JDLT7);
        bench->jdltDevice.serial = before;
        connectButton()->click();
        // The serial dialog came once and was not asked again after Escape.
        EXPECT_EQ(prompts.dialogTitles().size(), 1);
        EXPECT_EQ(bench->jdltDevice.serialNumber(), before);
        if (before > 0) {
            EXPECT_EQ(shown.dutStatusText(), "Connected");
            EXPECT_EQ(shown.dutSerialText(), QString::number(before));
        } else {
            // A new unit with no serial gets its own reason, never Connected with serial TBD or 0.
            EXPECT_EQ(shown.dutStatusText(), "Not Connected: no serial number entered");
            EXPECT_EQ(shown.dutSerialText(), "Not Connected");
        }
    }
}

// While the bench holds only a family's first unit, the family's second model is reported as the
// wrong model. It connects once a bench with a unit of the right type is loaded.
TEST_F(EquipmentPageTest, ASecondModelOfAFamilyFailsTheModelCheckUntilTheBenchHasIt)
{
    const struct
    {
        DeviceName kind;
        const char* family; // the rack holds only the family's first unit at first
        const char* found;
        const char* bench;
        const char* serial;
    } rows[] = {
        {DeviceName::TWX70, "TWX", "TWX3",
         R"({ "duts": { "TWX": [ { "serial": 70070007, "type": 1 } ] },
              "serialPorts": [ { "name": "COM7", "description": "USB Serial Port",
                                 "manufacturer": "FTDI", "attached": "TWX:70070007" } ] })",
         "70070007"},
        {DeviceName::HW380A, "HW", "HW17A",
         R"({ "duts": { "HW": [ { "serial": 38001, "type": 2 } ] } })", "38001"},
        {DeviceName::XKD80A, "XKD", "XKD900A",
         R"({ "duts": { "XKD": [ { "serial": 20030002, "type": 0, "firmware": "770" } ] } })",
         "20030002"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(deviceModelName(row.kind).toStdString());
        SetUp();
        // The built-in bench as JSON, with the family's DUT list cut down to its first entry.
        nlohmann::json firstOnly = nlohmann::json::parse(vtsim::BenchFile::builtInText());
        firstOnly["duts"][row.family] = nlohmann::json::array({firstOnly["duts"][row.family][0]});
        ASSERT_TRUE(SimBench::instance().load(firstOnly.dump()));
        EquipmentOperator prompts;
        EquipmentEntry& shown = makePage(row.kind);
        connectButton()->click();
        // The status names the model the found unit's type gives, e.g. TWX3 for the TWX70 page.
        EXPECT_EQ(shown.dutStatusText(), QStringLiteral("Not Connected: wrong model, %1 found")
                                             .arg(QString::fromLatin1(row.found)));
        // A unit found to be the wrong model is closed again, not held.
        EXPECT_FALSE(isDutOpen(*bench, row.kind)) << "the wrong model is closed again";

        // Loads a bench whose family list holds the right model; the TWX row also attaches a
        // serial port to that unit.
        ASSERT_TRUE(SimBench::instance().load(row.bench));
        connectButton()->click();
        EXPECT_EQ(shown.dutStatusText(), "Connected");
        EXPECT_EQ(shown.dutSerialText(), row.serial);
        page.reset();
    }
}

// Ten Connect clicks on the switch line open its TWX switch once: one COM port prompt, and the
// command string sent a single time.
TEST_F(EquipmentPageTest, RepeatedConnectsOfTheXkdSwitchLineOpenItsTwxSwitchOnce)
{
    EquipmentOperator prompts;
    EquipmentEntry& shown = makePage(DeviceName::SP6TXKD900);
    for (int i = 0; i < 10; ++i)
        connectButton()->click();
    EXPECT_EQ(shown.dutStatusText(), "Connected");
    EXPECT_TRUE(bench->twxDevice.isOpen());
    EXPECT_EQ(prompts.dialogTitles().count(QStringLiteral("TWX COM Port")), 1);
    const auto sent = SimBench::instance().commands("TWX:30030003");
    // Counts that exact command among all those sent to the switch's simulated address.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("Rftv")), 1);
    page.reset();
    int slot = -1;
    // After the page goes, switchPortOpen succeeds with 0 and yields slot 0; that slot is closed
    // again so no port stays open.
    ASSERT_EQ(switchPortOpen(7, &slot), 0) << "the page let the switch's port go";
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(switchPortClose(slot), 0);
}

// The phase-noise test system's signal generator is the bench's XKD unit: it connects with the
// lab equipment's due-date check, and the page going away gives it back to the library.
TEST_F(EquipmentPageTest, ThePhaseNoiseSystemsSignalGeneratorIsTheXkdUnit)
{
    // On the phase-noise system the signal generator role is filled by the bench's XKD unit, under
    // the same due-date check as lab equipment. Refused, the unit is left closed and free; taken,
    // the page holds it until destroyed.
    const struct
    {
        const char* what;
        bool refuseDate;
    } rows[] = {{"date entered", false}, {"date refused", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        EquipmentOperator prompts;
        prompts.dialogHandler = answerDutDialog;
        // Refusing this title keeps the generator out, while the DUT itself still connects.
        if (row.refuseDate)
            prompts.refusedDateDialogs << QStringLiteral("Enter Cal Due Date for XKD80A");
        EquipmentEntry& shown = makePage(DeviceName::PhaseNoiseTestSystem);
        connectButton()->click();
        EXPECT_EQ(shown.dutStatusText(), "Connected");
        EXPECT_EQ(bench->dutComponents.size(), 3);
        ActiveEquipmentEntry* sigGen = shown.activeEntryFor(StandardType::SigGen);
        ASSERT_NE(sigGen, nullptr);
        int h = -1;
        if (row.refuseDate) {
            EXPECT_EQ(sigGen->statusLabel->text(), "No Device Found");
            EXPECT_FALSE(bench->xkdDevice.isOpen());
            EXPECT_TRUE(prompts.messageTexts().contains(
                QStringLiteral("The Cal Due date provided is invalid or expired.")));
            // A refused date leaves the generator free.
            ASSERT_EQ(xkdOpenDevice(&h), xkdNoError);
            // A refused date left the unit closed, so the library could open a unit; that handle
            // is closed at once.
            xkdCloseDevice(h);
            continue;
        }
        EXPECT_EQ(sigGen->statusLabel->text(), "Connected");
        EXPECT_EQ(sigGen->modelLabel->text(), "XKD900A");
        EXPECT_EQ(sigGen->serialField->text(), "90080027");
        EXPECT_EQ(sigGen->calDueLabel->text(),
                  QDate::currentDate().addYears(1).toString(Qt::TextDate));
        EXPECT_TRUE(bench->xkdDevice.isUsedAsSignalGenerator());
        // The accepted date is stored under the generator's serial.
        EXPECT_EQ(DueDateSettings().value(QStringLiteral("90080027")).toDate(),
                  QDate::currentDate().addYears(1));
        // The page holds the generator: another open reaches only the rack's other unit.
        int serial = 0;
        // While the page holds the generator, a fresh open either fails or reaches another unit,
        // never serial 90080027.
        if (xkdOpenDevice(&h) == xkdNoError) {
            xkdGetSerialNumber(h, &serial);
            EXPECT_NE(serial, 90080027) << "the page holds the generator";
            xkdCloseDevice(h);
        }
        page.reset();
        EXPECT_FALSE(bench->xkdDevice.isOpen());
        // Once the page is gone its unit is free again, and the open finds it.
        ASSERT_EQ(xkdOpenDevice(&h), xkdNoError) << "the page let the generator go";
        xkdGetSerialNumber(h, &serial);
        EXPECT_EQ(serial, 90080027);
        xkdCloseDevice(h);
    }
}
