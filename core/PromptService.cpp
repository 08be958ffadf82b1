/*
 * Implements the switch between an installed prompt service and the default Qt dialogs. instance()
 * returns whatever setInstance last installed, otherwise a function-local QtPromptService.
 * warning, critical, information and question all funnel into the virtual message() with their own
 * icon, so a test service that overrides message() answers all four. Each Qt override holds a
 * NormalCursorDuringPrompt for exactly the duration of its dialog call.
 */
#include "core/PromptService.h"

#include "core/BusyCursor.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>

namespace {
// Not owned: whoever installs a service must reset this pointer, or install another service,
// before that service is destroyed.
PromptService* installed = nullptr;
} // namespace

PromptService::~PromptService() = default;

PromptService& PromptService::instance()
{
    // Created on first call and kept until the program exits; it is returned only while nothing is
    // installed.
    static QtPromptService qtPrompts;
    return installed != nullptr ? *installed : qtPrompts;
}

void PromptService::setInstance(PromptService* service)
{
    // Replaces the current service without remembering it; a caller that needs the old one back,
    // as WaitBox does, must save it first.
    installed = service;
}

QMessageBox::StandardButton PromptService::warning(QWidget* parent, const QString& title,
                                                   const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton def)
{
    return message(parent, QMessageBox::Warning, title, text, buttons, def);
}

QMessageBox::StandardButton PromptService::critical(QWidget* parent, const QString& title,
                                                    const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton def)
{
    return message(parent, QMessageBox::Critical, title, text, buttons, def);
}

QMessageBox::StandardButton PromptService::information(QWidget* parent, const QString& title,
                                                       const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton def)
{
    return message(parent, QMessageBox::Information, title, text, buttons, def);
}

QMessageBox::StandardButton PromptService::question(QWidget* parent, const QString& title,
                                                    const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton def)
{
    return message(parent, QMessageBox::Question, title, text, buttons, def);
}

bool PromptService::confirmUnitWrite(QWidget* parent, const QString& title, const QString& text)
{
    // Only an explicit Yes gives true; No, Escape or closing the box gives false.
    return question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton QtPromptService::message(QWidget* parent, QMessageBox::Icon icon,
                                                     const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    // Declared before the box, so it is destroyed after the box.
    const NormalCursorDuringPrompt normalCursor;
    QMessageBox box(icon, title, text, buttons, parent);
    // NoButton leaves the default to Qt's own choice.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // For standard buttons, exec returns the pressed button's StandardButton value, so this cast
    // recovers it.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void QtPromptService::about(QWidget* parent, const QString& title, const QString& text)
{
    const NormalCursorDuringPrompt normalCursor;
    QMessageBox::about(parent, title, text);
}

QString QtPromptService::getText(QWidget* parent, const QString& title, const QString& label,
                                 const QString& text, bool* ok, QLineEdit::EchoMode mode)
{
    const NormalCursorDuringPrompt normalCursor;
    // QInputDialog takes the echo mode before the initial text, the reverse of this method's
    // parameter order.
    return QInputDialog::getText(parent, title, label, mode, text, ok);
}

QString QtPromptService::getItem(QWidget* parent, const QString& title, const QString& label,
                                 const QStringList& items, int current, bool editable, bool* ok)
{
    const NormalCursorDuringPrompt normalCursor;
    return QInputDialog::getItem(parent, title, label, items, current, editable, ok);
}

QString QtPromptService::getSaveFileName(QWidget* parent, const QString& caption,
                                         const QString& dir, const QString& filter)
{
    const NormalCursorDuringPrompt normalCursor;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtPromptService::getOpenFileName(QWidget* parent, const QString& caption,
                                         const QString& dir, const QString& filter)
{
    const NormalCursorDuringPrompt normalCursor;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtPromptService::getExistingDirectory(QWidget* parent, const QString& caption,
                                              const QString& dir)
{
    const NormalCursorDuringPrompt normalCursor;
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int QtPromptService::exec(QDialog* dialog)
{
    const NormalCursorDuringPrompt normalCursor;
    // The dialog must not be null; exec blocks in a nested event loop until the dialog closes.
    return dialog->exec();
}
