/*
 * Routes a warning by the calling thread: the GUI thread shows it through prompts() on the active
 * window, a thread with an installed asker hands it over, and others only log it.
 */
#include "core/WorkerPrompts.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"

#include <QApplication>
#include <QDebug>
#include <QThread>

namespace {

WorkerPrompts::Asker& threadAsker()
{
    // thread_local gives each thread its own asker, so installing one on a worker leaves every
    // other thread's routing as it was.
    thread_local WorkerPrompts::Asker asker;
    return asker;
}

} // namespace

void WorkerPrompts::setThreadAsker(Asker asker)
{
    threadAsker() = std::move(asker);
}

void WorkerPrompts::warning(const QString& title, const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        prompts().warning(QApplication::activeWindow(), title, text);
        return;
    }
    if (const Asker& asker = threadAsker()) {
        asker(title, text);
        return;
    }
    qCWarning(lcCore).noquote() << title << ":" << text;
}
