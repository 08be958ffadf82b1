/*
 * Builds the Equipment page for one DUT kind: a DUT row with Connect, then one panel for each role
 * the requirement table names for that kind. Active and passive panels each go into a list that
 * drives a stacked widget. Connect opens the DUT, or the fixture for fixture kinds, and checks its
 * reported device type against a per-kind table. It then connects each active role and, when the
 * preference asks, activates the passive roles. While an installed probe reports a running test,
 * the controls that change the bench are disabled and a timer polls until the test ends. Serial
 * updates deferred in that time run then. On destruction, presets are saved and devices are
 * closed; owned equipment is released unless a test still runs.
 */
#include "equipment/EquipmentEntry.h"

#include "core/LogCategories.h"
#include "core/Paths.h"
#include "core/Preferences.h"
#include "core/PromptService.h"
#include "core/WaitBox.h"
#include "equipment/ActiveEquipmentEntry.h"
#include "equipment/EquipmentStatusTexts.h"
#include "equipment/PassiveEquipmentEntry.h"
#include "equipment/PhaseNoiseTestSystemDUTComponentsEntryDialog.h"
#include "instruments/Bench.h"
#include "instruments/DutWrapper.h"
#include "instruments/EquipmentRequirementTable.h"
#include "instruments/lab/CTestEquipment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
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
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <iterator>

namespace {

using equipmenttexts::kConnected;
using equipmenttexts::kNotConnected;
// Green marks a connected DUT; showDutNotConnected sets the text back to black.
const QString kConnectedStyle = QStringLiteral("QLabel { color: rgba(0, 99, 37, 1); }");

// The device type a kind's wrapper must report; kAnyType where any type is accepted.
constexpr int kAnyType = -1;
// Indexed by the DeviceName value. checkDutModel fails a kind beyond its end, and
// modelOfDeviceType searches it from a type back to a kind.
constexpr int kRequiredDeviceType[] = {
    1,        2, 3, kAnyType, kAnyType, kAnyType, kAnyType, 0, 1, // 0-8
    1,        2, 3, 4,                                            // 9-12 LT
    0,        1, 2, 3,        3,        4,        4,              // 13-19 MZ
    kAnyType, 1, 2, kAnyType, kAnyType, 0,        1,              // 20-26
};

// The address the 8769M switch is usually set to.
constexpr int kDefaultSwitchAddress = 28;
// While a test runs, the page checks four times a second whether the test has ended.
constexpr int kBenchAccessPollMs = 250;
constexpr int kConnectButtonWidth = 220;

bool isFixtureKind(DeviceName kind)
{
    // Every kind numbered at or after VortaForward counts as a fixture, so the order of DeviceName
    // decides which path Connect takes.
    return static_cast<int>(kind) >= static_cast<int>(DeviceName::VortaForward);
}

QGroupBox* equipmentGroup(const QString& title)
{
    auto* box = new QGroupBox(title);
    box->setFlat(true);
    box->setAlignment(Qt::AlignHCenter);
    return box;
}

StandardType roleAt(int index)
{
    // Roles are numbered in StandardType order; callers keep the index within 0 to
    // kStandardTypeCount-1.
    return static_cast<StandardType>(index);
}

// Asks the GPIB address of the 8769M switch; Cancel keeps the usual address.
int askSwitchAddress()
{
    QInputDialog dialog;
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setWindowTitle(QStringLiteral("SP6T address"));
    dialog.setLabelText(QStringLiteral("Enter GPIB address of AG8769M"));
    // GPIB primary addresses, as the address fields of the lab equipment take them.
    dialog.setIntRange(0, 30);
    dialog.setIntStep(1);
    dialog.setIntValue(kDefaultSwitchAddress);
    // Any outcome but Accepted, such as Escape, falls back to the usual address instead of
    // stopping Connect.
    if (prompts().exec(&dialog) != QDialog::Accepted)
        return kDefaultSwitchAddress;
    return dialog.intValue();
}

} // namespace

