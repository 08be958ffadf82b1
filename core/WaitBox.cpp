/*
 * Shows a modal wait message and, for its lifetime, installs itself as the prompt service. Each
 * prompt is forwarded to the service that was active at construction, inside aside(), which hides
 * the box and shows it again afterwards. Nested boxes must be destroyed in the reverse order of
 * creation, since each restores the service it replaced.
 */
#include "core/WaitBox.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>

WaitBox::WaitBox(QWidget* parent, const QString& text)
    : m_previous(PromptService::instance()), m_box(new QMessageBox(parent))
{
    m_box->setText(text);
    m_box->setStandardButtons(QMessageBox::NoButton);
    m_box->setModal(true);
    m_box->show();
    paint();
    // Installed only after the box is shown and painted, so prompts raised from then on step
    // around it.
    PromptService::setInstance(this);
}

WaitBox::~WaitBox()
{
    // Restores by address; if the previous service was the Qt default, its static object is
    // installed rather than null, which behaves the same.
    PromptService::setInstance(&m_previous);
    // The QPointer is null if the box was already deleted elsewhere, e.g. along with its parent.
    if (m_box) {
        m_box->close();
        delete m_box;
    }
}

void WaitBox::paint()
{
    // Only what paints the box; the operator's clicks wait for the operation to end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

template <typename Prompt> auto WaitBox::aside(Prompt prompt)
{
    // A box that was already hidden, as in a nested prompt, stays hidden afterwards.
    const bool shown = m_box && m_box->isVisible();
    if (shown)
        m_box->hide();
    auto result = prompt();
    // Checked again because the prompt may have deleted the box.
    if (shown && m_box) {
        m_box->show();
        paint();
    }
    return result;
}

QWidget* WaitBox::ownerFor(QWidget* parent) const
{
    // A prompt parented to the hidden box would stay hidden with it, so such prompts go to the
    // box's parent.
    return (m_box && parent == m_box) ? m_box->parentWidget() : parent;
}

QMessageBox::StandardButton WaitBox::message(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return aside([&] {
        return m_previous.message(ownerFor(parent), icon, title, text, buttons, defaultButton);
    });
}

void WaitBox::about(QWidget* parent, const QString& title, const QString& text)
{
    aside([&] {
        m_previous.about(ownerFor(parent), title, text);
        // A dummy value, so that aside always has a result to return.
        return 0;
    });
}

QString WaitBox::getText(QWidget* parent, const QString& title, const QString& label,
                         const QString& text, bool* ok, QLineEdit::EchoMode mode)
{
    return aside(
        [&] { return m_previous.getText(ownerFor(parent), title, label, text, ok, mode); });
}

QString WaitBox::getItem(QWidget* parent, const QString& title, const QString& label,
                         const QStringList& items, int current, bool editable, bool* ok)
{
    return aside([&] {
        return m_previous.getItem(ownerFor(parent), title, label, items, current, editable, ok);
    });
}

QString WaitBox::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter)
{
    return aside(
        [&] { return m_previous.getSaveFileName(ownerFor(parent), caption, dir, filter); });
}

QString WaitBox::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter)
{
    return aside(
        [&] { return m_previous.getOpenFileName(ownerFor(parent), caption, dir, filter); });
}

QString WaitBox::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return aside([&] { return m_previous.getExistingDirectory(ownerFor(parent), caption, dir); });
}

int WaitBox::exec(QDialog* dialog)
{
    if (m_box && dialog->parentWidget() == m_box)
        dialog->setParent(m_box->parentWidget(), dialog->windowFlags());
    return aside([&] { return m_previous.exec(dialog); });
}
