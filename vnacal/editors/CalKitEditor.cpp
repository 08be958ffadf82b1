/*
 * A dialog that edits a copy of a calibration kit: description and connector in a form, and
 * standards in a list with buttons to add, edit, copy, delete and assign classes. Every change
 * goes into m_kit and then rebuilds the list, so list rows match m_kit.standards by index.
 * editedKit returns m_kit with only the description and connector read from the widgets. Add and
 * copy refuse an ID that is already taken.
 */
#include "vnacal/editors/CalKitEditor.h"

#include "core/PromptService.h"
#include "vnacal/editors/ClassEditor.h"
#include "vnacal/editors/StandardEditor.h"
#include "vnacal/editors/StandardSelector.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

using vnacal::CalKit;
using vnacal::CalStandard;

namespace {

// The connector codes in the order the box offers them.
const int kKitEditorConnectors[] = {0, 1, 2, 3, 4, 5, 6, 7, 100};
// Free IDs are searched from 1 up to this value; 0 is never handed out.
const int kKitEditorHighestId = 999;
// A deleted standard's ID is removed from classes 0 to 3.
const int kKitEditorClassCount = 4;

} // namespace

QString standardListText(const CalStandard& standard)
{
    const QString head = QString::number(standard.ID) + QStringLiteral(" - ") +
                         vnacal::calStandardTypeName(standard.Type) + QStringLiteral(" - ");
    // Thru standards show no gender; others show F for any non-zero gender and M for 0.
    if (standard.Type == CalStandard::Thru)
        return head + standard.Description;
    return head + (standard.Gender != 0 ? QStringLiteral("F") : QStringLiteral("M")) +
           QStringLiteral(" - ") + standard.Description;
}

void removeIdFromClass(CalKit& kit, int id, int classIndex)
{
    // When classList returns null for the index, nothing is removed.
    if (QList<int32_t>* members = kit.classList(classIndex))
        members->removeAll(id);
}

int freeStandardId(const CalKit& kit)
{
    for (int id = 1; id <= kKitEditorHighestId; ++id) {
        if (kit.standardWithId(id) == nullptr)
            return id;
    }
    // -1 means every ID from 1 to 999 is taken.
    return -1;
}

CalKitEditor::CalKitEditor(const CalKit& kit, QWidget* parent)
    : VTDialog(parent), m_kit(kit), m_description(new QLineEdit(this)),
      m_connector(new VTComboBox(this)), m_standards(new QListWidget(this))
{
    setWindowTitle(tr("Cal Kit Editor"));
    // Sized in line heights, 40 by 20, so the window scales with the font.
    const int unit = fontMetrics().height();
    resize(40 * unit, 20 * unit);

    for (int code : kKitEditorConnectors)
        m_connector->addItem(vnacal::connectorName(code), code);

    auto* form = new QFormLayout;
    form->addRow(tr("Name"), new VTLabel(m_kit.name, this));
    form->addRow(tr("Desc"), m_description);
    form->addRow(tr("Connector"), m_connector);

    auto* add = new VTPushButton(tr("Add Standard"), this);
    auto* edit = new VTPushButton(tr("Edit Standard"), this);
    auto* copy = new VTPushButton(tr("Copy Standard"), this);
    auto* remove = new VTPushButton(tr("Delete Standard"), this);
    auto* assign = new VTPushButton(tr("Assign Classes"), this);
    connect(add, &QPushButton::clicked, this, &CalKitEditor::addStandard);
    connect(edit, &QPushButton::clicked, this, &CalKitEditor::editStandard);
    connect(copy, &QPushButton::clicked, this, &CalKitEditor::copyStandard);
    connect(remove, &QPushButton::clicked, this, &CalKitEditor::deleteStandard);
    connect(assign, &QPushButton::clicked, this, &CalKitEditor::assignClasses);

    auto* buttonColumn = new QVBoxLayout;
    for (QPushButton* button : {add, edit, copy, remove})
        buttonColumn->addWidget(button);
    buttonColumn->addStretch();
    buttonColumn->addWidget(assign);

    auto* standardsRow = new QHBoxLayout;
    standardsRow->addWidget(m_standards);
    standardsRow->addLayout(buttonColumn);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(standardsRow);
    layout->addWidget(buttons);

    m_description->setText(m_kit.Description);
    m_connector->setCurrentData(m_kit.Connector);
    refreshStandardList();
}