EquipmentEntry::EquipmentEntry(Bench* bench, DeviceName deviceName, Preferences* preferences,
                               QWidget* parent)
    : QWidget(parent), bench(bench), preferences(preferences), deviceName(deviceName)
{
    auto* mainLayout = new QVBoxLayout(this);
    dataFolder = Paths::appDataFolder();

    QGroupBox* dutGroup = equipmentGroup(tr("Device Under Test"));
    auto* dutLayout = new QHBoxLayout(dutGroup);
    dutLayout->setContentsMargins(10, 10, 10, 10);
    dutLayout->setSpacing(22);
    dutNameLabel = new QLabel(deviceModelName(deviceName));
    dutNameLabel->setObjectName(QStringLiteral("dutName"));
    dutNameLabel->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; } "));
    // A JDLT-7 has no status until Connect and gets its serial typed later, hence N/A and TBD;
    // other kinds start not connected with no serial.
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
    dutLayout->addStretch(1);
    // Connect sits beside the DUT it opens, so that it stays in sight however long the role
    // panels below are.
    connectButton = new QPushButton(tr("Connect"));
    connectButton->setObjectName(QStringLiteral("connectButton"));
    connectButton->setStyleSheet(QStringLiteral("QPushButton { font-size: 15px; } "));
    connectButton->setFixedHeight(50);
    connectButton->setMinimumWidth(kConnectButtonWidth);
    connect(connectButton, &QPushButton::clicked, this, &EquipmentEntry::handleConnectBtn);
    dutLayout->addWidget(connectButton);
    mainLayout->addWidget(dutGroup);

    // Built once here and read for every role in the loop below.
    const EquipmentRequirementTable requirements;

    // The role panels scroll when the window is too low for them.
    auto* rolePanels = new QWidget;
    auto* roleLayout = new QVBoxLayout(rolePanels);
    roleLayout->setContentsMargins(0, 0, 0, 0);
    auto* roleScroll = new QScrollArea;
    roleScroll->setFrameShape(QFrame::NoFrame);
    roleScroll->setWidgetResizable(true);

    QGroupBox* activeGroup = equipmentGroup(tr("Active Equipment"));
    auto* activeLayout = new QHBoxLayout(activeGroup);
    activeLayout->setContentsMargins(10, 10, 10, 10);
    activeList = new QListWidget;
    activeList->setObjectName(QStringLiteral("activeList"));
    auto* activeStack = new QStackedWidget;
    activeLayout->addWidget(activeList);
    activeLayout->addWidget(activeStack, 1);
    // Both groups stretch by 1, so they share the scrolled height.
    roleLayout->addWidget(activeGroup, 1);

    QGroupBox* passiveGroup = equipmentGroup(tr("Passive Equipment"));
    auto* passiveLayout = new QHBoxLayout(passiveGroup);
    passiveList = new QListWidget;
    passiveList->setObjectName(QStringLiteral("passiveList"));
    auto* passiveStack = new QStackedWidget;
    passiveLayout->addWidget(passiveList);
    passiveLayout->addWidget(passiveStack, 1);
    roleLayout->addWidget(passiveGroup, 1);
    roleScroll->setWidget(rolePanels);
    mainLayout->addWidget(roleScroll, 1);

    // GPIB primary addresses.
    auto* gpibValidator = new QIntValidator(0, 30, this);

    for (int i = 0; i < kStandardTypeCount; ++i) {
        const StandardType role = roleAt(i);
        // Id 0 means this DUT kind needs nothing in the role, so no list row or panel is made for
        // it.
        const int id = requirements.requirementId(deviceName, role);
        if (id == 0)
            continue;
        const EquipmentRequirement info = requirements.requirementInfo(id);
        if (isActiveStandard(role)) {
            // List rows and stack pages are added in the same order, so row n shows page n through
            // the currentRowChanged connections below.
            activeList->addItem(standardTypeName(role));
            auto* entry =
                new ActiveEquipmentEntry(role, info, id, 0, kNotConnected, QStringLiteral("N/A"),
                                         QStringLiteral("N/A"), QDate());
            activeStack->addWidget(entry);
            entries[static_cast<std::size_t>(i)] = entry;
            entry->gpibField->setValidator(gpibValidator);
            // Fills address, serial and model from the presets or the bench; the USB roles'
            // address is overwritten with 0 further down.
            entry->loadPresets();
            connect(entry, &ActiveEquipmentEntry::changeCalDueDate, this,
                    &EquipmentEntry::handleChangeCalDueDate);
            // The same editingFinished also triggers the panel's own savePresets.
            connect(entry->serialField, &QLineEdit::editingFinished, this,
                    &EquipmentEntry::updateTestEquipmentSerials);
        } else {
            passiveList->addItem(standardTypeName(role));
            auto* entry = new PassiveEquipmentEntry(
                role, info, QStringList(), QStringLiteral("N/A"), QStringLiteral("N/A"), QDate());
            passiveStack->addWidget(entry);
            entries[static_cast<std::size_t>(i)] = entry;
            const QString key = standardTypeKey(role);
            // Passive panels are also indexed by role key, so code working by key reaches a role's
            // combo and labels.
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

    // Row 0 is chosen before the row-change connections exist; each stack already shows its first
    // page.
    activeList->setCurrentRow(0);
    passiveList->setCurrentRow(0);
    connect(activeList, &QListWidget::currentRowChanged, activeStack,
            &QStackedWidget::setCurrentIndex);
    connect(passiveList, &QListWidget::currentRowChanged, passiveStack,
            &QStackedWidget::setCurrentIndex);

    // The USB power sensors are reached by serial number, whatever address a preset holds.
    for (StandardType role : {StandardType::UsbPowSens, StandardType::UsbPowSens2}) {
        if (ActiveEquipmentEntry* entry = activeEntryFor(role)) {
            // Overrides whatever loadPresets put there, so the serial is the only thing the
            // operator edits for these roles.
            entry->gpibField->setText(QStringLiteral("0"));
            entry->gpibField->setEnabled(false);
            entry->serialField->setEnabled(true);
        }
    }

    // Started only by updateBenchAccess while a test runs and the page is visible.
    benchAccessTimer = new QTimer(this);
    benchAccessTimer->setInterval(kBenchAccessPollMs);
    connect(benchAccessTimer, &QTimer::timeout, this, &EquipmentEntry::updateBenchAccess);

    // Passive devices load once every panel exists; equipmentUpdated then announces the page's
    // first state.
    loadPassiveDevices();
    emit equipmentUpdated();
}

EquipmentEntry::~EquipmentEntry()
{
    // Presets are saved before the devices close, so what is stored is what the fields held.
    saveEquipment();
    bench->closeAllDevices();
    if (isTestRunning()) {
        // Freeing what a worker still uses would crash it; the session page should have
        // stopped its tests first, so this only guards against a slip.
        qCCritical(
            lcEquipment,
            "Equipment page destroyed while a test runs; its lab equipment stays allocated.");
        // release() gives up ownership without deleting, so each driver and passive item outlives
        // the page, and the bench slots keep pointing at them because releaseOwnedEquipment is
        // skipped.
        for (auto& driver : ownedEquipment)
            static_cast<void>(driver.release());
        for (auto& item : ownedPassiveDevices)
            static_cast<void>(item.release());
        return;
    }
    releaseOwnedEquipment();
}

void EquipmentEntry::saveEquipment()
{
    savePassiveDevices();
    // Active roles take indices 0 to kActiveStandardCount-1; a role without a panel gives nullptr
    // and is skipped.
    for (int i = 0; i < kActiveStandardCount; ++i) {
        if (ActiveEquipmentEntry* entry = activeEntryFor(roleAt(i)))
            entry->savePresets();
    }
}

void EquipmentEntry::releaseOwnedEquipment()
{
    for (int i = 0; i < kActiveStandardCount; ++i) {
        CTestEquipment*& slot = bench->equipmentForRole(roleAt(i));
        // The bench slot is cleared only while it still holds the driver this page owns, so a
        // driver placed there some other way is left alone.
        if (slot == ownedEquipment[static_cast<std::size_t>(i)].get())
            slot = nullptr;
        ownedEquipment[static_cast<std::size_t>(i)].reset();
    }
    for (int i = 0; i < kPassiveStandardCount; ++i)
        setBenchPassiveDevice(roleAt(kFirstPassiveStandard + i), nullptr);
}

void EquipmentEntry::setTestRunningProbe(std::function<bool()> probe)
{
    testRunningProbe = std::move(probe);
    // Applies the new probe at once, so the controls match it without waiting for a show or a
    // Connect.
    updateBenchAccess();
}

bool EquipmentEntry::isTestRunning() const
{
    // Without a probe, the page assumes no test runs.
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

QString EquipmentEntry::dutModelText() const
{
    return dutNameLabel->text();
}

void EquipmentEntry::updateBenchAccess()
{
    const bool busy = isTestRunning();
    // Connect stays disabled while a test runs and while a Connect is in progress.
    connectButton->setEnabled(!busy && !connecting);
    for (int i = 0; i < kStandardTypeCount; ++i) {
        if (ActiveEquipmentEntry* entry = activeEntryFor(roleAt(i)))
            entry->changeCalDueButton->setEnabled(!busy);
        if (PassiveEquipmentEntry* entry = passiveEntryFor(roleAt(i))) {
            entry->deviceUsedCombo->setEnabled(!busy);
            entry->removeButton->setEnabled(!busy);
        }
    }
    // Polls only while busy and visible: hideEvent stops the timer and showEvent restarts it
    // through this method, so a hidden page does no polling.
    if (busy && isVisible())
        benchAccessTimer->start();
    else
        benchAccessTimer->stop();
    // Deferred serial updates run once, the first time this finds no test running; the flag is
    // cleared before the call.
    if (!busy && serialsPending) {
        serialsPending = false;
        updateTestEquipmentSerials();
    }
}

void EquipmentEntry::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateBenchAccess();
}

void EquipmentEntry::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    benchAccessTimer->stop();
}

