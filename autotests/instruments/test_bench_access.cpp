/*
 * Checks how Bench maps device kinds, equipment roles and passive types to its members, how it
 * closes devices and how it asks for calibration due dates. selectDut picks a family wrapper and
 * writes the kind into it. closingOrder and closeConnectedDevices decide which wrappers get
 * closed. equipmentForRole and passiveDeviceForType return references to fixed slots, with one
 * shared spare for unmapped values. askCalDueDate and the analyzers' changeCalDueDate run a date
 * dialog, keep only dates after today, and store them in DueDateSettings under the serial.
 * ScriptedPrompts answers the dialogs, and each fixture starts with empty due-date settings.
 */
#include "instruments/Bench.h"

#include "ScriptedPrompts.h"
#include "core/AppSettings.h"
#include "instruments/lab/CTestEquipment.h"
#include "instruments/lab/QDateDialog.h"

#include <QCalendarWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Plain casts, so tests can pass values that have no enumerator, such as -1 or 1000.
DeviceName kindOf(int value)
{
    return static_cast<DeviceName>(value);
}

StandardType roleOf(int value)
{
    return static_cast<StandardType>(value);
}

// The wrapper member that each DUT kind 0-26 must select.
Device* expectedWrapper(Bench& bench, int kind)
{
    // Kinds map to families in ranges: 0-2 KR, 3 QDX, 4-5 zd, 6 jdlt, 7-8 twx, 9-12 LT, 13-19 MZ,
    // 20 NV, 21-22 hw, 23 ylm700, 24 xkd37, and 25-26 xkd. For example, kind 15 fails every
    // earlier test and stops at the 13-19 check.
    if (kind <= 2)
        return &bench.krDevice;
    if (kind == 3)
        return &bench.qdxDevice;
    if (kind <= 5)
        return &bench.zdDevice;
    if (kind == 6)
        return &bench.jdltDevice;
    if (kind <= 8)
        return &bench.twxDevice;
    if (kind <= 12)
        return &bench.ltDevice;
    if (kind <= 19)
        return &bench.mzDevice;
    if (kind == 20)
        return &bench.nvDevice;
    if (kind <= 22)
        return &bench.hwDevice;
    if (kind == 23)
        return &bench.ylm700Device;
    if (kind == 24)
        return &bench.xkd37Device;
    return &bench.xkdDevice;
}

// Thirteen members: the twelve family wrappers plus noDevice. It is used to check that a selection
// wrote no other wrapper's kind.
std::vector<Device*> allWrappers(Bench& bench)
{
    return {&bench.krDevice,  &bench.qdxDevice,    &bench.zdDevice,    &bench.jdltDevice,
            &bench.twxDevice, &bench.ltDevice,     &bench.mzDevice,    &bench.nvDevice,
            &bench.hwDevice,  &bench.ylm700Device, &bench.xkd37Device, &bench.xkdDevice,
            &bench.noDevice};
}

// Marks every wrapper's kind, so that a test sees which ones a selection wrote.
const DeviceName kUntouched = kindOf(-99);

// Runs before each selection, so any kind other than -99 afterwards was written by that selection.
void markAllKinds(Bench& bench)
{
    for (Device* d : allWrappers(bench))
        d->kind = kUntouched;
}

// Sets the calendar only when the dialog really is a QDateDialog, and reports Accepted either way.
std::function<int(QDialog*)> pickDate(const QDate& date)
{
    return [date](QDialog* dialog) {
        auto* d = dynamic_cast<QDateDialog*>(dialog);
        if (d != nullptr)
            d->calendar->setSelectedDate(date);
        return int(QDialog::Accepted);
    };
}

QDate storedDate(const QString& serial)
{
    // A serial with no stored entry converts to an invalid QDate.
    return DueDateSettings().value(serial).toDate();
}

// A wrapper that writes what is asked of it into a shared log; "probeFails" is one whose active
// probe fails and closes it, as a KR analyzer that went away does.
class RecordingDevice : public Device
{
public:
    enum class State
    {
        Closed,
        Open,
        ProbeFails
    };

