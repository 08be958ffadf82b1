/*
 * Builds a dialog around a copy of one calibration standard. The constructor creates every field,
 * fills it from the copy and shows only the groups the standard's type uses; standard() reads the
 * fields back over the copy. The eleven number fields are driven by one table whose rows follow
 * the NumberField order, so field, caption, unit, precision and the standard's member are matched
 * by index. loadData replaces the copy's data only after a successful read, and showData refreshes
 * the three data labels from the copy.
 */
#include "vnacal/editors/StandardEditor.h"

#include "core/PromptService.h"
#include "vnacal/editors/EditorPreferences.h"
#include "vnacal/editors/TouchstoneReader.h"
#include "vnacal/editors/VTLineEdits.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

using vnacal::CalStandard;

namespace {

// Caption, unit (written as the lab has always seen it) and member of each number field.
struct StandardNumberRow
{
    const char* caption;
    const char* unit;
    // Pointer to member, so one loop can fill every field from a CalStandard and another can write
    // every field back.
    double CalStandard::*member;
    // Decimals the field shows for this value.
    int precision;
};

// Row i serves NumberField i, and the groups take contiguous ranges (Delay..Z0, C0..C3, L0..L3),
// so moving a row or an enum entry alone pairs fields with the wrong members.
const StandardNumberRow kStandardNumberRows[] = {
    {QT_TRANSLATE_NOOP("StandardEditor", "Delay"), "pSec", &CalStandard::Delay, 6},
    {QT_TRANSLATE_NOOP("StandardEditor", "Loss"), "Gohms/s", &CalStandard::Loss, 6},
    {QT_TRANSLATE_NOOP("StandardEditor", "Z0"), "Ohm", &CalStandard::Z0, 3},
    {"C0", "F(e-15)", &CalStandard::C0, 6},
    {"C1", "F(e-27)/Hz", &CalStandard::C1, 6},
    {"C2", "F(e-36)/Hz^2", &CalStandard::C2, 6},
    {"C3", "F(e-45/Hz^3", &CalStandard::C3, 6},
    {"L0", "H(e-12)", &CalStandard::L0, 6},
    {"L1", "H(e-24/Hz", &CalStandard::L1, 6},
    {"L2", "H(e-33)/Hz^2", &CalStandard::L2, 6},
    {"L3", "H(e-42)/Hz^3", &CalStandard::L3, 6},
};

// Each section of the dialog is one of these flat groups with a centred title, owned by the
// dialog.
QGroupBox* flatGroup(const QString& title, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    group->setFlat(true);
    group->setAlignment(Qt::AlignHCenter);
    return group;
}

} // namespace