void EquipmentEntry::showMessage(const QString& text)
{
    prompts().message(this, QMessageBox::NoIcon, QString(), text, QMessageBox::Ok,
                      QMessageBox::NoButton);
}

void EquipmentEntry::handleConnectBtn()
{
    // A click that arrives during a Connect or a test only refreshes the controls.
    if (connecting || isTestRunning()) {
        updateBenchAccess();
        return;
    }
    {
        // connecting is true for this scope and restored when it ends, whatever path the steps
        // take; the call after the scope then enables the button again.
        const QScopedValueRollback<bool> busy(connecting, true);
        connectButton->setEnabled(false);

        // Every box and dialog that Connect raises goes past the wait box, which steps aside.
        WaitBox waitBox(this, tr("Connecting test equipment, please wait.."));

        // The DUT connects first, then the active roles in role order, then the passive ones.
        connectDut();
        for (int i = 0; i < kActiveStandardCount; ++i) {
            if (ActiveEquipmentEntry* entry = activeEntryFor(roleAt(i)))
                connectActiveEquipment(entry);
        }
        if (preferences != nullptr && preferences->isAutoconnectPassiveEquip) {
            for (int i = kFirstPassiveStandard; i < kStandardTypeCount; ++i) {
                PassiveEquipmentEntry* entry = passiveEntryFor(roleAt(i));
                // Only passive roles with stored items are activated, each with the argument 1.
                if (entry != nullptr && !passiveItems(roleAt(i)).isEmpty())
                    entry->handleActivateBtn(1);
            }
        }

        emit equipmentUpdated();
    }
    updateBenchAccess();
}

