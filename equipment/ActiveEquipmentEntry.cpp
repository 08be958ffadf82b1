/*
 * Builds the form of one active role, then keeps its presets in the settings. loadPresets reads
 * the address and the serial each from a current or an older key, the older winning, and asks the
 * bench only when something is missing. savePresets writes the current keys and drops the older
 * ones. Editing the address or serial field saves at once. The Cal Due button only re-emits the
 * role for the page to handle. For the remembered-model requirement, the chosen suggestion is
 * stored and restored too.
 */
#include "equipment/ActiveEquipmentEntry.h"

#include "core/AppSettings.h"
#include "equipment/BenchAddresses.h"
#include "instruments/EquipmentRequirementTable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The settings keys of one role's presets, current and as older versions wrote them.
struct PresetKeys
{
    // Each key puts the role's settings key into its path: a role key K gives "gpibAddresses/K"
    // now and "gpib_kr/KAddress" in the older layout.
    explicit PresetKeys(StandardType role) : key(standardTypeKey(role)) {}

    QString address() const { return QStringLiteral("gpibAddresses/") + key; }
    QString legacyAddress() const { return QStringLiteral("gpib_kr/") + key + "Address"; }
    QString serial() const { return QStringLiteral("serialNumbers/") + key; }
    QString legacySerial() const { return QStringLiteral("presets_kr/") + key + "Serial"; }
    QString suggestedModel() const { return QStringLiteral("suggestedModels/") + key; }

    QString key;
};

// One height for the fields, the combo and the button, so the form rows line up.
constexpr int kFieldHeight = 25;

} // namespace

ActiveEquipmentEntry::ActiveEquipmentEntry(StandardType role, EquipmentRequirement info,
                                           int requirementId, unsigned int gpibAddress,
                                           const QString& status, const QString& model,
                                           const QString& serial, const QDate& calDue,
                                           QWidget* parent)
    : QWidget(parent), role(role), requirementId(requirementId)
{
    categoryLabel = new QLabel(info.category);
    rangeLabel = new QLabel(info.rangeText);
    suggestedModelCombo = suggestedModels(info);
    gpibField = new QLineEdit(QString::number(gpibAddress));
    gpibField->setFixedHeight(kFieldHeight);
    statusLabel = new QLabel(status);
    modelLabel = new QLabel(model);
    serialField = new QLineEdit(serial);
    // Disabled here; the page enables it only for the two USB power-sensor roles, whose instrument
    // is found by serial.
    serialField->setEnabled(false);
    serialField->setFixedHeight(kFieldHeight);
    calDueLabel = new QLabel(calDueText(calDue));
    changeCalDueButton = new QPushButton(tr("Change Cal Due Date"));
    changeCalDueButton->setFixedHeight(kFieldHeight);
    changeCalDueButton->setFixedWidth(280);

    auto* form = new QFormLayout(this);
    form->setSpacing(10);
    form->addRow(tr("&Test Equipment:"), categoryLabel);
    form->addRow(tr("&Description:"), rangeLabel);
    form->addRow(tr("&Model Suggested:"), suggestedModelCombo);
    form->addRow(tr("&GPIB Address:"), gpibField);
    form->addRow(tr("&Status:"), statusLabel);
    form->addRow(tr("&Model:"), modelLabel);
    form->addRow(tr("&Serial Number:"), serialField);
    auto* calDueRow = new QHBoxLayout;
    calDueRow->addWidget(calDueLabel);
    calDueRow->addWidget(changeCalDueButton);
    form->addRow(tr("Cal Due:"), calDueRow);

    connect(changeCalDueButton, &QPushButton::clicked, this,
            &ActiveEquipmentEntry::calDueChangeRequest);
    // Saved on editingFinished, so each Return or loss of focus writes the presets without waiting
    // for the page to close.
    connect(gpibField, &QLineEdit::editingFinished, this, &ActiveEquipmentEntry::savePresets);
    connect(serialField, &QLineEdit::editingFinished, this, &ActiveEquipmentEntry::savePresets);
}

int ActiveEquipmentEntry::suggestedModelId() const
{
    const QVariant data = suggestedModelCombo->currentData();
    // With no current item (an empty list), currentData() is an invalid QVariant, so a requirement
    // without suggestions reports None.
    return data.isValid() ? data.toInt() : int(EquipmentModelId::None);
}

