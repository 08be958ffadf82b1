#include "instruments/lab/QDateDialog.h"

#include "core/DialogWidth.h"
#include "core/PromptService.h"

#include <QCalendarWidget>
#include <QDate>
#include <QPushButton>

QDateDialog::QDateDialog(const QString& name, const QDate& dueDate, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Enter Cal Due Date for ") + name);
    // Wider than the calendar where the instrument's name needs it, so the title is not cut.
    setFixedSize(dialogWidthForTitle(*this, windowTitle(), 300), 300);
    setModal(true);

    const QDate today = QDate::currentDate();
    calendar = new QCalendarWidget(this);
    calendar->setGeometry(0, 0, width(), 220);
    calendar->setSelectedDate(dueDate.isValid() && dueDate > today ? dueDate : today.addYears(1));
    // A year or month typed or browsed to carries the chosen day along, so that "Done" (or
    // Enter in the year field) takes the date on the page shown.
    connect(calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        const QDate chosen = calendar->selectedDate();
        const QDate first(year, month, 1);
        calendar->setSelectedDate(QDate(year, month, qMin(chosen.day(), first.daysInMonth())));
    });
    // Enter on a day, a date typed into the calendar and Enter, or a double click choose it.
    connect(calendar, &QCalendarWidget::activated, this, [this](const QDate& date) {
        calendar->setSelectedDate(date);
        accept();
    });

    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setGeometry(width() - 70, height() - 30, 70, 30);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

QDate QDateDialog::enterDate(const QString& name, const QDate& dueDate)
{
    QDateDialog dialog(name, dueDate);
    if (prompts().exec(&dialog) != QDialog::Accepted)
        return QDate();
    return dialog.calendar->selectedDate();
}
