/*
 * Tests the lab instrument drivers against the simulated bench, whose instruments answer at fixed
 * addresses and record every command they receive. The drivers connect in their constructors: they
 * read identity and serial, may prompt the operator, and look up a cal due date stored under the
 * serial. A scripted prompt object therefore has to exist before a driver is built, and storing a
 * date first keeps the date dialog from appearing. Tests check the connection fields, the prompt
 * titles in asking order, and the bench's command log. Bench faults set per address drive the
 * failure paths, and fixture SetUp and TearDown reset that shared state around each test.
 */
#include "instruments/lab/CPowerMeter.h"
#include "instruments/lab/CSignalGenerator.h"
#include "instruments/lab/CSignalSourceAnalyzer.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "instruments/lab/CUSBPowerSensor.h"
#include "instruments/lab/CVectorNetworkAnalyzer.h"
#include "instruments/lab/DigitalMultimeter.h"
#include "instruments/EquipmentRequirement.h"
#include "instruments/lab/QDateDialog.h"

#include "ScriptedPrompts.h"
#include "SimBench.h"
#include "Wait.h"
#include "core/AppSettings.h"

#include <QCalendarWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using vtsim::SimBench;
using Id = EquipmentModelId;
using Driver = std::unique_ptr<CTestEquipment>;

namespace {

// Answers every prompt of a connection as one operator would: boxes with OK, every text input
// with the same text, every date dialog with the same date (an invalid date closes the dialog
// without choosing).
class OperatorPrompts : public ScriptedPrompts
{
public:
    // The defaults, an invalid date and a null text, make every date dialog close as rejected.
    // This is how the tests model an operator refusing the due date.
    explicit OperatorPrompts(const QDate& date = QDate(), const QString& typed = QString())
        : m_date(date), m_typed(typed)
    {
    }

    QString getText(QWidget* parent, const QString& title, const QString& label,
                    const QString& text, bool* ok, QLineEdit::EchoMode mode) override
    {
        // Queues the same answer before each delegated call, so any number of text prompts during
        // one connection all receive m_typed.
        answerText(m_typed);
        return ScriptedPrompts::getText(parent, title, label, text, ok, mode);
    }

    int exec(QDialog* dialog) override
    {
        // Copies the date into the lambda so the answer does not depend on this object when the
        // base class runs it.
        const QDate date = m_date;
        answerDialog([date](QDialog* d) {
            auto* dateDialog = dynamic_cast<QDateDialog*>(d);
            // Dialogs that are not date dialogs are also rejected. An invalid date rejects even a
            // date dialog, which leads the drivers to the "Invalid Date" message checked later.
            if (!date.isValid() || dateDialog == nullptr)
                return int(QDialog::Rejected);
            dateDialog->calendar->setSelectedDate(date);
            return int(QDialog::Accepted);
        });
        return ScriptedPrompts::exec(dialog);
    }

    // Returns the titles of all prompts asked so far, in asking order, so a whole connection's
    // dialog sequence can be compared with one list.
    QStringList titles() const
    {
        QStringList t;
        for (const Prompt& p : asked())
            t << p.title;
        return t;
    }

private:
    QDate m_date;
    QString m_typed;
};

// Titles and messages that the drivers' prompts are expected to carry.
const QString kNoInfo = QStringLiteral("No Cal Due information");
const QString kInvalid = QStringLiteral("Invalid Date");
const QString kEnterSerial = QStringLiteral("Enter Serial Number");
const QString kNoSerial = QStringLiteral("No Serial Number");

// Expected title of the date dialog; for example dateDialogFor("Multimeter") gives "Enter Cal Due
// Date for Multimeter".
QString dateDialogFor(const QString& name)
{
    return QStringLiteral("Enter Cal Due Date for ") + name;
}

// Commands the bench recorded at one address in the order they were sent; only entries since the
// last clearCommands call are returned.
std::vector<std::string> commandsAt(const char* address)
{
    return SimBench::instance().commands(address);
}

// The GPIB drivers as the Equipment page makes them, by address.
struct GpibDriver
{
    const char* what;
    // Builds a connected driver at the given address. The same factory is used with an empty
    // address, with a refusing instrument and with a silent one.
    std::function<Driver(unsigned address)> make;
    // The refusal, refused-date and silent-instrument tests use this address to find the
    // instrument the driver should meet.
    unsigned defaultAddress; // of its instrument on the default bench
};

const std::vector<GpibDriver>& gpibDrivers()
{
    // Built once on first call; the factories mirror the rows of the first test but take the
    // address as a parameter.
    static const std::vector<GpibDriver> drivers = {
        {"signal generator",
         [](unsigned a) {
             return std::make_unique<CSignalGenerator>(Id::AgilentMxg, a, QString(),
                                                       QStringLiteral("Signal Generator"));
         },
         19},
        {"second signal generator",
         [](unsigned a) {
             return std::make_unique<CSignalGenerator>(Id::Hp83650B, a, QString(),
                                                       QStringLiteral("Signal Generator 2"));
         },
         20},
        {"function generator",
         [](unsigned a) {
             return std::make_unique<CSignalGenerator>(Id::Agilent33120A, a, QString(),
                                                       QStringLiteral("Function Generator"));
         },
         10},
        {"power meter",
         [](unsigned a) {
             auto meter = std::make_unique<CPowerMeter>(QStringLiteral("Power Meter"));
             // The power meter's constructor does not connect; connectGpib does, so the factory
             // returns the meter only after that call.
             meter->connectGpib(a);
             return meter;
         },
         13},
        {"spectrum analyzer",
         [](unsigned a) {
             // The 1 is the value the analyzer reports back as modelId, as the swept-analyzer test
             // checks.
             return std::make_unique<CSpectrumAnalyzer>(1, a, QStringLiteral("Spectrum Analyzer"));
         },
         18},
        {"network analyzer",
         [](unsigned a) {
             return std::make_unique<CVectorNetworkAnalyzer>(
                 a, QStringLiteral("Vector Network Analyzer"));
         },
         16},
        {"phase-noise analyzer",
         [](unsigned a) {
             return std::make_unique<CSignalSourceAnalyzer>(Id::AgilentE5052B, a,
                                                            QStringLiteral("Phase Noise Analyzer"));
         },
         17},
        {"multimeter",
         [](unsigned a) {
             return std::make_unique<DigitalMultimeter>(a, QString(), QStringLiteral("Multimeter"));
         },
         22},
    };
    return drivers;
}

std::string gpib(unsigned address)
{
    // Example: gpib(19) gives "GPIB0::19::INSTR", the same form the bench uses for its GPIB
    // addresses.
    return "GPIB0::" + std::to_string(address) + "::INSTR";
}

class LabDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts every test from the default bench with no faults and an empty command log. It
        // also removes all stored due dates, so each test decides which serials already have one.
        SimBench::instance().reset();
        SimBench::instance().clearCommands();
        DueDateSettings().clear();
    }
    // Resets again so that faults or loaded bench layouts cannot carry over to the next test.
    void TearDown() override { SimBench::instance().reset(); }

    static void storeDue(const QString& serial, int days)
    {
        // Example: storeDue("GB1", 30) stores today plus 30 days under "GB1"; a driver whose
        // serial reads "GB1" then finds this date and asks for none.
        storeCalDueDate(serial, QDate::currentDate().addDays(days));
    }

    // Read once when the fixture is created and used as the base for every expected due date.
    const QDate today = QDate::currentDate();
};

} // namespace

