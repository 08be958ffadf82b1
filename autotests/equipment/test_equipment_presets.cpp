#include "equipment/ActiveEquipmentEntry.h"

#include "ScriptedPrompts.h"
#include "SimBench.h"
#include "core/AppSettings.h"
#include "core/Preferences.h"
#include "equipment/EquipmentEntry.h"
#include "instruments/Bench.h"
#include "instruments/EquipmentRequirementTable.h"
#include "instruments/lab/CUSBPowerSensor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class EquipmentPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PresetSettings().clear();
        vtsim::SimBench::instance().reset();
    }
    void TearDown() override
    {
        page.reset();
        vtsim::SimBench::instance().reset();
    }

    EquipmentEntry& openPage(DeviceName kind)
    {
        page = std::make_unique<EquipmentEntry>(&bench, kind, &prefs);
        return *page;
    }
    // Ends the page the way its session does; its presets are saved.
    void closePage() { page.reset(); }

    static void store(const QString& key, const QVariant& value)
    {
        PresetSettings().setValue(key, value);
    }
    static bool stored(const QString& key) { return PresetSettings().contains(key); }
    static QVariant valueOf(const QString& key) { return PresetSettings().value(key); }

    // Leaves a field as the operator does, which saves the entry's presets.
    static void edit(QLineEdit* field, const QString& text)
    {
        field->setText(text);
        emit field->editingFinished();
    }

    ScriptedPrompts prompts;
    Preferences prefs;
    Bench bench;
    std::unique_ptr<EquipmentEntry> page;
};

} // namespace

TEST_F(EquipmentPresetTest, AddressesSerialsAndTheSensorModelComeBackInTheNextSession)
{
    EquipmentEntry& first = openPage(DeviceName::MZ700A);
    edit(first.activeEntryFor(StandardType::SigGen)->gpibField, QStringLiteral("19"));
    edit(first.activeEntryFor(StandardType::FuncGen)->serialField, QStringLiteral(" US36001234 "));
    // The field keeps what was typed; the store gets it trimmed.
    EXPECT_EQ(first.activeEntryFor(StandardType::FuncGen)->serialField->text(), " US36001234 ");
    ActiveEquipmentEntry* sensor = first.activeEntryFor(StandardType::UsbPowSens);
    ASSERT_EQ(sensor->requirementId, ActiveEquipmentEntry::kRememberedModelRequirement);
    sensor->suggestedModelCombo->setCurrentIndex(2);
    sensor->serialField->setText(QStringLiteral("MY56110001"));
    closePage();

    EXPECT_EQ(valueOf("gpibAddresses/sigGen").toInt(), 19);
    EXPECT_EQ(valueOf("serialNumbers/funcGen").toString(), "US36001234");
    EXPECT_EQ(valueOf("suggestedModels/usbPowSens").toInt(), EquipmentModelId::KeysightU2055XA);

    EquipmentEntry& second = openPage(DeviceName::MZ700A);
    EXPECT_EQ(second.activeEntryFor(StandardType::SigGen)->gpibField->text(), "19");
    EXPECT_EQ(second.activeEntryFor(StandardType::FuncGen)->serialField->text(), "US36001234");
    EXPECT_EQ(second.activeEntryFor(StandardType::UsbPowSens)->suggestedModelId(),
              EquipmentModelId::KeysightU2055XA);
    EXPECT_EQ(second.activeEntryFor(StandardType::UsbPowSens)->serialField->text(), "MY56110001");
    // An address nobody typed started as the bench's and was kept like a typed one.
    EXPECT_EQ(second.activeEntryFor(StandardType::PowMet)->gpibField->text(), "13");
    EXPECT_EQ(second.activeEntryFor(StandardType::PowMet)->serialField->text(), "");
}

TEST_F(EquipmentPresetTest, ANewStationStartsFromWhereTheBenchHasEachInstrument)
{
    struct Row
    {
        DeviceName kind;
        StandardType role;
        QString address;
        QString serial;
    };
    const std::vector<Row> rows = {
        {DeviceName::MZ700A, StandardType::SigGen, "20", ""},
        {DeviceName::MZ700A, StandardType::SigGen2, "21", ""},
        {DeviceName::MZ700A, StandardType::FuncGen, "10", ""},
        {DeviceName::MZ700A, StandardType::PowMet, "13", ""},
        {DeviceName::MZ700A, StandardType::SpecAn, "18", ""},
        {DeviceName::ZD600, StandardType::Vna, "16", ""},
        {DeviceName::ZD600, StandardType::Mm, "22", ""},
        {DeviceName::JDLT7, StandardType::Pna, "17", ""},
        // The USB sensors are named by serial, of the model every session of the role accepts.
        {DeviceName::MZ700A, StandardType::UsbPowSens, "0", "MY56110001"},
        {DeviceName::MZ860B, StandardType::UsbPowSens, "0", "MY56110001"},
        {DeviceName::VortaForward, StandardType::UsbPowSens2, "0", "MY56110002"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(deviceModelName(row.kind).toStdString() + " " +
                     standardTypeName(row.role).toStdString());
        PresetSettings().clear();
        ActiveEquipmentEntry* entry = openPage(row.kind).activeEntryFor(row.role);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->gpibField->text(), row.address);
        EXPECT_EQ(entry->serialField->text(), row.serial);
        closePage();
    }
}

