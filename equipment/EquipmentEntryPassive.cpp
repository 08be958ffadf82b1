// The passive-equipment part of the Equipment page: the stored lists, their file, and the
// choice of the item in use per role.
#include "equipment/EquipmentEntry.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"
#include "equipment/PassiveDeviceFile.h"
#include "equipment/PassiveDialog.h"
#include "equipment/PassiveEquipmentEntry.h"
#include "instruments/Bench.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <optional>

namespace {

// Logged both when the stored file cannot be read and when it cannot be written.
const char* const kCannotOpen = "Couldn't open stored passive devices file.";

// The order in which the lists are written; roles 10-13 share the first.
constexpr StandardType kWrittenLists[] = {
    StandardType::PowerSensor,          StandardType::Splitter,
    StandardType::Attenuator,           StandardType::PhaseNoiseStandard,
    StandardType::DirectionalCouplerLo, StandardType::DirectionalCouplerHi,
    StandardType::PowerDivider,         StandardType::ConnectorGage,
    StandardType::CalibrationKit,
};

// Index into ownedPassiveDevices, with the first passive role at 0. The role must be passive; a
// smaller value would wrap around as a size_t.
std::size_t passiveSlot(StandardType role)
{
    return static_cast<std::size_t>(role) - kFirstPassiveStandard;
}

} // namespace

// Returns a copy, empty for a role with no stored list. Roles that share a list key get the same
// items.
QList<PassiveDevice> EquipmentEntry::passiveItems(StandardType role) const
{
    return passiveLists.value(standardTypeListKey(role));
}

// An absent file leaves each combo with only its blank entry. An unreadable or corrupt file sets
// keepPassiveFile, so no save in this session overwrites it. A file that was read fills the lists:
// roles shown on the page drop past-due items, and the others keep every item so that writing back
// loses nothing.
void EquipmentEntry::loadPassiveDevices()
{
    const QString path = dataFolder + PassiveDeviceFile::fileName();
    const PassiveDeviceFile::ReadResult stored = PassiveDeviceFile::read(path);
    switch (stored.status) {
    case PassiveDeviceFile::ReadStatus::Absent:
        // A new station has stored nothing yet: not a fault.
        qCDebug(lcEquipment) << "No stored passive devices file yet:" << path;
        refreshDeviceUsedCombos();
        return;
    case PassiveDeviceFile::ReadStatus::Unreadable:
    case PassiveDeviceFile::ReadStatus::Corrupt:
        // Writing the lists back would replace whatever the operator had stored.
        qCWarning(lcEquipment, "%s", kCannotOpen);
        keepPassiveFile = true;
        refreshDeviceUsedCombos();
        prompts().warning(this, QStringLiteral("Passive Equipment"),
                          QStringLiteral("The stored passive equipment in ") + path +
                              QStringLiteral(" could not be read (") + stored.error +
                              QStringLiteral("). The file is left as it is; passive equipment "
                                             "entered in this session will not be stored."));
        return;
    case PassiveDeviceFile::ReadStatus::Read:
        break;
    }

    // The order matters for the shared power-sensor list. Whichever of its roles comes first
    // decides, through sensorListRead, whether past-due sensors are dropped.
    for (int i = kFirstPassiveStandard; i < kStandardTypeCount; ++i) {
        const auto role = static_cast<StandardType>(i);
        if (passiveEntryFor(role) != nullptr)
            loadPassiveList(role, stored.lists);
        else
            loadPassiveListUnchecked(role, stored.lists);
    }
}

// The combos are rebuilt after each checked role's list is read, so they show every list read so
// far.
void EquipmentEntry::loadPassiveList(StandardType role, const QJsonObject& stored)
{
    readPassiveList(role, stored, true);
    refreshDeviceUsedCombos();
}

// Roles without a panel keep every stored item, past due or not, so that savePassiveDevices writes
// them back unchanged.
void EquipmentEntry::loadPassiveListUnchecked(StandardType role, const QJsonObject& stored)
{
    readPassiveList(role, stored, false);
}

