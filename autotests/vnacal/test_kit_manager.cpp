// The calibration-kit manager on real kit files: names refused and taken, system kits kept
// read-only, kits listed by connector, kits past their bounds, and files written only by what the
// operator accepts.
#include "ScriptedPrompts.h"

#include "core/Paths.h"
#include "vnacal/editors/CalKitEditor.h"
#include "vnacal/editors/CalKitWizard.h"
#include "vnacal/editors/EditorPreferences.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The factory kit's row as tableRows formats it (name | connector | description | kind); every
// listing checked here starts with it and shows no other system kit.
const QString kFactoryKitRow = QStringLiteral("Factory Kit | 3.5mm | Factory 3.5mm kit | System");

// An unreadable or absent file yields a marker instead of an empty array, so comparing it with a
// file's original bytes fails visibly rather than matching an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Truncate makes a rewrite of the same path replace all earlier content, which the loops that
// reuse one kit path rely on; the ASSERT ends only this helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A minimal version-1 kit; the connector is written as a raw number so cases can give values no
// connector has, such as 42 or -5.
QByteArray kitBytes(const char* description, int connector)
{
    return QByteArray("[CalKit]\nVersion=1\nDescription=") + description +
           "\nConnector=" + QByteArray::number(connector) + "\n";
}

// A kit of one data standard whose texts have the lengths given.
QByteArray kitTexts(int description, int standardDescription, int dataFileName)
{
    // Each text repeats one letter ('d', 's', 'f'), so the expected text can be rebuilt as
    // QString(n, letter) from its length alone.
    return "[CalKit]\nVersion=1\nDescription=" + QByteArray(description, 'd') +
           "\nConnector=3\nStandards\\1\\ID=1\nStandards\\1\\Type=4\n"
           "Standards\\1\\Description=" +
           QByteArray(standardDescription, 's') +
           "\nStandards\\1\\DataFileName=" + QByteArray(dataFileName, 'f') +
           "\nStandards\\size=1\n";
}

// `bytes` grown to `size` bytes by a group the kit reader never looks at.
QByteArray paddedTo(QByteArray bytes, qint64 size)
{
    bytes += "[Padding]\nx=";
    // The -1 reserves room for the closing newline, so the result is exactly `size` bytes: with 30
    // bytes after "x=" and size 40, nine 'p' plus '\n' give 40.
    bytes += QByteArray(int(size - bytes.size() - 1), 'p');
    bytes += '\n';
    return bytes;
}

// Reads the table cell by cell, so every cell must hold an item; rows are compared as joined
// strings to make a mismatch readable.
QStringList tableRows(const CalKitWizard& wizard)
{
    QStringList rows;
    const QTableWidget* table = wizard.table();
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// A message box answered with the given button role; its title and text are kept.
ScriptedPrompts::Answer keptBox(QStringList* shown)
{
    // Records "title | text" of a message box, or a marker with the dialog's title for any other
    // dialog, so an unexpected dialog shows up as a mismatch; it accepts whatever it is given.
    ScriptedPrompts::Answer a;
    a.fillIn = [shown](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        *shown << (box != nullptr ? box->windowTitle() + QStringLiteral(" | ") + box->text()
                                  : QStringLiteral("<not a box: %1>").arg(dialog->windowTitle()));
        return static_cast<int>(QDialog::Accepted);
    };
    return a;
}

// Each case works in a user-kit folder of its own.
class KitManager : public ::testing::Test
{
protected:
    // Points the user-kit folder preference at the fresh temporary folder, so each case lists only
    // the system kits and the files it writes itself.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        setPreference(kUserCalKitDirectoryKey, m_folder.path());
    }
    void TearDown() override
    {
        // Removes the folder key from the editor's preferences file, so no later case inherits
        // this case's temporary folder.
        QSettings(Paths::editorDataFolder() + QStringLiteral("Preferences.ini"),
                  QSettings::IniFormat)
            .remove(kUserCalKitDirectoryKey);
    }

    // A user kit is the file named after the kit with the .skt suffix in the chosen folder.
    QString kitPath(const QString& name) const { return m_folder.filePath(name + ".skt"); }
    // Searches the wizard's kit list by name and gives -1 when absent; tests select table rows by
    // this index, so list order and table order must agree.
    int rowOf(const CalKitWizard& wizard, const QString& name) const
    {
        for (int row = 0; row < wizard.kitList().size(); ++row) {
            if (wizard.kitList().at(row).name == name)
                return row;
        }
        return -1;
    }

    // Removed with its contents when the fixture is destroyed, which cleans up every kit a case
    // writes.
    QTemporaryDir m_folder;
    // Holds the answers queued for the dialogs the code under test opens, and a record of what
    // each dialog asked.
    ScriptedPrompts m_prompts;
};

