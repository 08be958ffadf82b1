/*
 * Implements the entry fields. Each numeric field keeps its value either in a VTDoubleEntry or in
 * its own int members, and clamps it on every path before rewriting the text. On editingFinished
 * the typed text is parsed, and only a parsed value that differs from the stored one is stored
 * clamped and signalled; anything else restores the current text. When arrows are enabled, Up and
 * Down step the value, store it clamped and signal it, and the key then still reaches QLineEdit.
 * Releasing the mouse selects all the text unless some is already selected.
 */
#include "vnacal/editors/VTLineEdits.h"

#include "vnacal/editors/UnitText.h"
#include "vnacal/editors/VTWidgets.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>

#include <cmath>

namespace {

// Every field here except VTIntLineEdit carries this object name.
const QString kLineEntryName = QStringLiteral("VT_LineEntry");

// +1 for Up, -1 for Down when arrows step the field, else 0.
int arrowStep(const QKeyEvent* event, bool arrowKeysEnabled)
{
    // Keys other than Up and Down give 0 and are left to QLineEdit.
    if (!arrowKeysEnabled)
        return 0;
    if (event->key() == Qt::Key_Up)
        return 1;
    if (event->key() == Qt::Key_Down)
        return -1;
    return 0;
}

// A click selects the whole text for overtyping; a selection the operator dragged is kept.
void selectAllOnClick(QLineEdit* edit)
{
    if (!edit->hasSelectedText())
        edit->selectAll();
}

} // namespace

// ---- VTDoubleEntry ----------------------------------------------------------------------------

double VTDoubleEntry::clamped(double v) const
{
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    return v;
}

bool VTDoubleEntry::stepped(const QKeyEvent* event, double& next) const
{
    const int step = arrowStep(event, arrowKeysEnabled);
    // For example, a value of 10 with an increment of 0.5 gives 10.5 on Up. The caller clamps the
    // result through its setter.
    next = value + step * increment;
    return step != 0;
}

void VTDoubleEntry::setRange(double min, double max)
{
    // The current value is not re-clamped here, unlike VTIntLineEdit::setRange; the new range
    // applies from the next setter call.
    minimum = min;
    maximum = max;
}

void VTDoubleEntry::setIncrement(bool enabled, double step)
{
    arrowKeysEnabled = enabled;
    increment = step;
}

// ---- VTDoubleLineEdit -------------------------------------------------------------------------

VTDoubleLineEdit::VTDoubleLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(kLineEntryName);
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::editingFinished, this, &VTDoubleLineEdit::editChanged);
}

void VTDoubleLineEdit::setValue(double value)
{
    m_entry.value = m_entry.clamped(value);
    // For example, a precision of 3 shows 1.23456 as "1.235".
    setText(QString::asprintf("%.*f", m_precision, m_entry.value));
}

void VTDoubleLineEdit::editChanged()
{
    bool ok = false;
    const double number = text().toDouble(&ok);
    // "nan" converts, but is no value a field may hold; "inf" is clamped like any large number.
    if (ok && !std::isnan(number) && number != m_entry.value) {
        // The value emitted is the clamped one: typing 500 with a maximum of 100 stores and emits
        // 100.
        setValue(number);
        emit editUpdated(m_entry.value);
    } else {
        setValue(m_entry.value);
    }
}

void VTDoubleLineEdit::keyPressEvent(QKeyEvent* event)
{
    double next = 0.0;
    if (m_entry.stepped(event, next)) {
        setValue(next);
        // The signal fires even when clamping leaves the value where it was, as with Up pressed at
        // the maximum.
        emit editUpdated(m_entry.value);
    }
    QLineEdit::keyPressEvent(event);
}

void VTDoubleLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    selectAllOnClick(this);
    QLineEdit::mouseReleaseEvent(event);
}

// ---- VTFrequencyLineEdit ----------------------------------------------------------------------

VTFrequencyLineEdit::VTFrequencyLineEdit(QWidget* parent) : QLineEdit(parent)
{
    registerFrequencyMetaType();
    setObjectName(kLineEntryName);
    setAlignment(Qt::AlignRight);
    // The field shows 0 Hz at once, whereas the double and time fields show no text until their
    // setter runs.
    setFrequency(Frequency(0.0));
    connect(this, &QLineEdit::editingFinished, this, &VTFrequencyLineEdit::editChanged);
}

void VTFrequencyLineEdit::setFrequency(Frequency frequency)
{
    m_entry.value = m_entry.clamped(frequency.hz);
    setText(formatFrequency(m_entry.value));
}

void VTFrequencyLineEdit::editChanged()
{
    double hz = m_entry.value;
    // hz starts at the current value, and text that fails to parse falls through to restoring the
    // current frequency.
    if (parseFrequencyText(text(), hz) && hz != m_entry.value) {
        setFrequency(Frequency(hz));
        emit editUpdated(frequency());
    } else {
        setFrequency(frequency());
    }
}

