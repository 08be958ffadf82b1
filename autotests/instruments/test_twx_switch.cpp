// The TWX switch driver and wrapper over the bench's serial ports: the identify exchange, port
// selection, the slot table, timeouts, and the COM port dialog.
#include "ScriptedPrompts.h"
#include "SimBench.h"
#include "instruments/dut/SerialPortSelect.h"
#include "instruments/dut/TWXDevice.h"
#include "instruments/dut/TwxSwitchDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using vtsim::SimBench;

namespace {

// The default bench's switch: its identify reports type 0, serial 30030003 and word 0x02020202,
// and faults and the command log are addressed to it by this id.
constexpr const char* kUnit = "TWX:30030003";

// The default bench's switch as a 4-port TWX70, behind the same port.
const char* const kTwx70Bench = R"json({
  "duts": { "TWX": [ { "serial": 70070007, "type": 1, "address": "COM7" } ] },
  "serialPorts": [ { "name": "COM7", "description": "USB Serial Port", "manufacturer": "FTDI",
                     "vendorId": 1027, "productId": 24577, "attached": "TWX:70070007" } ]
})json";

// Nine ports with nothing behind them.
std::string emptyPortsBench()
{
    // Builds the entries COM1 to COM9, with a comma before every entry but the first. For example,
    // n = 2 appends ", { "name": "COM2" }". Nine ports are one more than the driver's eight slots,
    // so the ninth open runs out of slots.
    std::string ports;
    for (int n = 1; n <= 9; ++n)
        ports += std::string(n > 1 ? ", " : "") + "{ \"name\": \"COM" + std::to_string(n) + "\" }";
    return "{ \"serialPorts\": [" + ports + "] }";
}

// The switch serves on its own thread: what it was sent shows in the log shortly after.
bool logged(const std::string& unit, const std::string& command)
{
    // Polls the unit's log every 5 ms for up to 2 s. The comparison is exact, so a command
    // carrying a trailing NUL must be built with its length, as in std::string("5\0", 2).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& c : SimBench::instance().commands(unit)) {
            if (c == command)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Both hooks reset the bench, so no loaded bench or fault carries into another test. SetUp also
// empties the command log, so a check such as the exact log of the TWX70 sees only this test's
// writes.
class TwxSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimBench::instance().reset();
        SimBench::instance().clearCommands();
    }
    void TearDown() override { SimBench::instance().reset(); }
};

} // namespace

TEST_F(TwxSwitchTest, IdentifyAcceptsOnlyEightDigitSerialsAndTheTwoModelWords)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        int status;
        int type;
        unsigned serial;
        unsigned word;
    };
    // Returns an arrange step that makes the unit report the given serial. The cases around the
    // eight-digit limits show 10000000 and 99999999 accepted, while 9999999, 100000000 and 0 get
    // -5.
    const auto badSerial = [](double serial) {
        return [serial] { SimBench::instance().setFault("badSerial", kUnit, serial); };
    };
    // Failing cases leave type, serial and word value-initialized. They are never compared,
    // because the expectations below run only for status 0.
    const std::vector<Case> cases = {
        {"TWX3", [] {}, 0, 0, 30030003u, 0x02020202u},
        {"TWX70", [] { ASSERT_TRUE(SimBench::instance().load(kTwx70Bench)); }, 0, 1, 70070007u,
         0x01010101u},
        {"seven digits", badSerial(9999999), -5},
        {"lowest eight digits", badSerial(10000000), 0, 0, 10000000u, 0x02020202u},
        {"highest eight digits", badSerial(99999999), 0, 0, 99999999u, 0x02020202u},
        {"nine digits", badSerial(100000000), -5},
        {"zero", badSerial(0), -5},
        {"unknown model", [] { SimBench::instance().setFault("wrongModel", kUnit); }, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets for each case, so a fault or the TWX70 bench loaded by an earlier case does not
        // leak. Both benches put the switch behind COM7, so port 7 opens in every case.
        SimBench::instance().reset();
        c.arrange();
        int slot = -1;
        ASSERT_EQ(switchPortOpen(7, &slot), 0);
        int type = -1;
        unsigned serial = 0;
        unsigned word = 0;
        EXPECT_EQ(switchIdentify(slot, &type, &serial, &word), c.status);
        if (c.status == 0) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(serial, c.serial);
            EXPECT_EQ(word, c.word);
            // Null out-pointers are accepted: identify still exchanges and reports success.
            EXPECT_EQ(switchIdentify(slot, nullptr, nullptr, nullptr), 0);
        }
        // Closes the slot in every case, because a port stays held by one open and the next case
        // reopens port 7.
        EXPECT_EQ(switchPortClose(slot), 0);
    }
}

