// The active-equipment part of the Equipment page: the lab driver of every required role, or
// the DUT-family device that serves the role, and the operator's changes to them.
#include "equipment/EquipmentEntry.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"
#include "equipment/ActiveEquipmentEntry.h"
#include "equipment/EquipmentStatusTexts.h"
#include "instruments/Bench.h"
#include "instruments/lab/CPowerMeter.h"
#include "instruments/lab/CSignalGenerator.h"
#include "instruments/lab/CSignalSourceAnalyzer.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "instruments/lab/CUSBPowerSensor.h"
#include "instruments/lab/CVectorNetworkAnalyzer.h"
#include "instruments/lab/DigitalMultimeter.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>

#include <optional>

namespace {

using equipmenttexts::kConnected;

// Generators short of this cannot calibrate an LT12B over its whole range.
constexpr double kLt12bFullRangeHz = 4.4e9;

// Gives the model name shown in the spectrum-analyzer panel for a KR device type: types 1, 2 and 3
// are named, and any other value, 0 included, shows "No Device Attached" as the model while serial
// and due date are still read from the device.
QString krModelName(int32_t type)
{
    switch (type) {
    case 1:
        return QStringLiteral("KR80A");
    case 2:
        return QStringLiteral("KR80C");
    case 3:
        return QStringLiteral("KR80D");
    default:
        return QStringLiteral("No Device Attached");
    }
}

} // namespace