StandardEditor::StandardEditor(const CalStandard& standard, QWidget* parent)
    : VTDialog(parent), m_standard(standard), m_description(new QLineEdit(this)),
      m_gender(new VTComboBox(this)), m_id(new VTIntLineEdit(this)),
      m_minFrequency(new VTFrequencyLineEdit(this)), m_maxFrequency(new VTFrequencyLineEdit(this)),
      m_dataStatus(new VTLabel(this)), m_dataFileName(new VTLabel(this)),
      m_dataSize(new VTLabel(this))
{
    setWindowTitle(tr("Standard Editor"));
    // Every number field must exist before numberGroup places it by index.
    for (int i = 0; i < NumberFieldCount; ++i) {
        m_numbers[i] = new VTDoubleLineEdit(this);
        m_numbers[i]->setPrecision(kStandardNumberRows[i].precision);
    }
    m_gender->addItem(QStringLiteral("M"), 0);
    m_gender->addItem(QStringLiteral("F"), 1);
    // The ID is shown but cannot be edited; standard() keeps the copy's ID.
    m_id->setEnabled(false);

    // All four groups are built for every type, even those that will not be shown.
    QGroupBox* const delay = numberGroup(tr("Delay"), DelayField, Z0Field);
    QGroupBox* const open = numberGroup(tr("Open Characteristics"), C0Field, C3Field);
    QGroupBox* const shortGroup = numberGroup(tr("Short Characteristics"), L0Field, L3Field);
    QGroupBox* const data = dataGroup();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(generalGroup());
    layout->addWidget(frequencyGroup());
    // Each type shows the groups its model uses; the others keep their values out of sight.
    const QList<QGroupBox*> shown = [&]() -> QList<QGroupBox*> {
        switch (m_standard.Type) {
        case CalStandard::Open:
            return {delay, open};
        case CalStandard::Short:
            return {delay, shortGroup};
        case CalStandard::Thru:
            return {delay};
        case CalStandard::Data:
            return {data};
        default:
            return {};
        }
    }();
    // Hidden groups stay children of the dialog, and their fields are still filled and read back.
    // A Short's C values therefore leave the dialog as they came in.
    for (QGroupBox* group : {delay, open, shortGroup, data}) {
        if (shown.contains(group))
            layout->addWidget(group);
        else
            group->hide();
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_id->setValue(m_standard.ID);
    m_description->setText(m_standard.Description);
    // Gender 0 selects M and any other value selects F, so a saved standard always has Gender 0 or
    // 1.
    m_gender->setCurrentData(m_standard.Gender == 0 ? 0 : 1);
    m_minFrequency->setFrequency(Frequency(m_standard.FMin));
    m_maxFrequency->setFrequency(Frequency(m_standard.FMax));
    for (int i = 0; i < NumberFieldCount; ++i)
        m_numbers[i]->setValue(m_standard.*kStandardNumberRows[i].member);
    // Shows the state of the data the standard arrived with.
    showData();
}

QGroupBox* StandardEditor::generalGroup()
{
    QGroupBox* group = flatGroup(tr("General"), this);
    auto* form = new QFormLayout(group);
    form->addRow(tr("Standard"), new VTLabel(vnacal::calStandardTypeName(m_standard.Type), group));
    form->addRow(tr("Description"), m_description);
    form->addRow(tr("Gender"), m_gender);
    form->addRow(tr("ID"), m_id);
    return group;
}

QGroupBox* StandardEditor::frequencyGroup()
{
    QGroupBox* group = flatGroup(tr("Frequency"), this);
    auto* form = new QFormLayout(group);
    form->addRow(tr("Min Frequency"), m_minFrequency);
    form->addRow(tr("Max Frequency"), m_maxFrequency);
    return group;
}

QGroupBox* StandardEditor::numberGroup(const QString& title, int first, int last)
{
    QGroupBox* group = flatGroup(title, this);
    auto* grid = new QGridLayout(group);
    for (int i = first; i <= last; ++i) {
        // Rows restart at 0 in each group; for example, C0..C3 fills rows 0 to 3.
        const int row = i - first;
        grid->addWidget(new VTLabel(tr(kStandardNumberRows[i].caption), group), row, 0);
        grid->addWidget(m_numbers[i], row, 1);
        grid->addWidget(new VTLabel(QString::fromLatin1(kStandardNumberRows[i].unit), group), row,
                        2);
    }
    return group;
}

QGroupBox* StandardEditor::dataGroup()
{
    QGroupBox* group = flatGroup(tr("Data"), this);
    auto* layout = new QVBoxLayout(group);
    auto* load = new VTPushButton(tr("Load Data"), group);
    connect(load, &QPushButton::clicked, this, &StandardEditor::loadData);
    layout->addWidget(load);
    auto* form = new QFormLayout;
    form->addRow(tr("Data Loaded"), m_dataStatus);
    form->addRow(tr("Data File Name"), m_dataFileName);
    form->addRow(tr("Data Size"), m_dataSize);
    layout->addLayout(form);
    return group;
}

void StandardEditor::showData()
{
    // The point count is taken from S11 alone; zero reads as "No Data".
    const int points = m_standard.data.S11.size();
    m_dataStatus->setText(points > 0 ? tr("Loaded") : tr("No Data"));
    m_dataFileName->setText(m_standard.DataFileName);
    m_dataSize->setText(QString::number(points));
}

CalStandard StandardEditor::standard() const
{
    // Starting from the copy passes type, ID, data, data file name and data frequencies through
    // unchanged.
    CalStandard edited = m_standard;
    edited.Description = m_description->text();
    // The combo's item data is 0 or 1, set in the constructor.
    edited.Gender = m_gender->currentItemData().toInt();
    edited.FMin = m_minFrequency->frequency().hz;
    edited.FMax = m_maxFrequency->frequency().hz;
    for (int i = 0; i < NumberFieldCount; ++i)
        edited.*kStandardNumberRows[i].member = m_numbers[i]->value();
    return edited;
}

void StandardEditor::loadData()
{
    const QString path =
        getOpenFileNameRemembered(this, tr("Specify SnP File"), tr("SnP File (*.s1p *.s2p)"),
                                  kSnpSaveDirectoryKey, QString());
    // An empty path means the file dialog was cancelled; nothing changes.
    if (path.isEmpty())
        return;
    // The read goes into locals, so a failed read, which may leave partial points behind, never
    // touches m_standard.
    QVector<double> frequencies;
    vnacal::SParams sparams;
    bool onePort = false;
    QString error;
    if (!vnacal::readTouchstone(path, frequencies, sparams, onePort, error)) {
        prompts().warning(this, tr("Error Parsing SnP File"), error, QMessageBox::Ok);
        return;
    }
    // All four data members are replaced together, so the name, frequencies, one-port flag and
    // traces describe the same file.
    m_standard.DataFileName = clippedBaseName(path);
    m_standard.DataFreqs = frequencies;
    m_standard.DataReflectOnly = onePort;
    m_standard.data = sparams;
    // Refreshes the labels so they show the new point count and name.
    showData();
}
