// Warnings a device wrapper raises in the middle of a measurement, from whatever thread runs it.
// On the GUI thread they go straight to prompts(). A test's worker reaches the GUI thread through
// the asker its test installs for the worker's thread: a blocking queued call that the test
// answers by default once it is aborted or closing, so a worker never hangs in one. On any other
// thread the warning is only written to the debug log.
#pragma once

#include <QString>

#include <functional>

class WorkerPrompts
{
public:
    using Asker = std::function<void(const QString& title, const QString& text)>;

    // The asker of the calling thread; an empty one removes it.
    static void setThreadAsker(Asker asker);
    // A warning box with an OK button, shown where the calling thread can show one.
    static void warning(const QString& title, const QString& text);
};
