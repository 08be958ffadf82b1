/*
 * Edits a private copy of a calibration kit's class lists. For the class whose radio button is
 * checked, the left list shows the kit's IDs that are not in that class, and the right list shows
 * the class's IDs in order. Every move button edits the copy's class list through classList and
 * then calls updateLists, so both lists are always rebuilt from the kit rather than edited in
 * place. The caller reads the edited copy after acceptance, and cancelling discards it.
 */
#include "vnacal/editors/ClassEditor.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

using vnacal::CalKit;

namespace {

// Indexed by the button id, which doubles as the class index, so this order must match ClassIndex.
const char* const kClassEditorCaptions[] = {
    QT_TRANSLATE_NOOP("ClassEditor", "Open"), QT_TRANSLATE_NOOP("ClassEditor", "Short"),
    QT_TRANSLATE_NOOP("ClassEditor", "Load"), QT_TRANSLATE_NOOP("ClassEditor", "Thru")};

// Reads back the ID kept under Qt::UserRole of each selected item, in the order selectedItems
// returns them.
QList<int> selectedClassIds(const QListWidget* list)
{
    QList<int> ids;
    for (const QListWidgetItem* item : list->selectedItems())
        ids << item->data(Qt::UserRole).toInt();
    return ids;
}

} // namespace

ClassEditor::ClassEditor(const CalKit& kit, QWidget* parent)
    : VTDialog(parent), m_kit(kit), m_classes(new QButtonGroup(this)),
      m_available(new QListWidget(this)), m_selected(new QListWidget(this))
{
    setWindowTitle(tr("Assign Classes"));
    // Sizes the dialog in text-line heights so that it scales with the font; at 16 px a line this
    // gives 640 by 320.
    const int unit = fontMetrics().height();
    resize(40 * unit, 20 * unit);

    auto* classBox = new QGroupBox(tr("Class"), this);
    auto* classRow = new QHBoxLayout(classBox);
    for (int index = 0; index < 4; ++index) {
        auto* radio = new QRadioButton(tr(kClassEditorCaptions[index]), classBox);
        m_classes->addButton(radio, index);
        classRow->addWidget(radio);
    }
    // A button must be checked before updateLists runs, because checkedId returns -1 when none is.
    m_classes->button(OpenClass)->setChecked(true);
    connect(m_classes, &QButtonGroup::idClicked, this, &ClassEditor::updateLists);

    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_selected->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* availableColumn = new QVBoxLayout;
    availableColumn->addWidget(new VTLabel(tr("Available Stds"), this));
    availableColumn->addWidget(m_available);

    auto* toSelected = new VTPushButton(tr("Move to Selected"), this);
    auto* toAvailable = new VTPushButton(tr("Move to Available"), this);
    auto* up = new VTPushButton(tr("Move Up"), this);
    auto* down = new VTPushButton(tr("Move Down"), this);
    connect(toSelected, &QPushButton::clicked, this, &ClassEditor::moveToSelected);
    connect(toAvailable, &QPushButton::clicked, this, &ClassEditor::moveToAvailable);
    connect(up, &QPushButton::clicked, this, &ClassEditor::moveUp);
    connect(down, &QPushButton::clicked, this, &ClassEditor::moveDown);
    auto* moveColumn = new QVBoxLayout;
    // An empty label pushes the first button down level with the lists, which sit below their
    // captions.
    moveColumn->addWidget(new VTLabel(QString(), this));
    for (QPushButton* button : {toSelected, toAvailable, up, down})
        moveColumn->addWidget(button);

    auto* selectedColumn = new QVBoxLayout;
    selectedColumn->addWidget(new VTLabel(tr("Selected Stds"), this));
    selectedColumn->addWidget(m_selected);

    auto* listsRow = new QHBoxLayout;
    listsRow->addLayout(availableColumn);
    listsRow->addLayout(moveColumn);
    listsRow->addLayout(selectedColumn);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(classBox);
    layout->addLayout(listsRow);
    layout->addWidget(buttons);

    updateLists();
}

int ClassEditor::checkedClass() const
{
    return m_classes->checkedId();
}

void ClassEditor::updateLists()
{
    const int classIndex = checkedClass();
    const auto fill = [this](QListWidget* list, const QList<int32_t>& ids) {
        list->clear();
        for (int32_t id : ids) {
            bool found = false;
            const vnacal::CalStandard standard = m_kit.findStandard(id, &found);
            if (!found)
                continue;
            auto* item = new QListWidgetItem(
                QString::asprintf("%d", id) + QStringLiteral(" - ") + standard.Description, list);
            // The ID kept here is what selectedClassIds reads, so the displayed text plays no part
            // in moves.
            item->setData(Qt::UserRole, id);
        }
    };
    fill(m_available, m_kit.idsNotInClass(classIndex));
    const QList<int32_t>* members = m_kit.classList(classIndex);
    // When classList has no list for the index (null), the selected list is shown empty.
    fill(m_selected, members != nullptr ? *members : QList<int32_t>());
}

void ClassEditor::moveToSelected()
{
    QList<int32_t>* members = m_kit.classList(checkedClass());
    if (members == nullptr)
        return;
    for (int id : selectedClassIds(m_available)) {
        // Skips IDs already present, so this move never adds a standard to a class twice.
        if (!members->contains(id))
            members->append(id);
    }
    updateLists();
}

void ClassEditor::moveToAvailable()
{
    QList<int32_t>* members = m_kit.classList(checkedClass());
    if (members == nullptr)
        return;
    for (int id : selectedClassIds(m_selected))
        members->removeAll(id);
    updateLists();
}

void ClassEditor::moveUp()
{
    moveSelected(-1);
}

void ClassEditor::moveDown()
{
    moveSelected(+1);
}

void ClassEditor::moveSelected(int step)
{
    QList<int32_t>* members = m_kit.classList(checkedClass());
    if (members == nullptr)
        return;
    for (int id : selectedClassIds(m_selected)) {
        const int position = members->indexOf(id);
        const int target = position + step;
        // Skips IDs at an end, so moving the first item up or the last item down does nothing; for
        // example, with [5,7,9], moving 7 up gives [7,5,9].
        if (position < 0 || target < 0 || target >= members->size())
            continue;
        members->removeAt(position);
        members->insert(target, id);
    }
    // Refilling clears and recreates the items, so the selection is lost after each move.
    updateLists();
}
