/*
 * Lists the kit files of the system folder and the user folder, and adds, copies, deletes and
 * edits the user's kits as INI files. The free functions do the file work on a caller's list and
 * refill it from disk when they change anything. The dialog keeps that list in m_kits and shows it
 * in a table; each button finds the selected row, calls the matching function, then rebuilds the
 * table from a fresh scan. Every kit that is copied or edited is read in full first and rewritten
 * in full, so a kit that does not read is never saved.
 */
#include "vnacal/editors/CalKitWizard.h"

#include "core/PromptService.h"
#include "vnacal/IniSettings.h"
#include "vnacal/editors/CalKitEditor.h"
#include "vnacal/editors/EditorPreferences.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using vnacal::CalKit;
using vnacal::IniSettings;

namespace {

const QString kKitSuffix = QStringLiteral(".skt");
// orderByConnector emits kits code by code in this sequence, so its position decides where a
// connector's kits appear; a kit whose connector code is absent here is left out of the list.
const int kKitOrder[] = {7, 6, 5, 4, 3, 2, 1, 0, 100};
const int kKitTableColumns = 4;

// The free functions translate in the same "CalKitWizard" context that tr() uses inside the class,
// so all of this file's strings share one translation context.
QString wizardText(const char* text)
{
    return QCoreApplication::translate("CalKitWizard", text);
}

// The user folder is looked up on every call, so a folder chosen by the operator applies to the
// next name check or write.
QString userKitPath(const QString& name)
{
    return QDir(preferenceFolder(kUserCalKitDirectoryKey)).filePath(name + kKitSuffix);
}

bool kitRowValid(const QList<KitListEntry>& list, int row)
{
    return row >= 0 && row < list.size();
}

// The path is shown with the platform's separators, so it reads as the operator's file system
// writes it.
void reportKitFileError(const QString& text, const QString& path)
{
    vtWarning(nullptr, wizardText("Error"),
              text + QLatin1Char('\n') + QDir::toNativeSeparators(path));
}

// Reads the entry's kit for an action; false, told to the operator with why, when it does not
// read.
bool readKitFor(const KitListEntry& entry, CalKit& kit, const QString& refusedText)
{
    // Filled by readKitFile only when the read fails; it then carries the path and the refusal.
    QString why;
    if (readKitFile(entry, kit, &why))
        return true;
    vtWarning(nullptr, wizardText("Error"), refusedText + QLatin1Char('\n') + why);
    return false;
}

// Writes the kit into the file, clearing it first; false, told to the operator, when the file
// could not be written.
bool writeKitFile(const QString& path, const CalKit& kit)
{
    {
        // The settings object lives only in this block, so it is destroyed before the warning is
        // shown.
        IniSettings settings(path);
        // Clearing first drops keys of the old file that the kit no longer writes, such as those
        // of a deleted standard.
        settings.clear();
        kit.write(settings);
        settings.sync();
        if (settings.status() == QSettings::NoError)
            return true;
    }
    reportKitFileError(wizardText("Cal kit file could not be written:"), path);
    return false;
}

// Asks for a kit name; a null string when cancelled.
QString askKitName(QWidget* parent, const QString& proposed)
{
    bool ok = false;
    const QString name = prompts().getText(parent, wizardText("Enter Name"),
                                           wizardText("Enter calibration kit name"), proposed, &ok,
                                           QLineEdit::Normal);
    // A cancel gives a null string and an accepted empty answer does not, so callers test isNull()
    // to tell the two apart.
    return ok ? name : QString();
}

// Refuses an invalid name with the operator's message.
bool acceptKitName(QWidget* parent, const QString& name)
{
    if (isValidKitName(name))
        return true;
    vtMessage(parent, wizardText("Error"),
              wizardText("Invalid file name.\nPlease use letters, numbers, spaces, and underscores "
                         "only."));
    return false;
}

// True means refused: the name is taken and the operator has been warned.
bool refuseTakenKitName(const QList<KitListEntry>& list, const QString& name)
{
    if (!kitNameTaken(list, name))
        return false;
    vtWarning(nullptr, wizardText("Warning"),
              wizardText("Cal kit with this name already exists, aborting."));
    return true;
}

} // namespace

