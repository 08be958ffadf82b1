/*
 * Tests the passive-equipment side of the equipment page, meaning the JSON file of passive device
 * lists in the app data folder. The tests cover how the page reads that file when it is built and
 * drops past-due items of the roles it shows, with one message each. They also cover when the page
 * writes the file back, and how choosing an item puts a copy on the bench. Each test builds an
 * EquipmentEntry through openPage and scripts dialogs and messages through the fixture's
 * EquipmentOperator. It then inspects the page, the Bench slots and the raw file text. Writes that
 * happen at close are seen only after the test resets page, so resets come before the file checks.
 */
#include "equipment/EquipmentEntry.h"

#include "../session/CaseName.h"
#include "EquipmentOperator.h"
#include "core/AppSettings.h"
#include "core/Paths.h"
#include "core/Preferences.h"
#include "equipment/PassiveDeviceFile.h"
#include "equipment/PassiveDialog.h"
#include "equipment/PassiveEquipmentEntry.h"
#include "equipment/PassiveEquipmentRemover.h"
#include "instruments/Bench.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Taken once when the test binary starts; every relative due date below is an offset from this
// value.
const QDate kToday = QDate::currentDate();

// Builds a stored entry with the same serializer the page uses, so the expected file contents
// match what the page writes; the last field is passed as an empty string.
QJsonObject item(const QString& model, const QString& serial, const QDate& due, bool noCal = false)
{
    return PassiveDeviceFile::itemToJson({model, serial, due, noCal, QString()});
}

// Reduces items to their model texts so that a failed comparison prints readable lists.
QStringList models(const QList<PassiveDevice>& items)
{
    QStringList texts;
    for (const PassiveDevice& d : items)
        texts << d.model;
    return texts;
}

// Includes the leading empty entry, which the page puts first in each "Device Used" combo.
QStringList comboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The whole past-due message; tests compare messages in full, so a wording change must be made
// here too.
QString pastDueMessage(const QString& model)
{
    return QStringLiteral("Passive device \"") + model +
           QStringLiteral("\" is past due for calibration and has been removed.");
}

class PassiveEquipmentTest : public ::testing::Test
{
protected:
    // Clearing the presets and deleting the file makes each test start as a new station with no
    // passive file.
    void SetUp() override
    {
        PresetSettings().clear();
        QFile::remove(path());
    }
    void TearDown() override
    {
        // A page destroyed while a test runs keeps its copies for the worker: end any pretend
        // run first.
        testRunning = false;
        page.reset();
    }

    // The same path the page reads and writes; the tests inspect or plant the file only through
    // this path.
    static QString path() { return Paths::appDataFolder() + "passiveDevices.json"; }

    // On failure, ASSERT_TRUE only returns from this helper, and the calling test goes on. QFile's
    // destructor closes the file, so the text is on disk before a page opens it.
    static void writeFile(const QByteArray& text)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // toJson uses its default indented form; the page parses any valid layout the same way.
    static void writeFile(const QJsonObject& lists) { writeFile(QJsonDocument(lists).toJson()); }
    // A missing or unreadable file gives empty text, so it compares unequal to any planted
    // content.
    static QByteArray fileText()
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Text that is not a JSON object yields an empty object, so key checks then fail instead of
    // crashing.
    static QJsonObject fileObject() { return QJsonDocument::fromJson(fileText()).object(); }

    // make_unique runs before the assignment destroys the old page. A page still held here
    // therefore writes its file only after the new page has read it. Tests reset page first
    // whenever the next page must see those writes.
    EquipmentEntry& openPage(DeviceName kind)
    {
        page = std::make_unique<EquipmentEntry>(&bench, kind, &prefs);
        return *page;
    }

    // Chooses item n (1 = the first stored) in a role's "Device Used" combo as the operator does.
    void choose(StandardType role, int n)
    {
        // An index of 0 selects the empty leading entry.
        PassiveEquipmentEntry* entry = page->passiveEntryFor(role);
        ASSERT_NE(entry, nullptr);
        entry->deviceUsedCombo->setCurrentIndex(n);
        // setCurrentIndex does not emit activated, because Qt sends that signal only for user
        // interaction. The test emits it itself to reach the page's handler.
        emit entry->deviceUsedCombo->activated(n);
    }