    RecordingDevice(std::string name, State state, std::vector<std::string>& log)
        : name(std::move(name)), state(state), log(log)
    {
    }

    // Always fails, because the sweep under test never opens a device.
    bool open() override { return false; }
    void close() override
    {
        log.push_back(name + " close");
        state = State::Closed;
    }
    // A failing probe moves the device to Closed without logging a close. That is why the expected
    // logs show no close for it.
    bool isConnected() override
    {
        log.push_back(name + " probe");
        if (state == State::ProbeFails) {
            state = State::Closed;
            return false;
        }
        return state == State::Open;
    }
    int32_t serialNumber() override { return 0; }
    int32_t deviceType() override { return 0; }

    std::string name;
    State state;
    // Held by reference, so the log must outlive the devices. The test declares it before them.
    std::vector<std::string>& log;
};

class BenchAccessTest : public ::testing::Test
{
protected:
    // Due dates persist in settings, so they are cleared so that stored-date and empty-key checks
    // see only this test's writes.
    void SetUp() override { DueDateSettings().clear(); }

    Bench bench;
    const QDate today = QDate::currentDate();
};

} // namespace

TEST_F(BenchAccessTest, SelectDutStoresTheKindInTheFamilyWrapperOfEveryDeviceName)
{
    // Covers every mapped kind. The wrappers are re-marked each pass, so a kind left over from an
    // earlier pass cannot hide a missing write.
    for (int kind = 0; kind <= 26; ++kind) {
        SCOPED_TRACE(kind);
        markAllKinds(bench);
        Device& selected = bench.selectDut(kindOf(kind));
        EXPECT_EQ(&selected, expectedWrapper(bench, kind));
        EXPECT_EQ(selected.kind, kindOf(kind));
        // No other wrapper's kind is written.
        for (Device* other : allWrappers(bench)) {
            if (other != &selected) {
                EXPECT_EQ(other->kind, kUntouched);
            }
        }
    }
}

TEST_F(BenchAccessTest,
       SelectDutGivesNoDeviceForChamberLinesAndOutOfRangeValuesWithoutWritingItsKind)
{
    // 27-33 are chamber lines. These, values past them and negatives must all give noDevice, whose
    // methods return false or 0.
    for (int kind : {27, 28, 29, 30, 31, 32, 33, 100, -1, -1000}) {
        SCOPED_TRACE(kind);
        markAllKinds(bench);
        Device& selected = bench.selectDut(kindOf(kind));
        EXPECT_EQ(&selected, &bench.noDevice);
        for (Device* d : allWrappers(bench))
            EXPECT_EQ(d->kind, kUntouched);
        EXPECT_FALSE(selected.open());
        EXPECT_FALSE(selected.isConnected());
        EXPECT_EQ(selected.serialNumber(), 0);
        EXPECT_EQ(selected.deviceType(), 0);
    }
}

// MZ860BOptIF and MZ700A both belong to the MZ family, so the same wrapper is returned and the
// later kind replaces the earlier one.
TEST_F(BenchAccessTest, ALaterSelectionOfTheSameFamilyRewritesTheKind)
{
    Device& first = bench.selectDut(DeviceName::MZ860BOptIF);
    EXPECT_EQ(first.kind, DeviceName::MZ860BOptIF);
    Device& second = bench.selectDut(DeviceName::MZ700A);
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(bench.mzDevice.kind, DeviceName::MZ700A);
}

