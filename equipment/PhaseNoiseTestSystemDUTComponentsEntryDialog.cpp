/*
 * Builds a dialog of two receiver rows and a single Ok button that accepts. Each row pairs a type
 * combo with an eight-digit serial field. The caller reads the choices through the public fields.
 */
#include "equipment/PhaseNoiseTestSystemDUTComponentsEntryDialog.h"

#include "core/DeviceName.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QComboBox* receiverTypeCombo()
{
    auto* combo = new QComboBox;
    // Each item's data is the DeviceName as an int, so a caller gets the type back with
    // currentData rather than from the shown text.
    const std::pair<const char*, DeviceName> types[] = {
        {"MZ700A", DeviceName::MZ700A}, {"MZ700B", DeviceName::MZ700B},
        {"MZ700C", DeviceName::MZ700C}, {"MZ860B", DeviceName::MZ860B},
        {"MZ860C", DeviceName::MZ860C},
    };
    for (const auto& [text, kind] : types)
        combo->addItem(QString::fromLatin1(text), static_cast<int>(kind));
    return combo;
}

} // namespace

PhaseNoiseTestSystemDUTComponentsEntryDialog::PhaseNoiseTestSystemDUTComponentsEntryDialog(
    QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Additional DUT Info"));
    auto* label = new QLabel(
        tr("Enter the type and serial number of both MZ700/860 devices\nthat will be used to "
           "perform phase noise cross-correlation\nmeasurements in Prowl:"));
    // Serial numbers of these receivers have eight digits.
    auto* serialValidator = new QIntValidator(10000000, 99999999, this);
    // Each call builds a new combo, so the two rows choose independently.
    firstTypeCombo = receiverTypeCombo();
    secondTypeCombo = receiverTypeCombo();
    firstSerialField = new QLineEdit;
    secondSerialField = new QLineEdit;
    for (QLineEdit* field : {firstSerialField, secondSerialField}) {
        field->setPlaceholderText(tr("Serial number"));
        // Both fields share one validator, which the dialog owns as its parent.
        field->setValidator(serialValidator);
    }
    auto* ok = new QPushButton(tr("Ok"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    auto* form = new QFormLayout;
    // Each row puts the combo where a form label would go, pairing a type with its serial.
    form->addRow(firstTypeCombo, firstSerialField);
    form->addRow(secondTypeCombo, secondSerialField);
    layout->addLayout(form);
    layout->addWidget(ok);
}
