#include "instruments/EquipmentEntry.h"

#include "instruments/Device.h"
#include "session/Bench.h"
#include "session/DutWrapper.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kConnectedStyle = QStringLiteral("QLabel { color: rgba(0, 99, 37, 1); }");

// The device type a kind's wrapper must report; -1 where any type is accepted.
constexpr int kAnyType = -1;
constexpr int kRequiredDeviceType[] = {
    1,        2, 3, kAnyType, kAnyType, kAnyType, kAnyType, 0, 1, // 0-8
    1,        2, 3, 4,                                            // 9-12 LT
    0,        1, 2, 3,        3,        4,        4,              // 13-19 MZ
    kAnyType, 1, 2, kAnyType, kAnyType, 0,        1,              // 20-26
};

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

} // namespace

EquipmentEntry::EquipmentEntry(Bench* bench, DeviceName deviceName, Preferences* preferences,
                               QWidget* parent)
    : QWidget(parent), bench(bench), preferences(preferences), deviceName(deviceName)
{
    auto* mainLayout = new QVBoxLayout(this);

    QGroupBox* dutGroup = flatGroup(tr("Device Under Test"));
    auto* dutLayout = new QHBoxLayout(dutGroup);
    dutLayout->setContentsMargins(10, 10, 10, 10);
    dutLayout->setSpacing(22);
    dutNameLabel = new QLabel(deviceModelName(deviceName));
    dutNameLabel->setObjectName(QStringLiteral("dutName"));
    dutNameLabel->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; } "));
    const bool jdlt = deviceName == DeviceName::JDLT7;
    dutStatusLabel = new QLabel(jdlt ? tr("N/A") : tr("Not Connected"));
    dutStatusLabel->setObjectName(QStringLiteral("dutStatus"));
    dutSerialLabel = new QLabel(jdlt ? tr("TBD") : tr("N/A"));
    dutSerialLabel->setObjectName(QStringLiteral("dutSerial"));
    auto* form = new QFormLayout;
    form->setSpacing(10);
    form->addRow(tr("&Status:"), dutStatusLabel);
    form->addRow(tr("&Serial Number:"), dutSerialLabel);
    dutLayout->addWidget(dutNameLabel);
    dutLayout->addLayout(form);
    mainLayout->addWidget(dutGroup);

    QGroupBox* labGroup = flatGroup(tr("Test Equipment"));
    auto* labLayout = new QVBoxLayout(labGroup);
    auto* notice = new QLabel(tr("Lab test equipment cannot be connected in this build."));
    notice->setObjectName(QStringLiteral("equipmentNotice"));
    labLayout->addWidget(notice);
    mainLayout->addWidget(labGroup, 1);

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

    emit equipmentUpdated();
}

EquipmentEntry::~EquipmentEntry()
{
    // Only the DUT wrapper is ever opened from this page.
    Device& dut = dutWrapperFor(*bench, deviceName);
    if (dut.isConnected())
        dut.close();
}

void EquipmentEntry::handleConnectBtn()
{
    connectDut();
    emit equipmentUpdated();
}

void EquipmentEntry::connectDut()
{
    if (isFixtureKind(deviceName)) {
        // The chamber fixtures cannot be reached in this build.
        dutStatusLabel->setText(tr("Not Connected"));
        dutSerialLabel->setText(tr("Not Connected"));
        return;
    }
    Device& dut = dutWrapperFor(*bench, deviceName);
    dut.kind = deviceName;
    const bool opened = dut.isConnected() || dut.open();
    if (opened && checkDutModel(dut)) {
        dutStatusLabel->setText(tr("Connected"));
        setDutConnected(true);
        dutSerialLabel->setText(QString::number(dut.serialNumber()));
        dutNameLabel->setText(deviceModelName(deviceName));
        return;
    }
    dut.close();
    dutStatusLabel->setText(tr("Not Connected"));
    dutSerialLabel->setText(tr("Not Connected"));
}

bool EquipmentEntry::checkDutModel(Device& wrapper) const
{
    const int kind = static_cast<int>(deviceName);
    if (kind < 0 || kind >= int(std::size(kRequiredDeviceType)))
        return false;
    const int required = kRequiredDeviceType[kind];
    return required == kAnyType || wrapper.deviceType() == required;
}

QString EquipmentEntry::dutStatusText() const
{
    return dutStatusLabel->text();
}

QString EquipmentEntry::dutSerialText() const
{
    return dutSerialLabel->text();
}

void EquipmentEntry::setDutConnected(bool connected)
{
    if (connected) {
        dutStatusLabel->setStyleSheet(kConnectedStyle);
        dutStatusLabel->setText(tr("Connected"));
        return;
    }
    dutStatusLabel->setText(tr("Not Connected"));
    dutSerialLabel->setText(tr("Not Connected"));
    dutStatusLabel->setStyleSheet(QStringLiteral("QLabel { color: black; }"));
}