    // Any name other than "model" or "serial" reads the calibration-due label.
    QString label(StandardType role, const char* which) const
    {
        PassiveEquipmentEntry* entry = page->passiveEntryFor(role);
        const QString name(which);
        if (name == "model")
            return entry->modelLabel->text();
        if (name == "serial")
            return entry->serialLabel->text();
        return entry->calDueLabel->text();
    }

    EquipmentOperator prompts;
    Preferences prefs;
    bool testRunning = false; // what the page's probe answers; outlives the page
    Bench bench;
    std::unique_ptr<EquipmentEntry> page;
};

} // namespace

// KR80A shows the power-sensor and splitter roles. Items due today or earlier are dropped from
// those roles, while an item needing no calibration is kept with no date.
TEST_F(PassiveEquipmentTest, StoredItemsComeBackAndPastDueOnesOfShownRolesAreDropped)
{
    QJsonObject lists;
    lists["powerSensors"] = QJsonArray{
        item("E9304A", "MY1", kToday.addDays(1)),
        item("E9300A", "MY2", kToday), // due today: dropped
        item("8487D", "MY3", QDate(), true),
    };
    lists["splitters"] = QJsonArray{item("11667B", "S1", kToday.addDays(-3))};
    // KR80A shows no phase-noise standard: its items stay, past due or not, without a message.
    lists["phaseNoiseStandards"] = QJsonArray{item("JDLT-7", "J1", kToday.addDays(-1))};
    lists["unknownList"] = QJsonArray{item("X", "Y", kToday.addDays(5))};
    writeFile(lists);

    EquipmentEntry& shown = openPage(DeviceName::KR80A);
    EXPECT_EQ(models(shown.passiveItems(StandardType::PowerSensor)),
              (QStringList{"E9304A", "8487D"}));
    EXPECT_TRUE(shown.passiveItems(StandardType::Splitter).isEmpty());
    EXPECT_EQ(models(shown.passiveItems(StandardType::PhaseNoiseStandard)),
              (QStringList{"JDLT-7"}));
    // Two messages come in file order: the power sensor due today, then the splitter due three
    // days ago.
    EXPECT_EQ(prompts.messageTexts(),
              (QStringList{pastDueMessage("E9300A"), pastDueMessage("11667B")}));
    // Each combo entry is the model and the serial joined by a space.
    EXPECT_EQ(comboTexts(shown.passiveEntryFor(StandardType::PowerSensor)->deviceUsedCombo),
              (QStringList{"", "E9304A MY1", "8487D MY3"}));

    // Destroying the page writes the file back.
    page.reset();
    const QJsonObject written = fileObject();
    const QStringList keys = {
        "attenuators",           "calibrationKits",       "connectorGages",
        "directionalCouplerHis", "directionalCouplerLos", "phaseNoiseStandards",
        "powerDividers",         "powerSensors",          "splitters"};
    // QJsonObject::keys is sorted, so this is the nine known lists in alphabetical order.
    // "unknownList" is missing, which shows that unknown lists are not written back.
    EXPECT_EQ(written.keys(), keys);
    EXPECT_EQ(written["powerSensors"].toArray(),
              (QJsonArray{item("E9304A", "MY1", kToday.addDays(1)),
                          item("8487D", "MY3", QDate(), true)}));
    EXPECT_EQ(written["phaseNoiseStandards"].toArray(), lists["phaseNoiseStandards"].toArray());
    // The splitter list is still written, as an empty array, after its only item was dropped.
    EXPECT_EQ(written["splitters"].toArray(), QJsonArray());
    // The stored date reads back as the same date.
    EXPECT_EQ(
        PassiveDeviceFile::itemFromJson(written["powerSensors"].toArray()[0].toObject()).calDate,
        kToday.addDays(1));
}