// The frequencies a requirement's range names ("10 MHz - 20 GHz (See manual...)", "1 GHz"): the
// first and the last; none for a range without frequencies ("N/A", "-1 V - 28 V").
std::optional<std::pair<double, double>> rangeHz(const QString& text)
{
    static const QRegularExpression frequency(QStringLiteral("([0-9.]+)\\s*([kKMG]?)Hz"));
    std::vector<double> found;
    for (auto it = frequency.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QChar unit = m.captured(2).isEmpty() ? QChar() : m.captured(2).at(0).toUpper();
        const double scale = unit == 'K' ? 1e3 : unit == 'M' ? 1e6 : unit == 'G' ? 1e9 : 1.0;
        found.push_back(m.captured(1).toDouble() * scale);
    }
    if (found.empty())
        return std::nullopt;
    return std::make_pair(found.front(), found.back());
}

const vtsim::LabInstrument* benchInstrumentAt(const QString& address, const QString& serial)
{
    for (const vtsim::LabInstrument& instrument : vtsim::SimBench::instance().instruments()) {
        const QString resource = QString::fromStdString(instrument.address);
        if (address.toInt() > 0 &&
            resource == QStringLiteral("GPIB0::%1::INSTR").arg(address.toInt()))
            return &instrument;
        if (address.toInt() == 0 && !serial.isEmpty() &&
            resource.contains(QStringLiteral("::") + serial + QStringLiteral("::")))
            return &instrument;
    }
    return nullptr;
}

// A new station offers, in every role of every session, an instrument of the shipped bench that
// covers the range the session asks of that role, so that no run reads a floor for want of one.
TEST_F(EquipmentPresetTest, EveryRoleOfANewStationCoversTheRangeItsSessionsAsk)
{
    const EquipmentRequirementTable table;
    for (int k = 0; k < kDeviceNameCount; ++k) {
        const auto kind = static_cast<DeviceName>(k);
        PresetSettings().clear();
        EquipmentEntry& entry = openPage(kind);
        for (int r = 0; r < kStandardTypeCount; ++r) {
            const auto role = static_cast<StandardType>(r);
            const EquipmentRequirement need = table.requirementFor(kind, role);
            const auto range = rangeHz(need.rangeText);
            if (!isActiveStandard(role) || !range)
                continue;
            SCOPED_TRACE(deviceModelName(kind).toStdString() + " " +
                         standardTypeName(role).toStdString() + ": " +
                         need.rangeText.toStdString());
            ActiveEquipmentEntry* slot = entry.activeEntryFor(role);
            ASSERT_NE(slot, nullptr);
            const vtsim::LabInstrument* instrument =
                benchInstrumentAt(slot->gpibField->text(), slot->serialField->text());
            ASSERT_NE(instrument, nullptr) << "nothing at " << slot->gpibField->text().toStdString();
            if (instrument->maxFrequencyHz > 0.0)
                EXPECT_GE(instrument->maxFrequencyHz, range->second) << instrument->model;
            const auto low = instrument->properties.find("minFrequencyHz");
            if (low != instrument->properties.end())
                EXPECT_LE(std::stod(low->second), range->first) << instrument->model;
        }
        closePage();
    }
}

// One serial is stored per sensor role, whatever the model; the requirement that remembers its
// model starts a new station with the model the role's other requirement looks for too, so the
// sessions of a station, in any order, each find the sensor cabled in the role.
TEST_F(EquipmentPresetTest, EverySessionOfAStationFindsTheSensorOfItsRole)
{
    const struct
    {
        DeviceName kind;
        StandardType role;
    } sessions[] = {
        {DeviceName::MZ700A, StandardType::UsbPowSens},
        {DeviceName::YLM700, StandardType::UsbPowSens},
        {DeviceName::SP6TMZ700, StandardType::UsbPowSens},
        {DeviceName::MZ860B, StandardType::UsbPowSens},
        {DeviceName::QDX7800, StandardType::UsbPowSens},
        {DeviceName::VortaForward, StandardType::UsbPowSens2},
        {DeviceName::Agilent8769MMZ860, StandardType::UsbPowSens2},
        {DeviceName::SP6TXKD900, StandardType::UsbPowSens2},
    };
    for (const auto& session : sessions) {
        SCOPED_TRACE(deviceModelName(session.kind).toStdString() + " " +
                     standardTypeName(session.role).toStdString());
        const ActiveEquipmentEntry* sensor = openPage(session.kind).activeEntryFor(session.role);
        ASSERT_NE(sensor, nullptr);
        const QByteArray resource = CUSBPowerSensor::resourceString(
            sensor->suggestedModelId(), sensor->serialField->text().toLatin1().constData());
        const auto found = vtsim::SimBench::instance().instrument(resource.toStdString());
        ASSERT_TRUE(found) << resource.toStdString();
        EXPECT_EQ(QString::fromStdString(found->port), standardTypeKey(session.role));
        closePage();
    }
}

