// The dialog in which the operator enters a calibration due date: a calendar and "Done".
#pragma once

#include <QDialog>

class QCalendarWidget;

class QDateDialog : public QDialog
{
public:
    explicit QDateDialog(const QString& name, QWidget* parent = nullptr);

    // Read by the caller after the dialog closes; starts at today.
    QCalendarWidget* calendar = nullptr;
};