TEST_F(KitManager, AddsAUserKitToTheDataFolderByDefault)
{
    // Clearing the preference early makes the add fall back to the editor data folder; that folder
    // outlives the case, so the kit file is removed both before and after.
    TearDown(); // no folder chosen
    const QString path = Paths::editorDataFolder() + QStringLiteral("Kit A.skt");
    QFile::remove(path);
    m_prompts.answerText(QStringLiteral("Kit A"));
    CalKitWizard wizard;
    wizard.addCalKitPressed();
    EXPECT_EQ(m_prompts.asked().at(0).title, QStringLiteral("Enter Name"));
    EXPECT_EQ(m_prompts.asked().at(0).text, QStringLiteral("Enter calibration kit name"));
    EXPECT_EQ(m_prompts.asked().at(0).proposed, QStringLiteral("Cal Kit Name"));
    EXPECT_TRUE(QFile::exists(path));
    // A new kit with nothing but a name lists as 2.4mm with "No description".
    EXPECT_EQ(tableRows(wizard),
              (QStringList{kFactoryKitRow, "Kit A | 2.4mm | No description | User"}));
    QFile::remove(path);
}

TEST_F(KitManager, AddRefusesInvalidAndTakenNames)
{
    // Connector 42 keeps this kit out of the table, yet its file still makes the name taken.
    writeBytes(kitPath(QStringLiteral("Hidden")), kitBytes("hidden by its connector", 42));
    const QByteArray hidden = fileBytes(kitPath(QStringLiteral("Hidden")));
    const QString invalid = QStringLiteral(
        "Error | Invalid file name.\nPlease use letters, numbers, spaces, and underscores only.");
    const QString taken =
        QStringLiteral("Warning | Cal kit with this name already exists, aborting.");
    const struct
    {
        const char* name;
        QString shown;
    } cases[] = {{" a", invalid},  {"a ", invalid},   {"a.b", invalid},       {"a/b", invalid},
                 {"a#b", invalid}, {"../x", invalid}, {"Factory Kit", taken}, {"Hidden", taken}};
    CalKitWizard wizard;
    for (const auto& c : cases) {
        QStringList shown;
        // Each case queues a name and one box answer; exactly one box, with exactly this text,
        // must appear.
        m_prompts.answerText(QString::fromUtf8(c.name)).answer(keptBox(&shown));
        wizard.addCalKitPressed();
        EXPECT_EQ(shown, QStringList{c.shown}) << c.name;
    }
    // Only the pre-existing file remains and its bytes are unchanged: no refused name wrote or
    // overwrote anything, inside or outside the folder.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"Hidden.skt"});
    EXPECT_EQ(fileBytes(kitPath(QStringLiteral("Hidden"))), hidden);
    EXPECT_FALSE(QFile::exists(QDir(m_folder.path()).filePath("../x.skt")));
    EXPECT_EQ(tableRows(wizard), QStringList{kFactoryKitRow});

    // Parentheses, hyphens, underscores and non-ASCII letters are accepted despite the wording of
    // the invalid-name message.
    m_prompts.answerText(QStringLiteral("Kit (b)-c_1 ä"));
    wizard.addCalKitPressed();
    EXPECT_TRUE(QFile::exists(kitPath(QStringLiteral("Kit (b)-c_1 ä"))));
}

