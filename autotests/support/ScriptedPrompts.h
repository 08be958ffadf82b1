// A prompt service for tests: records every prompt and answers from a script. Installed for
// the lifetime of the object.
#pragma once

#include "core/PromptService.h"

#include <QDialog>

#include <deque>
#include <functional>
#include <vector>

class ScriptedPrompts : public PromptService
{
public:
    enum class Kind
    {
        Message,
        About,
        Text,
        Item,
        SaveFile,
        OpenFile,
        Directory,
        Dialog
    };

    struct Prompt
    {
        Kind kind = Kind::Message;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text; // message text, input label, or file-dialog caption
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString proposed; // the proposed text, item or file path
        QStringList items;
        QDialog* dialog = nullptr;
        QWidget* parent = nullptr;
    };

    struct Answer
    {
        QMessageBox::StandardButton button = QMessageBox::NoButton; // NoButton: the default
        bool accepted = true;
        QString text;                        // input text, item or chosen path
        std::function<int(QDialog*)> fillIn; // for custom dialogs
        // What the operator does before answering a message box (calibrates an instrument, ...).
        std::function<void()> action;
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // Queue answers in the order the prompts will come.
    ScriptedPrompts& answer(QMessageBox::StandardButton button);
    ScriptedPrompts& answerText(const QString& text, bool accepted = true);
    ScriptedPrompts& answerDialog(std::function<int(QDialog*)> fillIn);
    // A message box answered with the button once the action is done.
    ScriptedPrompts& answerAfter(std::function<void()> action,
                                 QMessageBox::StandardButton button = QMessageBox::Ok);
    ScriptedPrompts& answer(Answer a);

    const std::vector<Prompt>& asked() const { return m_asked; }
    int count() const { return static_cast<int>(m_asked.size()); }
    const Prompt& last() const { return m_asked.back(); }
    int pending() const { return static_cast<int>(m_script.size()); }
    void clear() { m_asked.clear(); }

    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    void about(QWidget* parent, const QString& title, const QString& text) override;
    QString getText(QWidget* parent, const QString& title, const QString& label,
                    const QString& text, bool* ok, QLineEdit::EchoMode mode) override;
    QString getItem(QWidget* parent, const QString& title, const QString& label,
                    const QStringList& items, int current, bool editable, bool* ok) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption,
                                 const QString& dir) override;
    int exec(QDialog* dialog) override;

private:
    bool next(Answer& a);
    QString fileAnswer(Kind kind, const QString& caption, const QString& dir);

    std::deque<Answer> m_script;
    std::vector<Prompt> m_asked;
};