TEST_F(LabDriverTest, EveryDriverConnectsToItsInstrumentOnTheDefaultBench)
{
    struct Row
    {
        const char* what;
        std::function<Driver()> make;
        const char* address;
        QString typed; // what the operator types when asked for a serial
        QString manufacturer, model, serial;
        // Expected prompt titles in order; empty when the driver asks nothing.
        QStringList prompts;
        // Expected commands at the row's address, compared exactly, including the "\r\n" endings
        // some drivers append.
        std::vector<std::string> commands;
    };
    // The expected MXG model and serial carry a leading space, and later tests store the MXG's due
    // date under the same spaced serial.
    const std::vector<Row> rows = {
        {"SCPI generator",
         [] {
             return std::make_unique<CSignalGenerator>(Id::AgilentMxg, 19, QString(),
                                                       QStringLiteral("Signal Generator"));
         },
         "GPIB0::19::INSTR",
         QString(),
         "Agilent Technologies",
         " N5181A",
         " MY48180415",
         {},
         {"*IDN?"}},
        {"83650B starts with its output on at 39 MHz",
         [] {
             return std::make_unique<CSignalGenerator>(Id::Hp83650B, 20, QString(),
                                                       QStringLiteral("Signal Generator 2"));
         },
         "GPIB0::20::INSTR",
         QString(),
         "HEWLETT-PACKARD",
         "83650B",
         "3844A00476",
         {},
         {"*IDN?", "POW:STAT ON\r\n", "FREQ:MODE CW\r\n", "FREQ:CW 39.000 MHZ\r\n",
          "POW:LEV -15.0 DBM\r\n"}},
        {"function generator, serial typed",
         [] {
             return std::make_unique<CSignalGenerator>(Id::Agilent33120A, 10, QString(),
                                                       QStringLiteral("Function Generator"));
         },
         "GPIB0::10::INSTR",
         "US36001234",
         "HEWLETT-PACKARD",
         "33120A",
         "US36001234",
         {kEnterSerial},
         {"*IDN?"}},
        {"power meter",
         [] {
             auto meter = std::make_unique<CPowerMeter>(QStringLiteral("Power Meter"));
             meter->connectGpib(13);
             return meter;
         },
         "GPIB0::13::INSTR",
         QString(),
         "Agilent Technologies",
         "E4418B",
         "GB43312240",
         {},
         {"*IDN?"}},
        {"USB sensor, set up for single readings",
         [] {
             // The sensor is addressed by a resource built from its model and the given serial,
             // not by a GPIB address.
             return std::make_unique<CUSBPowerSensor>(Id::KeysightU2002A, "MY55410001",
                                                      QStringLiteral("USB Power Sensor"));
         },
         "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR",
         QString(),
         "Keysight Technologies",
         "U2002A",
         "MY55410001",
         {},
         {"*IDN?", "*RST\r\n", "INIT:CONT OFF\r\n", "TRIG:SOUR IMM\r\n", "MRAT NORM\r\n"}},
        {"second USB sensor, typed in lower case",
         [] {
             // Given in lower case, the serial appears in upper case both in the expected resource
             // and in the serial read back.
             return std::make_unique<CUSBPowerSensor>(Id::KeysightU2055XA, "my56110002",
                                                      QStringLiteral("USB Power Sensor 2"));
         },
         "USB0::0x2A8D::0x4B01::MY56110002::0::INSTR",
         QString(),
         "Keysight Technologies",
         "U2055XA",
         "MY56110002",
         {},
         {"*IDN?", "*RST\r\n", "INIT:CONT OFF\r\n", "TRIG:SOUR IMM\r\n", "MRAT NORM\r\n"}},
        {"multimeter, serial typed",
         [] {
             return std::make_unique<DigitalMultimeter>(22, QString(),
                                                        QStringLiteral("Multimeter"));
         },
         "GPIB0::22::INSTR",
         "MY41004567",
         "HEWLETT-PACKARD",
         "34401A",
         "MY41004567",
         {kEnterSerial},
         {"*IDN?"}},
        {"swept analyzer, own queries and a preset",
         [] {
             // The swept analyzer uses its own identity queries and a preset followed by a
             // completion query, not "*IDN?".
             return std::make_unique<CSpectrumAnalyzer>(1, 18, QStringLiteral("Spectrum Analyzer"));
         },
         "GPIB0::18::INSTR",
         QString(),
         "HEWLETT-PACKARD",
         "HP8565EC",
         "US43320318",
         {},
         {"SER?", "ID?", "IP;DONE?;"}},
        {"network analyzer",
         [] {
             return std::make_unique<CVectorNetworkAnalyzer>(
                 16, QStringLiteral("Vector Network Analyzer"));
         },
         "GPIB0::16::INSTR",
         QString(),
         "Agilent Technologies",
         "E8364A",
         "US41000231",
         {},
         {"*IDN?"}},
        {"phase-noise analyzer",
         [] {
             return std::make_unique<CSignalSourceAnalyzer>(Id::AgilentE5052B, 17,
                                                            QStringLiteral("Phase Noise Analyzer"));
         },
         "GPIB0::17::INSTR",
         QString(),
         "Agilent Technologies",
         "E5052B",
         "MY46000612",
         {},
         {"*IDN?"}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Cleared for each row so commandsAt sees only what this row's driver sent.
        SimBench::instance().clearCommands();
        // The date is stored under the serial the driver is expected to end with. For rows with a
        // typed serial this is the typed one, so no date prompt is added to the expected titles.
        storeDue(row.serial, 30);
        // Created before the driver so its answers are in place when the constructor prompts; an
        // invalid date rejects any unexpected date dialog.
        OperatorPrompts prompts(QDate(), row.typed);
        const Driver driver = row.make();

        EXPECT_TRUE(driver->connected);
        EXPECT_EQ(driver->lastStatus, VI_SUCCESS);
        EXPECT_EQ(driver->manufacturer, row.manufacturer);
        EXPECT_EQ(driver->model, row.model);
        EXPECT_EQ(driver->serial, row.serial);
        // The date stored under the serial the instrument gave is found again.
        EXPECT_EQ(driver->calDueDate, today.addDays(30));
        EXPECT_EQ(prompts.titles(), row.prompts);
        EXPECT_EQ(commandsAt(row.address), row.commands);
    }

    // The 83650B left its start-up carrier on the bench.
    const auto carrier = SimBench::instance().source("GPIB0::20::INSTR");
    // The 83650B row's start-up commands set 39 MHz at -15 dBm, and the bench's source at that
    // address reflects them.
    ASSERT_TRUE(carrier.has_value());
    EXPECT_DOUBLE_EQ(carrier->frequencyHz, 39e6);
    EXPECT_DOUBLE_EQ(carrier->levelDbm, -15.0);
}

TEST_F(LabDriverTest, TypedSerialsAreAskedWithThePresetAndKeptOverTheIdentity)
{
    // Stored under the typed serial, not the preset, so a date is found only if the typed serial
    // is kept.
    storeDue(QStringLiteral("MY41004567"), 30);
    {
        OperatorPrompts prompts(QDate(), QStringLiteral("MY41004567"));
        // The preset "MY00000001" is offered as the proposal, but the operator's typed serial
        // replaces it.
        DigitalMultimeter meter(22, QStringLiteral("MY00000001"), QStringLiteral("Multimeter"));
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().text, "Enter 34401A Multimeter Serial Number");
        EXPECT_EQ(prompts.last().proposed, "MY00000001");
        EXPECT_EQ(meter.serial, "MY41004567");
    }
    {
        // Cancelling the input keeps the preset over the identity reply ("0" on this unit).
        storeDue(QStringLiteral("US1"), 30);
        ScriptedPrompts prompts;
        // Queues one cancelled text answer, as an operator pressing Escape would.
        prompts.answerText(QString(), false);
        CSignalGenerator generator(Id::Agilent33120A, 10, QStringLiteral("US1"),
                                   QStringLiteral("Function Generator"));
        EXPECT_EQ(prompts.asked().at(0).text, "Enter 33120A-equivalent Serial Number");
        EXPECT_EQ(prompts.asked().at(0).proposed, "US1");
        EXPECT_TRUE(generator.connected);
        EXPECT_EQ(generator.serial, "US1");
    }
    {
        // A preset serial of a generator wins over its identity.
        storeDue(QStringLiteral("PRESET-19"), 30);
        // With a preset serial the MXG asks for nothing, and its stored date is found under the
        // preset.
        OperatorPrompts prompts;
        CSignalGenerator generator(Id::AgilentMxg, 19, QStringLiteral("PRESET-19"),
                                   QStringLiteral("Signal Generator"));
        EXPECT_TRUE(generator.connected);
        EXPECT_EQ(generator.serial, "PRESET-19");
        EXPECT_EQ(prompts.count(), 0);
    }
}

