/*
 * Builds the equipment page of one calibration session: a DUT panel, lists of the active and
 * passive standards the requirement table asks for, each row paired with a stacked entry widget,
 * and a Connect button. Connect opens the DUT or its chamber fixture, then each active role,
 * either adopting a new driver into the bench's slot or letting a DUT family's wrapper serve the
 * role. While the test-running probe reports true, editing controls are disabled and a timer
 * rechecks the probe; serial edits made meanwhile are applied once it clears. The page owns the
 * drivers it creates.
 */
#include "instruments/EquipmentEntry.h"

#include "app/Paths.h"
#include "app/Preferences.h"
#include "app/PromptService.h"
#include "instruments/ActiveEquipmentEntry.h"
#include "instruments/CPowerMeter.h"
#include "instruments/CSignalGenerator.h"
#include "instruments/CSignalSourceAnalyzer.h"
#include "instruments/CSpectrumAnalyzer.h"
#include "instruments/CUSBPowerSensor.h"
#include "instruments/CVectorNetworkAnalyzer.h"
#include "instruments/DigitalMultimeter.h"
#include "instruments/EquipmentRequirementTable.h"
#include "instruments/PassiveEquipmentEntry.h"
#include "instruments/PhaseNoiseTestSystemDUTComponentsEntryDialog.h"
#include "session/Bench.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <iterator>
#include <optional>

namespace {

// Status texts shared by the DUT panel and the entries; on failure connectDut and connectFixture
// write kNotConnected into the serial label as well.
const QString kConnected = QStringLiteral("Connected");
const QString kNotConnected = QStringLiteral("Not Connected");
const QString kConnectedStyle = QStringLiteral("QLabel { color: rgba(0, 99, 37, 1); }");

// The device type a kind's wrapper must report; kAnyType where any type is accepted.
constexpr int kAnyType = -1;
// Indexed by the DUT kind's integer value and read only by checkDutModel, which treats any kind
// past the table's end as the wrong model.
constexpr int kRequiredDeviceType[] = {
    1,        2, 3, kAnyType, kAnyType, kAnyType, kAnyType, 0, 1, // 0-8
    1,        2, 3, 4,                                            // 9-12 LT
    0,        1, 2, 3,        3,        4,        4,              // 13-19 MZ
    kAnyType, 1, 2, kAnyType, kAnyType, 0,        1,              // 20-26
};

// Generators short of this cannot calibrate an LT12B over its whole range.
constexpr double kLt12bFullRangeHz = 4.4e9;
// The address the 8769M switch is usually set to.
constexpr int kDefaultSwitchAddress = 28;
// Interval of the timer that reruns updateBenchAccess while a test runs and the page is visible.
constexpr int kBenchAccessPollMs = 250;

// Relies on the enum order: every kind from VortaForward on is a chamber fixture line, the same
// comparison plugInDut makes.
bool isFixtureKind(DeviceName kind)
{
    return static_cast<int>(kind) >= static_cast<int>(DeviceName::VortaForward);
}

QGroupBox* flatGroup(const QString& title)
{
    auto* box = new QGroupBox(title);
    box->setFlat(true);
    box->setAlignment(Qt::AlignHCenter);
    return box;
}

// The loops rely on StandardType order: active roles fill the indices below kActiveStandardCount
// and passive ones start at kFirstPassiveStandard; entries is indexed the same way.
StandardType roleAt(int index)
{
    return static_cast<StandardType>(index);
}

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

// Asks the GPIB address of the 8769M switch; Cancel keeps the usual address.
int askSwitchAddress()
{
    QInputDialog dialog;
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setWindowTitle(QStringLiteral("SP6T address"));
    dialog.setLabelText(QStringLiteral("Enter GPIB address of AG8769M"));
    dialog.setIntRange(INT_MIN + 1, INT_MAX);
    dialog.setIntStep(1);
    dialog.setIntValue(kDefaultSwitchAddress);
    if (prompts().exec(&dialog) != QDialog::Accepted)
        return kDefaultSwitchAddress;
    return dialog.intValue();
}

} // namespace