// The sweep is shown in two halves: here the bench goes through exactly its ten wrappers in their
// order; the next case, over recording wrappers, shows it closes exactly the connected ones.
TEST_F(BenchAccessTest, ClosingAllDevicesGoesThroughTheTenFamiliesInOrder)
{
    // jdlt, ylm700 and noDevice are not in the sweep.
    const std::vector<Device*> expected{
        &bench.krDevice, &bench.qdxDevice, &bench.zdDevice, &bench.twxDevice,   &bench.ltDevice,
        &bench.mzDevice, &bench.nvDevice,  &bench.hwDevice, &bench.xkd37Device, &bench.xkdDevice};
    EXPECT_EQ(bench.closingOrder(), expected);

    // Nothing is opened here, so every wrapper except the JDLT-7 reports not connected after the
    // sweep.
    bench.closeAllDevices();
    for (Device* d : allWrappers(bench)) {
        // The JDLT-7 is outside the sweep and always counts as connected.
        if (d != &bench.jdltDevice)
            EXPECT_FALSE(d->isConnected());
    }
    EXPECT_TRUE(bench.jdltDevice.isConnected());
}

TEST_F(BenchAccessTest, TheSweepProbesEveryWrapperOnceAndClosesOnlyTheConnectedOnes)
{
    using State = RecordingDevice::State;
    struct Case
    {
        const char* what;
        std::vector<State> states;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases{
        {"nothing connected",
         {State::Closed, State::Closed, State::Closed},
         {"A probe", "B probe", "C probe"}},
        {"only the last connected",
         {State::Closed, State::Closed, State::Open},
         {"A probe", "B probe", "C probe", "C close"}},
        {"all connected, closed in order",
         {State::Open, State::Open, State::Open},
         {"A probe", "A close", "B probe", "B close", "C probe", "C close"}},
        {"a failing probe closes its wrapper, which is not closed again",
         {State::Open, State::ProbeFails, State::Open},
         {"A probe", "A close", "B probe", "C probe", "C close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        RecordingDevice a("A", c.states[0], log);
        RecordingDevice b("B", c.states[1], log);
        RecordingDevice cc("C", c.states[2], log);
        // closeConnectedDevices goes through the list in the given order and probes each wrapper
        // once before deciding whether to close it.
        closeConnectedDevices({&a, &b, &cc});
        EXPECT_EQ(log, c.log);
        // Every device ends Closed, either through close() or through its own failing probe.
        EXPECT_EQ(a.state, State::Closed);
        EXPECT_EQ(b.state, State::Closed);
        EXPECT_EQ(cc.state, State::Closed);
    }
}

TEST_F(BenchAccessTest, EquipmentRolesZeroToNineHaveTheirOwnSlotsAndOthersShareAnEmptySpare)
{
    // Ten distinct objects, so each slot's pointer shows which role filled it.
    CTestEquipment instruments[10] = {CTestEquipment("0"), CTestEquipment("1"), CTestEquipment("2"),
                                      CTestEquipment("3"), CTestEquipment("4"), CTestEquipment("5"),
                                      CTestEquipment("6"), CTestEquipment("7"), CTestEquipment("8"),
                                      CTestEquipment("9")};
    for (int role = 0; role < 10; ++role) {
        // The reference itself must be the member slot, so writing through it fills
        // bench.equipment.
        CTestEquipment*& slot = bench.equipmentForRole(roleOf(role));
        EXPECT_EQ(&slot, &bench.equipment[role]);
        slot = &instruments[role];
    }
    for (int role = 0; role < 10; ++role)
        EXPECT_EQ(bench.equipment[role], &instruments[role]);

    CTestEquipment stray("stray");
    // The spare's address is taken from role 10. Every unmapped role, negatives and 1000 included,
    // must return that same address.
    CTestEquipment** spare = &bench.equipmentForRole(roleOf(10));
    for (int role : {10, 12, 21, 22, -1, 1000}) {
        SCOPED_TRACE(role);
        CTestEquipment*& slot = bench.equipmentForRole(roleOf(role));
        EXPECT_EQ(&slot, spare);
        EXPECT_EQ(slot, nullptr);
        // Whatever a caller leaves in the spare, it reads as no equipment next time.
        slot = &stray;
    }
    // Reads null even though the last loop pass left a pointer in the spare, and roles 0-9 are
    // unaffected.
    EXPECT_EQ(bench.equipmentForRole(roleOf(12)), nullptr);
    for (int role = 0; role < 10; ++role)
        EXPECT_EQ(bench.equipment[role], &instruments[role]);
}

TEST_F(BenchAccessTest, PassiveTypesTenToTwentyOneHaveTheirOwnSlotsAndOthersShareAnEmptySpare)
{
    // The slots only hold addresses; the items are never looked into here.
    std::array<char, 12> items{};
    // Gives twelve addresses one char apart, one per type, to tell the slots apart.
    auto itemAt = [&items](int i) { return reinterpret_cast<PassiveDevice*>(&items[i]); };
    for (int type = 10; type <= 21; ++type) {
        PassiveDevice*& slot = bench.passiveDeviceForType(roleOf(type));
        // Types 10-21 map to passiveDevices[type - 10], so type 10 uses index 0 and type 21 uses
        // index 11.
        EXPECT_EQ(&slot, &bench.passiveDevices[type - 10]);
        slot = itemAt(type - 10);
    }

    // Type 0 gives the spare's address, and any other value outside 10-21 must give the same
    // address.
    PassiveDevice** spare = &bench.passiveDeviceForType(roleOf(0));
    for (int type : {0, 6, 9, 22, -1, 1000}) {
        SCOPED_TRACE(type);
        PassiveDevice*& slot = bench.passiveDeviceForType(roleOf(type));
        EXPECT_EQ(&slot, spare);
        EXPECT_EQ(slot, nullptr);
        slot = itemAt(0);
    }
    EXPECT_EQ(bench.passiveDeviceForType(roleOf(9)), nullptr);
    for (int type = 10; type <= 21; ++type)
        EXPECT_EQ(bench.passiveDevices[type - 10], itemAt(type - 10));
}

TEST_F(BenchAccessTest, AskCalDueDateOfARoleWithEquipmentRunsItsDateDialog)
{
    CTestEquipment meter(QStringLiteral("Power Meter"));
    meter.model = QStringLiteral("E4418B");
    meter.serial = QStringLiteral("GB100");
    meter.calDueDate = today.addDays(10);
    bench.equipmentForRole(StandardType::PowMet) = &meter;

    struct Case
    {
        const char* what;
        QDate picked;
        QDate result;
    };
    // The cases share one meter and run in order, so a refused date keeps the day+90 that the
    // first case accepted. Only dates after today replace it, whether in the return value, the
    // meter or the settings.
    const std::vector<Case> cases{
        {"a later date replaces the old one", today.addDays(90), today.addDays(90)},
        {"today is refused and the previous date kept", today, today.addDays(90)},
        {"a past date is refused", today.addDays(-3), today.addDays(90)},
        {"tomorrow is accepted", today.addDays(1), today.addDays(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompts prompts;
        prompts.answerDialog(pickDate(c.picked));
        EXPECT_EQ(bench.askCalDueDate(StandardType::PowMet), c.result);
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().kind, ScriptedPrompts::Kind::Dialog);
        // The title is built from the equipment's model, not its name.
        EXPECT_EQ(prompts.last().title, "Enter Cal Due Date for E4418B");
        EXPECT_EQ(meter.calDueDate, c.result);
        EXPECT_EQ(storedDate(QStringLiteral("GB100")), c.result);
    }
}

TEST_F(BenchAccessTest, AskCalDueDateOfTheSpectrumAnalyzerRoleAsksTheLabInstrumentFirst)
{
    CTestEquipment analyzer(QStringLiteral("Spectrum Analyzer"));
    analyzer.model = QStringLiteral("8563EC");
    analyzer.serial = QStringLiteral("US433");
    bench.equipmentForRole(StandardType::SpecAn) = &analyzer;

    ScriptedPrompts prompts;
    prompts.answerDialog(pickDate(today.addDays(200)));
    // With analyzer equipment in this role, the one dialog names the lab instrument's model.
    EXPECT_EQ(bench.askCalDueDate(StandardType::SpecAn), today.addDays(200));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, "Enter Cal Due Date for 8563EC");
}

TEST_F(BenchAccessTest, AskCalDueDateWithoutEquipmentGivesAnInvalidDateAndNoDialog)
{
    // Created once before the loop, so the final count covers all seven roles.
    ScriptedPrompts prompts;
    // Role 6 with neither a KR nor an MZ analyzer connected, an empty role, and values outside
    // the equipment roles.
    for (int role : {6, 0, 9, 12, 21, -1, 40}) {
        SCOPED_TRACE(role);
        EXPECT_FALSE(bench.askCalDueDate(roleOf(role)).isValid());
    }
    EXPECT_EQ(prompts.count(), 0);
    // No dialog ran, so no due date may have been written.
    EXPECT_TRUE(DueDateSettings().allKeys().isEmpty());
}

TEST_F(BenchAccessTest, TheAnalyzerWrappersChangeTheirDueDateInTheirOwnDialog)
{
    struct Case
    {
        const char* dialogTitle;
        std::function<void()> change;
        std::function<QDate()> dueDate;
        std::function<QString()> serial;
    };
    const std::vector<Case> cases{
        {"Enter Cal Due Date for KR80", [this] { bench.krDevice.changeCalDueDate(); },
         [this] { return bench.krDevice.calDueDate(); },
         [this] { return QString::number(bench.krDevice.serialNumber()); }},
        {"Enter Cal Due Date for MZ700", [this] { bench.mzDevice.changeCalDueDate(); },
         [this] { return bench.mzDevice.calDueDate(); },
         [this] { return QString::number(bench.mzDevice.serialNumber()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialogTitle);
        DueDateSettings().clear();
        ScriptedPrompts prompts;
        // Answers are queued in order: the first change gets day+30 and the second gets today.
        prompts.answerDialog(pickDate(today.addDays(30))).answerDialog(pickDate(today));
        c.change();
        EXPECT_EQ(c.dueDate(), today.addDays(30));
        EXPECT_EQ(storedDate(c.serial()), today.addDays(30));
        // A date of today keeps the previous one, which is stored again.
        DueDateSettings().clear();
        c.change();
        EXPECT_EQ(c.dueDate(), today.addDays(30));
        EXPECT_EQ(storedDate(c.serial()), today.addDays(30));
        ASSERT_EQ(prompts.count(), 2);
        EXPECT_EQ(prompts.asked()[0].title, c.dialogTitle);
        EXPECT_EQ(prompts.asked()[1].title, c.dialogTitle);
    }
}

TEST_F(BenchAccessTest, SetEquipmentSerialChangesOnlyTheRolesEquipment)
{
    // The generator and multimeter fill two roles, so the test can check that a serial change
    // reaches only one piece of equipment.
    CTestEquipment generator(QStringLiteral("Signal Generator"));
    CTestEquipment multimeter(QStringLiteral("Multimeter"));
    generator.serial = QStringLiteral("MY481");
    multimeter.serial = QStringLiteral("MM1");
    bench.equipmentForRole(StandardType::SigGen) = &generator;
    bench.equipmentForRole(StandardType::Mm) = &multimeter;

    // Changes the serial on the generator filling the SigGen role. The multimeter in the Mm role
    // must keep its own serial.
    bench.setEquipmentSerial(StandardType::SigGen, QStringLiteral("TYPED-7"));
    EXPECT_EQ(generator.serial, "TYPED-7");
    EXPECT_EQ(multimeter.serial, "MM1");

    // An empty role and values outside the roles change nothing and fill no slot.
    for (int role : {3, 12, -1, 22}) {
        SCOPED_TRACE(role);
        bench.setEquipmentSerial(roleOf(role), QStringLiteral("LOST"));
    }
    EXPECT_EQ(generator.serial, "TYPED-7");
    EXPECT_EQ(multimeter.serial, "MM1");
    // Skips slots 0 and 9, which this check takes to be the SigGen and Mm slots. Every other slot
    // must still be empty.
    for (int role = 0; role < 10; ++role) {
        if (role != 0 && role != 9) {
            EXPECT_EQ(bench.equipment[role], nullptr);
        }
    }
}
