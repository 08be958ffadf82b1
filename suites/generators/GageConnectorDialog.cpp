#include "suites/generators/GageConnectorDialog.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GageConnectorDialog::GageConnectorDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Gage Connector Readings"));
    // No close button: the readings are closed with Ok.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* label = new QLabel(QStringLiteral("Using the Maury Microwave A034E Connector Gage "
                                            "Kit,\ntake readings at each port and enter them "
                                            "below:"),
                             this);
    port1 = new QLineEdit(QStringLiteral("0.0000"), this);
    port2 = new QLineEdit(QStringLiteral("0.0000"), this);
    validator = new QDoubleValidator(this);
    validator->setDecimals(4);
    port1->setValidator(validator);
    port2->setValidator(validator);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port 1"), port1);
    form->addRow(QStringLiteral("Port 2"), port2);

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(form);
    layout->addWidget(ok);
}

QLineEdit* GageConnectorDialog::portEdit(int port) const
{
    return port == 2 ? port2 : port1;
}

bool GageConnectorDialog::reading(int port, double* inches) const
{
    const QString text = portEdit(port)->text().trimmed();
    bool ok = false;
    // The validator accepts the numbers of its locale ("0,0012" where the comma is the decimal
    // sign), so they convert in that locale; the C form is read as well.
    double value = validator->locale().toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    if (ok && inches != nullptr)
        *inches = value;
    return ok;
}
