/*
 * Builds the dialog that lists each port from vtos::serialPorts as its name, description and
 * manufacturer, with an Ok button that accepts the dialog.
 */
#include "instruments/dut/SerialPortSelect.h"

#include "vt_serial.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SerialPortSelect::SerialPortSelect(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("TWX COM Port"));
    auto* label = new QLabel(QStringLiteral("Select TWX device from COM ports"));
    portCombo = new QComboBox;
    for (const vtos::SerialPortInfo& port : vtos::serialPorts()) {
        const QString name = QString::fromStdString(port.name);
        portCombo->addItem(name + QStringLiteral(": ") + QString::fromStdString(port.description) +
                               QStringLiteral(" | ") + QString::fromStdString(port.manufacturer),
                           QString(name).remove(QStringLiteral("COM")).toInt());
    }
    auto* ok = new QPushButton(QStringLiteral("Ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(portCombo);
    layout->addWidget(ok);
}