QList<KitListEntry> listKitFiles(const QString& folder, bool isSystem)
{
    const QDir dir(folder);
    QList<KitListEntry> entries;
    for (const QString& file : dir.entryList({QStringLiteral("*") + kKitSuffix}, QDir::Files)) {
        KitListEntry entry;
        // The absolute folder path joined with '/' gives the entry's absolute path for the read
        // below and for later writes and deletes.
        entry.path = dir.absolutePath() + QLatin1Char('/') + file;
        // baseName() stops at the first dot, so "my.kit.skt" is listed as "my".
        entry.name = QFileInfo(file).baseName();
        // A file or a description past its bound is listed as one that does not read.
        IniSettings settings(entry.path, CalKit::maxFileBytes);
        entry.description = wizardText("No description");
        settings.readString(QStringLiteral("CalKit/Description"), entry.description,
                            CalKit::maxDescriptionLength);
        // A file without a connector key counts as connector code 5.
        entry.connector = settings.value(QStringLiteral("CalKit/Connector"), 5).toInt();
        entry.isSystem = isSystem;
        entries << entry;
    }
    // Directory order differs from one file system to another: by name, regardless of case, and
    // names that differ only in case in a fixed order.
    std::sort(entries.begin(), entries.end(), [](const KitListEntry& a, const KitListEntry& b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        // "abc" and "ABC" compare equal ignoring case, so the case-sensitive test decides: 'A'
        // sorts before 'a', and "ABC" comes first. Every pair of distinct names is therefore
        // ordered the same way in every run.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

QList<KitListEntry> orderByConnector(const QList<KitListEntry>& list)
{
    QList<KitListEntry> ordered;
    // Iterating the codes on the outside and the list on the inside keeps the name order within
    // each connector group.
    for (int code : kKitOrder) {
        for (const KitListEntry& entry : list) {
            if (entry.connector == code)
                ordered << entry;
        }
    }
    return ordered;
}

void scanKitFolders(QList<KitListEntry>& list)
{
    // System kits come first, so the table lists them above the user's kits.
    list << orderByConnector(listKitFiles(kSystemCalKitFolder, true));
    list << orderByConnector(listKitFiles(preferenceFolder(kUserCalKitDirectoryKey), false));
}

void reloadKitList(QList<KitListEntry>& list)
{
    list.clear();
    scanKitFolders(list);
}

bool kitNameTaken(const QList<KitListEntry>& list, const QString& name)
{
    for (const KitListEntry& entry : list) {
        if (entry.name == name)
            return true;
    }
    // A name is also taken when its file exists but its entry was left out of the list, so a new
    // kit cannot overwrite it.
    return QFileInfo::exists(userKitPath(name));
}

bool isValidKitName(const QString& name)
{
    if (name.isEmpty())
        return true;
    // A name with leading or trailing white space is refused before the character test.
    if (name.front().isSpace() || name.back().isSpace())
        return false;
    for (const QChar c : name) {
        const bool allowed = c.isLetterOrNumber() || c.isSpace() || c == QLatin1Char('_') ||
                             c == QLatin1Char('-') || c == QLatin1Char('(') ||
                             c == QLatin1Char(')');
        if (!allowed)
            return false;
    }
    return true;
}

bool readKitFile(const KitListEntry& entry, CalKit& kit, QString* why)
{
    CalKit read;
    read.name = entry.name;
    QString refusal;
    bool fileRefused = false;
    {
        IniSettings settings(entry.path, CalKit::maxFileBytes);
        if (settings.status() == QSettings::NoError && read.read(settings)) {
            // The kit is read into a local and moved out only on success, so a failed read leaves
            // the caller's kit untouched.
            kit = std::move(read);
            return true;
        }
        // The refusal and the size flag are copied out before the block ends and the settings
        // object goes away.
        refusal = settings.firstRefusal();
        fileRefused = settings.fileRefused();
    }
    // A file refused for its size is named by its refusal.
    const QString path = QDir::toNativeSeparators(entry.path);
    if (fileRefused)
        *why = refusal;
    else
        *why = refusal.isEmpty() ? path : path + QStringLiteral(": ") + refusal;
    return false;
}

void addKitFile(QList<KitListEntry>& list, const QString& name)
{
    // The name is checked before the folder or the file is touched, so a refused name creates
    // nothing.
    if (refuseTakenKitName(list, name))
        return;
    const QString folder = preferenceFolder(kUserCalKitDirectoryKey);
    const QString path = userKitPath(name);
    // The user folder may not exist yet; mkdir does nothing when it does.
    QDir().mkdir(folder);
    {
        IniSettings settings(path);
        // A new kit holds only its description, so it starts with no standards.
        settings.setValue(QStringLiteral("CalKit/Description"), wizardText("No description"));
        settings.sync();
        if (settings.status() != QSettings::NoError)
            reportKitFileError(wizardText("Cal kit file could not be written:"), path);
    }
    reloadKitList(list);
}

void copyKitFile(QList<KitListEntry>& list, int row)
{
    // A row outside the list does nothing.
    if (!kitRowValid(list, row))
        return;
    // A copy of a kit that does not read would be an empty kit under the operator's new name.
    CalKit kit;
    if (!readKitFor(list.at(row), kit,
                    wizardText("Cal kit file could not be read, unable to copy.")))
        return;
    // The proposed name is the source name plus "-Copy": "Short" proposes "Short-Copy".
    const QString name = askKitName(nullptr, list.at(row).name + QStringLiteral("-Copy"));
    if (name.isNull())
        return;
    // The name becomes a file name in the user folder: "../x" must not reach another folder.
    if (!acceptKitName(nullptr, name) || refuseTakenKitName(list, name))
        return;
    // writeKitFile warns the operator itself on failure; the list is reloaded either way.
    writeKitFile(userKitPath(name), kit);
    reloadKitList(list);
}

void deleteKitFile(QList<KitListEntry>& list, int row)
{
    if (!kitRowValid(list, row))
        return;
    // The entry is copied because reloadKitList below replaces the list that list.at() refers to.
    const KitListEntry entry = list.at(row);
    // System kits are refused before the question, so the operator is never asked about a file
    // that cannot go.
    if (entry.isSystem) {
        vtWarning(nullptr, wizardText("Warning"),
                  wizardText("Cannot delete system calibration kit."));
        return;
    }
    if (vtQuestion(nullptr, wizardText("Question"),
                   wizardText("Are you sure you want to delete cal kit with name ") + entry.name +
                       QLatin1Char('?')) == QMessageBox::No)
        return;
    // A failed remove is reported, and the list is still reloaded from what is on disk.
    if (!QDir().remove(entry.path))
        reportKitFileError(wizardText("Cal kit file could not be removed:"), entry.path);
    reloadKitList(list);
}

void editKitFile(QList<KitListEntry>& list, int row)
{
    if (!kitRowValid(list, row))
        return;
    // Copied for the same reason as in deleteKitFile: the list is rebuilt after the save.
    const KitListEntry entry = list.at(row);
    if (entry.isSystem) {
        vtWarning(nullptr, wizardText("Error"),
                  wizardText("Cannot edit system cal kit.\nCreate a copy of the cal kit prior to "
                             "editing."));
        return;
    }
    // A file that vanished since the last scan is reported here instead of as a read failure.
    if (!QFileInfo::exists(entry.path)) {
        vtWarning(nullptr, wizardText("Error"),
                  wizardText("Cal kit file not present, unable to edit."));
        return;
    }
    // Saving a kit that did not read would replace the file with an empty kit.
    CalKit kit;
    if (!readKitFor(entry, kit, wizardText("Cal kit file could not be read, unable to edit.")))
        return;
    // The editor works on its own copy of the kit; nothing is written unless it is accepted.
    CalKitEditor editor(kit, nullptr);
    if (prompts().exec(&editor) != QDialog::Accepted)
        return;
    // editedKit(), not kit(), is saved so that the description and connector typed into the fields
    // reach the file.
    writeKitFile(entry.path, editor.editedKit());
    reloadKitList(list);
}

// The table is owned by the dialog from construction; refreshTable fills it at the end of the
// constructor.
CalKitWizard::CalKitWizard(QWidget* parent) : VTDialog(parent), m_table(new QTableWidget(this))
{
    setWindowTitle(tr("Calibration Kits"));
    m_table->setColumnCount(kKitTableColumns);
    m_table->setHorizontalHeaderLabels(
        {tr("Name"), tr("Connector"), tr("Description"), tr("Kind")});
    // One whole row is selected at a time and cells are read-only, so currentRow() always names a
    // kit and nothing is edited in place.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* add = new VTPushButton(tr("Add"), this);
    auto* edit = new VTPushButton(tr("Edit"), this);
    auto* copy = new VTPushButton(tr("Copy"), this);
    auto* remove = new VTPushButton(tr("Delete"), this);
    auto* folder = new VTPushButton(tr("User Kit Folder..."), this);
    connect(add, &QPushButton::clicked, this, &CalKitWizard::addCalKitPressed);
    connect(edit, &QPushButton::clicked, this, &CalKitWizard::editCalKitPressed);
    connect(copy, &QPushButton::clicked, this, &CalKitWizard::copyCalKitPressed);
    connect(remove, &QPushButton::clicked, this, &CalKitWizard::deleteCalKitPressed);
    connect(folder, &QPushButton::clicked, this, &CalKitWizard::changeUserDirectoryPressed);
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* button : {add, edit, copy, remove, folder})
        buttonRow->addWidget(button);
    buttonRow->addStretch();

    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttonRow);
    layout->addWidget(close);
    const int unit = fontMetrics().height();
    // The size follows the font: with a font height of 16 pixels the dialog opens at 800 by 400.
    resize(50 * unit, 25 * unit);

    refreshTable();
}

void CalKitWizard::refreshTable()
{
    // Each refresh rescans both folders, so the table shows the files as they are now, not as they
    // were when the dialog opened.
    reloadKitList(m_kits);
    m_table->setRowCount(m_kits.size());
    for (int row = 0; row < m_kits.size(); ++row) {
        const KitListEntry& entry = m_kits.at(row);
        const QString texts[kKitTableColumns] = {entry.name, vnacal::connectorName(entry.connector),
                                                 entry.description,
                                                 entry.isSystem ? tr("System") : tr("User")};
        for (int column = 0; column < kKitTableColumns; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
}

int CalKitWizard::currentKitRow()
{
    // currentRow() is -1 when nothing is current; kitRowValid refuses that as well as any row past
    // the list.
    const int row = m_table->currentRow();
    if (kitRowValid(m_kits, row))
        return row;
    vtMessage(this, tr("Information"), tr("No cal kit selected"));
    return -1;
}

void CalKitWizard::addCalKitPressed()
{
    // The dialog supplies the proposed text "Cal Kit Name", and the name is validated here because
    // addKitFile checks only that it is free.
    const QString name = askKitName(this, tr("Cal Kit Name"));
    if (name.isNull() || !acceptKitName(this, name))
        return;
    addKitFile(m_kits, name);
    refreshTable();
}

void CalKitWizard::editCalKitPressed()
{
    const int row = currentKitRow();
    if (row < 0)
        return;
    editKitFile(m_kits, row);
    refreshTable();
    // The same row index is reselected in the rebuilt list; a changed connector can move the
    // edited kit to another position.
    m_table->selectRow(row);
}

void CalKitWizard::copyCalKitPressed()
{
    const int row = currentKitRow();
    if (row < 0)
        return;
    copyKitFile(m_kits, row);
    refreshTable();
}

void CalKitWizard::deleteCalKitPressed()
{
    const int row = currentKitRow();
    if (row < 0)
        return;
    deleteKitFile(m_kits, row);
    refreshTable();
}

void CalKitWizard::changeUserDirectoryPressed()
{
    // The table is rescanned whether or not a folder was chosen, so it reflects the current user
    // folder.
    getExistingDirectoryRemembered(this, tr("Set User Cal Kit Directory"), kUserCalKitDirectoryKey);
    refreshTable();
}