// The language the program formats and reads dates in, for one scope (what the operator's
// station would give it).
class ProgramLocale
{
public:
    // Remembers the current default locale so that the destructor restores it, however the scope
    // ends.
    explicit ProgramLocale(QLocale::Language language) : m_before(QLocale())
    {
        QLocale::setDefault(QLocale(language));
    }
    ~ProgramLocale() { QLocale::setDefault(m_before); }
    ProgramLocale(const ProgramLocale&) = delete;
    ProgramLocale& operator=(const ProgramLocale&) = delete;

private:
    QLocale m_before;
};

// Due dates are picked in a German session and a French session, then read back in a Russian
// session.
TEST_F(PassiveEquipmentTest, DueDatesWrittenUnderTwoLanguagesReadUnderAThird)
{
    const auto addSplitter = [this](const QString& serial, const QDate& due) {
        prompts.answerDialog([=](QDialog* dialog) {
            auto* entry = dynamic_cast<PassiveDialog*>(dialog);
            EXPECT_NE(entry, nullptr);
            if (entry == nullptr)
                return int(QDialog::Rejected);
            entry->modelField->setText(QStringLiteral("11667B"));
            entry->serialField->setText(serial);
            entry->calendar->setSelectedDate(due);
            return int(QDialog::Accepted);
        });
        page->handleAddPassiveDevice(StandardType::Splitter);
        page.reset(); // the file is written when the page closes
    };
    {
        ProgramLocale german(QLocale::German);
        openPage(DeviceName::KR80A);
        addSplitter(QStringLiteral("S-DE"), QDate(2090, 3, 4));
    }
    {
        ProgramLocale french(QLocale::French);
        openPage(DeviceName::KR80A);
        addSplitter(QStringLiteral("S-FR"), QDate(2090, 11, 20));
    }
    QStringList stored;
    for (const QJsonValue& value : fileObject()["splitters"].toArray())
        stored << value.toObject()["calDate"].toString();
    // Both stored texts use English day and month names whatever the default locale was, so the
    // file form does not follow the program's language.
    EXPECT_EQ(stored, (QStringList{"Sat Mar 4 2090", "Mon Nov 20 2090"}));

    ProgramLocale russian(QLocale::Russian);
    openPage(DeviceName::KR80A);
    const QList<PassiveDevice> items = page->passiveItems(StandardType::Splitter);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].calDate, QDate(2090, 3, 4));
    EXPECT_EQ(items[1].calDate, QDate(2090, 11, 20));
    // The dates lie in 2090, so nothing is past due and no message appears.
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
}

struct StoredDateCase
{
    const char* what;
    QLocale::Language writtenIn; // AnyLanguage: the text below as it stands
    const char* text; // the stored text, or the date "yyyy-MM-dd" written in that language
    bool noCalRequired;
    QLocale::Language readIn;
    QDate read;          // invalid: the date does not read
    bool kept;           // still in the list after the page is built
    const char* message; // the start of the one message expected, empty: none
};

// Google Test calls this overload when it prints a parameter, so failure output shows only the
// case's name.
void PrintTo(const StoredDateCase& c, std::ostream* os)
{
    *os << c.what;
}

// Combining the fixture with the parameter gives each case a fresh file and cleared presets.
class StoredDueDate : public PassiveEquipmentTest,
                      public ::testing::WithParamInterface<StoredDateCase>
{
};

