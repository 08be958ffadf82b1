// The "please wait" box of a long operation that runs on the GUI thread and may ask the operator
// on the way. While it lives every prompt passes through it: the box steps aside while a prompt
// is open, so that it neither covers the prompt nor hides it, and comes back afterwards. Prompts
// meant for the box go to the box's parent instead.
#pragma once

#include "core/PromptService.h"

#include <QPointer>

class QMessageBox;

class WaitBox : public PromptService
{
public:
    // Shows a modal box with the text over the parent and paints it once.
    WaitBox(QWidget* parent, const QString& text);
    // Closes the box and gives the prompts back to the service installed before.
    ~WaitBox() override;
    WaitBox(const WaitBox&) = delete;
    WaitBox& operator=(const WaitBox&) = delete;

    // The box; hidden while a prompt is open.
    QMessageBox* box() const { return m_box; }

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
    // Runs one prompt with the box out of the way.
    template <typename Prompt> auto aside(Prompt prompt);
    // The parent a prompt gets: never the box itself.
    QWidget* ownerFor(QWidget* parent) const;
    void paint();

    PromptService& m_previous;
    QPointer<QMessageBox> m_box;
};