// Connects one role from its panel in one of two ways. A DUT-family device may serve the role.
// Otherwise a lab driver is built from the panel's GPIB number, and the bench adopts it if it
// connected or its refusal is noted. The panel then shows the outcome. handleChangeCalDueDate
// calls this again for a role whose due date was refused.
void EquipmentEntry::connectActiveEquipment(ActiveEquipmentEntry* entry)
{
    const StandardType role = entry->role;
    // A connected role is never made again.
    if (bench->equipmentForRole(role) != nullptr)
        return;
    // Every role needs an integer in the GPIB field, even the USB sensors and served roles. An
    // empty or non-numeric field returns before anything changes, so the panel, refusedModel and
    // calDueRefused keep their previous values.
    bool isNumber = false;
    const int address = entry->gpibField->text().toInt(&isNumber);
    if (!isNumber)
        return;
    const auto gpib = static_cast<unsigned int>(address);

    std::unique_ptr<CTestEquipment> driver;
    std::optional<ServingDevice> served;
    bool connected = false;
    // Only a refusal seen in this attempt may count, so the value left by a previous role is
    // cleared before any branch can call noteRefusal.
    refusedModel.reset();
    switch (role) {
    // connectSignalGenerator adopts its driver itself and returns only whether it did. The local
    // driver therefore stays null for this role, as it does for the two USB sensor roles.
    case StandardType::SigGen:
        if (deviceName == DeviceName::PhaseNoiseTestSystem)
            served = serveWithXkd();
        else
            connected = connectSignalGenerator(address);
        break;
    case StandardType::SigGen2:
        driver = std::make_unique<CSignalGenerator>(entry->suggestedModelId(), gpib, QString(),
                                                    QStringLiteral("Signal Generator 2"));
        break;
    case StandardType::FuncGen:
        driver = std::make_unique<CSignalGenerator>(EquipmentModelId::Agilent33120A, gpib,
                                                    entry->serialField->text(),
                                                    QStringLiteral("Function Generator"));
        break;
    case StandardType::PowMet: {
        auto meter = std::make_unique<CPowerMeter>(QStringLiteral("Power Meter"));
        meter->connectGpib(gpib);
        driver = std::move(meter);
        break;
    }
    // For the sensors the panel's serial field, not the GPIB number, picks the device.
    case StandardType::UsbPowSens:
        connected = connectUsbPowerSensor1(entry->serialField->text());
        break;
    case StandardType::UsbPowSens2:
        connected = connectUsbPowerSensor2(entry->serialField->text());
        break;
    // XKD37A uses the KR device and the families chosen by mzServesSpectrumAnalyzer use the MZ
    // device. Any other family gets a lab analyzer on the GPIB address.
    case StandardType::SpecAn:
        if (deviceName == DeviceName::XKD37A)
            served = serveWithKr();
        else if (mzServesSpectrumAnalyzer(entry))
            served = serveWithMz();
        else
            driver =
                std::make_unique<CSpectrumAnalyzer>(1, gpib, QStringLiteral("Spectrum Analyzer"));
        break;
    case StandardType::Vna:
        driver = std::make_unique<CVectorNetworkAnalyzer>(
            gpib, QStringLiteral("Vector Network Analyzer"));
        break;
    case StandardType::Pna:
        driver = std::make_unique<CSignalSourceAnalyzer>(entry->suggestedModelId(), gpib,
                                                         QStringLiteral("Phase Noise Analyzer"));
        break;
    case StandardType::Mm:
        driver = std::make_unique<DigitalMultimeter>(gpib, entry->serialField->text(),
                                                     QStringLiteral("Multimeter"));
        break;
    // Roles not listed above return without touching the panel or calDueRefused.
    default:
        return;
    }
    // A driver built in the switch is adopted only if it connected. One that failed is freed at
    // the end of this function, after its refusal was noted, so the bench slot stays empty.
    if (driver) {
        connected = driver->connected;
        if (connected)
            adoptEquipment(role, std::move(driver));
        else
            noteRefusal(*driver);
    }

    // Set true only when this attempt found an instrument whose due date was refused. A connected,
    // served or silent role clears it, so "Change Cal Due Date" reconnects only a role that was
    // actually refused.
    calDueRefused[static_cast<std::size_t>(role)] = refusedModel.has_value();

    // A served result takes priority. A connected driver is read back from the bench slot it was
    // just placed in, whichever function adopted it. A default ServingDevice has serves false.
    ServingDevice shown;
    if (served) {
        shown = *served;
    } else if (connected) {
        const CTestEquipment* equipment = bench->equipmentForRole(role);
        shown = {true, equipment->model, equipment->serial, equipment->calDueDate};
    }
    // A DUT-family device that failed to connect also ends here. Because refusedModel was reset
    // and serving never sets it, that case shows "No Device Found". The model, serial and due-date
    // labels keep whatever they showed before.
    if (!shown.serves) {
        // An instrument that answered but whose due date was refused is there to be fixed,
        // not missing.
        if (refusedModel) {
            entry->statusLabel->setText(QStringLiteral("Found, Cal Due Date Refused"));
            entry->modelLabel->setText(refusedModel->isEmpty() ? QStringLiteral("N/A")
                                                               : *refusedModel);
        } else {
            entry->statusLabel->setText(QStringLiteral("No Device Found"));
        }
        return;
    }
    // Success path: the role turns green in the list, and the panel takes the model, serial and
    // due date of whichever device now serves it.
    entry->statusLabel->setText(kConnected);
    colourRole(activeList, role, Qt::darkGreen);
    entry->modelLabel->setText(shown.model);
    entry->serialField->setText(shown.serial);
    entry->calDueLabel->setText(shown.calDue.toString(Qt::TextDate));
    entry->serialField->setEnabled(true);
    // A serial typed into the instrument's prompt is stored at once, not only when the page goes:
    // the next session proposes it even after the program ended any other way.
    entry->savePresets();
}

// Four families always use the MZ device for the spectrum analyzer. Three others use it only when
// the panel's suggested model id is EquipmentModelId::VeltraceMz. Every other family falls back to
// a lab analyzer.
bool EquipmentEntry::mzServesSpectrumAnalyzer(const ActiveEquipmentEntry* entry) const
{
    switch (deviceName) {
    case DeviceName::JDLT7:
    case DeviceName::YLM700:
    case DeviceName::XKD80A:
    case DeviceName::XKD900A:
        return true;
    case DeviceName::QDX7800:
    case DeviceName::HW17A:
    case DeviceName::HW380A:
        return entry->suggestedModelId() == EquipmentModelId::VeltraceMz;
    default:
        return false;
    }
}