void EquipmentEntry::connectDut()
{
    if (isFixtureKind(deviceName)) {
        connectFixture();
        return;
    }
    // The unit being calibrated goes into the DUT position before its library looks for it.
    plugInDut(deviceName);
    Device& dut = bench->selectDut(deviceName);
    // A wrapper that is already connected is not opened again.
    const bool opened = dut.isConnected() || dut.open();
    // The model is checked even when the open failed; the reason below still comes from the open
    // result first.
    const bool rightModel = checkDutModel(dut);
    if (opened && rightModel) {
        if (deviceName == DeviceName::JDLT7) {
            askJDLT7Serial();
            // The JDLT-7 is known only by the serial typed: without one (its dialog closed on a
            // new unit) there is no unit to test.
            if (dut.serialNumber() <= 0) {
                showDutNotConnected(QStringLiteral("no serial number entered"));
                return;
            }
        }
        dutStatusLabel->setText(kConnected);
        setDutConnected(true);
        dutSerialLabel->setText(QString::number(dut.serialNumber()));
        dutNameLabel->setText(deviceModelName(deviceName));
        // The component dialog comes only after the DUT is shown as connected.
        if (deviceName == DeviceName::PhaseNoiseTestSystem)
            askPhaseNoiseSystemComponents();
        return;
    }
    // A failed open has reported through the wrapper's own boxes; the page keeps the reason in
    // view, and names the model that answered when it is the wrong one.
    const QString reason =
        opened ? QStringLiteral("wrong model, %1 found").arg(modelOfDeviceType(dut.deviceType()))
               : dut.openFailure();
    // Closed on either failure, so a wrong model is not left open.
    dut.close();
    showDutNotConnected(reason);
}

