// The stored passive-equipment list as the Equipment page reads it, at and past its bounds: a
// file or a text too long to be a station's own is refused with the page's warning, and the
// lists and the file stay as they were.
#include "equipment/EquipmentEntry.h"

#include "EquipmentOperator.h"
#include "core/AppSettings.h"
#include "core/Paths.h"
#include "core/Preferences.h"
#include "equipment/PassiveDeviceFile.h"
#include "equipment/PassiveDialog.h"
#include "equipment/PassiveEquipmentEntry.h"
#include "instruments/Bench.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A year past today's date, taken once when the test binary starts, so that every case writes and
// compares the very same day.
const QDate kDue = QDate::currentDate().addYears(1);

// A list holding one splitter with these texts, padded with blanks to `size` bytes when given.
QByteArray splitterFile(const QString& model, const QString& serial, const QString& calDate,
                        qint64 size = 0)
{
    // The keys are the ones the page's warnings name ("modelString", "serialString", "calDate"),
    // so each text case below can point its expected warning at one field.
    QJsonObject item{{"modelString", model},
                     {"serialString", serial},
                     {"calDate", calDate},
                     {"noCalRequired", false}};
    // Trailing blanks keep the JSON valid while fixing its byte size: a 180-byte document asked
    // for 200 bytes gains 20 spaces. A size of 0, or one below the document's own, leaves the
    // document as it is.
    QByteArray text = QJsonDocument(QJsonObject{{"splitters", QJsonArray{item}}}).toJson();
    if (size > text.size())
        text.append(QByteArray(int(size - text.size()), ' '));
    return text;
}

