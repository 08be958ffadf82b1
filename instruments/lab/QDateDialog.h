// The dialog in which the operator enters a calibration due date: a calendar and "Done".
#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

class QDateDialog : public QDialog
{
public:
    // Opens on a date the check would accept: the given due date while it is after today, else
    // a year from today.
    explicit QDateDialog(const QString& name, const QDate& dueDate = QDate(),
                         QWidget* parent = nullptr);

    // Runs the dialog named for the given text through the prompt service and gives the date
    // chosen with "Done" or Enter; an invalid date when the dialog was closed without choosing,
    // which no check accepts.
    static QDate enterDate(const QString& name, const QDate& dueDate = QDate());

    // Read by the caller after the dialog closes.
    QCalendarWidget* calendar = nullptr;
};
