/*
 * Builds one role's panel as a form and turns its three controls into signals that carry the role.
 * Every change to the stored items is left to whoever connects them. Add only asks for a new item.
 * Remove lets the operator pick from a dialog filled from the combo. Choosing in the combo asks
 * for that item to be used and returns the combo to its first item. The removal list leaves out
 * the combo's first item, so the same item has a removal index one lower than its activation
 * index.
 */
#include "equipment/PassiveEquipmentEntry.h"

#include "core/PromptService.h"
#include "equipment/ActiveEquipmentEntry.h"
#include "equipment/PassiveEquipmentRemover.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One height for the combo and both buttons, so the three line up in their shared row.
constexpr int kPassiveFieldHeight = 25;

} // namespace

PassiveEquipmentEntry::PassiveEquipmentEntry(StandardType role, EquipmentRequirement info,
                                             const QStringList& deviceTexts, const QString& model,
                                             const QString& serial, const QDate& calDue,
                                             QWidget* parent)
    : QWidget(parent), role(role)
{
    // These widgets have no parent yet; the form layout reparents them to the panel when it takes
    // them.
    categoryLabel = new QLabel(info.category);
    rangeLabel = new QLabel(info.rangeText);
    suggestedModelCombo = ActiveEquipmentEntry::suggestedModels(info);
    deviceUsedCombo = new QComboBox;
    deviceUsedCombo->addItems(deviceTexts);
    deviceUsedCombo->setFixedHeight(kPassiveFieldHeight);
    addButton = new QPushButton(tr("Add"));
    addButton->setFixedHeight(kPassiveFieldHeight);
    removeButton = new QPushButton(tr("Remove"));
    removeButton->setFixedHeight(kPassiveFieldHeight);
    modelLabel = new QLabel(model);
    serialLabel = new QLabel(serial);
    calDueLabel = new QLabel(ActiveEquipmentEntry::calDueText(calDue));

    auto* form = new QFormLayout(this);
    form->setSpacing(10);
    form->addRow(tr("&Additional Equipment:"), categoryLabel);
    form->addRow(tr("&Description:"), rangeLabel);
    form->addRow(tr("&Model Suggested:"), suggestedModelCombo);
    // The list and what changes it share one row.
    auto* deviceUsedRow = new QHBoxLayout;
    // Stretch 1 gives the combo the row's spare width while the buttons keep their size.
    deviceUsedRow->addWidget(deviceUsedCombo, 1);
    deviceUsedRow->addWidget(addButton);
    deviceUsedRow->addWidget(removeButton);
    auto* deviceUsedLabel = new QLabel(tr("&Device Used:"));
    deviceUsedLabel->setBuddy(deviceUsedCombo);
    form->addRow(deviceUsedLabel, deviceUsedRow);
    form->addRow(tr("&Model:"), modelLabel);
    form->addRow(tr("&Serial Number:"), serialLabel);
    form->addRow(tr("&Cal Due:"), calDueLabel);

    connect(addButton, &QPushButton::clicked, this, &PassiveEquipmentEntry::handleAddBtn);
    connect(removeButton, &QPushButton::clicked, this, &PassiveEquipmentEntry::handleRemoveBtn);
    connect(deviceUsedCombo, QOverload<int>::of(&QComboBox::activated), this,
            &PassiveEquipmentEntry::handleActivateBtn);
}

void PassiveEquipmentEntry::handleAddBtn()
{
    emit addPassiveDevice(role);
}

void PassiveEquipmentEntry::handleRemoveBtn()
{
    PassiveEquipmentRemover remover;
    remover.resize(200, 300);
    auto* layout = new QVBoxLayout(&remover);
    auto* items = new QListWidget;
    // Starting at 1 skips the combo's first item, so list row r is combo item r + 1: with items
    // blank, A and B, picking B emits 1.
    for (int i = 1; i < deviceUsedCombo->count(); ++i)
        items->addItem(deviceUsedCombo->itemText(i));
    auto* remove = new QPushButton(tr("Remove"));
    connect(remove, &QPushButton::clicked, &remover, &QDialog::accept);
    layout->addWidget(items);
    layout->addWidget(remove);

    // Pressing Remove with nothing selected, or closing the dialog, emits nothing; the dialog and
    // its list are destroyed on return.
    if (prompts().exec(&remover) == QDialog::Accepted && !items->selectedItems().isEmpty())
        emit removePassiveDevice(role, items->currentRow());
}

void PassiveEquipmentEntry::handleActivateBtn(int index)
{
    emit activatePassiveDevice(role, index);
    deviceUsedCombo->setCurrentIndex(0);
}