TEST_F(KitManager, WithoutARowTheKitActionsTellTheOperator)
{
    using Action = void (CalKitWizard::*)();
    CalKitWizard wizard;
    // Each action is called through a member pointer with no row selected, and each must show the
    // same information box.
    for (Action action : {&CalKitWizard::editCalKitPressed, &CalKitWizard::copyCalKitPressed,
                          &CalKitWizard::deleteCalKitPressed}) {
        QStringList shown;
        m_prompts.answer(keptBox(&shown));
        (wizard.*action)();
        EXPECT_EQ(shown, QStringList{"Information | No cal kit selected"});
    }
}

TEST_F(KitManager, SystemKitsAreReadOnlyAndCopyToUserKits)
{
    CalKitWizard wizard;
    // The factory kit is listed first, so row 0 is the system kit in the steps below.
    ASSERT_EQ(rowOf(wizard, QStringLiteral("Factory Kit")), 0);
    wizard.table()->selectRow(0);
    QStringList shown;
    m_prompts.answer(keptBox(&shown));
    wizard.deleteCalKitPressed();
    m_prompts.answer(keptBox(&shown));
    wizard.editCalKitPressed();
    EXPECT_EQ(shown, (QStringList{"Warning | Cannot delete system calibration kit.",
                                  "Error | Cannot edit system cal kit.\nCreate a copy of the cal "
                                  "kit prior to editing."}));

    wizard.table()->selectRow(0);
    m_prompts.answerText(QStringLiteral("Mine"));
    wizard.copyCalKitPressed();
    // Copying proposes the source name with "-Copy" appended; the operator's answer "Mine"
    // replaces it.
    EXPECT_EQ(m_prompts.last().proposed, QStringLiteral("Factory Kit-Copy"));
    // The copy keeps the system kit's connector and description but lists as a user kit.
    EXPECT_EQ(tableRows(wizard),
              (QStringList{kFactoryKitRow, "Mine | 3.5mm | Factory 3.5mm kit | User"}));
}

TEST_F(KitManager, CopyChecksTheNameAsAddDoes)
{
    // Connector 5 is written here; only the name checks matter in this case.
    writeBytes(kitPath(QStringLiteral("Mine")), kitBytes("mine", 5));
    CalKitWizard wizard;
    wizard.table()->selectRow(rowOf(wizard, QStringLiteral("Mine")));
    QStringList shown;
    m_prompts.answerText(QStringLiteral("../x")).answer(keptBox(&shown));
    wizard.copyCalKitPressed();
    m_prompts.answerText(QStringLiteral("Factory Kit")).answer(keptBox(&shown));
    wizard.copyCalKitPressed();
    // Both copies are refused with the same messages add gives, and no file besides the source
    // appears in or beside the folder.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error | Invalid file name.")))
        << shown[0].toStdString();
    EXPECT_EQ(shown[1],
              QStringLiteral("Warning | Cal kit with this name already exists, aborting."));
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"Mine.skt"});
    EXPECT_FALSE(QFile::exists(QDir(m_folder.path()).filePath("../x.skt")));
}

