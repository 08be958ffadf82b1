/*
 * Builds a modal dialog with one row per calibration standard, showing its type, gender,
 * description and ID, and a Select button that carries that standard's ID as a dynamic property.
 * Every button is connected to stdSelected, which reads the ID back from whichever button sent the
 * click, stores it and accepts. The caller reads selectedId once the dialog has finished.
 */
#include "vnacal/editors/VNACalStdPicker.h"

#include <QGridLayout>
#include <QPushButton>

namespace {

const char* const kStdIdProperty = "std_id";

QString pickerGenderText(const vnacal::CalStandard& standard)
{
    if (standard.Type == vnacal::CalStandard::Thru)
        return QStringLiteral("-");
    // A Thru shows "-" whatever its gender; for any other type, gender 0 reads "M" and every other
    // value reads "F".
    return standard.Gender == 0 ? QStringLiteral("M") : QStringLiteral("F");
}

} // namespace

VNACalStdPicker::VNACalStdPicker(const QVector<vnacal::CalStandard>& standards, QWidget* parent)
    : VTDialog(parent), m_standards(standards)
{
    setWindowTitle(tr("Select Standard"));
    // The starting width is 40 'w' glyphs in the dialog's own font, and the height is one text
    // line.
    resize(40 * fontMetrics().horizontalAdvance(QLatin1Char('w')), fontMetrics().height());

    auto* grid = new QGridLayout(this);
    const QString headers[] = {tr("Type"), tr("Gender"), tr("Desc"), tr("ID")};
    for (int column = 0; column < 4; ++column)
        grid->addWidget(new VTLabel(headers[column], this), 0, column);

    int row = 1;
    for (const vnacal::CalStandard& standard : qAsConst(m_standards)) {
        grid->addWidget(new VTLabel(vnacal::calStandardTypeName(standard.Type), this), row, 0);
        grid->addWidget(new VTLabel(pickerGenderText(standard), this), row, 1);
        grid->addWidget(new VTLabel(standard.Description, this), row, 2);
        grid->addWidget(new VTLabel(QString::number(standard.ID), this), row, 3);
        auto* select = new QPushButton(tr("Select"), this);
        select->setProperty(kStdIdProperty, standard.ID);
        connect(select, &QPushButton::clicked, this, &VNACalStdPicker::stdSelected);
        grid->addWidget(select, row, 4);
        ++row;
    }
}

void VNACalStdPicker::stdSelected()
{
    // sender() is null when the slot is called directly rather than through a signal; then no ID
    // is taken and the dialog stays open.
    const QObject* button = sender();
    if (button == nullptr)
        return;
    // Reads back the ID that was stored on the button when its row was built.
    m_selectedId = button->property(kStdIdProperty).toInt();
    accept();
}