// The operator's answer to a serial prompt: Escape keeps the serial the driver had (the preset,
// else the identity's), an empty answer is refused with a message and keeps it too.
TEST_F(LabDriverTest, SerialPromptsKeepTheSerialOnEscapeAndRefuseAnEmptyOne)
{
    struct Case
    {
        const char* what;
        // Selects which of the two drivers that prompt for serials is built; both use the default
        // bench's instruments.
        bool multimeter; // else the function generator
        const char* preset;
        const char* typed;
        bool accepted;
        const char* serial;
    };
    // The identity serial of both instruments on the default bench reads "0", which is kept when
    // there is neither a preset nor an accepted serial.
    const Case cases[] = {
        {"multimeter, Escape keeps the preset", true, "P1", "X9", false, "P1"},
        {"multimeter, empty answer keeps the preset", true, "P1", "", true, "P1"},
        {"multimeter, blanks only keep the preset", true, "P1", "   ", true, "P1"},
        {"multimeter, empty answer and no preset: the identity's", true, "", "", true, "0"},
        {"multimeter, typed serial trimmed", true, "P1", " X1 ", true, "X1"},
        {"function generator, Escape keeps the preset", false, "P1", "", false, "P1"},
        {"function generator, Escape and no preset: the identity's", false, "", "", false, "0"},
        {"function generator, empty answer keeps the preset", false, "P1", "", true, "P1"},
    };
    // Stores dates for every serial a case can end with, so no date prompt adds to the prompt
    // count.
    for (const char* serial : {"P1", "X1", "0"})
        storeDue(QString::fromLatin1(serial), 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompts prompts;
        prompts.answerText(QString::fromLatin1(c.typed), c.accepted);
        const QString preset = QString::fromLatin1(c.preset);
        Driver driver;
        if (c.multimeter)
            driver = std::make_unique<DigitalMultimeter>(22, preset, QStringLiteral("Multimeter"));
        else
            driver = std::make_unique<CSignalGenerator>(Id::Agilent33120A, 10, preset,
                                                        QStringLiteral("Function Generator"));
        EXPECT_TRUE(driver->connected);
        EXPECT_EQ(driver->serial, c.serial);
        // Only an accepted answer that trims to empty is refused. Example: "   " accepted gives
        // two prompts and keeps "P1", while " X1 " gives one prompt and the serial "X1".
        const bool refused = c.accepted && QString::fromLatin1(c.typed).trimmed().isEmpty();
        ASSERT_EQ(prompts.count(), refused ? 2 : 1);
        EXPECT_EQ(prompts.asked().at(0).title, kEnterSerial);
        // The preset is always proposed, even when it is empty.
        EXPECT_EQ(prompts.asked().at(0).proposed, preset);
        if (refused) {
            EXPECT_EQ(prompts.asked().at(1).title, kNoSerial);
            EXPECT_EQ(prompts.asked().at(1).text,
                      QStringLiteral("No serial number was entered for the %1. The serial number "
                                     "is left as it was.")
                          .arg(c.multimeter ? "Multimeter" : "Function Generator"));
        }
    }
}

