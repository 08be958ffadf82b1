// Reads a test page the way the operator sees it: status, buttons and output lines.
#pragma once

#include "session/test_widget.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

// Holds only the page pointer. Each accessor looks its child up by object name on every call, and
// a name that is absent gives null.
struct TestPage
{
    test_widget* page;

    QLabel* statusLabel() const { return page->findChild<QLabel*>(QStringLiteral("testStatus")); }
    QString status() const { return statusLabel()->text(); }
    QString statusStyle() const { return statusLabel()->styleSheet(); }
    QPushButton* startButton() const
    {
        return page->findChild<QPushButton*>(QStringLiteral("startTestButton"));
    }
    QPushButton* abortButton() const
    {
        return page->findChild<QPushButton*>(QStringLiteral("abortTestButton"));
    }
    QPlainTextEdit* outputPane() const
    {
        return page->findChild<QPlainTextEdit*>(QStringLiteral("testOutput"));
    }
    QStringList output() const
    {
        // SkipEmptyParts drops blank lines, so an empty pane gives an empty list, and a trailing
        // newline adds no element.
        return outputPane()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};