// Builds the whole page at once; the entry widgets made here live as long as the page and are
// looked up by role through entries.
EquipmentEntry::EquipmentEntry(Bench* bench, DeviceName deviceName, Preferences* preferences,
                               QWidget* parent)
    : QWidget(parent), bench(bench), preferences(preferences), deviceName(deviceName)
{
    auto* mainLayout = new QVBoxLayout(this);
    dataFolder = Paths::appDataFolder();

    QGroupBox* dutGroup = flatGroup(tr("Device Under Test"));
    auto* dutLayout = new QHBoxLayout(dutGroup);
    dutLayout->setContentsMargins(10, 10, 10, 10);
    dutLayout->setSpacing(22);
    dutNameLabel = new QLabel(deviceModelName(deviceName));
    dutNameLabel->setObjectName(QStringLiteral("dutName"));
    dutNameLabel->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; } "));
    // JDLT7 starts with status N/A and serial TBD, since its serial is typed in by the operator in
    // askJDLT7Serial during Connect; every other kind starts Not Connected.
    const bool jdlt = deviceName == DeviceName::JDLT7;
    dutStatusLabel = new QLabel(jdlt ? QStringLiteral("N/A") : kNotConnected);
    dutStatusLabel->setObjectName(QStringLiteral("dutStatus"));
    dutSerialLabel = new QLabel(jdlt ? QStringLiteral("TBD") : QStringLiteral("N/A"));
    dutSerialLabel->setObjectName(QStringLiteral("dutSerial"));
    auto* dutForm = new QFormLayout;
    dutForm->setSpacing(10);
    dutForm->addRow(tr("&Status:"), dutStatusLabel);
    dutForm->addRow(tr("&Serial Number:"), dutSerialLabel);
    dutLayout->addWidget(dutNameLabel);
    dutLayout->addLayout(dutForm);
    mainLayout->addWidget(dutGroup);

    const EquipmentRequirementTable requirements;

    QGroupBox* activeGroup = flatGroup(tr("Active Equipment"));
    auto* activeLayout = new QHBoxLayout(activeGroup);
    activeLayout->setContentsMargins(10, 10, 10, 20);
    activeList = new QListWidget;
    activeList->setObjectName(QStringLiteral("activeList"));
    auto* activeStack = new QStackedWidget;
    activeLayout->addWidget(activeList);
    activeLayout->addWidget(activeStack, 1);
    mainLayout->addWidget(activeGroup, 1);

    QGroupBox* passiveGroup = flatGroup(tr("Passive Equipment"));
    auto* passiveLayout = new QHBoxLayout(passiveGroup);
    passiveList = new QListWidget;
    passiveList->setObjectName(QStringLiteral("passiveList"));
    auto* passiveStack = new QStackedWidget;
    passiveLayout->addWidget(passiveList);
    passiveLayout->addWidget(passiveStack, 1);
    mainLayout->addWidget(passiveGroup, 1);

    // GPIB primary addresses.
    auto* gpibValidator = new QIntValidator(0, 30, this);

    // A requirement id of 0 means the kind needs no standard of that role, so no row is made. Rows
    // and stacked pages are added in the same order, so a list row's index equals its page's
    // index, which the currentRowChanged links below depend on.
    for (int i = 0; i < kStandardTypeCount; ++i) {
        const StandardType role = roleAt(i);
        const int id = requirements.requirementId(deviceName, role);
        if (id == 0)
            continue;
        const EquipmentRequirement info = requirements.requirementInfo(id);
        if (isActiveStandard(role)) {
            activeList->addItem(standardTypeName(role));
            auto* entry =
                new ActiveEquipmentEntry(role, info, id, 0, kNotConnected, QStringLiteral("N/A"),
                                         QStringLiteral("N/A"), QDate());
            activeStack->addWidget(entry);
            entries[static_cast<std::size_t>(i)] = entry;
            // One validator, parented to the page, is shared by every GPIB field and limits it to
            // 0..30.
            entry->gpibField->setValidator(gpibValidator);
            entry->loadPresets();
            connect(entry, &ActiveEquipmentEntry::changeCalDueDate, this,
                    &EquipmentEntry::handleChangeCalDueDate);
            connect(entry->serialField, &QLineEdit::editingFinished, this,
                    &EquipmentEntry::updateTestEquipmentSerials);
        } else {
            passiveList->addItem(standardTypeName(role));
            auto* entry = new PassiveEquipmentEntry(
                role, info, QStringList(), QStringLiteral("N/A"), QStringLiteral("N/A"), QDate());
            passiveStack->addWidget(entry);
            entries[static_cast<std::size_t>(i)] = entry;
            const QString key = standardTypeKey(role);
            // Passive roles are keyed by standardTypeKey in both maps, so a role's combo and
            // labels can be found by that key.
            deviceUsedCombos.insert(key, entry->deviceUsedCombo);
            passiveLabels.insert(key, {{QStringLiteral("serial"), entry->serialLabel},
                                       {QStringLiteral("model"), entry->modelLabel},
                                       {QStringLiteral("calDue"), entry->calDueLabel}});
            connect(entry, &PassiveEquipmentEntry::addPassiveDevice, this,
                    &EquipmentEntry::handleAddPassiveDevice);
            connect(entry, &PassiveEquipmentEntry::removePassiveDevice, this,
                    &EquipmentEntry::handleRemovePassiveDevice);
            connect(entry, &PassiveEquipmentEntry::activatePassiveDevice, this,
                    &EquipmentEntry::handleActivatePassiveDevice);
        }
    }

    // Selecting row 0 before the signals are linked leaves each stack on its first page, which
    // matches row 0.
    activeList->setCurrentRow(0);
    passiveList->setCurrentRow(0);
    connect(activeList, &QListWidget::currentRowChanged, activeStack,
            &QStackedWidget::setCurrentIndex);
    connect(passiveList, &QListWidget::currentRowChanged, passiveStack,
            &QStackedWidget::setCurrentIndex);

    // The USB power sensors are reached by serial number, whatever address a preset holds.
    for (StandardType role : {StandardType::UsbPowSens, StandardType::UsbPowSens2}) {
        if (ActiveEquipmentEntry* entry = activeEntryFor(role)) {
            // The field is set to 0 rather than left empty so that the numeric parse in
            // connectActiveEquipment succeeds and the sensor is still tried by serial number.
            entry->gpibField->setText(QStringLiteral("0"));
            entry->gpibField->setEnabled(false);
            entry->serialField->setEnabled(true);
        }
    }

    QGroupBox* buttonGroup = flatGroup(QString());
    auto* buttonLayout = new QVBoxLayout(buttonGroup);
    buttonLayout->setContentsMargins(0, 10, 0, 0);
    connectButton = new QPushButton(tr("Connect"));
    connectButton->setObjectName(QStringLiteral("connectButton"));
    connectButton->setStyleSheet(QStringLiteral("QPushButton { font-size: 15px; } "));
    connectButton->setFixedHeight(50);
    connect(connectButton, &QPushButton::clicked, this, &EquipmentEntry::handleConnectBtn);
    buttonLayout->addWidget(connectButton);
    mainLayout->addWidget(buttonGroup);

    // Started only by updateBenchAccess while a test runs and the page is shown; hideEvent stops
    // it.
    benchAccessTimer = new QTimer(this);
    benchAccessTimer->setInterval(kBenchAccessPollMs);
    connect(benchAccessTimer, &QTimer::timeout, this, &EquipmentEntry::updateBenchAccess);

    loadPassiveDevices();
    emit equipmentUpdated();
}

