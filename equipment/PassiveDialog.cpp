#include "equipment/PassiveDialog.h"

#include "core/DialogWidth.h"
#include "core/PromptService.h"
#include "equipment/PassiveDeviceFile.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

PassiveDialog::PassiveDialog(const QString& kind, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add ") + kind);
    // Wider than 300 where the kind's name needs it, so the title is not cut.
    setFixedSize(dialogWidthForTitle(*this, windowTitle(), 300), 360);
    setModal(true);
    const int w = width();

    auto* serialLabel = new QLabel(tr("Serial"), this);
    serialLabel->setGeometry(0, 0, 100, 30);
    serialField = new QLineEdit(this);
    serialField->setGeometry(100, 0, w - 100, 30);
    auto* modelLabel = new QLabel(tr("Model"), this);
    modelLabel->setGeometry(0, 30, 100, 30);
    modelField = new QLineEdit(this);
    modelField->setGeometry(100, 30, w - 100, 30);
    // No longer than the stored list reads back: a longer text would make the whole list
    // unreadable at the next start.
    serialField->setMaxLength(PassiveDeviceFile::longestText);
    modelField->setMaxLength(PassiveDeviceFile::longestText);
    noCalCheck = new QCheckBox(tr("No Cal Required"), this);
    noCalCheck->setGeometry(0, 60, w, 30);
    calendar = new QCalendarWidget(this);
    calendar->setGeometry(0, 90, w, 220);
    // A due date the dialog accepts, as the instruments' cal-due calendar opens on.
    calendar->setSelectedDate(QDate::currentDate().addYears(1));
    auto* done = new QPushButton(tr("Done"), this);
    done->setGeometry(w - 70, height() - 30, 70, 30);

    connect(noCalCheck, &QCheckBox::stateChanged, this, &PassiveDialog::setCalendarState);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

void PassiveDialog::setCalendarState(int state)
{
    calendar->setEnabled(state == Qt::Unchecked);
}

QStringList PassiveDialog::missingEntries() const
{
    QStringList missing;
    if (serialField->text().trimmed().isEmpty())
        missing << QStringLiteral("a serial number");
    if (modelField->text().trimmed().isEmpty())
        missing << QStringLiteral("a model");
    if (!noCalCheck->isChecked() && !(calendar->selectedDate() > QDate::currentDate()))
        missing << QStringLiteral("a calibration due date after today, or \"No Cal Required\"");
    return missing;
}

void PassiveDialog::accept()
{
    const QStringList missing = missingEntries();
    if (!missing.isEmpty()) {
        // Done keeps the dialog open with what was typed, so the operator can complete it.
        prompts().warning(this, windowTitle(),
                          QStringLiteral("The device is not added: enter ") +
                              missing.join(QStringLiteral(", ")) + QLatin1Char('.'));
        return;
    }
    QDialog::accept();
}

std::optional<PassiveDevice> PassiveDialog::askPassiveDevice(const QString& kind)
{
    PassiveDialog dialog(kind);
    prompts().exec(&dialog);

    // Closed by the window's control: a complete entry is added all the same, an incomplete one
    // is left without a word.
    if (!dialog.missingEntries().isEmpty())
        return std::nullopt;
    const bool noCal = dialog.noCalCheck->isChecked();
    PassiveDevice item;
    item.model = dialog.modelField->text();
    item.serial = dialog.serialField->text();
    item.noCalRequired = noCal;
    item.calDate = noCal ? QDate() : dialog.calendar->selectedDate();
    return item;
}
