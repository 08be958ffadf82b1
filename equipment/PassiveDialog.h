// The dialog in which the operator enters a new passive item: serial, model and either a
// calibration due date or "No Cal Required".
#pragma once

#include "instruments/PassiveDevice.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QCalendarWidget;
class QCheckBox;
class QLineEdit;

class PassiveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PassiveDialog(const QString& kind, QWidget* parent = nullptr);

    // Runs the dialog for a kind of item; none when the model or serial is empty (or blank), or
    // the date is not after today without "No Cal Required". Done on such an entry says what is
    // missing and keeps the dialog open; closing the window leaves it.
    static std::optional<PassiveDevice> askPassiveDevice(const QString& kind);

    // What the entry still lacks, in the words of the message; empty when it is complete.
    QStringList missingEntries() const;

    QLineEdit* serialField = nullptr;
    QLineEdit* modelField = nullptr;
    QCheckBox* noCalCheck = nullptr;
    QCalendarWidget* calendar = nullptr;

public slots:
    // The calendar is usable exactly when "No Cal Required" is not ticked.
    void setCalendarState(int state);
    // Done: accepted only with a complete entry.
    void accept() override;
};