// Items are appended to whatever the list already holds; nothing is cleared first.
void EquipmentEntry::readPassiveList(StandardType role, const QJsonObject& stored, bool dropPastDue)
{
    const QString key = standardTypeListKey(role);
    QList<PassiveDevice>& list = passiveLists[key];
    // The power-sensor roles share one list, read by the first of them only: reading it again
    // for a later role would bring back the past-due sensors the first one dropped.
    if (key == standardTypeListKey(StandardType::PowerSensor)) {
        if (sensorListRead)
            return;
        sensorListRead = true;
    }
    // An item counts as current only if its due date is strictly after today, so one due today is
    // dropped as past due.
    const QDate today = QDate::currentDate();
    const QJsonArray items = stored.value(key).toArray();
    for (const QJsonValue& value : items) {
        const PassiveDevice item = PassiveDeviceFile::itemFromJson(value.toObject());
        // A date this station cannot read says nothing about the item being due: it stays.
        const bool unread = !item.noCalRequired && !item.unreadCalDate.isEmpty();
        const bool current = item.noCalRequired || (item.calDate.isValid() && item.calDate > today);
        // Unread items are always kept. Only the checked roles tell the operator about the
        // unreadable date.
        if (!dropPastDue || current || unread) {
            list.append(item);
            if (dropPastDue && unread)
                showMessage(QStringLiteral("The calibration due date of passive device \"") +
                            item.model + QStringLiteral("\" (\"") + item.unreadCalDate +
                            QStringLiteral("\") cannot be read. The device has been kept; check "
                                           "its due date."));
            continue;
        }
        // A dropped item is not added to the list, so the next save removes it from the file as
        // well.
        showMessage(QStringLiteral("Passive device \"") + item.model +
                    QStringLiteral("\" is past due for calibration and has been removed."));
    }
}

// Writes every list in the kWrittenLists order from memory. If the write fails the operator is
// warned and the in-memory lists stay as they are.
void EquipmentEntry::savePassiveDevices()
{
    const QString path = dataFolder + PassiveDeviceFile::fileName();
    if (keepPassiveFile) {
        qCWarning(lcEquipment, "Stored passive devices file left unchanged: it could not be read.");
        return;
    }
    QJsonObject lists;
    for (StandardType role : kWrittenLists)
        writePassiveList(role, lists);
    QString error;
    if (!PassiveDeviceFile::write(path, lists, &error)) {
        qCWarning(lcEquipment, "%s", kCannotOpen);
        prompts().warning(this, QStringLiteral("Passive Equipment"),
                          QStringLiteral("The passive equipment could not be stored in ") + path +
                              QStringLiteral(" (") + error + QStringLiteral(")."));
    }
}

// An empty list is written as an empty array, so each written role's key is always present in the
// file.
void EquipmentEntry::writePassiveList(StandardType role, QJsonObject& lists) const
{
    QJsonArray items;
    for (const PassiveDevice& item : passiveItems(role))
        items.append(PassiveDeviceFile::itemToJson(item));
    lists.insert(standardTypeListKey(role), items);
}

// Each combo starts with a blank entry, so item i of a list sits at combo index i+1. This is why
// handleActivatePassiveDevice subtracts one, and clearing the combo also resets its selection.
void EquipmentEntry::refreshDeviceUsedCombos()
{
    for (int i = kFirstPassiveStandard; i < kStandardTypeCount; ++i) {
        const auto role = static_cast<StandardType>(i);
        QComboBox* combo = deviceUsedCombos.value(standardTypeKey(role));
        if (combo == nullptr)
            continue;
        combo->clear();
        combo->addItem(QString());
        for (const PassiveDevice& item : passiveItems(role))
            combo->addItem(item.model + QLatin1Char(' ') + item.serial);
    }
}