void VTFrequencyLineEdit::keyPressEvent(QKeyEvent* event)
{
    double next = 0.0;
    if (m_entry.stepped(event, next)) {
        setFrequency(Frequency(next));
        emit editUpdated(frequency());
    }
    QLineEdit::keyPressEvent(event);
}

void VTFrequencyLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    selectAllOnClick(this);
    QLineEdit::mouseReleaseEvent(event);
}

void registerFrequencyMetaType()
{
    // A function-local static registers once per process, however many fields call this, and C++
    // makes its initialization thread-safe.
    static const int id = qRegisterMetaType<Frequency>("Frequency");
    Q_UNUSED(id)
}

// ---- VTIntLineEdit ----------------------------------------------------------------------------

VTIntLineEdit::VTIntLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignLeft);
    // With a validator set, QLineEdit emits editingFinished only for text the validator accepts.
    setValidator(new QIntValidator(this));
    connect(this, &QLineEdit::editingFinished, this, &VTIntLineEdit::editChanged);
    setValue(0);
}

// Takes a 64-bit value so that a stepped sum beyond the int range is compared before it is
// narrowed.
int VTIntLineEdit::clamped(qint64 value) const
{
    if (value < m_minimum)
        return m_minimum;
    if (value > m_maximum)
        return m_maximum;
    return int(value);
}

void VTIntLineEdit::setValue(int value)
{
    m_value = clamped(value);
    setText(QString::number(m_value));
}

void VTIntLineEdit::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // For example, a value of 500 under setRange(0, 100) becomes 100 and its text is rewritten,
    // with no signal.
    setValue(m_value);
}

void VTIntLineEdit::setIncrement(bool enabled, int step)
{
    m_arrowKeysEnabled = enabled;
    m_increment = step;
}

void VTIntLineEdit::editChanged()
{
    bool ok = false;
    // Text outside the int range, such as "3000000000", fails to convert, so the current value is
    // restored.
    const int number = text().toInt(&ok, 10);
    if (ok && number != m_value) {
        setValue(number);
        emit valueChanged(m_value);
    } else {
        setValue(m_value);
    }
}

void VTIntLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (const int step = arrowStep(event, m_arrowKeysEnabled)) {
        // Stepped in 64 bits, so that a step past the int limits clamps instead of wrapping.
        setValue(clamped(qint64(m_value) + qint64(step) * m_increment));
        // For example, 2147483000 with an increment of 1000 clamps to 2147483647 on Up; the signal
        // fires even when the value was already at its limit.
        emit valueChanged(m_value);
    }
    QLineEdit::keyPressEvent(event);
}

void VTIntLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    selectAllOnClick(this);
    QLineEdit::mouseReleaseEvent(event);
}

// ---- VTTimeLineEdit ---------------------------------------------------------------------------

VTTimeLineEdit::VTTimeLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(kLineEntryName);
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::editingFinished, this, &VTTimeLineEdit::editChanged);
}

void VTTimeLineEdit::setValue(double seconds)
{
    m_entry.value = m_entry.clamped(seconds);
    setText(formatTime(m_entry.value, m_precision));
}

void VTTimeLineEdit::editChanged()
{
    double seconds = m_entry.value;
    if (parseTimeText(text(), seconds) && seconds != m_entry.value) {
        setValue(seconds);
        emit editUpdated(m_entry.value);
    } else {
        setValue(m_entry.value);
    }
}

void VTTimeLineEdit::keyPressEvent(QKeyEvent* event)
{
    double next = 0.0;
    if (m_entry.stepped(event, next)) {
        setValue(next);
        emit editUpdated(m_entry.value);
    }
    QLineEdit::keyPressEvent(event);
}

void VTTimeLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    selectAllOnClick(this);
    QLineEdit::mouseReleaseEvent(event);
}

// ---- VTTextLineEdit ---------------------------------------------------------------------------

VTTextLineEdit::VTTextLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(kLineEntryName);
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::editingFinished, this, &VTTextLineEdit::editChanged);
}

void VTTextLineEdit::editChanged()
{
    // Fires on every end of editing, even if the text has not changed.
    emit editUpdated(text());
}

// ---- VTDoubleUnitLineEdit ---------------------------------------------------------------------

VTDoubleUnitLineEdit::VTDoubleUnitLineEdit(const QString& unit, QWidget* parent)
    : QWidget(parent), m_edit(new VTDoubleLineEdit(this)), m_unit(new VTLabel(unit, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch factor gives the spare width to the field, while the unit caption keeps its
    // natural size.
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_unit);
    // A signal-to-signal connection forwards the inner field's value unchanged.
    connect(m_edit, &VTDoubleLineEdit::editUpdated, this, &VTDoubleUnitLineEdit::editUpdated);
}

void VTDoubleUnitLineEdit::setValue(double value)
{
    // Range, precision and arrow steps belong to the inner field, which lineEdit() exposes; this
    // only forwards the value.
    m_edit->setValue(value);
}

double VTDoubleUnitLineEdit::value() const
{
    return m_edit->value();
}