QString EquipmentEntry::modelOfDeviceType(int32_t type) const
{
    // Types are compared only among kinds served by this kind's wrapper object.
    Device& family = dutWrapperFor(*bench, deviceName);
    for (int kind = 0; kind < int(std::size(kRequiredDeviceType)); ++kind) {
        const auto other = static_cast<DeviceName>(kind);
        // The first matching kind in table order is named.
        if (kRequiredDeviceType[kind] == type && &dutWrapperFor(*bench, other) == &family)
            return deviceModelName(other);
    }
    // When no kind matches, the bare number is shown, e.g. "device type 7".
    return QStringLiteral("device type %1").arg(type);
}

void EquipmentEntry::showDutNotConnected(const QString& reason)
{
    dutStatusLabel->setText(reason.isEmpty() ? kNotConnected
                                             : kNotConnected + QStringLiteral(": ") + reason);
    // The serial label shows the not-connected text too, replacing N/A or TBD.
    dutSerialLabel->setText(kNotConnected);
    dutStatusLabel->setStyleSheet(QStringLiteral("QLabel { color: black; }"));
}

bool EquipmentEntry::checkDutModel(Device& wrapper) const
{
    const int kind = static_cast<int>(deviceName);
    // A kind outside the table fails the check instead of indexing past it.
    if (kind < 0 || kind >= int(std::size(kRequiredDeviceType)))
        return false;
    const int required = kRequiredDeviceType[kind];
    // Example: an entry of kAnyType accepts any reported type; an entry of 2 accepts only a
    // wrapper that reports 2.
    return required == kAnyType || wrapper.deviceType() == required;
}

void EquipmentEntry::connectFixture()
{
    bool connected = false;
    // The fixture library answers only yes or no; the reason says which part did not answer.
    QString reason;
    // Each case reuses a switch that is already initialised or initialises it; the reason is set
    // either way and shown only on failure.
    switch (deviceName) {
    case DeviceName::VortaForward:
    case DeviceName::VortaReverse:
        connected = bench->switchMatrix.FTDIInitialized() || bench->switchMatrix.InitializeFTDI();
        reason = QStringLiteral("the switch matrix did not initialise");
        break;
    case DeviceName::SP6TMZ700:
    case DeviceName::SP6TXKD900: {
        connected = bench->sixWaySwitch.FTDIInitialized() || bench->sixWaySwitch.Initialize();
        reason = QStringLiteral("the six-way switch did not initialise");
        break;
    }
    case DeviceName::Agilent8769MMZ860:
    case DeviceName::Agilent8769MMZ700: {
        // Asked on every Connect, also when the switch is open already.
        const int address = askSwitchAddress();
        connected = bench->ag8769mSwitch.isOpen() ||
                    bench->ag8769mSwitch.open(static_cast<unsigned int>(address));
        reason = QStringLiteral("no AG8769M switch answered at GPIB address %1").arg(address);
        break;
    }
    // Any other kind leaves connected false and the reason empty, so the page shows plain not
    // connected.
    default:
        break;
    }

    if (!connected) {
        showDutNotConnected(reason);
        return;
    }
    dutStatusLabel->setText(kConnected);
    dutStatusLabel->setStyleSheet(kConnectedStyle);
    dutSerialLabel->setText(QStringLiteral("N/A"));
    dutNameLabel->setText(deviceModelName(deviceName));
    // Opened only for this switch kind; its result is not checked.
    if (deviceName == DeviceName::SP6TXKD900)
        bench->twxDevice.open();
    showMessage(QStringLiteral("Ensure you are using all metrology grade connectors."));
    if (deviceName == DeviceName::Agilent8769MMZ700)
        showMessage(QStringLiteral("These tests require MZ700 adaptors."));
    // ready being false means the switch opened but its path-loss tables did not load; errorText
    // gives the cause.
    if ((deviceName == DeviceName::Agilent8769MMZ860 ||
         deviceName == DeviceName::Agilent8769MMZ700) &&
        !bench->ag8769mSwitch.ready) {
        // The switch loads the station's path-loss tables but no test reads them: the line
        // works without them, and the operator learns that a station which keeps them has lost
        // them.
        prompts().warning(this, QStringLiteral("AG8769M Path Loss"),
                          bench->ag8769mSwitch.errorText + QStringLiteral(" in ") +
                              QDir::current().absoluteFilePath(QStringLiteral("AG8769MPathLoss")) +
                              QStringLiteral(". The switch is connected: no test of this line "
                                             "reads these tables, and every test runs without "
                                             "them."));
    }
}