TEST_F(EquipmentPresetTest, StoredPresetsAndAMissingInstrumentLeaveTheBenchOut)
{
    store("gpibAddresses/sigGen", 5);
    store("presets_kr/powMetSerial", "GB1");
    // A sensor model the bench does not have, and an instrument gone from the bench.
    store("suggestedModels/usbPowSens", EquipmentModelId::KeysightU2066XA);
    vtsim::SimBench::instance().setFault("missing", "GPIB0::18::INSTR");

    EquipmentEntry& shown = openPage(DeviceName::MZ700A);
    EXPECT_EQ(shown.activeEntryFor(StandardType::SigGen)->gpibField->text(), "5");
    // A stored serial alone keeps the serial; the address still comes from the bench.
    EXPECT_EQ(shown.activeEntryFor(StandardType::PowMet)->gpibField->text(), "13");
    EXPECT_EQ(shown.activeEntryFor(StandardType::PowMet)->serialField->text(), "GB1");
    EXPECT_EQ(shown.activeEntryFor(StandardType::UsbPowSens)->serialField->text(), "");
    EXPECT_EQ(shown.activeEntryFor(StandardType::SpecAn)->gpibField->text(), "0");
}

TEST_F(EquipmentPresetTest, OlderKeysWinUntilTheirFieldIsSaved)
{
    store("gpibAddresses/specAn", 18);
    store("gpib_kr/specAnAddress", 7);
    store("serialNumbers/sigGen", "NEW");
    store("presets_kr/sigGenSerial", "OLD");
    store("presets_kr/powMetSerial", "KEPT");

    EquipmentEntry& shown = openPage(DeviceName::MZ700A);
    ActiveEquipmentEntry* analyzer = shown.activeEntryFor(StandardType::SpecAn);
    EXPECT_EQ(analyzer->gpibField->text(), "7");
    EXPECT_EQ(shown.activeEntryFor(StandardType::SigGen)->serialField->text(), "OLD");

    edit(analyzer->gpibField, QStringLiteral("12"));
    EXPECT_EQ(valueOf("gpibAddresses/specAn").toInt(), 12);
    EXPECT_FALSE(stored("gpib_kr/specAnAddress"));

    // An empty serial writes nothing, so the older key stays.
    ActiveEquipmentEntry* meter = shown.activeEntryFor(StandardType::PowMet);
    edit(meter->serialField, QString());
    EXPECT_TRUE(stored("presets_kr/powMetSerial"));

    closePage();
    EXPECT_EQ(valueOf("serialNumbers/sigGen").toString(), "OLD");
    EXPECT_FALSE(stored("presets_kr/sigGenSerial"));
}

TEST_F(EquipmentPresetTest, UsbSensorsSaveAddressZeroAndDropTheirOlderAddressKeys)
{
    store("gpibAddresses/usbPowSens", 5);
    store("gpib_kr/usbPowSensAddress", 6);
    store("gpib_kr/usbPowSens2Address", 8);

    EquipmentEntry& shown = openPage(DeviceName::VortaForward);
    EXPECT_EQ(shown.activeEntryFor(StandardType::UsbPowSens)->gpibField->text(), "0");
    closePage();

    EXPECT_EQ(valueOf("gpibAddresses/usbPowSens").toInt(), 0);
    EXPECT_EQ(valueOf("gpibAddresses/usbPowSens2").toInt(), 0);
    EXPECT_FALSE(stored("gpib_kr/usbPowSensAddress"));
    EXPECT_FALSE(stored("gpib_kr/usbPowSens2Address"));
}

TEST_F(EquipmentPresetTest, OnlyTheSensorRequirementRestoresItsModel)
{
    // The phase-noise analyzer of the JDLT-7 offers three models, but its choice is not kept.
    store("suggestedModels/pna", EquipmentModelId::AgilentE5052B);
    // A stored model that matches no suggestion leaves the first one.
    store("suggestedModels/usbPowSens", 999);

    EquipmentEntry& jdlt = openPage(DeviceName::JDLT7);
    EXPECT_EQ(jdlt.activeEntryFor(StandardType::Pna)->suggestedModelCombo->currentIndex(), 0);
    closePage();

    EquipmentEntry& mz = openPage(DeviceName::MZ700A);
    EXPECT_EQ(mz.activeEntryFor(StandardType::UsbPowSens)->suggestedModelCombo->currentIndex(), 0);
    // A single suggestion is disabled yet current, so its model id is used on Connect.
    ActiveEquipmentEntry* meter = mz.activeEntryFor(StandardType::FuncGen);
    EXPECT_FALSE(meter->suggestedModelCombo->isEnabled());
    EXPECT_EQ(meter->suggestedModelId(), EquipmentModelId::Agilent33120A);
}
