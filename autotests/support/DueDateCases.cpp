/*
 * Builds the table of calibration-due-date cases, dated from today, and for each case stores its
 * date for a serial, queues the operator's answers, then checks what the operator was asked and
 * which date stays stored. prepareDueDateCase must run before the wrapper connects, and
 * expectDueDateOutcome after it. The date dialog's title passes from the one to the other through
 * the caller's string.
 */
#include "DueDateCases.h"

#include "ScriptedPrompts.h"
#include "core/AppSettings.h"
#include "instruments/lab/QDateDialog.h"

#include <QCalendarWidget>
#include <QMessageBox>
#include <gtest/gtest.h>

std::vector<DueDateCase> dueDateCases()
{
    // "today, past entered" shows a date of today counting as expired, and "none, today entered"
    // shows that entering today does not connect.
    const QDate today = QDate::currentDate();
    const QDate future = today.addMonths(6);
    return {
        {"future", future, QDate(), nullptr, true, future},
        {"none, future entered", QDate(), future.addDays(1), "No Cal Due information", true,
         future.addDays(1)},
        {"none, today entered", QDate(), today, "No Cal Due information", false, today},
        {"expired, future entered", today.addDays(-3), future, "Expired Cal Due Date", true,
         future},
        {"today, past entered", today, today.addDays(-1), "Expired Cal Due Date", false,
         today.addDays(-1)},
    };
}

void prepareDueDateCase(const DueDateCase& c, const QString& serial, ScriptedPrompts& prompts,
                        QString& dialogTitle)
{
    // The serial's old value is removed first so that a date left by an earlier case cannot stand
    // in for an invalid stored date; sync writes it out before the wrapper reads it.
    DueDateSettings settings;
    settings.remove(serial);
    if (c.stored.isValid())
        settings.setValue(serial, c.stored);
    settings.sync();
    prompts.clear();
    if (c.entered.isValid()) {
        // One Ok for the box that comes first, then the date dialog's answer, in the order they
        // are asked.
        prompts.answer(QMessageBox::Ok);
        const QDate entered = c.entered;
        // dialogTitle is captured by reference, so the caller's string must outlive the run; the
        // date is captured by value.
        prompts.answerDialog([&dialogTitle, entered](QDialog* d) {
            dialogTitle = d->windowTitle();
            static_cast<QDateDialog*>(d)->calendar->setSelectedDate(entered);
            return int(QDialog::Accepted);
        });
    }
}

void expectDueDateOutcome(const DueDateCase& c, const QString& serial, const QString& model,
                          const ScriptedPrompts& prompts, const QString& dialogTitle)
{
    if (c.firstBox != nullptr) {
        ASSERT_GE(prompts.count(), 2);
        EXPECT_EQ(prompts.asked()[0].title, QString::fromLatin1(c.firstBox));
        EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral(" for ") + model));
        EXPECT_EQ(dialogTitle, QStringLiteral("Enter Cal Due Date for ") + model);
    }
    if (c.connects) {
        // A connect with no first box must ask nothing at all; one after a box asks exactly the
        // box and the dialog.
        EXPECT_EQ(prompts.count(), c.firstBox != nullptr ? 2 : 0);
        EXPECT_EQ(DueDateSettings().value(serial).toDate(), c.result);
    } else {
        // A refused date ends with an "Invalid Date" box, and the stored date is left as it was.
        EXPECT_EQ(prompts.last().title, QStringLiteral("Invalid Date"));
        EXPECT_EQ(prompts.last().text,
                  QStringLiteral("The Cal Due date provided is invalid or expired."));
        EXPECT_EQ(DueDateSettings().value(serial).toDate(), c.stored);
    }
}