TEST_F(KitManager, DeleteAsksFirst)
{
    writeBytes(kitPath(QStringLiteral("Mine")), kitBytes("mine", 5));
    CalKitWizard wizard;
    const int row = rowOf(wizard, QStringLiteral("Mine"));
    wizard.table()->selectRow(row);
    // Answering No to the confirmation leaves the file in place; only Yes removes both the file
    // and its row.
    m_prompts.answer(QMessageBox::No);
    wizard.deleteCalKitPressed();
    EXPECT_EQ(m_prompts.last().text,
              QStringLiteral("Are you sure you want to delete cal kit with name Mine?"));
    EXPECT_TRUE(QFile::exists(kitPath(QStringLiteral("Mine"))));
    wizard.table()->selectRow(row);
    m_prompts.answer(QMessageBox::Yes);
    wizard.deleteCalKitPressed();
    EXPECT_FALSE(QFile::exists(kitPath(QStringLiteral("Mine"))));
    EXPECT_EQ(tableRows(wizard), QStringList{kFactoryKitRow});
}

TEST_F(KitManager, EditWritesOnlyWhatTheEditorSaves)
{
    const QString path = kitPath(QStringLiteral("Mine"));
    // The extra group lies outside the kit's own keys, to show whether a save keeps or drops it.
    writeBytes(path, kitBytes("mine", 3) + "[Stray]\nKey=1\n");
    const QByteArray original = fileBytes(path);
    // editKitFile is driven directly on entry 0 of a hand-built list, without a wizard.
    QList<KitListEntry> list = {KitListEntry{QStringLiteral("Mine"), QString(), 3, path, false}};

    ScriptedPrompts::Answer cancel;
    cancel.accepted = false;
    m_prompts.answer(cancel);
    editKitFile(list, 0);
    // A rejected editor leaves the file byte for byte as it was.
    EXPECT_EQ(fileBytes(path), original);

    QString editedTitle;
    ScriptedPrompts::Answer save;
    // Rejects any dialog that is not the kit editor; otherwise sets every line edit to "saved" and
    // accepts.
    save.fillIn = [&editedTitle](QDialog* dialog) {
        auto* editor = qobject_cast<CalKitEditor*>(dialog);
        if (editor == nullptr)
            return static_cast<int>(QDialog::Rejected);
        editedTitle = editor->windowTitle();
        for (QLineEdit* edit : editor->findChildren<QLineEdit*>())
            edit->setText(QStringLiteral("saved"));
        return static_cast<int>(QDialog::Accepted);
    };
    m_prompts.answer(save);
    editKitFile(list, 0);
    EXPECT_EQ(editedTitle, QStringLiteral("Cal Kit Editor"));
    // The saved description changes, the connector survives, and the extra group is gone, so a
    // save rewrites the file from the kit rather than patching it.
    const QSettings saved(path, QSettings::IniFormat);
    EXPECT_EQ(saved.value("CalKit/Description").toString(), QStringLiteral("saved"));
    EXPECT_EQ(saved.value("CalKit/Connector").toInt(), 3);
    EXPECT_FALSE(saved.contains("Stray/Key"));
}

TEST_F(KitManager, AnUnreadableKitIsNotEditedAndTheMessageSaysWhy)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* why; // after the file's name
    } cases[] = {
        {"a newer version", "[CalKit]\nVersion=2\nDescription=newer\nConnector=5\n", ""},
        {"an unknown connector", kitBytes("odd", -5),
         ": CalKit/Connector is not a known connector"},
        {"an unknown type", kitBytes("odd", 5) + "Standards\\1\\Type=99\nStandards\\size=1\n",
         ": CalKit/Standards/1/Type is not a whole number from 0 to 4"},
        {"a delay that is no number",
         kitBytes("odd", 5) + "Standards\\1\\Delay=nan\nStandards\\size=1\n",
         ": CalKit/Standards/1/Delay is not a finite number"},
        {"an infinite capacitance",
         kitBytes("odd", 5) + "Standards\\1\\C0=inf\nStandards\\size=1\n",
         ": CalKit/Standards/1/C0 is not a finite number"},
        {"a count beyond an int", kitBytes("odd", 5) + "Standards\\size=2147483648\n",
         ": CalKit/Standards/size is not a count from 0 to 65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses one path; writeBytes truncates, so no earlier case's bytes remain.
        const QString path = kitPath(QStringLiteral("Damaged"));
        writeBytes(path, c.bytes);
        const QByteArray original = fileBytes(path);
        QList<KitListEntry> list;
        list << KitListEntry{QStringLiteral("Damaged"), QString(), 5, path, false};
        // Clearing the record makes the count below cover only this case.
        m_prompts.clear();
        QStringList shown;
        m_prompts.answer(keptBox(&shown));
        editKitFile(list, 0);
        EXPECT_EQ(shown, QStringList{QStringLiteral("Error | Cal kit file could not be read, "
                                                    "unable to edit.\n") +
                                     QDir::toNativeSeparators(path) + QLatin1String(c.why)});
        EXPECT_EQ(m_prompts.count(), 1); // no editor
        EXPECT_EQ(fileBytes(path), original);
    }
}