// Cancelling the dialog changes nothing. An added item is saved at once, unless keepPassiveFile
// makes the save a no-op.
void EquipmentEntry::handleAddPassiveDevice(StandardType role)
{
    const std::optional<PassiveDevice> item =
        PassiveDialog::askPassiveDevice(standardTypeName(role));
    if (!item)
        return;
    passiveLists[standardTypeListKey(role)].append(*item);
    refreshDeviceUsedCombos();
    // Stored at once: an item typed in is not lost when the program ends any other way.
    savePassiveDevices();
}

void EquipmentEntry::handleActivatePassiveDevice(StandardType role, int index)
{
    // Index 0 is the blank combo entry and chooses nothing.
    if (index < 1 || isTestRunning())
        return;
    if (activatePassiveDevice(role, index - 1))
        colourRole(passiveList, role, Qt::darkGreen);
}

// The bench gets a copy owned by the page, so later edits or removals in the list leave the active
// item unchanged. The due-date label shows "NCR", a valid date, or else the unread date text.
bool EquipmentEntry::activatePassiveDevice(StandardType role, int index)
{
    const QList<PassiveDevice> list = passiveItems(role);
    if (!isPassiveStandard(role) || index < 0 || index >= list.size()) {
        qCDebug(lcEquipment, "Error: model and view are out of sync");
        return false;
    }
    const PassiveDevice& item = list.at(index);
    setBenchPassiveDevice(role, std::make_unique<PassiveDevice>(item));

    const QMap<QString, QLabel*> labels = passiveLabels.value(standardTypeKey(role));
    if (QLabel* label = labels.value(QStringLiteral("serial")))
        label->setText(item.serial);
    if (QLabel* label = labels.value(QStringLiteral("model")))
        label->setText(item.model);
    if (QLabel* label = labels.value(QStringLiteral("calDue")))
        label->setText(item.noCalRequired       ? QStringLiteral("NCR")
                       : item.calDate.isValid() ? item.calDate.toString(Qt::TextDate)
                                                : item.unreadCalDate);
    emit equipmentUpdated();
    return true;
}

void EquipmentEntry::handleRemovePassiveDevice(StandardType role, int index)
{
    // A negative index, meaning no selection, and any removal during a test are ignored.
    if (index < 0 || isTestRunning())
        return;
    removePassiveDevice(role, index);
}

// If the removed item is the one in this role's bench slot, per sameItem, that slot is emptied,
// its labels read N/A and the role turns black. The list is then saved and the bench change
// announced.
void EquipmentEntry::removePassiveDevice(StandardType role, int index)
{
    if (!isPassiveStandard(role))
        return;
    QList<PassiveDevice>& list = passiveLists[standardTypeListKey(role)];
    if (index < 0 || index >= list.size())
        return;
    // Only this role's slot is compared, also for the shared power-sensor list.
    const PassiveDevice* active = bench->passiveDeviceForType(role);
    if (active != nullptr && PassiveDeviceFile::sameItem(*active, list.at(index))) {
        setBenchPassiveDevice(role, nullptr);
        resetPassiveLabels(standardTypeKey(role));
        colourRole(passiveList, role, Qt::black);
    }
    list.removeAt(index);
    refreshDeviceUsedCombos();
    savePassiveDevices();
    emit equipmentUpdated();
}

void EquipmentEntry::resetPassiveLabels(const QString& roleKey)
{
    for (QLabel* label : passiveLabels.value(roleKey))
        label->setText(QStringLiteral("N/A"));
}

// The slot takes the new pointer before the owned copy is replaced, so the old copy is freed only
// after the bench no longer points to it. A null item empties the slot and frees the copy.
void EquipmentEntry::setBenchPassiveDevice(StandardType role, std::unique_ptr<PassiveDevice> item)
{
    auto& owned = ownedPassiveDevices[passiveSlot(role)];
    PassiveDevice*& slot = bench->passiveDeviceForType(role);
    slot = item.get();
    // The page is the only one to fill these slots; the copy it replaces is its own.
    owned = std::move(item);
}