TEST_F(TwxSwitchTest, SelectPortStaysWithinTheSwitchsPorts)
{
    ScriptedPrompts prompts;
    {
        TWXDevice twx3;
        ASSERT_TRUE(twx3.open());
        EXPECT_EQ(twx3.deviceType(), 0);
        EXPECT_EQ(twx3.serialNumber(), 30030003);
        EXPECT_EQ(twx3.modelWord(), 0x02020202u);
        EXPECT_TRUE(twx3.selectPort(5));
        EXPECT_TRUE(logged(kUnit, std::string("5\0", 2)));
        EXPECT_EQ(SimBench::instance().selectedThrow(kUnit), 5);
        // The TWX3 takes 1 to 8, as 5 and 8 pass, so 0, -1 and 9 are refused.
        for (const int port : {0, -1, 9})
            EXPECT_FALSE(twx3.selectPort(port)) << port;
        EXPECT_TRUE(twx3.selectPort(8));
        EXPECT_TRUE(logged(kUnit, std::string("8\0", 2)));
    }
    ASSERT_TRUE(SimBench::instance().load(kTwx70Bench));
    TWXDevice twx70;
    ASSERT_TRUE(twx70.open());
    EXPECT_EQ(twx70.deviceType(), 1);
    // The TWX70 has four ports, so 5 is refused before anything is written. The log check below
    // holds only the identify command and port 4.
    EXPECT_FALSE(twx70.selectPort(5));
    EXPECT_TRUE(twx70.selectPort(4));
    EXPECT_TRUE(logged("TWX:70070007", std::string("4\0", 2)));
    EXPECT_EQ(SimBench::instance().commands("TWX:70070007"),
              (std::vector<std::string>{"Rftv", std::string("4\0", 2)}))
        << "port 5 was never written";
    // Once closed, the wrapper refuses to select and reports zero for serial and word.
    twx70.close();
    EXPECT_FALSE(twx70.selectPort(4));
    EXPECT_EQ(twx70.serialNumber(), 0);
    EXPECT_EQ(twx70.modelWord(), 0u);
}

TEST_F(TwxSwitchTest, DriverRefusesBadArguments)
{
    int slot = -1;
    // Port numbers of 256 and above give -3, and an unopened or out-of-table slot gives -6. Slot 3
    // lies inside the eight-slot table but is not open, so it also gets -6.
    EXPECT_EQ(switchPortOpen(300, &slot), -3);
    EXPECT_EQ(switchPortOpen(256, &slot), -3);
    for (const int bad : {-1, 8, 3}) {
        EXPECT_EQ(switchPortClose(bad), -6) << bad;
        EXPECT_EQ(switchIdentify(bad, nullptr, nullptr, nullptr), -6) << bad;
        EXPECT_EQ(switchSelectPort(bad, 1), -6) << bad;
    }
    ASSERT_EQ(switchPortOpen(7, &slot), 0);
    // A port outside 1 to 8 gives -4 on a valid slot.
    EXPECT_EQ(switchSelectPort(slot, 0), -4);
    EXPECT_EQ(switchSelectPort(slot, 9), -4);
    EXPECT_EQ(switchPortOpen(7, &slot), -1) << "a port is held by one open";
    EXPECT_EQ(switchPortOpen(40, &slot), -1) << "no such port";
    // After the reset, the open above took slot 0.
    EXPECT_EQ(switchPortClose(0), 0);
}