void EquipmentEntry::setDutConnected(bool connected)
{
    if (connected) {
        dutStatusLabel->setStyleSheet(kConnectedStyle);
        dutStatusLabel->setText(kConnected);
        return;
    }
    showDutNotConnected(QString());
}

void EquipmentEntry::askJDLT7Serial()
{
    // The serial names the unit on the report, the certificate and the session files: only a
    // serial number is taken, and a dialog closed without one leaves the serial as it was.
    for (;;) {
        // A new dialog on each pass, so after a rejected entry the field is filled again from the
        // stored serial, not from the bad text.
        QDialog dialog(this);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(tr("Enter DUT information for JDLT-7:")));
        auto* form = new QFormLayout;
        auto* serialField = new QLineEdit;
        if (bench->jdltDevice.serial > 0)
            serialField->setText(QString::number(bench->jdltDevice.serial));
        form->addRow(tr("Serial Number"), serialField);
        layout->addLayout(form);
        auto* ok = new QPushButton(tr("OK"));
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        // Closing or Escape returns with the stored serial unchanged; connectDut then checks
        // whether there is one.
        if (prompts().exec(&dialog) != QDialog::Accepted)
            return;
        const QString typed = serialField->text().trimmed();
        if (isJDLT7Serial(typed)) {
            setJDLT7Serial(typed);
            return;
        }
        prompts().warning(this, QStringLiteral("JDLT-7 Serial Number"),
                          QStringLiteral("\"%1\" is not a serial number. Enter the number on the "
                                         "JDLT-7's label, digits only (1 to %2).")
                              .arg(typed)
                              .arg(INT32_MAX));
    }
}

bool EquipmentEntry::isJDLT7Serial(const QString& text)
{
    // Ten digits at most means toLongLong cannot overflow, and the range check then rejects e.g.
    // "0" and "2147483648".
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const qint64 value = text.toLongLong();
    return value >= 1 && value <= INT32_MAX;
}

void EquipmentEntry::setJDLT7Serial(const QString& text)
{
    // Trimmed again so untrimmed text still parses; whether the text is valid is for the caller to
    // check with isJDLT7Serial.
    bench->jdltDevice.serial = text.trimmed().toInt();
}

void EquipmentEntry::askPhaseNoiseSystemComponents()
{
    // The result is not checked: the fields are read whichever way the dialog closes.
    PhaseNoiseTestSystemDUTComponentsEntryDialog dialog(QApplication::activeWindow());
    prompts().exec(&dialog);
    const auto component = [](int kind, uint32_t serial) {
        DutComponent unit;
        unit.kind = static_cast<DeviceName>(kind);
        unit.serial = serial;
        return unit;
    };
    // Each call appends three components to dutComponents without clearing it: the ZD600 with its
    // wrapper's serial, then the two kinds chosen in the dialog.
    bench->dutComponents.append(component(static_cast<int>(DeviceName::ZD600),
                                          static_cast<uint32_t>(bench->zdDevice.serialNumber())));
    // Non-numeric serial text becomes 0 through toUInt.
    bench->dutComponents.append(component(dialog.firstTypeCombo->currentData().toInt(),
                                          dialog.firstSerialField->text().toUInt()));
    bench->dutComponents.append(component(dialog.secondTypeCombo->currentData().toInt(),
                                          dialog.secondSerialField->text().toUInt()));
}