EquipmentEntry::~EquipmentEntry()
{
    // Passive devices and presets are saved before the bench closes its devices and before
    // anything owned is freed.
    savePassiveDevices();
    for (int i = 0; i < kActiveStandardCount; ++i) {
        if (ActiveEquipmentEntry* entry = activeEntryFor(roleAt(i)))
            entry->savePresets();
    }
    bench->closeAllDevices();
    if (isTestRunning()) {
        // Freeing what a worker still uses would crash it; the session page should have
        // stopped its tests first, so this only guards against a slip.
        qCritical("Equipment page destroyed while a test runs; its lab equipment stays allocated.");
        for (auto& driver : ownedEquipment)
            static_cast<void>(driver.release());
        for (auto& item : ownedPassiveDevices)
            static_cast<void>(item.release());
        return;
    }
    releaseOwnedEquipment();
}

void EquipmentEntry::releaseOwnedEquipment()
{
    // A bench slot is cleared only when it still points to this page's driver, so the bench is
    // never left holding a freed pointer and a slot pointing elsewhere is left alone.
    for (int i = 0; i < kActiveStandardCount; ++i) {
        CTestEquipment*& slot = bench->equipmentForRole(roleAt(i));
        if (slot == ownedEquipment[static_cast<std::size_t>(i)].get())
            slot = nullptr;
        ownedEquipment[static_cast<std::size_t>(i)].reset();
    }
    for (int i = 0; i < kPassiveStandardCount; ++i)
        setBenchPassiveDevice(roleAt(kFirstPassiveStandard + i), nullptr);
}

