#include "instruments/lab/QDateDialog.h"

#include "core/PromptService.h"

#include <QCalendarWidget>
#include <QDate>
#include <QPushButton>

QDateDialog::QDateDialog(const QString& name, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Enter Cal Due Date for ") + name);
    setFixedSize(300, 300);
    setModal(true);

    calendar = new QCalendarWidget(this);
    calendar->setGeometry(0, 0, 300, 220);
    calendar->setSelectedDate(QDate::currentDate());

    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setGeometry(width() - 70, height() - 30, 70, 30);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

QDate QDateDialog::enterDate(const QString& name)
{
    QDateDialog dialog(name);
    prompts().exec(&dialog);
    return dialog.calendar->selectedDate();
}
