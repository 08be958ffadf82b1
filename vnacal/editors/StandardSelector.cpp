/*
 * Shows an ID field and one radio button per standard type in a form. The button group gives each
 * button its CalStandard type value as id, so selectedType returns that value directly.
 */
#include "vnacal/editors/StandardSelector.h"

#include "vnacal/CalStandard.h"
#include "vnacal/editors/VTLineEdits.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Upper bound of the ID field; the lower bound is 1.
const int kSelectorMaximumId = 1000;

struct SelectorTypeRow
{
    // Marked for translation in the StandardSelector context and translated by tr when the button
    // is made.
    const char* text;
    int type;
};

const SelectorTypeRow kSelectorTypes[] = {
    {QT_TRANSLATE_NOOP("StandardSelector", "Short"), vnacal::CalStandard::Short},
    {QT_TRANSLATE_NOOP("StandardSelector", "Open"), vnacal::CalStandard::Open},
    {QT_TRANSLATE_NOOP("StandardSelector", "Load"), vnacal::CalStandard::Load},
    {QT_TRANSLATE_NOOP("StandardSelector", "Thru"), vnacal::CalStandard::Thru},
    {QT_TRANSLATE_NOOP("StandardSelector", "Data Based"), vnacal::CalStandard::Data},
};

} // namespace

StandardSelector::StandardSelector(int proposedId, QWidget* parent)
    : VTDialog(parent), m_id(new VTIntLineEdit(this)), m_types(new QButtonGroup(this))
{
    setWindowTitle(tr("Add New Standard"));

    m_id->setValue(proposedId);
    m_id->setIncrement(true, 1);
    m_id->setRange(1, kSelectorMaximumId);

    auto* form = new QFormLayout;
    form->addRow(tr("ID"), m_id);
    form->addRow(new VTLabel(tr("Select Standard Type"), this));
    for (const SelectorTypeRow& row : kSelectorTypes) {
        auto* button = new QRadioButton(tr(row.text), this);
        // The type value serves as the button id, so the types in the table must be distinct.
        m_types->addButton(button, row.type);
        form->addRow(button);
    }
    // Short starts checked, and an exclusive button group keeps one button checked, so
    // selectedType yields a type even if the operator clicks none.
    m_types->button(vnacal::CalStandard::Short)->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int StandardSelector::selectedId() const
{
    // The field's value, held within 1 to 1000 by the range set in the constructor.
    return m_id->value();
}

int StandardSelector::selectedType() const
{
    return m_types->checkedId();
}