TEST_P(StoredDueDate, ReadsTheFixedFormFirstThenTheLanguagesAndKeepsWhatItCannotRead)
{
    const StoredDateCase& c = GetParam();
    QString text = QString::fromUtf8(c.text);
    // The pattern is the fixed form's, but the names are the language's own. For example,
    // writtenIn German turns "2090-03-04" into German abbreviated day and month names, which only
    // German reading can parse.
    if (c.writtenIn != QLocale::AnyLanguage)
        text =
            QLocale(c.writtenIn)
                .toString(QDate::fromString(text, Qt::ISODate), QStringLiteral("ddd MMM d yyyy"));
    // The item starts with an invalid date, and its calDate is then overwritten with the raw text
    // under test.
    QJsonObject stored = item("11667B", "S1", QDate(), c.noCalRequired);
    stored["calDate"] = text;
    QJsonObject lists;
    lists["splitters"] = QJsonArray{stored};
    writeFile(lists);

    ProgramLocale locale(c.readIn);
    openPage(DeviceName::KR80A);
    const QList<PassiveDevice> items = page->passiveItems(StandardType::Splitter);
    // ASSERT stops the case before items[0] is read when the item was expected to be dropped.
    ASSERT_EQ(items.size(), c.kept ? 1 : 0);
    const QStringList messages = prompts.messageTexts();
    // An empty expected message means none may appear.
    if (*c.message == '\0') {
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    } else {
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.message)))
            << messages[0].toStdString();
    }
    if (!c.kept)
        return;
    EXPECT_EQ(items[0].calDate, c.read);

    // Written back in the fixed form, or as it stood when it could not be read.
    page.reset();
    const QString written = fileObject()["splitters"].toArray()[0].toObject()["calDate"].toString();
    // Every case that keeps a readable date uses 4 March 2090, so the fixed form is this one
    // literal. Unreadable text is written back unchanged.
    EXPECT_EQ(written, c.read.isValid() ? QStringLiteral("Sat Mar 4 2090") : text);
}

// The cases show the reading order. The fixed form reads under any language, and English-named
// older text reads under Japanese. German-named text reads under German but not French, where it
// stays unread with a message. An unread date on a no-calibration item is kept silently, and a
// past fixed date is dropped as due.
INSTANTIATE_TEST_SUITE_P(
    Forms, StoredDueDate,
    ::testing::Values(
        StoredDateCase{"the fixed form under German", QLocale::AnyLanguage, "Sat Mar 4 2090", false,
                       QLocale::German, QDate(2090, 3, 4), true, ""},
        StoredDateCase{"an English station's older file under Japanese", QLocale::English,
                       "2090-03-04", false, QLocale::Japanese, QDate(2090, 3, 4), true, ""},
        StoredDateCase{"a German station's older file under German", QLocale::German, "2090-03-04",
                       false, QLocale::German, QDate(2090, 3, 4), true, ""},
        StoredDateCase{"a German station's older file under French", QLocale::German, "2090-03-04",
                       false, QLocale::French, QDate(), true,
                       "The calibration due date of passive device \"11667B\""},
        StoredDateCase{"no date at all", QLocale::AnyLanguage, "soon", false, QLocale::English,
                       QDate(), true, "The calibration due date of passive device \"11667B\""},
        StoredDateCase{"an unread date of an item needing no calibration", QLocale::AnyLanguage,
                       "bald", true, QLocale::English, QDate(), true, ""},
        StoredDateCase{"a past date in the fixed form is due", QLocale::AnyLanguage,
                       "Mon Mar 4 2024", false, QLocale::German, QDate(), false,
                       "Passive device \"11667B\" is past due for calibration"}),
    caseName<StoredDateCase>);

TEST_F(PassiveEquipmentTest, TheSharedSensorListIsReadByTheFirstPowerSensorRole)
{
    QJsonObject lists;
    lists["powerSensors"] = QJsonArray{item("E9304A", "OLD", kToday.addDays(-1))};
    writeFile(lists);
    {
        // LT390A shows roles 11-13 only: role 10 reads the list unchecked and the item stays.
        openPage(DeviceName::LT390A);
        // The item appears under the LT390A's low-band role, so these power-sensor roles share one
        // stored list.
        EXPECT_EQ(models(page->passiveItems(StandardType::PowerSensorLo)), QStringList{"E9304A"});
        EXPECT_TRUE(prompts.messageTexts().isEmpty());
        page.reset();
    }
    {
        // HW17A shows roles 12 and 13: role 10 again reads unchecked.
        openPage(DeviceName::HW17A);
        EXPECT_EQ(models(page->passiveItems(StandardType::PowerSensorHi)), QStringList{"E9304A"});
        page.reset();
    }
    {
        // KR80A shows role 10: the past-due sensor goes.
        openPage(DeviceName::KR80A);
        EXPECT_TRUE(page->passiveItems(StandardType::PowerSensor).isEmpty());
        // The past-due item is dropped only once a page shows the role that checks it.
        EXPECT_EQ(prompts.messageTexts(), QStringList{pastDueMessage("E9304A")});
    }
}

