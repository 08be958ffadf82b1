#include "equipment/PassiveDialog.h"

#include "core/PromptService.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PassiveDialog::PassiveDialog(const QString& kind, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add ") + kind);
    setFixedSize(300, 360);
    setModal(true);

    auto* serialLabel = new QLabel(tr("Serial"), this);
    serialLabel->setGeometry(0, 0, 100, 30);
    serialField = new QLineEdit(this);
    serialField->setGeometry(100, 0, 200, 30);
    auto* modelLabel = new QLabel(tr("Model"), this);
    modelLabel->setGeometry(0, 30, 100, 30);
    modelField = new QLineEdit(this);
    modelField->setGeometry(100, 30, 200, 30);
    noCalCheck = new QCheckBox(tr("No Cal Required"), this);
    noCalCheck->setGeometry(0, 60, 100, 30);
    calendar = new QCalendarWidget(this);
    calendar->setGeometry(0, 90, 300, 220);
    auto* done = new QPushButton(tr("Done"), this);
    done->setGeometry(width() - 70, height() - 30, 70, 30);

    connect(noCalCheck, &QCheckBox::stateChanged, this, &PassiveDialog::setCalendarState);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

void PassiveDialog::setCalendarState(int state)
{
    calendar->setEnabled(state == Qt::Unchecked);
}

std::optional<PassiveDevice> PassiveDialog::askPassiveDevice(const QString& kind)
{
    PassiveDialog dialog(kind);
    prompts().exec(&dialog);

    const bool noCal = dialog.noCalCheck->isChecked();
    const QDate date = dialog.calendar->selectedDate();
    if (dialog.modelField->text().isEmpty() || dialog.serialField->text().isEmpty() ||
        (!noCal && !(date > QDate::currentDate()))) {
        return std::nullopt;
    }
    PassiveDevice item;
    item.model = dialog.modelField->text();
    item.serial = dialog.serialField->text();
    item.noCalRequired = noCal;
    item.calDate = noCal ? QDate() : date;
    return item;
}
