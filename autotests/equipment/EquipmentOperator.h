// The operator of the Equipment page tests: answers every due-date dialog of a lab driver with a
// date a year ahead (except for the titles it is told to refuse; those are not recorded), every
// other custom dialog through an optional handler when nothing else is scripted, and everything
// else as ScriptedPrompts does.
#pragma once

#include "ScriptedPrompts.h"
#include "instruments/lab/QDateDialog.h"

#include <QCalendarWidget>
#include <QStringList>

#include <functional>

class EquipmentOperator : public ScriptedPrompts
{
public:
    int exec(QDialog* dialog) override
    {
        if (auto* dateDialog = dynamic_cast<QDateDialog*>(dialog)) {
            // Answered at once, whatever else the script holds.
            if (refusedDateDialogs.contains(dialog->windowTitle()))
                return QDialog::Rejected;
            dateDialog->calendar->setSelectedDate(QDate::currentDate().addYears(1));
            return QDialog::Accepted;
        }
        if (dialogHandler && pending() == 0)
            answerDialog(dialogHandler);
        return ScriptedPrompts::exec(dialog);
    }

    // The texts of the message boxes shown so far.
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Prompt& p : asked()) {
            if (p.kind == Kind::Message)
                texts << p.text;
        }
        return texts;
    }

    QStringList dialogTitles() const
    {
        QStringList titles;
        for (const Prompt& p : asked()) {
            if (p.kind == Kind::Dialog)
                titles << p.title;
        }
        return titles;
    }

    QStringList refusedDateDialogs;
    std::function<int(QDialog*)> dialogHandler;
};