// Each test starts with no presets and no list file; path() is where the page both reads the list
// and writes it back.
class PassiveFileBounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PresetSettings().clear();
        QFile::remove(path());
    }

    static QString path() { return Paths::appDataFolder() + PassiveDeviceFile::fileName(); }

    static void writeFile(const QByteArray& text)
    {
        QFile file(path());
        // ASSERT_* in a void helper returns only from the helper, so a failed write is recorded
        // but the calling test goes on running.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }
    static QByteArray fileText()
    {
        QFile file(path());
        // A missing or unreadable file gives empty bytes, which never equal a case's text, so a
        // deleted file fails the comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Assigning over a live page builds the new page before the old one is destroyed, so the old
    // page's write would land after the new page's read; reset the old page first when that order
    // matters.
    void openPage() { page = std::make_unique<EquipmentEntry>(&bench, DeviceName::KR80A, &prefs); }

    QStringList splitterCombo() const
    {
        const QComboBox* combo = page->passiveEntryFor(StandardType::Splitter)->deviceUsedCombo;
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // Members are destroyed in reverse order, so the page goes first and writes its list while
    // prompts, prefs and bench still exist.
    EquipmentOperator prompts;
    Preferences prefs;
    Bench bench;
    std::unique_ptr<EquipmentEntry> page;
};

} // namespace

TEST_F(PassiveFileBounds, AFileOrATextPastItsBoundIsRefusedAndNothingChanges)
{
    const qint64 largest = PassiveDeviceFile::largestFile;
    const QString date = PassiveDeviceFile::dateText(kDue);
    // About 100 KB of JSON, so only the text bound, not the file bound, can refuse these three
    // cases.
    const QString huge(100000, QLatin1Char('x')); // within the file's bound, far past a text's
    const struct
    {
        const char* what;
        QByteArray text;
        const char* why; // what the warning says of it
    } cases[] = {
        {"file one byte past its bound", splitterFile("11667B", "S1", date, largest + 1),
         "the file is larger than 1 MB"},
        {"file of 8 MB", splitterFile("11667B", "S1", date, 8 * largest),
         "the file is larger than 1 MB"},
        {"model", splitterFile(huge, "S1", date),
         "\"splitters\" item 1: \"modelString\" is not a text of at most 256 characters"},
        {"serial", splitterFile("11667B", huge, date),
         "\"splitters\" item 1: \"serialString\" is not a text of at most 256 characters"},
        {"due date", splitterFile("11667B", "S1", huge),
         "\"splitters\" item 1: \"calDate\" is not a text of at most 256 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so that the count and last() see only this page's prompts.
        prompts.clear();
        writeFile(c.text);
        openPage();
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().title, "Passive Equipment");
        EXPECT_TRUE(prompts.last().text.contains(path()));
        EXPECT_TRUE(prompts.last().text.contains(QLatin1String(c.why))) << prompts.last().text;
        EXPECT_TRUE(page->passiveItems(StandardType::Splitter).isEmpty());
        // Only the blank entry is left, the same as an empty list.
        EXPECT_EQ(splitterCombo(), QStringList{""});
        page.reset(); // a page that closes writes the list, unless it could not read it
        // Byte for byte, padding included: the refused file was neither rewritten nor emptied.
        EXPECT_EQ(fileText(), c.text);
    }
}

TEST_F(PassiveFileBounds, AFileAndItsTextsAtTheirBoundsAreRead)
{
    // The bound is counted in characters, so this model passes at twice as many bytes as
    // characters.
    const QString model(PassiveDeviceFile::longestText, QChar(0x00B5)); // two bytes each
    const QString serial(PassiveDeviceFile::longestText, QLatin1Char('7'));
    // The padded date is still expected to read back as kDue, so trailing blanks within the bound
    // do not spoil it.
    const QString date = PassiveDeviceFile::dateText(kDue).leftJustified(
        PassiveDeviceFile::longestText, QLatin1Char(' '));
    const QByteArray text = splitterFile(model, serial, date, PassiveDeviceFile::largestFile);
    // Guards the padding: had the texts pushed the document past largestFile, no blanks would be
    // added and the test would be reading an oversized file.
    ASSERT_EQ(text.size(), PassiveDeviceFile::largestFile);
    writeFile(text);
    openPage();
    EXPECT_EQ(prompts.count(), 0);
    const QList<PassiveDevice> items = page->passiveItems(StandardType::Splitter);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].model, model);
    EXPECT_EQ(items[0].serial, serial);
    EXPECT_EQ(items[0].calDate, kDue);
    // A combo entry is the model and the serial joined by one space, after the blank first entry.
    EXPECT_EQ(splitterCombo(), (QStringList{"", model + ' ' + serial}));
}

// What the operator types is what the list reads back: the dialog takes no longer text.
TEST_F(PassiveFileBounds, ADialogEntryTooLongForTheListIsCutToItsBound)
{
    openPage();
    prompts.answerDialog([](QDialog* dialog) {
        auto* entry = dynamic_cast<PassiveDialog*>(dialog);
        EXPECT_NE(entry, nullptr);
        // The failed expectation is already recorded; rejecting adds no entry, so the checks below
        // fail plainly instead of crashing.
        if (entry == nullptr)
            return int(QDialog::Rejected);
        entry->modelField->setText(QString(300, QLatin1Char('M')));
        entry->serialField->setText(QString(300, QLatin1Char('S')));
        entry->calendar->setSelectedDate(kDue);
        return int(QDialog::Accepted);
    });
    page->handleAddPassiveDevice(StandardType::Splitter);
    // Destroying the page writes the list, which the next page then reads back.
    page.reset();

    openPage();
    EXPECT_EQ(prompts.count(), 1); // the dialog; no warning
    const QList<PassiveDevice> items = page->passiveItems(StandardType::Splitter);
    ASSERT_EQ(items.size(), 1);
    // Every character is the same, so this checks only the length after the cut, not which end was
    // kept.
    EXPECT_EQ(items[0].model, QString(PassiveDeviceFile::longestText, QLatin1Char('M')));
    EXPECT_EQ(items[0].serial, QString(PassiveDeviceFile::longestText, QLatin1Char('S')));
}