// The XKD is marked as the signal generator before any connection and connects only if it is not
// already connected. Model, serial and due date are read either way, but connectActiveEquipment
// shows them only when serves is true.
EquipmentEntry::ServingDevice EquipmentEntry::serveWithXkd()
{
    XKDDevice& xkd = bench->xkdDevice;
    xkd.setUsedAsSignalGenerator(true);
    ServingDevice shown;
    shown.serves = xkd.isConnected() || xkd.connectAsEquipment();
    shown.model = xkd.modelName();
    shown.serial = QString::number(xkd.serialNumber());
    shown.calDue = xkd.calDueDate();
    return shown;
}

// Same pattern as serveWithXkd for the KR device, with the model name derived from its device type
// through krModelName.
EquipmentEntry::ServingDevice EquipmentEntry::serveWithKr()
{
    KRDevice& kr = bench->krDevice;
    kr.setUsedAsSpectrumAnalyzer(true);
    ServingDevice shown;
    shown.serves = kr.isConnected() || kr.connectAsEquipment();
    shown.model = krModelName(kr.deviceType());
    shown.serial = QString::number(kr.serialNumber());
    shown.calDue = kr.calDueDate();
    return shown;
}

// Unlike the XKD and KR paths, the timebase reference is set only on a fresh connection. An MZ
// device that was already connected keeps its current setting.
EquipmentEntry::ServingDevice EquipmentEntry::serveWithMz()
{
    MZDevice& mz = bench->mzDevice;
    mz.setUsedAsSpectrumAnalyzer(true);
    ServingDevice shown;
    shown.serves = mz.isConnected();
    if (!shown.serves && mz.connectAsEquipment()) {
        mz.setTimebaseReference(1);
        shown.serves = true;
    }
    shown.model = mz.modelName();
    shown.serial = QString::number(mz.serialNumber());
    shown.calDue = mz.calDueDate();
    return shown;
}

// The bench slot takes the raw pointer before the unique_ptr moves into the page's array. The page
// array keeps the driver alive until releaseOwnedEquipment. The role must be an active one, below
// kActiveStandardCount, to index ownedEquipment.
void EquipmentEntry::adoptEquipment(StandardType role, std::unique_ptr<CTestEquipment> driver)
{
    auto& owned = ownedEquipment[static_cast<std::size_t>(role)];
    CTestEquipment*& slot = bench->equipmentForRole(role);
    // Only empty slots are filled, so nothing the bench points to is freed here.
    slot = driver.get();
    owned = std::move(driver);
}

// Without a SigGen panel the model id falls back to None. On LT12B a generator below 4.4 GHz is
// still adopted, after a warning. For example, a maxFrequency of 3.2e9 Hz shows "calibrated up to
// 3200 MHz", since the 'g' format with six digits drops the decimals.
bool EquipmentEntry::connectSignalGenerator(int address)
{
    const ActiveEquipmentEntry* entry = activeEntryFor(StandardType::SigGen);
    const int modelId = entry != nullptr ? entry->suggestedModelId() : int(EquipmentModelId::None);
    auto generator = std::make_unique<CSignalGenerator>(
        modelId, static_cast<unsigned int>(address), QString(), QStringLiteral("Signal Generator"));
    if (!generator->connected) {
        noteRefusal(*generator);
        return false;
    }
    if (deviceName == DeviceName::LT12B) {
        const double maxFrequency = generator->maxFrequency();
        if (maxFrequency < kLt12bFullRangeHz) {
            QMessageBox box(this);
            box.setText(QStringLiteral("WARNING: A limited calibration can be performed with this "
                                       "signal generator."));
            box.setInformativeText(QStringLiteral("The DUT will be calibrated up to ") +
                                   QString::number(maxFrequency / 1e6, 'g', 6) +
                                   QStringLiteral(" MHz."));
            prompts().exec(&box);
        }
    }
    adoptEquipment(StandardType::SigGen, std::move(generator));
    return true;
}