TEST_F(KitManager, AKitPastABoundIsListedAsUnreadAndNeitherEditedNorCopied)
{
    const int text = vnacal::CalKit::maxDescriptionLength;
    const int fileName = vnacal::CalKit::maxFileNameLength;
    // Kit description, standard description and file name each sit exactly at their limit, in a
    // file padded to exactly the byte limit.
    const QByteArray atBounds =
        paddedTo(kitTexts(text, text, fileName), vnacal::CalKit::maxFileBytes);
    const QString holds = QStringLiteral(": CalKit/%1 holds %2 characters; at most %3 are read");
    const struct
    {
        const char* what;
        QByteArray bytes;
        QString row; // after the kit's name
        QString why; // after the file's path
    } cases[] = {
        {"a file one byte past its bound", atBounds + '\n', " | 2.4mm | No description | User",
         " is larger than 64 MB"},
        {"the kit's description", kitTexts(text + 1, 1, 1), " | 3.5mm | No description | User",
         holds.arg("Description", "65,537", "65,536")},
        {"a standard's description", kitTexts(1, text + 1, 1), " | 3.5mm | d | User",
         holds.arg("Standards/1/Description", "65,537", "65,536")},
        {"a data standard's file name", kitTexts(1, 1, fileName + 1), " | 3.5mm | d | User",
         holds.arg("Standards/1/DataFileName", "4,097", "4,096")},
    };
    // Counts the files written so far; each case adds one, so a larger count in the folder means a
    // copy was written.
    int kits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own per case: the settings store keeps what it read of a file by name.
        const QString name = QStringLiteral("Big%1").arg(++kits);
        const QString path = kitPath(name);
        writeBytes(path, c.bytes);
        CalKitWizard wizard;
        const int row = rowOf(wizard, name);
        ASSERT_GE(row, 0);
        // A kit past a bound is still listed, with the values given for its row.
        EXPECT_EQ(tableRows(wizard).at(row), name + c.row);

        m_prompts.clear();
        QStringList shown;
        wizard.table()->selectRow(row);
        m_prompts.answer(keptBox(&shown));
        wizard.editCalKitPressed();
        wizard.table()->selectRow(row);
        m_prompts.answer(keptBox(&shown));
        wizard.copyCalKitPressed();
        // Edit and copy refuse with the same reason, placed after the native file path.
        const QString why = QDir::toNativeSeparators(path) + c.why;
        EXPECT_EQ(shown,
                  (QStringList{"Error | Cal kit file could not be read, unable to edit.\n" + why,
                               "Error | Cal kit file could not be read, unable to copy.\n" + why}));
        // Two prompts means only the two error boxes: no editor opened and no name asked for the
        // copy.
        EXPECT_EQ(m_prompts.count(), 2); // no editor, no name asked
        EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files).size(), kits);
        EXPECT_EQ(fileBytes(path), c.bytes);
    }

    // Everything at its bound is read, edited and copied.
    writeBytes(kitPath(QStringLiteral("Bounds")), atBounds);
    // Built after the file is written, so the list includes the kit at its bounds.
    CalKitWizard wizard;
    const int row = rowOf(wizard, QStringLiteral("Bounds"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(tableRows(wizard).at(row),
              "Bounds | 3.5mm | " + QString(text, QLatin1Char('d')) + " | User");
    vnacal::CalKit edited;
    m_prompts.clear();
    // Takes the kit the editor was given and rejects, so the file is not rewritten.
    m_prompts.answerDialog([&edited](QDialog* dialog) {
        if (auto* editor = qobject_cast<CalKitEditor*>(dialog))
            edited = editor->editedKit();
        return static_cast<int>(QDialog::Rejected);
    });
    wizard.table()->selectRow(row);
    wizard.editCalKitPressed();
    ASSERT_EQ(edited.standards.size(), 1);
    EXPECT_EQ(edited.standards[0].Description, QString(text, QLatin1Char('s')));
    EXPECT_EQ(edited.standards[0].DataFileName, QString(fileName, QLatin1Char('f')));
    m_prompts.answerText(QStringLiteral("Copied"));
    wizard.table()->selectRow(row);
    wizard.copyCalKitPressed();
    // The editor and the copy's name prompt are the two dialogs; no error box appears.
    EXPECT_EQ(m_prompts.count(), 2);
    EXPECT_EQ(tableRows(wizard).at(rowOf(wizard, QStringLiteral("Copied"))),
              "Copied | 3.5mm | " + QString(text, QLatin1Char('d')) + " | User");
}

TEST_F(KitManager, AFailedWriteNamesTheFile)
{
    // A plain file where the folder should be makes writing the new kit fail.
    const QString notAFolder = m_folder.filePath(QStringLiteral("plain"));
    writeBytes(notAFolder, "not a folder");
    setPreference(kUserCalKitDirectoryKey, notAFolder);
    CalKitWizard wizard;
    QStringList shown;
    m_prompts.answerText(QStringLiteral("Kit B")).answer(keptBox(&shown));
    wizard.addCalKitPressed();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error | ")));
    // The error must name the kit's file.
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Kit B.skt"))) << shown[0].toStdString();
}

TEST_F(KitManager, ListsByConnectorThenByName)
{
    const struct
    {
        const char* name;
        int connector;
    } files[] = {{"apc", 0}, {"n", 1}, {"sma", 2}, {"b35", 3}, {"a35", 3},     {"A35", 3},
                 {"k", 4},   {"q", 5}, {"v", 6},   {"w", 7},   {"other", 100}, {"odd", 42}};
    for (const auto& f : files)
        writeBytes(kitPath(QString::fromLatin1(f.name)), kitBytes(f.name, f.connector));
    QStringList names;
    // listKitFiles gives every file, the one with connector 42 included, ordered by name alone.
    for (const KitListEntry& entry : listKitFiles(m_folder.path(), false))
        names << entry.name;
    EXPECT_EQ(names, (QStringList{"A35", "a35", "apc", "b35", "k", "n", "odd", "other", "q", "sma",
                                  "v", "w"}));
    QList<KitListEntry> list;
    reloadKitList(list);
    QStringList ordered;
    for (const KitListEntry& entry : list)
        ordered << entry.name;
    // reloadKitList keeps connector 100 but drops 42.
    EXPECT_EQ(ordered.size(), 12); // the factory kit and eleven; "odd" is dropped
    EXPECT_EQ(ordered.mid(0, 1), QStringList{"Factory Kit"});
    const QStringList users = ordered.mid(1);
    // User kits come by connector from 7 down to 0, by name within one connector, and connector
    // 100 last.
    EXPECT_EQ(users.mid(0, 4), (QStringList{"w", "v", "q", "k"}));
    EXPECT_EQ(users.mid(7), (QStringList{"sma", "n", "apc", "other"}));
    EXPECT_EQ(users.mid(4, 3), (QStringList{"A35", "a35", "b35"}));
}

} // namespace