TEST_F(PassiveEquipmentTest, WithoutAFileTheListsStartEmptyAndTheFileIsCreated)
{
    openPage(DeviceName::KR80A);
    EXPECT_TRUE(page->passiveItems(StandardType::Splitter).isEmpty());
    EXPECT_EQ(comboTexts(page->passiveEntryFor(StandardType::Splitter)->deviceUsedCombo),
              QStringList{""});
    page.reset();
    const QJsonObject written = fileObject();
    // A page built with no file still writes all nine lists, each as an empty array.
    EXPECT_EQ(written.size(), 9);
    for (const QString& key : written.keys())
        EXPECT_EQ(written[key].toArray(), QJsonArray()) << key.toStdString();
}

TEST_F(PassiveEquipmentTest, AFileThatDoesNotParseIsReportedAndKept)
{
    // One character over PassiveDeviceFile::longestText; the expected messages give that limit as
    // 256.
    const QByteArray longSerial(PassiveDeviceFile::longestText + 1, '7');
    const struct
    {
        QByteArray text;
        const char* why; // what the message says of it
    } cases[] = {
        {"{\"powerSensors\": [ {\"modelString\": ", " at offset "},
        {"[1, 2, 3]", "the file holds no JSON object"},
        {"{\"splitters\": {\"modelString\": \"S1\"}}", "\"splitters\" is not a list"},
        {"{\"attenuators\": [{\"modelString\": \"A\"}, 7]}",
         "\"attenuators\" item 2 is not an item"},
        {"{\"powerSensors\": [{\"modelString\": \"8481A\", \"serialString\": \"" + longSerial +
             "\"}]}",
         "\"powerSensors\" item 1: \"serialString\" is not a text of at most 256 characters"},
        {"{\"powerSensors\": [{\"modelString\": 8481}]}",
         "\"powerSensors\" item 1: \"modelString\" is not a text of at most 256 characters"},
        {"{\"calibrationKits\": [{\"calDate\": null}]}",
         "\"calibrationKits\" item 1: \"calDate\" is not a text of at most 256 characters"},
        {"{\"connectorGages\": [{\"noCalRequired\": \"yes\"}]}",
         "\"connectorGages\" item 1: \"noCalRequired\" is not true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Clearing before each case makes count() and last() refer to this case's message only.
        prompts.clear();
        writeFile(c.text);
        openPage(DeviceName::KR80A);
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().title, "Passive Equipment");
        EXPECT_TRUE(prompts.last().text.contains(path()));
        EXPECT_TRUE(prompts.last().text.contains(QLatin1String(c.why))) << prompts.last().text;
        // No dialog answer is scripted, so the add does nothing; the call only checks that adding
        // on an unparsed file writes nothing.
        page->handleAddPassiveDevice(StandardType::Splitter); // nothing to add: unscripted
        page.reset();
        // The planted text survives byte for byte, so a file that does not parse is never
        // overwritten.
        EXPECT_EQ(fileText(), c.text);
    }
}