// Runs updateBenchAccess at once so the controls match the new probe without waiting for a show
// event or the timer.
void EquipmentEntry::setTestRunningProbe(std::function<bool()> probe)
{
    testRunningProbe = std::move(probe);
    updateBenchAccess();
}

bool EquipmentEntry::isTestRunning() const
{
    // With no probe set, no test is ever considered running.
    return testRunningProbe && testRunningProbe();
}

ActiveEquipmentEntry* EquipmentEntry::activeEntryFor(StandardType role) const
{
    if (!isActiveStandard(role))
        return nullptr;
    return qobject_cast<ActiveEquipmentEntry*>(entries[static_cast<std::size_t>(role)]);
}

PassiveEquipmentEntry* EquipmentEntry::passiveEntryFor(StandardType role) const
{
    if (!isPassiveStandard(role))
        return nullptr;
    return qobject_cast<PassiveEquipmentEntry*>(entries[static_cast<std::size_t>(role)]);
}

QString EquipmentEntry::dutStatusText() const
{
    return dutStatusLabel->text();
}

QString EquipmentEntry::dutSerialText() const
{
    return dutSerialLabel->text();
}

void EquipmentEntry::updateBenchAccess()
{
    // Runs on show, on each timer tick while busy, after Connect and when the probe is set.
    // Connect stays disabled while a connect is under way as well as during a test.
    const bool busy = isTestRunning();
    connectButton->setEnabled(!busy && !connecting);
    for (int i = 0; i < kStandardTypeCount; ++i) {
        if (ActiveEquipmentEntry* entry = activeEntryFor(roleAt(i)))
            entry->changeCalDueButton->setEnabled(!busy);
        if (PassiveEquipmentEntry* entry = passiveEntryFor(roleAt(i))) {
            entry->deviceUsedCombo->setEnabled(!busy);
            entry->removeButton->setEnabled(!busy);
        }
    }
    // Polls only while busy and visible: once the probe turns false, the next tick re-enables the
    // controls and stops the timer.
    if (busy && isVisible())
        benchAccessTimer->start();
    else
        benchAccessTimer->stop();
    // Serial edits made during a test were only flagged by updateTestEquipmentSerials; they are
    // applied here once the test ends.
    if (!busy && serialsPending) {
        serialsPending = false;
        updateTestEquipmentSerials();
    }
}

