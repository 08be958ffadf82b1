/*
 * Gives the calibration-kit editors their shared widgets and message boxes. Each widget
 * constructor sets an object name that style sheets can select on. VTComboBox routes the activated
 * signal (operator choices only) into comboIndexChanged and into indexChanged, which re-emits the
 * item's user-role data. VTColorButton and the message helpers run their dialogs through
 * prompts(), so that service decides how a dialog is shown and what result comes back.
 */
#include "vnacal/editors/VTWidgets.h"

#include "core/PromptService.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QPointer>

VTDialog::VTDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VT_Page"));
}

void VTDialog::keyPressEvent(QKeyEvent* event)
{
    // The key is dropped without reaching QDialog, so neither Return nor Enter presses the default
    // button or accepts the dialog; every other key takes the normal path.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

VTLabel::VTLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setObjectName(QStringLiteral("VT_Label"));
}

VTLabel::VTLabel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("VT_Label"));
}

VTPushButton::VTPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setObjectName(QStringLiteral("VT_PushButton"));
}

VTComboBox::VTComboBox(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("VT_ComboBox"));
    setCurrentIndex(0);
    // activated fires only on operator interaction, so setCurrentIndex and setCurrentData reach
    // neither signal; comboIndexChanged is connected first and so is delivered before dataChanged.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &VTComboBox::comboIndexChanged);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &VTComboBox::indexChanged);
}

QVariant VTComboBox::currentItemData() const
{
    return currentData(Qt::UserRole);
}

void VTComboBox::setCurrentData(const QVariant& data)
{
    // An exact, case-sensitive match on the user role; findData gives -1 when nothing matches, and
    // the current index is then left as it was.
    const int index = findData(data, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        setCurrentIndex(index);
}

void VTComboBox::indexChanged()
{
    emit dataChanged(currentItemData());
}

VTColorButton::VTColorButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &VTColorButton::onClick);
}

void VTColorButton::setColor(const QColor& color)
{
    m_color = color;
    // Only red, green and blue go into the style sheet, so the alpha part of the colour is kept in
    // m_color but not shown.
    setStyleSheet(
        QString::asprintf("background: rgb(%d,%d,%d);", color.red(), color.green(), color.blue()));
}

void VTColorButton::onClick(bool)
{
    // The dialog opens on the current colour; it offers an alpha channel only when
    // setAlphaEnabled(true) was called.
    QColorDialog dialog(m_color);
    dialog.setWindowTitle(QString());
    if (m_alphaEnabled)
        dialog.setOption(QColorDialog::ShowAlphaChannel);
    // Any result other than Accepted from the prompt service leaves both the colour and the button
    // unchanged, and nothing is emitted.
    if (prompts().exec(&dialog) != QDialog::Accepted)
        return;
    const QColor chosen = dialog.currentColor();
    if (!chosen.isValid())
        return;
    setColor(chosen);
    // The member is emitted, not the local copy, because the signal takes a non-const reference.
    emit colorChanged(m_color);
}

int vtMessageBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    // The box deletes itself when Qt runs it; a prompt service that only answers leaves it to us.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    // The box stays above other windows; setModal makes it block input to the rest of the
    // application while it is open.
    box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(new VTPushButton(QMessageBox::tr("OK")), QMessageBox::AcceptRole);
    box->setWindowTitle(title);
    box->setText(text);
    box->setModal(true);
    box->setIcon(icon);
    const int result = prompts().exec(box);
    // The QPointer turns null if WA_DeleteOnClose already destroyed the box, so this delete then
    // acts on null and does nothing.
    delete box.data();
    return result;
}

int vtMessage(QWidget* parent, const QString& title, const QString& text)
{
    return vtMessageBox(parent, title, text, QMessageBox::NoIcon);
}

int vtWarning(QWidget* parent, const QString& title, const QString& text)
{
    return vtMessageBox(parent, title, text, QMessageBox::Warning);
}

QMessageBox::StandardButton vtQuestion(QWidget* parent, const QString& title, const QString& text)
{
    // Passing NoButton as the default means the box has no default button, so Return or Enter
    // selects neither Yes nor No.
    return prompts().question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::NoButton);
}