// Identities and serials are stored and shown without the NULs, line ends and spaces an
// instrument's reply may end in (the bench adds its line feed to every reply).
TEST_F(LabDriverTest, RepliesLoseTheNulsLineEndsAndSpacesThatEndThem)
{
    for (const char* ending : {"", " ", "\\r", "  \\r", "\\u0000", " \\r\\u0000"}) {
        SCOPED_TRACE(ending);
        // Called again for each ending so every layout starts from a reset bench with no stored
        // dates.
        SetUp();
        ASSERT_TRUE(SimBench::instance().load(QStringLiteral(R"json({
          "instruments": [
            { "address": "GPIB0::18::INSTR", "kind": "spectrumAnalyzer", "model": "8563EC",
              "properties": { "serial": "US1%1", "id": "HP8563EC%1" } },
            { "address": "GPIB0::13::INSTR", "kind": "powerMeter", "model": "E4418B",
              "identity": "Maker,E4418B,GB1,A1.08%1" }
          ]
        })json")
                                                  .arg(QLatin1String(ending))
                                                  .toStdString()));
        // No date stored yet: the operator's is stored under the serial as read.
        OperatorPrompts prompts(today.addDays(30));
        CSpectrumAnalyzer analyzer(1, 18, QStringLiteral("Spectrum Analyzer"));
        CPowerMeter meter(QStringLiteral("Power Meter"));
        // Connecting the meter reads its identity, whose firmware field also carries the ending.
        meter.connectGpib(13);

        EXPECT_TRUE(analyzer.connected);
        EXPECT_EQ(analyzer.serial, "US1");
        EXPECT_EQ(analyzer.model, "HP8563EC");
        EXPECT_TRUE(meter.connected);
        EXPECT_EQ(meter.serial, "GB1");
        EXPECT_EQ(meter.firmware, "A1.08");
        // Exactly two keys prove the dates were stored under the trimmed serials and not under any
        // variant with the ending.
        QStringList stored = DueDateSettings().allKeys();
        stored.sort();
        EXPECT_EQ(stored, QStringList({"GB1", "US1"}));
    }
}