// Refreshing on show restarts polling if a test began while the page was hidden.
void EquipmentEntry::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateBenchAccess();
}

void EquipmentEntry::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Polling stops while hidden; showEvent resumes it.
    benchAccessTimer->stop();
}

void EquipmentEntry::showMessage(const QString& text)
{
    prompts().message(this, QMessageBox::NoIcon, QString(), text, QMessageBox::Ok,
                      QMessageBox::NoButton);
}

void EquipmentEntry::handleConnectBtn()
{
    // A second click during a connect or a test only refreshes the controls.
    if (connecting || isTestRunning()) {
        updateBenchAccess();
        return;
    }
    {
        // The rollback restores connecting to false at the end of this block, before
        // updateBenchAccess below re-enables the button.
        const QScopedValueRollback<bool> busy(connecting, true);
        connectButton->setEnabled(false);

        auto* waitBox = new QMessageBox(this);
        waitBox->setText(tr("Connecting test equipment, please wait.."));
        waitBox->setStandardButtons(QMessageBox::NoButton);
        waitBox->setModal(true);
        waitBox->show();
        // Lets the modal wait box paint before the blocking connects below run.
        QCoreApplication::processEvents();

        // Order: the DUT first, then each active role, then passive roles only when the
        // autoconnect preference is present and set and the role has stored items.
        connectDut();
        for (int i = 0; i < kActiveStandardCount; ++i) {
            if (ActiveEquipmentEntry* entry = activeEntryFor(roleAt(i)))
                connectActiveEquipment(entry);
        }
        if (preferences != nullptr && preferences->isAutoconnectPassiveEquip) {
            for (int i = kFirstPassiveStandard; i < kStandardTypeCount; ++i) {
                PassiveEquipmentEntry* entry = passiveEntryFor(roleAt(i));
                if (entry != nullptr && !passiveItems(roleAt(i)).isEmpty())
                    entry->handleActivateBtn(1);
            }
        }

        emit equipmentUpdated();
        waitBox->close();
        delete waitBox;
    }
    updateBenchAccess();
}

void EquipmentEntry::connectDut()
{
    if (isFixtureKind(deviceName)) {
        connectFixture();
        return;
    }
    Device& dut = bench->selectDut(deviceName);
    const bool opened = dut.isConnected() || dut.open();
    const bool rightModel = checkDutModel(dut);
    if (opened && rightModel) {
        dutStatusLabel->setText(kConnected);
        setDutConnected(true);
        // The JDLT7 serial is asked before the serial label reads dut.serialNumber().
        if (deviceName == DeviceName::JDLT7)
            askJDLT7Serial();
        dutSerialLabel->setText(QString::number(dut.serialNumber()));
        dutNameLabel->setText(deviceModelName(deviceName));
        // The component dialog runs after the ZD600 is open, since the ZD600's serial becomes the
        // first component.
        if (deviceName == DeviceName::PhaseNoiseTestSystem)
            askPhaseNoiseSystemComponents();
        return;
    }
    // A failed open has reported through the wrapper's own boxes; a wrong model is silent.
    dut.close();
    dutStatusLabel->setText(kNotConnected);
    dutSerialLabel->setText(kNotConnected);
}

bool EquipmentEntry::checkDutModel(Device& wrapper) const
{
    const int kind = static_cast<int>(deviceName);
    // Kinds outside the table count as the wrong model. An entry of kAnyType passes any device
    // type; otherwise deviceType() must equal the entry, so a kind whose entry is 3 fails on a
    // wrapper reporting 2.
    if (kind < 0 || kind >= int(std::size(kRequiredDeviceType)))
        return false;
    const int required = kRequiredDeviceType[kind];
    return required == kAnyType || wrapper.deviceType() == required;
}

