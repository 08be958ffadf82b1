// Connecting a unit as lab equipment by its calibration due date: a stored date still ahead
// connects at once; none, or one that has passed, asks the operator for a date, which connects
// only when it lies after today. One table of cases for every wrapper that connects that way.
#pragma once

#include <QDate>
#include <QString>

#include <vector>

class ScriptedPrompts;

struct DueDateCase
{
    const char* what;
    QDate stored;         // invalid: none stored
    QDate entered;        // invalid: no dialog expected
    const char* firstBox; // the box before the dialog, or none
    bool connects;
    QDate result; // the wrapper's due date afterwards
};

// The cases, dated from today.
std::vector<DueDateCase> dueDateCases();

// Stores the case's date for the serial and scripts the operator's answers; the title of the
// date dialog, once shown, lands in dialogTitle.
void prepareDueDateCase(const DueDateCase& c, const QString& serial, ScriptedPrompts& prompts,
                        QString& dialogTitle);

// What the operator saw for a unit of the model, and what stays stored for the serial.
void expectDueDateOutcome(const DueDateCase& c, const QString& serial, const QString& model,
                          const ScriptedPrompts& prompts, const QString& dialogTitle);