QComboBox* ActiveEquipmentEntry::suggestedModels(const EquipmentRequirement& info)
{
    auto* combo = new QComboBox;
    for (const SuggestedModel& suggestion : info.suggestions)
        combo->addItem(suggestion.modelText, suggestion.modelId);
    // With a single suggestion there is nothing to choose, so only two or more enable the list;
    // the single item is still current.
    combo->setEnabled(info.suggestions.size() >= 2);
    combo->setFixedHeight(kFieldHeight);
    return combo;
}

QString ActiveEquipmentEntry::calDueText(const QDate& date)
{
    const QString text = date.toString(Qt::TextDate);
    // An invalid date, such as the default QDate() the page passes, formats to an empty string and
    // shows as N/A.
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

void ActiveEquipmentEntry::calDueChangeRequest()
{
    // Only names the role; the page's handler does the date change.
    emit changeCalDueDate(role);
}

void ActiveEquipmentEntry::loadPresets()
{
    const PresetKeys keys(role);
    PresetSettings settings;

    // A preset counts as stored when either its current or its older key exists, so an upgraded
    // station is not treated as new.
    const bool addressStored =
        settings.contains(keys.address()) || settings.contains(keys.legacyAddress());
    const bool serialStored =
        settings.contains(keys.serial()) || settings.contains(keys.legacySerial());

    if (requirementId == kRememberedModelRequirement) {
        // The role's one serial serves every session of the role, whatever model each looks
        // for: a new station starts with the model every requirement of the role accepts.
        int model = settings.value(keys.suggestedModel(), 0).toInt();
        // Only a station with neither a stored model nor a stored serial gets the shared model;
        // with a serial stored but no model saved, the lookup is for 0.
        if (!settings.contains(keys.suggestedModel()) && !serialStored)
            model = EquipmentRequirementTable().modelSharedByTheRole(requirementId, role);
        const int index = suggestedModelCombo->findData(model, Qt::UserRole, Qt::MatchExactly);
        // index > 0 leaves the first item current when the model is not found (-1) or is already
        // the first item, which is current since construction.
        if (index > 0 && index < suggestedModelCombo->count())
            suggestedModelCombo->setCurrentIndex(index);
    }

    // A new station has nothing stored: it starts from where the bench has the role's
    // instrument, so that a first Connect finds it.
    std::optional<EquipmentAddress> fallback;
    // The bench is asked only when a preset is missing, and after the model is chosen, so a USB
    // lookup matches the current suggestion.
    if (!addressStored || !serialStored)
        fallback = benchDefaultAddress(role, suggestedModelId());

    // The older key wins where both exist: it is what an older version last wrote.
    int address = settings.value(keys.address(), 0).toInt();
    if (settings.contains(keys.legacyAddress()))
        address = settings.value(keys.legacyAddress()).toInt();
    // Example: no address key and the bench answers GPIB0::12::INSTR on the role's port, so the
    // field shows 12; with no bench answer it shows 0.
    if (!addressStored && fallback)
        address = fallback->gpibAddress;
    gpibField->setText(QString::number(address));

    QString serial = settings.value(keys.serial()).toString();
    if (settings.contains(keys.legacySerial()))
        serial = settings.value(keys.legacySerial()).toString();
    // A missing serial with a GPIB bench answer takes that answer's empty serial.
    if (!serialStored && fallback)
        serial = fallback->serial;
    serialField->setText(serial);
}

void ActiveEquipmentEntry::savePresets()
{
    const PresetKeys keys(role);
    PresetSettings settings;

    // An empty field writes nothing, so an older key stays until its field is given a value.
    if (!gpibField->text().isEmpty()) {
        // Stored as an int, so loadPresets reads back the number rather than the typed text.
        settings.setValue(keys.address(), gpibField->text().toInt());
        // Removing the older key here is what lets the current key win on the next load, since
        // loadPresets prefers the older one.
        settings.remove(keys.legacyAddress());
    }
    if (!serialField->text().isEmpty()) {
        // Trimmed, so blanks typed around the serial are not stored.
        settings.setValue(keys.serial(), serialField->text().trimmed());
        settings.remove(keys.legacySerial());
    }
    // Saved on every save of this requirement's panel, even while the combo is disabled; an empty
    // combo stores 0 through the invalid QVariant.
    if (requirementId == kRememberedModelRequirement)
        settings.setValue(keys.suggestedModel(), suggestedModelCombo->currentData().toInt());
}