void EquipmentEntry::connectFixture()
{
    bool connected = false;
    switch (deviceName) {
    case DeviceName::VortaForward:
    case DeviceName::VortaReverse:
        // Each fixture is initialised only when it is not already, so repeated Connects reuse an
        // open fixture.
        connected = bench->switchMatrix.FTDIInitialized() || bench->switchMatrix.InitializeFTDI();
        break;
    case DeviceName::SP6TMZ700:
    case DeviceName::SP6TXKD900: {
        connected = bench->sixWaySwitch.FTDIInitialized() || bench->sixWaySwitch.Initialize();
        break;
    }
    case DeviceName::Agilent8769MMZ860:
    case DeviceName::Agilent8769MMZ700: {
        // Asked on every Connect, also when the switch is open already.
        const int address = askSwitchAddress();
        connected = bench->ag8769mSwitch.isOpen() ||
                    bench->ag8769mSwitch.open(static_cast<unsigned int>(address));
        break;
    }
    default:
        break;
    }

    if (!connected) {
        dutStatusLabel->setText(kNotConnected);
        dutSerialLabel->setText(kNotConnected);
        return;
    }
    dutStatusLabel->setText(kConnected);
    dutStatusLabel->setStyleSheet(kConnectedStyle);
    dutSerialLabel->setText(QStringLiteral("N/A"));
    dutNameLabel->setText(deviceModelName(deviceName));
    // SP6TXKD900 lines also open the TWX wrapper; its result does not change the status shown.
    if (deviceName == DeviceName::SP6TXKD900)
        bench->twxDevice.open();
    // The connector notice is shown on every successful fixture connect; the adaptor notice only
    // for the MZ700 8769M line.
    showMessage(QStringLiteral("Ensure you are using all metrology grade connectors."));
    if (deviceName == DeviceName::Agilent8769MMZ700)
        showMessage(QStringLiteral("These tests require MZ700 adaptors."));
}

void EquipmentEntry::setDutConnected(bool connected)
{
    // Success sets colour and text but leaves the serial label to the caller; failure also resets
    // the serial label and restores black text.
    if (connected) {
        dutStatusLabel->setStyleSheet(kConnectedStyle);
        dutStatusLabel->setText(kConnected);
        return;
    }
    dutStatusLabel->setText(kNotConnected);
    dutSerialLabel->setText(kNotConnected);
    dutStatusLabel->setStyleSheet(QStringLiteral("QLabel { color: black; }"));
}

void EquipmentEntry::askJDLT7Serial()
{
    // Every keystroke goes straight to the JDLT wrapper through setJDLT7Serial, so the last text
    // typed is kept however the dialog ends.
    QDialog dialog(this);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Enter DUT information for JDLT-7:")));
    auto* form = new QFormLayout;
    auto* serialField = new QLineEdit;
    form->addRow(tr("Serial Number"), serialField);
    layout->addLayout(form);
    auto* ok = new QPushButton(tr("OK"));
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(serialField, &QLineEdit::textChanged, this, &EquipmentEntry::setJDLT7Serial);
    prompts().exec(&dialog);
}

void EquipmentEntry::setJDLT7Serial(const QString& text)
{
    // toInt gives 0 for text that is not a whole number, so a cleared or partly typed field leaves
    // serial 0.
    bench->jdltDevice.serial = text.toInt();
}

void EquipmentEntry::askPhaseNoiseSystemComponents()
{
    // Three components are appended on each call, ZD600 first with its wrapper's serial, then the
    // two the operator chose, their type ids taken from each combo's item data. The dialog's
    // result is not read, so its fields are taken as they stand, and a field that is not a number
    // gives serial 0.
    PhaseNoiseTestSystemDUTComponentsEntryDialog dialog(QApplication::activeWindow());
    prompts().exec(&dialog);
    const auto component = [](int kind, uint32_t serial) {
        DutComponent unit;
        unit.kind = static_cast<DeviceName>(kind);
        unit.serial = serial;
        return unit;
    };
    bench->dutComponents.append(component(static_cast<int>(DeviceName::ZD600),
                                          static_cast<uint32_t>(bench->zdDevice.serialNumber())));
    bench->dutComponents.append(component(dialog.firstTypeCombo->currentData().toInt(),
                                          dialog.firstSerialField->text().toUInt()));
    bench->dutComponents.append(component(dialog.secondTypeCombo->currentData().toInt(),
                                          dialog.secondSerialField->text().toUInt()));
}