TEST_F(LabDriverTest, OlderGeneratorsIdentifyInTheirOwnWay)
{
    // The 8341B gets no identity in the layout, while the 8665B answers with a full identity
    // string.
    ASSERT_TRUE(SimBench::instance().load(R"json({
      "instruments": [
        { "address": "GPIB0::19::INSTR", "kind": "signalGenerator", "model": "8341B",
          "maxFrequencyHz": 20e9 },
        { "address": "GPIB0::21::INSTR", "kind": "signalGenerator", "model": "8665B",
          "identity": "HEWLETT-PACKARD,8665B,3438A00123,REV 1.0", "maxFrequencyHz": 6e9 }
      ]
    })json"));
    storeDue(QStringLiteral("2749A01234"), 30);
    storeDue(QStringLiteral("3438A00123"), 30);
    {
        // The 8340 family has no identity query: the operator types model and serial.
        ScriptedPrompts prompts;
        // Answers are consumed in asking order: model first, then serial.
        prompts.answerText(QStringLiteral("8341B")).answerText(QStringLiteral("2749A01234"));
        CSignalGenerator generator(Id::Agilent8340, 19, QString(),
                                   QStringLiteral("Signal Generator"));
        ASSERT_EQ(prompts.count(), 2);
        EXPECT_EQ(prompts.asked()[0].title, "Enter Model");
        EXPECT_EQ(prompts.asked()[0].text, "Enter 8340-equivalent Model");
        EXPECT_EQ(prompts.asked()[1].title, "Enter Serial Number");
        EXPECT_EQ(prompts.asked()[1].text, "Enter 8340-equivalent Serial Number");
        EXPECT_TRUE(generator.connected);
        EXPECT_EQ(generator.manufacturer, "HEWLETT-PACKARD");
        EXPECT_EQ(generator.model, "8341B");
        EXPECT_EQ(generator.serial, "2749A01234");
        EXPECT_TRUE(generator.firmware.isEmpty());
        // No command at all reaches the 8340-family instrument; model and serial come only from
        // the operator.
        EXPECT_TRUE(commandsAt("GPIB0::19::INSTR").empty());
    }
    {
        // Empty inputs leave no serial (the empty one refused), so the due date has to be
        // entered.
        OperatorPrompts prompts(today.addDays(10));
        CSignalGenerator generator(Id::Agilent8340, 19, QString(),
                                   QStringLiteral("Signal Generator"));
        EXPECT_TRUE(generator.model.isEmpty());
        EXPECT_TRUE(generator.serial.isEmpty());
        // mid(2) skips the model and serial prompts. Then comes the refusal of the empty serial,
        // the missing-date notice and the date dialog, which is answered with today plus 10.
        EXPECT_EQ(prompts.titles().mid(2),
                  QStringList({kNoSerial, kNoInfo, dateDialogFor("Signal Generator")}));
        EXPECT_TRUE(generator.connected);
    }
    {
        OperatorPrompts prompts;
        // The 8665B's identity supplies model and serial, and the date stored for "3438A00123" is
        // found, so no prompt is shown.
        CSignalGenerator generator(Id::Agilent8665B, 21, QString(),
                                   QStringLiteral("Signal Generator 2"));
        EXPECT_TRUE(generator.connected);
        EXPECT_EQ(generator.model, "8665B");
        EXPECT_EQ(generator.serial, "3438A00123");
        EXPECT_EQ(prompts.count(), 0);
    }
}

TEST_F(LabDriverTest, GeneratorsReportTheirHighestFrequency)
{
    // Stored with the leading space, as in the first test, so the MXG finds its date without
    // prompting.
    storeDue(QStringLiteral(" MY48180415"), 30);
    storeDue(QStringLiteral("3844A00476"), 30);
    OperatorPrompts prompts;
    CSignalGenerator mxg(Id::AgilentMxg, 19, QString(), QStringLiteral("Signal Generator"));
    CSignalGenerator sweeper(Id::Hp83650B, 20, QString(), QStringLiteral("Signal Generator 2"));
    EXPECT_DOUBLE_EQ(mxg.maxFrequency(), 6e9);
    EXPECT_DOUBLE_EQ(sweeper.maxFrequency(), 50e9);
    // The MXG's highest frequency comes from this query to the instrument.
    EXPECT_EQ(commandsAt("GPIB0::19::INSTR").back(), "FREQ:CW? MAX;");

    // A reply that does not parse reads as 0.
    SimBench::instance().setFault("garble", "GPIB0::19::INSTR");
    EXPECT_EQ(mxg.maxFrequency(), 0.0);
}