TEST_F(PassiveEquipmentTest, ChoosingAnItemPutsACopyOnTheBench)
{
    QJsonObject lists;
    lists["powerSensors"] =
        QJsonArray{item("E9304A", "MY1", kToday.addDays(10)), item("8487D", "MY3", QDate(), true)};
    writeFile(lists);
    EquipmentEntry& shown = openPage(DeviceName::KR80A);
    QSignalSpy updated(&shown, &EquipmentEntry::equipmentUpdated);
    // The page's list of passive items is found by object name; its first row's colour is checked
    // once a sensor is chosen.
    auto* passiveList = shown.findChild<QListWidget*>(QStringLiteral("passiveList"));

    // The empty first item chooses nothing.
    choose(StandardType::PowerSensor, 0);
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::PowerSensor), nullptr);
    EXPECT_EQ(updated.count(), 0);

    // Index 2 is the second stored item, 8487D, because index 0 is the empty entry.
    choose(StandardType::PowerSensor, 2);
    const PassiveDevice* active = bench.passiveDeviceForType(StandardType::PowerSensor);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->model, "8487D");
    // An item needing no calibration shows "NCR" in place of a date.
    EXPECT_EQ(label(StandardType::PowerSensor, "calDue"), "NCR");
    EXPECT_EQ(label(StandardType::PowerSensor, "serial"), "MY3");
    // After a choice the combo returns to its empty entry; the choice shows in the labels and on
    // the bench.
    EXPECT_EQ(shown.passiveEntryFor(StandardType::PowerSensor)->deviceUsedCombo->currentIndex(), 0);
    // Only a real choice emits equipmentUpdated; the empty entry at index 0 did not.
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(passiveList->item(0)->foreground().color(), QColor(Qt::darkGreen));

    choose(StandardType::PowerSensor, 1);
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::PowerSensor)->model, "E9304A");
    // A dated item shows its due date in Qt::TextDate form.
    EXPECT_EQ(label(StandardType::PowerSensor, "calDue"),
              kToday.addDays(10).toString(Qt::TextDate));

    // Not while a test runs.
    testRunning = true;
    // The probe is installed after the page was built and reads testRunning through the captured
    // fixture.
    shown.setTestRunningProbe([this] { return testRunning; });
    // Calling the handler directly with index 2 while a run is reported leaves the earlier choice,
    // E9304A, on the bench.
    shown.handleActivatePassiveDevice(StandardType::PowerSensor, 2);
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::PowerSensor)->model, "E9304A");
}

TEST_F(PassiveEquipmentTest, RemovingTheActiveItemEmptiesTheBenchSlot)
{
    QJsonObject lists;
    lists["splitters"] = QJsonArray{item("11667B", "S1", kToday.addDays(10)),
                                    item("11667C", "S2", kToday.addDays(20))};
    writeFile(lists);
    EquipmentEntry& shown = openPage(DeviceName::KR80A);
    choose(StandardType::Splitter, 2);
    PassiveEquipmentEntry* entry = shown.passiveEntryFor(StandardType::Splitter);

    // A remover closed without a selection removes nothing.
    prompts.answer(ScriptedPrompts::Answer{});
    entry->removeButton->click();
    EXPECT_EQ(shown.passiveItems(StandardType::Splitter).size(), 2);

    // Removing another item leaves the active one.
    QSignalSpy updated(&shown, &EquipmentEntry::equipmentUpdated);
    // Returns a dialog answer that selects the given row in the remover's list and accepts.
    const auto removeRow = [](int row) {
        return [row](QDialog* dialog) {
            EXPECT_NE(dynamic_cast<PassiveEquipmentRemover*>(dialog), nullptr);
            dialog->findChild<QListWidget*>()->setCurrentRow(row);
            return int(QDialog::Accepted);
        };
    };
    // Row 0 is 11667B, while the active item is 11667C.
    prompts.answerDialog(removeRow(0));
    entry->removeButton->click();
    EXPECT_EQ(models(shown.passiveItems(StandardType::Splitter)), QStringList{"11667C"});
    ASSERT_NE(bench.passiveDeviceForType(StandardType::Splitter), nullptr);
    EXPECT_EQ(label(StandardType::Splitter, "model"), "11667C");
    EXPECT_EQ(updated.count(), 1);

    // Index 0 is now the active 11667C, so removing it clears the bench slot, resets the labels to
    // "N/A" and emits a second update.
    shown.handleRemovePassiveDevice(StandardType::Splitter, 0);
    EXPECT_TRUE(shown.passiveItems(StandardType::Splitter).isEmpty());
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::Splitter), nullptr);
    EXPECT_EQ(label(StandardType::Splitter, "model"), "N/A");
    EXPECT_EQ(label(StandardType::Splitter, "serial"), "N/A");
    EXPECT_EQ(label(StandardType::Splitter, "calDue"), "N/A");
    EXPECT_EQ(comboTexts(entry->deviceUsedCombo), QStringList{""});
    EXPECT_EQ(updated.count(), 2);
}