CalKit CalKitEditor::editedKit() const
{
    CalKit result = m_kit;
    result.Description = m_description->text();
    // Only these two fields come from the widgets; standard and class changes are already in
    // m_kit.
    result.Connector = m_connector->currentItemData().toInt();
    return result;
}

void CalKitEditor::refreshStandardList()
{
    m_standards->clear();
    for (const CalStandard& standard : m_kit.standards)
        m_standards->addItem(standardListText(standard));
}

int CalKitEditor::currentStandardRow()
{
    const int row = m_standards->currentRow();
    // The row doubles as the index into m_kit.standards because the list is rebuilt in kit order
    // after each change.
    if (row >= 0 && row < m_kit.standards.size())
        return row;
    vtMessage(this, tr("Information"), tr("No standard selected"));
    return -1;
}

void CalKitEditor::addStandard()
{
    // The selector is offered the lowest free ID (-1 when none is left); whatever ID it returns is
    // checked again below.
    StandardSelector selector(freeStandardId(m_kit), this);
    if (prompts().exec(&selector) != QDialog::Accepted)
        return;
    const int id = selector.selectedId();
    if (m_kit.standardWithId(id) != nullptr) {
        vtWarning(this, tr("Invalid ID"),
                  tr("A standard with that ID is already taken, cancelling."));
        return;
    }
    CalStandard standard;
    standard.ID = id;
    standard.Type = selector.selectedType();
    StandardEditor editor(standard, this);
    if (prompts().exec(&editor) != QDialog::Accepted)
        return;
    // The standard is appended only after both dialogs are accepted; cancelling either leaves the
    // kit unchanged.
    m_kit.standards.append(editor.standard());
    refreshStandardList();
}

void CalKitEditor::editStandard()
{
    const int row = currentStandardRow();
    if (row < 0)
        return;
    StandardEditor editor(m_kit.standards.at(row), this);
    if (prompts().exec(&editor) != QDialog::Accepted)
        return;
    m_kit.standards[row] = editor.standard();
    refreshStandardList();
    // Rebuilding the list clears the selection, so the edited row is selected again.
    m_standards->setCurrentRow(row);
}

void CalKitEditor::copyStandard()
{
    const int row = currentStandardRow();
    if (row < 0)
        return;
    // The ID cannot be edited afterwards, so the copy gets its own at once: a shared ID would
    // never be used and would tie the two standards' classes together.
    const int id = freeStandardId(m_kit);
    if (id < 0) {
        vtWarning(this, tr("Invalid ID"), tr("No free standard ID is left, cancelling."));
        return;
    }
    CalStandard copy = m_kit.standards.at(row);
    copy.ID = id;
    m_kit.standards.append(copy);
    refreshStandardList();
    // The copy was appended last, so the last row is the copy.
    m_standards->setCurrentRow(m_standards->count() - 1);
}

void CalKitEditor::deleteStandard()
{
    const int row = currentStandardRow();
    if (row < 0)
        return;
    const int id = m_kit.standards.at(row).ID;
    m_kit.standards.removeAt(row);
    // A kit edited by hand may hold the ID twice: the classes keep it while a standard has it.
    if (m_kit.standardWithId(id) == nullptr) {
        // Class lists match by ID alone, so clearing them is skipped while another standard still
        // holds the ID.
        for (int classIndex = 0; classIndex < kKitEditorClassCount; ++classIndex)
            removeIdFromClass(m_kit, id, classIndex);
    }
    refreshStandardList();
}

void CalKitEditor::assignClasses()
{
    ClassEditor editor(m_kit, this);
    if (prompts().exec(&editor) != QDialog::Accepted)
        return;
    // On acceptance the whole kit is replaced by the class editor's kit, so the list is rebuilt
    // from it.
    m_kit = editor.kit();
    refreshStandardList();
}