bool EquipmentEntry::connectUsbPowerSensor1(const QString& serial)
{
    return connectUsbPowerSensor(StandardType::UsbPowSens, serial);
}

bool EquipmentEntry::connectUsbPowerSensor2(const QString& serial)
{
    return connectUsbPowerSensor(StandardType::UsbPowSens2, serial);
}

// The serial reaches the driver as local 8-bit bytes. The role only chooses the driver's display
// name and the warning text, and it also decides which panel supplies the model id.
bool EquipmentEntry::connectUsbPowerSensor(StandardType role, const QString& serial)
{
    const bool first = role == StandardType::UsbPowSens;
    const ActiveEquipmentEntry* entry = activeEntryFor(role);
    const int modelId = entry != nullptr ? entry->suggestedModelId() : int(EquipmentModelId::None);
    auto sensor = std::make_unique<CUSBPowerSensor>(modelId, serial.toLocal8Bit().constData(),
                                                    first ? QStringLiteral("USB Power Sensor")
                                                          : QStringLiteral("USB Power Sensor 2"));
    if (!sensor->connected) {
        noteRefusal(*sensor);
        return false;
    }
    // A sensor whose zeroing failed is still used; the operator finds its readings checked.
    if (!sensor->zeroAndCalibrate())
        qCWarning(lcEquipment,
                  first ? "USB Power Sensor 1 cal failed." : "USB Power Sensor 2 cal failed.");
    adoptEquipment(role, std::move(sensor));
    return true;
}

// Only a driver flagged calDueRefused sets refusedModel. A driver that simply did not answer
// leaves it empty, so its panel shows "No Device Found" rather than a refusal.
void EquipmentEntry::noteRefusal(const CTestEquipment& driver)
{
    if (driver.calDueRefused)
        refusedModel = driver.model;
}

// Rows are matched by the role's display name. Every row with that text is coloured, and none is
// if no row matches.
void EquipmentEntry::colourRole(QListWidget* list, StandardType role, const QColor& colour)
{
    const QString text = standardTypeName(role);
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text() == text)
            list->item(row)->setForeground(QBrush(colour, Qt::SolidPattern));
    }
}

// Does nothing while a test runs. A refused role with an empty slot is reconnected, which asks for
// its date again. Any other role gets a date from the bench, and the panel shows it only when it
// is valid.
void EquipmentEntry::handleChangeCalDueDate(StandardType role)
{
    if (isTestRunning())
        return;
    ActiveEquipmentEntry* entry = activeEntryFor(role);
    // An instrument let go for its due date is asked for one again, and taken once it is
    // accepted.
    if (entry != nullptr && calDueRefused[static_cast<std::size_t>(role)] &&
        bench->equipmentForRole(role) == nullptr) {
        connectActiveEquipment(entry);
        emit equipmentUpdated();
        return;
    }
    const QDate date = bench->askCalDueDate(role);
    if (date.isValid() && entry != nullptr)
        entry->calDueLabel->setText(date.toString(Qt::TextDate));
}

// While a test runs the edit is only marked pending. Otherwise every active role that has a panel
// copies that panel's serial to the bench, and roles without a panel are skipped.
void EquipmentEntry::updateTestEquipmentSerials()
{
    if (isTestRunning()) {
        serialsPending = true;
        return;
    }
    for (int i = 0; i < kActiveStandardCount; ++i) {
        if (ActiveEquipmentEntry* entry = activeEntryFor(static_cast<StandardType>(i)))
            bench->setEquipmentSerial(static_cast<StandardType>(i), entry->serialField->text());
    }
}
