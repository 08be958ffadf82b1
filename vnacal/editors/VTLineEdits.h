// Entry fields of the calibration-kit dialogs: numbers with a range, formatted with their units,
// parsed from what the operator types, stepped with Up and Down when arrows are enabled, and
// signalled when editing ends with a different value. Text that does not parse, or parses to the
// current value, is replaced by the current value's text and nothing is signalled. GUI thread
// only.
#pragma once

#include "vnacal/editors/Frequency.h"

#include <QLineEdit>
#include <QWidget>

#include <limits>

class QKeyEvent;
class VTLabel;

// The value, range and arrow-key step of a field holding a double (a number, a frequency in Hz
// or a time in seconds).
struct VTDoubleEntry
{
    double value = 0.0;
    double increment = 0.0;
    bool arrowKeysEnabled = false;
    double minimum = std::numeric_limits<double>::lowest();
    double maximum = std::numeric_limits<double>::max();

    // Below the minimum gives the minimum, then above the maximum the maximum.
    double clamped(double v) const;
    // With arrows enabled, Up and Down give the value one increment up or down (not clamped).
    bool stepped(const QKeyEvent* event, double& next) const;
    void setRange(double min, double max);
    void setIncrement(bool enabled, double step);
};

class VTDoubleLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit VTDoubleLineEdit(QWidget* parent = nullptr);

    // Clamps, stores and shows the value with `precision` decimals; emits nothing.
    void setValue(double value);
    double value() const { return m_entry.value; }
    // Takes effect at the next formatting.
    void setPrecision(int precision) { m_precision = precision; }
    int precision() const { return m_precision; }
    void setRange(double minimum, double maximum) { m_entry.setRange(minimum, maximum); }
    void setIncrement(bool enabled, double step) { m_entry.setIncrement(enabled, step); }

signals:
    void editUpdated(double value);

public slots:
    void editChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    VTDoubleEntry m_entry;
    int m_precision = 3;
};

class VTFrequencyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit VTFrequencyLineEdit(QWidget* parent = nullptr);

    // Clamps, stores and shows the frequency ("2.000000 MHz"); emits nothing.
    virtual void setFrequency(Frequency frequency);
    Frequency frequency() const { return Frequency(m_entry.value); }
    void setRange(double minimum, double maximum) { m_entry.setRange(minimum, maximum); }
    void setIncrement(bool enabled, double step) { m_entry.setIncrement(enabled, step); }

signals:
    void editUpdated(Frequency frequency);

public slots:
    void editChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    VTDoubleEntry m_entry;
};

class VTIntLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit VTIntLineEdit(QWidget* parent = nullptr);

    // Clamps, stores and shows the value; emits nothing.
    void setValue(int value);
    int value() const { return m_value; }
    // Re-clamps the value and rewrites its text; emits nothing.
    void setRange(int minimum, int maximum);
    void setIncrement(bool enabled, int step);

signals:
    void valueChanged(int value);

public slots:
    void editChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int clamped(qint64 value) const;

    int m_value = 0;
    int m_increment = 1;
    bool m_arrowKeysEnabled = false;
    int m_minimum = std::numeric_limits<int>::min();
    int m_maximum = std::numeric_limits<int>::max();
};

// A time in seconds, shown and typed with its unit ("5.000 ps", "3 ms").
class VTTimeLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit VTTimeLineEdit(QWidget* parent = nullptr);

    // Clamps, stores and shows the value; emits nothing.
    void setValue(double seconds);
    double value() const { return m_entry.value; }
    void setPrecision(int precision) { m_precision = precision; }
    void setRange(double minimum, double maximum) { m_entry.setRange(minimum, maximum); }
    void setIncrement(bool enabled, double step) { m_entry.setIncrement(enabled, step); }

signals:
    void editUpdated(double seconds);

public slots:
    void editChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    VTDoubleEntry m_entry;
    int m_precision = 3;
};

// A text field that reports its text when editing ends.
class VTTextLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit VTTextLineEdit(QWidget* parent = nullptr);

signals:
    void editUpdated(QString text);

public slots:
    void editChanged();
};

// A number field with its unit caption beside it; reports what its field reports.
class VTDoubleUnitLineEdit : public QWidget
{
    Q_OBJECT
public:
    explicit VTDoubleUnitLineEdit(const QString& unit, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const;
    VTDoubleLineEdit* lineEdit() const { return m_edit; }
    VTLabel* unitLabel() const { return m_unit; }

signals:
    void editUpdated(double value);

private:
    VTDoubleLineEdit* m_edit;
    VTLabel* m_unit;
};
