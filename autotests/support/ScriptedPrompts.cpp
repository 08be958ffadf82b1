/*
 * Stands in for the prompt service in tests: every prompt is first recorded in m_asked, then
 * answered from a first-in, first-out queue of scripted answers. Each prompt kind takes exactly
 * one answer from the queue, whether or not that answer was meant for it, so the script stays in
 * step with the order in which the prompts come. When the queue is empty, a message box gets its
 * default or first offered button, and text, item, file and dialog prompts count as cancelled.
 */
#include "ScriptedPrompts.h"

ScriptedPrompts::ScriptedPrompts()
{
    // The destructor resets the instance to none rather than to any previous one.
    PromptService::setInstance(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    PromptService::setInstance(nullptr);
}

ScriptedPrompts& ScriptedPrompts::answer(QMessageBox::StandardButton button)
{
    Answer a;
    a.button = button;
    return answer(std::move(a));
}

ScriptedPrompts& ScriptedPrompts::answerText(const QString& text, bool accepted)
{
    Answer a;
    a.text = text;
    a.accepted = accepted;
    return answer(std::move(a));
}

ScriptedPrompts& ScriptedPrompts::answerDialog(std::function<int(QDialog*)> fillIn)
{
    Answer a;
    a.fillIn = std::move(fillIn);
    return answer(std::move(a));
}

ScriptedPrompts& ScriptedPrompts::answerAfter(std::function<void()> action,
                                              QMessageBox::StandardButton button)
{
    Answer a;
    a.button = button;
    a.action = std::move(action);
    return answer(std::move(a));
}

ScriptedPrompts& ScriptedPrompts::answer(Answer a)
{
    m_script.push_back(std::move(a));
    return *this;
}

// On an empty queue, a is left untouched and false is returned.
bool ScriptedPrompts::next(Answer& a)
{
    if (m_script.empty())
        return false;
    a = std::move(m_script.front());
    m_script.pop_front();
    return true;
}

QMessageBox::StandardButton ScriptedPrompts::message(QWidget* parent, QMessageBox::Icon icon,
                                                     const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    Prompt p;
    p.kind = Kind::Message;
    p.parent = parent;
    p.icon = icon;
    p.title = title;
    p.text = text;
    p.buttons = buttons;
    p.defaultButton = defaultButton;
    m_asked.push_back(p);

    Answer a;
    // A text or dialog answer taken by a message box has NoButton, so the default button is used
    // for it.
    const bool scripted = next(a);
    // The action runs while the box is still "open", before its button is returned.
    if (scripted && a.action)
        a.action();
    if (scripted && a.button != QMessageBox::NoButton)
        return a.button;
    // Unscripted: the default button, else the first button offered.
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    // Lowest flag first: for Yes|No with no default, Yes (0x4000) comes before No (0x10000) and is
    // returned.
    for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
        if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(b)))
            return static_cast<QMessageBox::StandardButton>(b);
    }
    // Reached only when no standard button is offered.
    return QMessageBox::Ok;
}

void ScriptedPrompts::about(QWidget* parent, const QString& title, const QString& text)
{
    Prompt p;
    p.kind = Kind::About;
    p.parent = parent;
    p.title = title;
    p.text = text;
    m_asked.push_back(p);
    Answer ignored;
    // The answer is taken only to keep the script aligned with the prompts.
    next(ignored);
}

QString ScriptedPrompts::getText(QWidget*, const QString& title, const QString& label,
                                 const QString& text, bool* ok, QLineEdit::EchoMode)
{
    Prompt p;
    p.kind = Kind::Text;
    p.title = title;
    p.text = label;
    p.proposed = text;
    m_asked.push_back(p);
    Answer a;
    const bool scripted = next(a);
    // Unscripted or accepted == false: ok is false and the result is an empty string.
    if (ok != nullptr)
        *ok = scripted && a.accepted;
    return scripted && a.accepted ? a.text : QString();
}

QString ScriptedPrompts::getItem(QWidget*, const QString& title, const QString& label,
                                 const QStringList& items, int current, bool, bool* ok)
{
    Prompt p;
    p.kind = Kind::Item;
    p.title = title;
    p.text = label;
    p.items = items;
    // value() gives an empty string when current is out of range.
    p.proposed = items.value(current);
    m_asked.push_back(p);
    Answer a;
    const bool scripted = next(a);
    if (ok != nullptr)
        *ok = scripted && a.accepted;
    return scripted && a.accepted ? a.text : QString();
}

QString ScriptedPrompts::fileAnswer(Kind kind, const QString& caption, const QString& dir)
{
    Prompt p;
    p.kind = kind;
    p.title = caption;
    p.text = caption;
    p.proposed = dir;
    m_asked.push_back(p);
    Answer a;
    if (!next(a) || !a.accepted)
        return {};
    return a.text;
}

QString ScriptedPrompts::getSaveFileName(QWidget*, const QString& caption, const QString& dir,
                                         const QString&)
{
    return fileAnswer(Kind::SaveFile, caption, dir);
}

QString ScriptedPrompts::getOpenFileName(QWidget*, const QString& caption, const QString& dir,
                                         const QString&)
{
    return fileAnswer(Kind::OpenFile, caption, dir);
}

QString ScriptedPrompts::getExistingDirectory(QWidget*, const QString& caption, const QString& dir)
{
    return fileAnswer(Kind::Directory, caption, dir);
}

int ScriptedPrompts::exec(QDialog* dialog)
{
    Prompt p;
    p.kind = Kind::Dialog;
    p.title = dialog->windowTitle();
    p.dialog = dialog;
    p.parent = dialog->parentWidget();
    m_asked.push_back(p);
    Answer a;
    // No scripted answer closes the dialog as rejected without showing it.
    if (!next(a))
        return QDialog::Rejected;
    // fillIn's return value replaces accepted, and fillIn may run the dialog itself, as the
    // due-date cases do.
    if (a.fillIn)
        return a.fillIn(dialog);
    return a.accepted ? QDialog::Accepted : QDialog::Rejected;
}
