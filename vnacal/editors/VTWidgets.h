// The plain widgets every calibration-kit dialog is built from: a dialog that Return and Enter
// never close, labelled controls with the object names the application style sheet styles, a
// colour button, and the kit's message boxes. GUI thread only.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

// A dialog whose default button is never pressed by Return or Enter.
class VTDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VTDialog(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class VTLabel : public QLabel
{
    Q_OBJECT
public:
    VTLabel(const QString& text, QWidget* parent = nullptr);
    explicit VTLabel(QWidget* parent = nullptr);
};

class VTPushButton : public QPushButton
{
    Q_OBJECT
public:
    VTPushButton(const QString& text, QWidget* parent = nullptr);
};

// A combo box that reports the operator's choices only (activation), with the chosen item's data.
class VTComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit VTComboBox(QWidget* parent = nullptr);

    // The current item's data in the user role.
    QVariant currentItemData() const;
    // Makes the first item whose user-role data equals the value current; no change when none
    // does. Emits nothing.
    void setCurrentData(const QVariant& data);

signals:
    void comboIndexChanged(int index);
    void dataChanged(QVariant data);

public slots:
    void indexChanged();
};

// A button that shows its colour and lets the operator choose another one.
class VTColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit VTColorButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // Shows the colour; emits nothing.
    void setColor(const QColor& color);
    bool alphaEnabled() const { return m_alphaEnabled; }
    void setAlphaEnabled(bool enabled) { m_alphaEnabled = enabled; }

signals:
    void colorChanged(QColor& color);

public slots:
    // Runs the colour dialog; a cancel changes nothing.
    void onClick(bool checked);

private:
    QColor m_color = Qt::black;
    bool m_alphaEnabled = false;
};

// A modal box that stays on top, with one "OK" button; returns the box's result.
int vtMessageBox(QWidget* parent, const QString& title, const QString& text,
                 QMessageBox::Icon icon);
int vtMessage(QWidget* parent, const QString& title, const QString& text);
int vtWarning(QWidget* parent, const QString& title, const QString& text);
// Yes or No, with no default button; returns the button pressed.
QMessageBox::StandardButton vtQuestion(QWidget* parent, const QString& title, const QString& text);