TEST_F(PassiveEquipmentTest, AddingTakesOnlyCompleteItemsWithAFutureDate)
{
    EquipmentEntry& shown = openPage(DeviceName::KR80A);
    const auto fill = [](const QString& model, const QString& serial, const QDate& date,
                         bool noCal) {
        return [=](QDialog* dialog) {
            auto* entry = dynamic_cast<PassiveDialog*>(dialog);
            EXPECT_NE(entry, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Add Power Splitter");
            entry->modelField->setText(model);
            entry->serialField->setText(serial);
            entry->calendar->setSelectedDate(date);
            entry->noCalCheck->setChecked(noCal);
            EXPECT_EQ(entry->calendar->isEnabled(), !noCal);
            return int(QDialog::Accepted);
        };
    };
    // The four answers are used in order: one with no serial, one due today, one complete, and one
    // with no calibration dated today.
    prompts.answerDialog(fill("11667B", "", kToday.addDays(9), false));
    prompts.answerDialog(fill("11667B", "S1", kToday, false));
    prompts.answerDialog(fill("11667B", "S1", kToday.addDays(9), false));
    prompts.answerDialog(fill("11667C", "S2", kToday, true));
    PassiveEquipmentEntry* entry = shown.passiveEntryFor(StandardType::Splitter);
    // Each click takes the next scripted answer; only the third and fourth entries are stored.
    for (int i = 0; i < 4; ++i)
        entry->addButton->click();

    const QList<PassiveDevice> items = shown.passiveItems(StandardType::Splitter);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].calDate, kToday.addDays(9));
    // A no-calibration item is stored with no date, even though today was selected.
    EXPECT_FALSE(items[1].calDate.isValid());
    EXPECT_TRUE(items[1].noCalRequired);
    EXPECT_EQ(comboTexts(entry->deviceUsedCombo), (QStringList{"", "11667B S1", "11667C S2"}));
    // Adding chooses nothing.
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::Splitter), nullptr);
}

// Done on an incomplete entry says what is missing and keeps what was typed; the dialog opens on
// a due date it accepts and shows its whole title and check box.
TEST_F(PassiveEquipmentTest, DoneOnAnIncompleteEntrySaysWhatIsMissing)
{
    EquipmentEntry& shown = openPage(DeviceName::KR80A);
    bool stayedOpen = false;
    prompts.answerDialog([&](QDialog* dialog) {
        auto* entry = dynamic_cast<PassiveDialog*>(dialog);
        EXPECT_NE(entry, nullptr);
        if (entry == nullptr)
            return int(QDialog::Rejected);
        // The dialog opens one year ahead, a date it accepts without any change.
        EXPECT_EQ(entry->calendar->selectedDate(), kToday.addYears(1));
        EXPECT_GE(entry->noCalCheck->width(), entry->noCalCheck->sizeHint().width());
        EXPECT_GE(entry->width(), entry->fontMetrics().horizontalAdvance(entry->windowTitle()));
        entry->modelField->setText(QStringLiteral("11667B"));
        // A serial of only spaces counts as missing.
        entry->serialField->setText(QStringLiteral("  "));
        entry->calendar->setSelectedDate(kToday);
        entry->accept(); // Done
        // Done on the incomplete entry leaves the result unaccepted and the dialog open, with the
        // typed model kept for the second try.
        stayedOpen = entry->result() != QDialog::Accepted;
        entry->serialField->setText(QStringLiteral("S9"));
        entry->calendar->setSelectedDate(kToday.addDays(30));
        entry->accept();
        return entry->result();
    });
    shown.passiveEntryFor(StandardType::Splitter)->addButton->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(prompts.messageTexts(),
              QStringList{"The device is not added: enter a serial number, a calibration due date "
                          "after today, or \"No Cal Required\"."});
    EXPECT_EQ(models(shown.passiveItems(StandardType::Splitter)), QStringList{"11667B"});
}