TEST_F(LabDriverTest, GeneratorDialectsFormatWhatReachesTheInstrument)
{
    // Frequencies reach the instrument at single precision: 1 GHz + 40 Hz is 1000000064 Hz.
    struct Case
    {
        int modelId;
        float frequencyHz;
        float levelDbm;
        std::vector<std::string> commands;
    };
    // Worked example: 1e9f + 40 is 1000000064 Hz. The MXG writes it as 1000.000 MHz at three
    // decimals, while the 8340 writes 1000.0001 MHz at four decimals because 1000.000064 rounds up
    // in the fourth decimal.
    const Case cases[] = {
        {Id::AgilentMxg,
         1e9f + 40.0f,
         -10.0f,
         {"FREQ:CW 1000.000 MHZ\r\n", "POW:LEV -10.0 DBM\r\n"}},
        {Id::Agilent8340, 1e9f + 40.0f, -7.5f, {"CW 1000.0001MZ;", "PL -7.5DB;"}},
        {Id::Agilent8665B, 10e6f, -3.0f, {"FREQ:CW 10.000 MHZ\r\n", "AMPL:LEV -3.0 DBM\r\n"}},
        {Id::Hp83650B, 2.5e9f, 0.0f, {"FREQ:CW 2500.000 MHZ\r\n", "POW:LEV 0.0 DBM\r\n"}},
        {Id::Agilent33120A, 1e6f, 0.0f, {"APPL:SIN 1000.0 KHZ, 0.631 VPP, 0.0 V\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelId);
        // The same serial "GEN" is stored and typed for every model, so no date or serial prompt
        // can block the connection.
        storeDue(QStringLiteral("GEN"), 30);
        OperatorPrompts prompts(QDate(), QStringLiteral("GEN"));
        CSignalGenerator generator(c.modelId, 19, QStringLiteral("GEN"),
                                   QStringLiteral("Signal Generator"));
        ASSERT_TRUE(generator.connected);
        // Cleared after connecting so only the commands of setFrequencyAndLevel are compared.
        SimBench::instance().clearCommands();
        EXPECT_TRUE(generator.setFrequencyAndLevel(c.frequencyHz, c.levelDbm));
        EXPECT_EQ(commandsAt("GPIB0::19::INSTR"), c.commands);
    }

    // A model without a command set writes nothing; a failed write ends the setting.
    storeDue(QStringLiteral(" MY48180415"), 30);
    OperatorPrompts prompts;
    CSignalGenerator unknown(Id::VeltraceXkd80A, 19, QString(), QStringLiteral("Signal Generator"));
    ASSERT_TRUE(unknown.connected);
    SimBench::instance().clearCommands();
    // Fails without writing anything, so the command log stays empty.
    EXPECT_FALSE(unknown.setFrequencyAndLevel(1e9f, 0.0f));
    EXPECT_TRUE(commandsAt("GPIB0::19::INSTR").empty());

    CSignalGenerator mxg(Id::AgilentMxg, 19, QString(), QStringLiteral("Signal Generator"));
    // The MXG is already connected; with the instrument offline, the write fails and
    // setFrequencyAndLevel returns false.
    SimBench::instance().setFault("offline", "GPIB0::19::INSTR");
    EXPECT_FALSE(mxg.setFrequencyAndLevel(1e9f, 0.0f));
}

TEST_F(LabDriverTest, UsbSensorResourcesAreBuiltFromModelAndTypedSerial)
{
    struct Case
    {
        int modelId;
        const char* serial;
        const char* resource;
    };
    // Each sensor model has its own vendor and product fields. An empty or null serial leaves the
    // serial field empty, and a model that is no USB sensor, including the unknown id 204, gives
    // an empty resource.
    const Case cases[] = {
        {Id::KeysightU2002A, "MY55410001", "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR"},
        {Id::KeysightU2055XA, "MY56110001", "USB0::0x2A8D::0x4B01::MY56110001::0::INSTR"},
        {Id::AgilentU2002A, "MY44440001", "USB0::0x0957::0x2C18::MY44440001::0::INSTR"},
        {Id::KeysightU2066XA, "MY57770001", "USB0::0x2A8D::0x4E01::MY57770001::0::INSTR"},
        {Id::KeysightU2002A, "", "USB0::0x2A8D::0x2C18::::0::INSTR"},
        {Id::KeysightU2002A, nullptr, "USB0::0x2A8D::0x2C18::::0::INSTR"},
        {Id::None, "MY55410001", ""},
        {Id::AgilentMxg, "MY55410001", ""},
        {204, "MY55410001", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelId);
        EXPECT_EQ(CUSBPowerSensor::resourceString(c.modelId, c.serial), QByteArray(c.resource));
    }
}

TEST_F(LabDriverTest, AUsbSensorOfAnotherModelOrSerialIsNotFound)
{
    // A stored date rules out the date dialog as a cause of failure; only the resource decides.
    storeDue(QStringLiteral("MY55410001"), 30);
    struct Case
    {
        const char* what;
        int modelId;
        const char* serial;
        ViStatus status;
    };
    // The Agilent U2002A differs from the bench's sensor only in its vendor field, so its resource
    // is not found.
    const Case cases[] = {
        {"the Agilent U2002A's vendor id", Id::AgilentU2002A, "MY55410001", VI_ERROR_RSRC_NFOUND},
        {"a serial nobody has", Id::KeysightU2002A, "MY00000000", VI_ERROR_RSRC_NFOUND},
        {"no serial typed", Id::KeysightU2002A, "", VI_ERROR_RSRC_NFOUND},
        {"no USB sensor model", Id::None, "MY55410001", VI_ERROR_INV_RSRC_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid date is offered, yet no prompt must appear, because a failed open ends the
        // connection before any dialog.
        OperatorPrompts prompts(today.addDays(30));
        CUSBPowerSensor sensor(c.modelId, c.serial, QStringLiteral("USB Power Sensor"));
        EXPECT_FALSE(sensor.connected);
        EXPECT_EQ(sensor.lastStatus, c.status);
        EXPECT_EQ(prompts.count(), 0);
    }
}

TEST_F(LabDriverTest, UsbSensorZeroingPassesOnlyOnTheSensorsZero)
{
    storeDue(QStringLiteral("MY55410001"), 30);
    const char* address = "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR";
    OperatorPrompts prompts;
    CUSBPowerSensor sensor(Id::KeysightU2002A, "MY55410001", QStringLiteral("USB Power Sensor"));
    ASSERT_TRUE(sensor.connected);
    EXPECT_TRUE(sensor.zeroAndCalibrate());
    // Zeroing ends with this query, and a successful reply makes zeroAndCalibrate return true.
    EXPECT_EQ(commandsAt(address).back(), "CAL:ALL?\r\n");

    // No answer, or one that is no number, is no pass: the page then logs the failure.
    for (const char* fault : {"silent", "garble", "offline"}) {
        SCOPED_TRACE(fault);
        SimBench::instance().setFault(fault, address);
        // Each fault must fail within five seconds, so a missing reply cannot hang the page.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(sensor.zeroAndCalibrate());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Cleared after each fault so the next iteration tests one fault alone.
        SimBench::instance().clearFaults();
    }
}

TEST_F(LabDriverTest, NothingAtTheAddressOrARefusingInstrumentIsNotConnected)
{
    auto& bench = SimBench::instance();
    for (const GpibDriver& d : gpibDrivers()) {
        SCOPED_TRACE(d.what);
        {
            OperatorPrompts prompts(today.addDays(30));
            // Nothing answers at address 5 on the default bench, so the driver reports the
            // resource as not found.
            const Driver nobody = d.make(5);
            EXPECT_FALSE(nobody->connected);
            EXPECT_EQ(nobody->lastStatus, VI_ERROR_RSRC_NFOUND);
            // The page shows "No Device Found"; the driver asks nothing.
            EXPECT_EQ(prompts.count(), 0);
        }
        {
            // A refusing instrument exists but rejects the open, which the driver reports as busy
            // rather than not found.
            bench.setFault("refuse", gpib(d.defaultAddress));
            OperatorPrompts prompts(today.addDays(30));
            const Driver refusing = d.make(d.defaultAddress);
            EXPECT_FALSE(refusing->connected);
            EXPECT_EQ(refusing->lastStatus, VI_ERROR_RSRC_BUSY);
            EXPECT_EQ(prompts.count(), 0);
            bench.clearFaults();
        }
    }
}

TEST_F(LabDriverTest, ARefusedDateEndsTheConnectionBeforeAnySetUp)
{
    for (const GpibDriver& d : gpibDrivers()) {
        SCOPED_TRACE(d.what);
        SimBench::instance().clearCommands();
        // The typed text answers any serial prompt, so each driver reaches its date dialog, where
        // the invalid date refuses it.
        OperatorPrompts prompts(QDate(), QStringLiteral("TYPED"));
        const Driver driver = d.make(d.defaultAddress);
        EXPECT_FALSE(driver->connected);
        // A session has already been opened when the date is refused, even though the driver is
        // not connected.
        EXPECT_NE(driver->session, 0u);
        EXPECT_EQ(prompts.titles().back(), kInvalid);
        // A refused date stores nothing under any serial.
        EXPECT_TRUE(DueDateSettings().allKeys().isEmpty());
        // Only the identification reached the instrument: no preset, start-up or clear.
        for (const std::string& command : commandsAt(gpib(d.defaultAddress).c_str())) {
            EXPECT_TRUE(command == "*IDN?" || command == "SER?" || command == "ID?") << command;
        }
    }

    SimBench::instance().clearCommands();
    OperatorPrompts prompts;
    CUSBPowerSensor sensor(Id::KeysightU2002A, "MY55410001", QStringLiteral("USB Power Sensor"));
    EXPECT_FALSE(sensor.connected);
    // Since SetUp removed every stored date, the sensor first reports the missing date, then shows
    // the date dialog, then the invalid-date message.
    EXPECT_EQ(prompts.titles(),
              QStringList({kNoInfo, dateDialogFor(QStringLiteral("USB Power Sensor")), kInvalid}));
    EXPECT_EQ(commandsAt("USB0::0x2A8D::0x2C18::MY55410001::0::INSTR"),
              std::vector<std::string>({"*IDN?"}));
}

TEST_F(LabDriverTest, ASilentInstrumentEndsInBoundedTime)
{
    // A silent instrument gives no identity: the operator is asked for a date, and the
    // connection goes on, except for the swept analyzer, whose preset never completes.
    auto& bench = SimBench::instance();
    for (const GpibDriver& d : gpibDrivers()) {
        SCOPED_TRACE(d.what);
        DueDateSettings().clear();
        // A silent instrument never replies, so the identity stays empty and no stored date can be
        // found.
        bench.setFault("silent", gpib(d.defaultAddress));
        OperatorPrompts prompts(today.addDays(30), QString());
        const auto start = std::chrono::steady_clock::now();
        const Driver driver = d.make(d.defaultAddress);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(driver->model.isEmpty());
        EXPECT_TRUE(prompts.titles().contains(kNoInfo));
        const bool analyzer = std::string(d.what) == "spectrum analyzer";
        // Only the swept analyzer fails, because its preset waits for a completion reply that
        // never comes and ends with a timeout status.
        EXPECT_EQ(driver->connected, !analyzer);
        EXPECT_EQ(driver->lastStatus, analyzer ? VI_ERROR_TMO : VI_SUCCESS);
        bench.clearFaults();
    }
}

TEST_F(LabDriverTest, TheSweptAnalyzerWaitsForCompletionWithinBounds)
{
    storeDue(QStringLiteral("US43320318"), 30);
    OperatorPrompts prompts;
    CSpectrumAnalyzer analyzer(1, 18, QStringLiteral("Spectrum Analyzer"));
    ASSERT_TRUE(analyzer.connected);
    EXPECT_EQ(analyzer.modelId, 1);
    // sendAndWait appends the completion query to the command, as the recorded "TS;DONE?;" shows.
    EXPECT_TRUE(analyzer.sendAndWait(QStringLiteral("TS;")));
    EXPECT_EQ(commandsAt("GPIB0::18::INSTR").back(), "TS;DONE?;");

    // A silent analyzer's reads wait out their timeouts: at a tenth of the test's time scale,
    // the bound (5 s at the test's scale) with them.
    const TimeScaleScope tenth(vtos::timeScale() / 10);
    for (const char* fault : {"silent", "garble", "offline"}) {
        SCOPED_TRACE(fault);
        SimBench::instance().setFault(fault, "GPIB0::18::INSTR");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(analyzer.sendAndWait(QStringLiteral("TS;")));
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(timeBoundMs(5000 / 10)));
        SimBench::instance().clearFaults();
    }
}

TEST_F(LabDriverTest, PhaseNoiseAnalyzerModels)
{
    // Loads an E5055A at address 17 in place of the default phase-noise analyzer.
    ASSERT_TRUE(SimBench::instance().load(R"json({
      "instruments": [
        { "address": "GPIB0::17::INSTR", "kind": "phaseNoiseAnalyzer", "model": "E5055A",
          "identity": "Keysight Technologies,E5055A,MY59100021,A.01.10" }
      ]
    })json"));
    storeDue(QStringLiteral("MY59100021"), 30);
    {
        OperatorPrompts prompts;
        CSignalSourceAnalyzer e5055a(Id::KeysightE5055A, 17,
                                     QStringLiteral("Phase Noise Analyzer"));
        EXPECT_TRUE(e5055a.connected);
        EXPECT_EQ(e5055a.modelId, Id::KeysightE5055A);
        EXPECT_EQ(e5055a.model, "E5055A");
        EXPECT_EQ(prompts.count(), 0);
    }

    // The HA7402 is not driven: nothing is opened (not even the resource manager), its due
    // date is asked at every connection and never stored.
    SimBench::instance().setFault("refuse", "VISA");
    // Two rounds show that the date is asked again on the second connection, because the first one
    // stored nothing.
    for (int round = 0; round < 2; ++round) {
        OperatorPrompts prompts(today.addDays(60));
        CSignalSourceAnalyzer holzworth(Id::HolzworthHA7402, 17,
                                        QStringLiteral("Phase Noise Analyzer"));
        EXPECT_TRUE(holzworth.connected);
        EXPECT_EQ(holzworth.session, 0u);
        EXPECT_EQ(holzworth.manufacturer, "Holzworth");
        EXPECT_EQ(holzworth.model, "HA7402");
        EXPECT_TRUE(holzworth.serial.isEmpty());
        EXPECT_EQ(holzworth.calDueDate, today.addDays(60));
        EXPECT_EQ(prompts.titles(),
                  QStringList({kNoInfo, dateDialogFor(QStringLiteral("Phase Noise Analyzer"))}));
        EXPECT_EQ(prompts.asked()[0].text,
                  "No Cal Due Date has been specified for the Phase Noise Analyzer. You will "
                  "need to enter one to continue.");
    }
    // Only the E5055A's date remains stored; the HA7402 added none.
    EXPECT_EQ(DueDateSettings().allKeys(), QStringList({"MY59100021"}));

    // Today, yesterday and an invalid date are all refused with the same message, so a date due
    // today counts as expired.
    for (const QDate& refused : {today, today.addDays(-1), QDate()}) {
        SCOPED_TRACE(refused.toString().toStdString());
        OperatorPrompts prompts(refused);
        CSignalSourceAnalyzer holzworth(Id::HolzworthHA7402, 17,
                                        QStringLiteral("Phase Noise Analyzer"));
        EXPECT_FALSE(holzworth.connected);
        EXPECT_EQ(prompts.titles().back(), kInvalid);
        EXPECT_EQ(prompts.last().text, "The Cal Due date provided is invalid or expired.");
    }
}

TEST(ReplyToDoubleTest, ReadsTheLeadingNumberAsTheCLibraryDoes)
{
    struct Case
    {
        const char* text;
        double value;
        bool parses;
    };
    // The parsed number is the leading one and any trailing text is ignored, as "12abc" gives 12.
    // A sign followed by another sign, a non-finite value, an exponent cut short, or an overflow
    // such as "1e999" gives no number, and replyToDouble then returns 0.0.
    const Case cases[] = {
        {"+6.00000000E+09\n", 6e9, true},
        {"  -1.5E-03;", -1.5e-3, true},
        {"1.23E-03\n", 1.23e-3, true},
        {"+0\n", 0.0, true},
        {"12abc", 12.0, true},
        {"#?ERR!\n", 0.0, false},
        {"", 0.0, false},
        {"+-1", 0.0, false},
        {"+9.91E+37\n", 9.91e37, true},
        // Not finite, or cut inside the exponent: no number.
        {"NAN\n", 0.0, false},
        {"-inf", 0.0, false},
        {"+INFINITY", 0.0, false},
        {"+1.23E", 0.0, false},
        {"1.5E-\n", 0.0, false},
        {"1e+;", 0.0, false},
        {"1e999", 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingNumber(QByteArray(c.text)).has_value(), c.parses);
        EXPECT_DOUBLE_EQ(replyToDouble(QByteArray(c.text)), c.value);
    }
}
