// Every message box, question, input, file dialog and custom modal dialog of the program goes
// through the prompt service, so that tests can answer them from a script. GUI thread only.
#pragma once

#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

class PromptService
{
public:
    virtual ~PromptService();

    // The installed service; the Qt dialogs unless a test installed its own.
    static PromptService& instance();
    // Installs a service (not owned); null restores the Qt dialogs.
    static void setInstance(PromptService* service);

    // A message box with the given icon, title, text and buttons; returns the button pressed
    // (Escape or closing the box gives the escape button Qt chooses).
    virtual QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon,
                                                const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) = 0;
    virtual void about(QWidget* parent, const QString& title, const QString& text) = 0;

    // Inputs: ok tells whether the operator accepted.
    virtual QString getText(QWidget* parent, const QString& title, const QString& label,
                            const QString& text, bool* ok,
                            QLineEdit::EchoMode mode = QLineEdit::Normal) = 0;
    virtual QString getItem(QWidget* parent, const QString& title, const QString& label,
                            const QStringList& items, int current, bool editable, bool* ok) = 0;

    // File dialogs: an empty result means cancelled.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& dir) = 0;

    // Runs a custom modal dialog; returns its result code (QDialog::Accepted or Rejected).
    virtual int exec(QDialog* dialog) = 0;

    // Conveniences over message().
    QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton def = QMessageBox::NoButton);
    QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton def = QMessageBox::NoButton);
    QMessageBox::StandardButton
    information(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton def = QMessageBox::NoButton);
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                                QMessageBox::No,
                                         QMessageBox::StandardButton def = QMessageBox::NoButton);
    // A Yes/No question whose Yes writes into the unit (a new stored correction): No is the
    // default button, so that Enter leaves the unit as it is. True for Yes.
    bool confirmUnitWrite(QWidget* parent, const QString& title, const QString& text);
};

// The default service: Qt's own dialogs.
class QtPromptService : public PromptService
{
public:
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
};

// Shorthand for PromptService::instance().
inline PromptService& prompts()
{
    return PromptService::instance();
}