TEST_F(TwxSwitchTest, ClosedSlotsAreReusedAndOnlyEightOpenPortsExhaustThem)
{
    // Ten open and close pairs, more than the table holds, each get slot 0 back, so a close frees
    // its slot.
    for (int i = 0; i < 10; ++i) {
        int slot = -1;
        ASSERT_EQ(switchPortOpen(7, &slot), 0) << i;
        EXPECT_EQ(slot, 0);
        ASSERT_EQ(switchPortClose(slot), 0);
    }
    ASSERT_TRUE(SimBench::instance().load(emptyPortsBench()));
    std::vector<int> held;
    for (unsigned n = 1; n <= 8; ++n) {
        int slot = -1;
        ASSERT_EQ(switchPortOpen(n, &slot), 0) << n;
        held.push_back(slot);
    }
    int slot = -1;
    // With eight slots held, a ninth open gets -6. Freeing slot held[3] lets it succeed in exactly
    // that slot.
    EXPECT_EQ(switchPortOpen(9, &slot), -6);
    ASSERT_EQ(switchPortClose(held[3]), 0);
    EXPECT_EQ(switchPortOpen(9, &slot), 0);
    EXPECT_EQ(slot, held[3]);
    held[3] = slot;
    for (const int s : held)
        EXPECT_EQ(switchPortClose(s), 0);
}

TEST_F(TwxSwitchTest, ASilentSwitchTimesOutAndItsPortIsClosedAgain)
{
    // A silent unit makes identify give -2 in well under 1.5 s, and the port can still be closed.
    SimBench::instance().setFault("silent", kUnit);
    int slot = -1;
    ASSERT_EQ(switchPortOpen(7, &slot), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(switchIdentify(slot, nullptr, nullptr, nullptr), -2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    ASSERT_EQ(switchPortClose(slot), 0);

    // For a silent or wrong-model unit, the wrapper's open fails, names COM7 in its failure text,
    // and gives the port back, as the driver's open of port 7 shows.
    for (const char* fault : {"silent", "wrongModel"}) {
        SCOPED_TRACE(fault);
        SimBench::instance().reset();
        SimBench::instance().setFault(fault, kUnit);
        ScriptedPrompts prompts;
        TWXDevice twx;
        EXPECT_FALSE(twx.open());
        EXPECT_FALSE(twx.isConnected());
        EXPECT_TRUE(twx.openFailure().contains(QStringLiteral("COM7")));
        ASSERT_EQ(switchPortOpen(7, &slot), 0) << "the failed open let the port go";
        ASSERT_EQ(switchPortClose(slot), 0);
    }
}

TEST_F(TwxSwitchTest, TheDialogListsTheBenchPortsAndItsChoiceIsOpenedHoweverItCloses)
{
    {
        SerialPortSelect dialog;
        EXPECT_EQ(dialog.windowTitle(), "TWX COM Port");
        ASSERT_NE(dialog.findChild<QLabel*>(), nullptr);
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Select TWX device from COM ports");
        auto* ok = dialog.findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "Ok");
        EXPECT_TRUE(ok->isDefault());
        // The default bench lists two ports. Each entry's text is "name: description |
        // manufacturer", and its data is the port number.
        ASSERT_EQ(dialog.portCombo->count(), 2);
        EXPECT_EQ(dialog.portCombo->itemText(0), "COM7: USB Serial Port | FTDI");
        EXPECT_EQ(dialog.portCombo->itemData(0).toInt(), 7);
        EXPECT_EQ(dialog.portCombo->itemText(1), "COM12: ZD600 Virtual COM Port | ZD");
        EXPECT_EQ(dialog.portCombo->itemData(1).toInt(), 12);
    }

    // The operator picks the ZD600's port: nothing identifies there.
    ScriptedPrompts prompts;
    // Accepting with COM12 chosen fails, since no switch answers there. Rejecting still opens the
    // port the combo shows, and here that succeeds.
    prompts.answerDialog([](QDialog* d) {
        static_cast<SerialPortSelect*>(d)->portCombo->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    TWXDevice twx;
    EXPECT_FALSE(twx.open());
    // Closed with the window button: the port shown is opened all the same.
    prompts.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
    EXPECT_TRUE(twx.open());
    EXPECT_EQ(prompts.count(), 2);
    // Open already: no dialog, no second slot.
    EXPECT_TRUE(twx.open());
    EXPECT_EQ(prompts.count(), 2);
    int slot = -1;
    // The wrapper keeps port 7, so the driver's own open gives -1.
    EXPECT_EQ(switchPortOpen(7, &slot), -1) << "the wrapper holds the port";
}