// The operator adds a splitter; the program is then killed with its page still open (SIGKILL,
// in a child process): the next start has the splitter.
TEST_F(PassiveEquipmentTest, AnItemAddedIsThereAfterTheProgramIsKilled)
{
    // The pipe lets the child report that the add finished before the parent kills it. The child
    // never destroys its page, so the splitter must have reached the file during the add itself.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ends[0]);
        EquipmentEntry& shown = openPage(DeviceName::KR80A);
        // No date is set here, so the dialog's starting date one year ahead is used.
        prompts.answerDialog([](QDialog* dialog) {
            auto* entry = dynamic_cast<PassiveDialog*>(dialog);
            entry->modelField->setText(QStringLiteral("11667B"));
            entry->serialField->setText(QStringLiteral("S-KILL"));
            return int(QDialog::Accepted);
        });
        shown.passiveEntryFor(StandardType::Splitter)->addButton->click();
        const char added = 1;
        // _exit skips destructors, so a failed write cannot close the page; the parent then
        // reports that nothing was added.
        if (write(ends[1], &added, 1) != 1)
            _exit(2);
        // Keeps the child, and its open page, alive until the SIGKILL arrives.
        for (;;)
            pause();
    }
    close(ends[1]);
    pollfd wait{ends[0], POLLIN, 0};
    char added = 0;
    // Waits at most 30 seconds for the child's single byte.
    const bool done = poll(&wait, 1, 30000) == 1 && read(ends[0], &added, 1) == 1;
    // The child is killed whether or not it reported, so it never outlives the test.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ends[0]);
    ASSERT_TRUE(done) << "the child never added the splitter";
    // Confirms that the child ended by the signal and not by an exit.
    ASSERT_TRUE(WIFSIGNALED(status));

    // The parent never opened a page before this, so this page reads only what the killed child
    // left on disk.
    EquipmentEntry& nextStart = openPage(DeviceName::KR80A);
    const QList<PassiveDevice> items = nextStart.passiveItems(StandardType::Splitter);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].serial, "S-KILL");
    // A removal is stored at once too.
    nextStart.handleRemovePassiveDevice(StandardType::Splitter, 0);
    // The file is read while the page is still open, so the removal was written at once and not at
    // close.
    EXPECT_TRUE(fileObject()["splitters"].toArray().isEmpty());
}

TEST_F(PassiveEquipmentTest, ConnectChoosesTheFirstStoredItemsWhenAskedTo)
{
    QJsonObject lists;
    lists["powerSensors"] = QJsonArray{item("E9304A", "MY1", kToday.addDays(10))};
    lists["attenuators"] = QJsonArray{item("8493C", "A1", kToday.addDays(10)),
                                      item("8493C", "A2", kToday.addDays(10))};
    writeFile(lists);
    // The preference is set before the page is built, so Connect sees it.
    prefs.isAutoconnectPassiveEquip = true;
    EquipmentEntry& shown = openPage(DeviceName::LT390A);
    shown.findChild<QPushButton*>(QStringLiteral("connectButton"))->click();

    // The one stored sensor fills all three sensor roles the LT390A shows.
    for (StandardType role : {StandardType::PowerSensorFull, StandardType::PowerSensorLo,
                              StandardType::PowerSensorHi}) {
        ASSERT_NE(bench.passiveDeviceForType(role), nullptr);
        EXPECT_EQ(bench.passiveDeviceForType(role)->serial, "MY1");
    }
    ASSERT_NE(bench.passiveDeviceForType(StandardType::Attenuator), nullptr);
    // The first stored attenuator is taken; the splitter slot stays empty because the file has no
    // splitters.
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::Attenuator)->serial, "A1");
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::Splitter), nullptr);
    // Roles the page does not show stay empty.
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::PowerSensor), nullptr);

    // Removing the sensor through one role empties only that role's slot.
    shown.handleRemovePassiveDevice(StandardType::PowerSensorLo, 0);
    // Each role holds its own copy on the bench, so removing through one role leaves the others.
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::PowerSensorLo), nullptr);
    EXPECT_NE(bench.passiveDeviceForType(StandardType::PowerSensorHi), nullptr);

    page.reset();
    // Destroying the page empties the bench slots it filled.
    EXPECT_EQ(bench.passiveDeviceForType(StandardType::PowerSensorHi), nullptr);
}