void EquipmentEntry::connectActiveEquipment(ActiveEquipmentEntry* entry)
{
    const StandardType role = entry->role;
    // A connected role is never made again.
    if (bench->equipmentForRole(role) != nullptr)
        return;
    // The GPIB text must parse as an integer or the role is skipped and its status left as it was;
    // this is why the USB sensors' fields hold 0.
    bool isNumber = false;
    const int address = entry->gpibField->text().toInt(&isNumber);
    if (!isNumber)
        return;
    const auto gpib = static_cast<unsigned int>(address);

    // Three outcomes: a new driver to adopt, a DUT wrapper serving the role (served), or a helper
    // that adopted its own driver and reports connected.
    std::unique_ptr<CTestEquipment> driver;
    std::optional<ServingDevice> served;
    bool connected = false;
    switch (role) {
    case StandardType::SigGen:
        // With the phase-noise test system as DUT, its XKD unit serves as the signal generator
        // instead of a separate instrument.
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
    case StandardType::UsbPowSens:
        connected = connectUsbPowerSensor1(entry->serialField->text());
        break;
    case StandardType::UsbPowSens2:
        connected = connectUsbPowerSensor2(entry->serialField->text());
        break;
    case StandardType::SpecAn:
        // The spectrum analyzer may be the DUT family's own unit: the KR for an XKD37A DUT, the MZ
        // where mzServesSpectrumAnalyzer says so, otherwise a new GPIB driver.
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
    default:
        return;
    }
    // A driver that failed to connect is freed here and never reaches the bench.
    if (driver) {
        connected = driver->connected;
        if (connected)
            adoptEquipment(role, std::move(driver));
        else
            driver.reset();
    }

    ServingDevice shown;
    if (served) {
        shown = *served;
    } else if (connected) {
        // The slot is read back from the bench, which adoptEquipment or a helper has just filled.
        const CTestEquipment* equipment = bench->equipmentForRole(role);
        shown = {true, equipment->model, equipment->serial, equipment->calDueDate};
    }
    if (!shown.serves) {
        entry->statusLabel->setText(QStringLiteral("No Device Found"));
        return;
    }
    entry->statusLabel->setText(kConnected);
    colourRole(activeList, role, Qt::darkGreen);
    entry->modelLabel->setText(shown.model);
    entry->serialField->setText(shown.serial);
    entry->calDueLabel->setText(shown.calDue.toString(Qt::TextDate));
    entry->serialField->setEnabled(true);
}

