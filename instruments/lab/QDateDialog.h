// The dialog in which the operator enters a calibration due date: a calendar and "Done".
#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

class QDateDialog : public QDialog
{
public:
    explicit QDateDialog(const QString& name, QWidget* parent = nullptr);

    // Runs the dialog named for the given text through the prompt service; the calendar's date
    // whatever the answer (closing the dialog without "Done" still takes the date shown).
    static QDate enterDate(const QString& name);

    // Read by the caller after the dialog closes; starts at today.
    QCalendarWidget* calendar = nullptr;
};