bool EquipmentEntry::mzServesSpectrumAnalyzer(const ActiveEquipmentEntry* entry) const
{
    // Some DUT kinds always lend their MZ unit; three of them use it only when the entry's
    // suggested model id names it.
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

EquipmentEntry::ServingDevice EquipmentEntry::serveWithXkd()
{
    XKDDevice& xkd = bench->xkdDevice;
    xkd.setUsedAsSignalGenerator(true);
    ServingDevice shown;
    // The XKD is marked as a signal generator before connecting; an already connected unit is not
    // connected again.
    shown.serves = xkd.isConnected() || xkd.connectAsEquipment();
    shown.model = xkd.modelName();
    shown.serial = QString::number(xkd.serialNumber());
    shown.calDue = xkd.calDueDate();
    return shown;
}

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

EquipmentEntry::ServingDevice EquipmentEntry::serveWithMz()
{
    MZDevice& mz = bench->mzDevice;
    mz.setUsedAsSpectrumAnalyzer(true);
    ServingDevice shown;
    shown.serves = mz.isConnected();
    // The timebase reference is set only when this call makes the connection, not on a unit that
    // was already connected.
    if (!shown.serves && mz.connectAsEquipment()) {
        mz.setTimebaseReference(1);
        shown.serves = true;
    }
    shown.model = mz.modelName();
    shown.serial = QString::number(mz.serialNumber());
    shown.calDue = mz.calDueDate();
    return shown;
}

void EquipmentEntry::adoptEquipment(StandardType role, std::unique_ptr<CTestEquipment> driver)
{
    // owned keeps the driver alive; the bench slot only borrows its pointer, which
    // releaseOwnedEquipment clears before freeing.
    auto& owned = ownedEquipment[static_cast<std::size_t>(role)];
    CTestEquipment*& slot = bench->equipmentForRole(role);
    // Only empty slots are filled, so nothing the bench points to is freed here.
    slot = driver.get();
    owned = std::move(driver);
}

bool EquipmentEntry::connectSignalGenerator(int address)
{
    const ActiveEquipmentEntry* entry = activeEntryFor(StandardType::SigGen);
    const int modelId = entry != nullptr ? entry->suggestedModelId() : int(EquipmentModelId::None);
    auto generator = std::make_unique<CSignalGenerator>(
        modelId, static_cast<unsigned int>(address), QString(), QStringLiteral("Signal Generator"));
    if (!generator->connected)
        return false;
    // Only an LT12B DUT checks the range: a generator reaching 3.2e9 Hz gives a warning of 3200
    // MHz, and the generator is still adopted.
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

bool EquipmentEntry::connectUsbPowerSensor(StandardType role, const QString& serial)
{
    // Both sensor roles share this path; only the display name and the warning text differ.
    const bool first = role == StandardType::UsbPowSens;
    const ActiveEquipmentEntry* entry = activeEntryFor(role);
    const int modelId = entry != nullptr ? entry->suggestedModelId() : int(EquipmentModelId::None);
    // The serial number selects the sensor and is passed as local 8-bit text.
    auto sensor = std::make_unique<CUSBPowerSensor>(modelId, serial.toLocal8Bit().constData(),
                                                    first ? QStringLiteral("USB Power Sensor")
                                                          : QStringLiteral("USB Power Sensor 2"));
    if (!sensor->connected)
        return false;
    // A sensor whose zeroing failed is still used; the operator finds its readings checked.
    if (!sensor->zeroAndCalibrate())
        qWarning(first ? "USB Power Sensor 1 cal failed." : "USB Power Sensor 2 cal failed.");
    adoptEquipment(role, std::move(sensor));
    return true;
}

void EquipmentEntry::colourRole(QListWidget* list, StandardType role, const QColor& colour)
{
    const QString text = standardTypeName(role);
    // Rows are found by their shown name, so every row with that text is coloured.
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text() == text)
            list->item(row)->setForeground(QBrush(colour, Qt::SolidPattern));
    }
}

void EquipmentEntry::handleChangeCalDueDate(StandardType role)
{
    // Cal-due changes are refused during a test; an invalid date from the bench's dialog leaves
    // the label unchanged.
    if (isTestRunning())
        return;
    const QDate date = bench->askCalDueDate(role);
    ActiveEquipmentEntry* entry = activeEntryFor(role);
    if (date.isValid() && entry != nullptr)
        entry->calDueLabel->setText(date.toString(Qt::TextDate));
}

void EquipmentEntry::updateTestEquipmentSerials()
{
    // Edits during a test are only flagged and applied later by updateBenchAccess. Each active
    // entry's serial is then copied to the bench, not only the edited one.
    if (isTestRunning()) {
        serialsPending = true;
        return;
    }
    for (int i = 0; i < kActiveStandardCount; ++i) {
        if (ActiveEquipmentEntry* entry = activeEntryFor(roleAt(i)))
            bench->setEquipmentSerial(roleAt(i), entry->serialField->text());
    }
}
