// The widget kit as the operator meets it: what typed text becomes, arrow keys, clicks, the
// combo box's signals, the colour button, the message boxes, and the unit texts.
#include "ScriptedPrompts.h"

#include "vnacal/editors/UnitText.h"
#include "vnacal/editors/VTLineEdits.h"
#include "vnacal/editors/VTWidgets.h"

#include <QColorDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Types the text into the edit and ends editing with Return, as the operator does.
void typeAndReturn(QLineEdit* edit, const QString& text)
{
    // Return ends editing, and only then do the edits under test read the text; every case below
    // checks value, shown text and signals after it.
    edit->selectAll();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// ---- Unit texts -------------------------------------------------------------------------------

TEST(VTUnitText, FormatsWithTheUnitOfTheSize)
{
    // The unit follows the size of the value, and the second argument sets the digits after the
    // point, so 0.0254 m with 2 reads "25.40 mm". A zero shows "0.0" in the base unit whatever
    // digits were asked for. Frequencies show six digits: 999 Hz stays in Hz, while 2500 Hz
    // becomes "2.500000 kHz".
    const struct
    {
        QString actual;
        const char* expected;
    } cases[] = {
        {formatTime(1.5e-9, 3), "1.500 ns"},
        {formatTime(-0.002, 1), "-2.0 ms"},
        {formatTime(0.0, 5), "0.0 s"},
        {formatTime(2.5, 2), "2.50 s"},
        {formatTime(5e-12, 3), "5.000 ps"},
        {formatTime(3e-6, 0), "3 us"},
        {formatLength(0.0254, 2), "25.40 mm"},
        {formatLength(0.0, 3), "0.0 m"},
        {formatLength(-1.5, 1), "-1.5 m"},
        {formatLength(2e-6, 1), "2.0 um"},
        {formatLength(3e-9, 1), "3.0 nm"},
        {formatFrequency(1.5e9), "1.500000 GHz"},
        {formatFrequency(-2500.0), "-2.500000 kHz"},
        {formatFrequency(0.0), "0.000000 Hz"},
        {formatFrequency(999.0), "999.000000 Hz"},
        {formatFrequency(2e6), "2.000000 MHz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, QString::fromLatin1(c.expected));
}

// ---- Typed values -----------------------------------------------------------------------------

struct TypedCase
{
    // The text put into the edit before Return.
    const char* typed;
    double expected; // the value afterwards
    // True when exactly one signal is expected, false when none is.
    bool signalled;
};

TEST(VTFrequencyLineEdit, ReadsTypedTextWithUnitSuffixes)
{
    // A bare number counts as MHz, and the first letter of a suffix decides the unit in either
    // case ("gH" is GHz). Spaces anywhere are dropped, and a sign is read. Exponents, stray
    // letters and a second point are refused and leave 2 MHz in place. "2" is read as 2 MHz, the
    // same as the current value, so it sends no signal.
    const TypedCase cases[] = {
        {"1.5", 1.5e6, true},
        {"1.5 GHz", 1.5e9, true},
        {"1.5g", 1.5e9, true},
        {"1.5 gH", 1.5e9, true},
        {"+3k", 3000.0, true},
        {"-3k", -3000.0, true},
        {" 2 5 0 h z", 250.0, true},
        {"abc", 2e6, false},
        {"5x", 2e6, false},
        {"1e9", 2e6, false},
        {"-5x", 2e6, false},
        {"2", 2e6, false},
        {"", 2e6, false},
        {"1.2.3 MHz", 2e6, false},
        {"GHz", 2e6, false},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new edit for each case keeps one case's value from carrying into the next.
        VTFrequencyLineEdit edit;
        // 2 MHz is what refused text falls back to.
        edit.setFrequency(Frequency(2e6));
        QSignalSpy spy(&edit, &VTFrequencyLineEdit::editUpdated);
        typeAndReturn(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.frequency().hz, c.expected);
        // Even refused text is replaced by the formatted current value.
        EXPECT_EQ(edit.text(), formatFrequency(c.expected));
        // ASSERT stops the case before spy.at(0) is read from an empty spy.
        ASSERT_EQ(spy.count(), c.signalled ? 1 : 0);
        if (c.signalled) {
            // The signal carries a Frequency, which the spy can only record if its metatype is
            // registered, as the next test checks.
            EXPECT_EQ(spy.at(0).at(0).value<Frequency>().hz, c.expected);
        }
    }
}

TEST(VTFrequencyLineEdit, FrequencyIsARegisteredMetaType)
{
    VTFrequencyLineEdit edit;
    // An unregistered type name gives 0 here.
    EXPECT_NE(QMetaType::type("Frequency"), 0);
    EXPECT_TRUE(QMetaObject::normalizedSignature("editUpdated(Frequency)") ==
                edit.metaObject()
                    ->method(edit.metaObject()->indexOfSignal("editUpdated(Frequency)"))
                    .methodSignature());
}

TEST(VTTimeLineEdit, ReadsTypedTextWithUnitSuffixes)
{
    // A bare number counts as ps (10 gives 1e-11), "m" is ms, "S" is seconds, and the unknown
    // suffix "x" also falls back to ps. A leading plus is refused here, unlike in the frequency
    // edit. "5" equals the current 5 ps, so it sends no signal.
    const TypedCase cases[] = {
        {"10", 1e-11, true}, {"3 m", 3e-3, true},     {"3 x", 3e-12, true},  {"-2ns", -2e-9, true},
        {"1 S", 1.0, true},  {"+3 ns", 5e-12, false}, {"abc", 5e-12, false}, {"5", 5e-12, false},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        VTTimeLineEdit edit;
        edit.setValue(5e-12);
        QSignalSpy spy(&edit, &VTTimeLineEdit::editUpdated);
        typeAndReturn(&edit, QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(edit.value(), c.expected);
        EXPECT_EQ(edit.text(), formatTime(c.expected, 3));
        EXPECT_EQ(spy.count(), c.signalled ? 1 : 0);
    }
    // Separately checks that the restored text after a refused entry is the old value shown with
    // three digits.
    VTTimeLineEdit edit;
    edit.setValue(5e-12);
    typeAndReturn(&edit, QStringLiteral("+3 ns"));
    EXPECT_EQ(edit.text(), QStringLiteral("5.000 ps"));
}

TEST(VTDoubleLineEdit, ReadsTypedNumbersAndRefusesNaN)
{
    const double max = std::numeric_limits<double>::max();
    // "inf" is taken and held to the largest double, with a signal. Both spellings of NaN are
    // refused, and "1.000" equals the current 1.0, so it does not signal.
    const TypedCase cases[] = {
        {"2.5", 2.5, true},  {"-1e3", -1000.0, true}, {"abc", 1.0, false}, {"nan", 1.0, false},
        {"NaN", 1.0, false}, {"1.000", 1.0, false},   {"inf", max, true},  {"-inf", -max, true},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        VTDoubleLineEdit edit;
        edit.setValue(1.0);
        QSignalSpy spy(&edit, &VTDoubleLineEdit::editUpdated);
        typeAndReturn(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.value(), c.expected);
        ASSERT_EQ(spy.count(), c.signalled ? 1 : 0);
        if (c.signalled) {
            EXPECT_EQ(spy.at(0).at(0).toDouble(), c.expected);
        }
    }
}

TEST(VTDoubleLineEdit, ClampsIntoItsRangeAndFormatsWithItsPrecision)
{
    VTDoubleLineEdit edit;
    // A new double edit shows no text until a value is set.
    EXPECT_TRUE(edit.text().isEmpty());
    edit.setRange(-1.0, 10.0);
    edit.setPrecision(1);
    // 12 lies above the range set just before, so it is held at 10 and shown with one digit.
    edit.setValue(12.0);
    EXPECT_EQ(edit.value(), 10.0);
    EXPECT_EQ(edit.text(), QStringLiteral("10.0"));
    QSignalSpy spy(&edit, &VTDoubleLineEdit::editUpdated);
    // -7 is held at the minimum -1, and the signal carries the held value, not the typed one.
    typeAndReturn(&edit, QStringLiteral("-7"));
    EXPECT_EQ(edit.value(), -1.0);
    EXPECT_EQ(edit.text(), QStringLiteral("-1.0"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), -1.0);
}

TEST(VTIntLineEdit, ReadsTypedNumbers)
{
    VTIntLineEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    // Setting the range pulls the starting 0 up to the new minimum, 1.
    edit.setRange(1, 1000);
    EXPECT_EQ(edit.value(), 1);
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    QSignalSpy spy(&edit, &VTIntLineEdit::valueChanged);
    typeAndReturn(&edit, QStringLiteral("1500"));
    EXPECT_EQ(edit.value(), 1000);
    // Typing the value already held sends no second signal, so the count stays at 1 from the 1500
    // entry.
    typeAndReturn(&edit, QStringLiteral("1000"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1000);
}

TEST(VTNewEdits, ShowTheirStartingValues)
{
    VTFrequencyLineEdit frequency;
    VTIntLineEdit integer;
    VTDoubleLineEdit number;
    EXPECT_EQ(frequency.text(), QStringLiteral("0.000000 Hz"));
    EXPECT_EQ(integer.text(), QStringLiteral("0"));
    EXPECT_TRUE(number.text().isEmpty());
    // Only the horizontal bits are compared, since the alignment also holds vertical flags.
    EXPECT_EQ(frequency.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(number.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(integer.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_NE(integer.validator(), nullptr);
}

// ---- Arrow keys and clicks --------------------------------------------------------------------

TEST(VTIntLineEdit, UpAtTheMaximumKeepsTheValueAndStillSignals)
{
    VTIntLineEdit edit;
    edit.setRange(1, 1000);
    edit.setIncrement(true, 1);
    // The stored value is 1000 while the shown text is "99", so the test can tell which one the Up
    // key steps from.
    edit.setValue(1000);
    edit.setText(QStringLiteral("99"));
    QSignalSpy spy(&edit, &VTIntLineEdit::valueChanged);
    // Up steps from the stored 1000, not from the text (which would give 100); held at the maximum
    // it stays 1000, the text is rewritten, and the signal still fires.
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.value(), 1000);
    EXPECT_EQ(edit.text(), QStringLiteral("1000"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1000);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.value(), 999);
}

TEST(VTIntLineEdit, StepsPastTheIntLimitsClampInsteadOfWrapping)
{
    VTIntLineEdit edit;
    // No range is set, so only the int limits bound the step.
    edit.setIncrement(true, 1000);
    edit.setValue(std::numeric_limits<int>::max() - 1);
    // max - 1 + 1000 would overflow; the value stops at the int maximum instead.
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.value(), std::numeric_limits<int>::max());
    edit.setValue(std::numeric_limits<int>::min() + 1);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.value(), std::numeric_limits<int>::min());
}

TEST(VTArrowKeys, StepOnlyWhenEnabled)
{
    VTDoubleLineEdit number;
    number.setValue(5.0);
    QSignalSpy numberSpy(&number, &VTDoubleLineEdit::editUpdated);
    // With no increment set, the arrow keys neither change the value nor signal.
    QTest::keyClick(&number, Qt::Key_Up);
    QTest::keyClick(&number, Qt::Key_Down);
    EXPECT_EQ(number.value(), 5.0);
    EXPECT_EQ(numberSpy.count(), 0);

    number.setIncrement(true, 0.5);
    QTest::keyClick(&number, Qt::Key_Up);
    EXPECT_EQ(number.value(), 5.5);
    // Three digits is the precision when none has been set.
    EXPECT_EQ(number.text(), QStringLiteral("5.500"));
    EXPECT_EQ(numberSpy.count(), 1);

    VTFrequencyLineEdit frequency;
    frequency.setFrequency(Frequency(1e6));
    QSignalSpy frequencySpy(&frequency, &VTFrequencyLineEdit::editUpdated);
    QTest::keyClick(&frequency, Qt::Key_Down);
    EXPECT_EQ(frequencySpy.count(), 0);
    frequency.setIncrement(true, 1e6);
    // The range of 0..3 MHz is set after the increment, and stepping still respects it.
    frequency.setRange(0.0, 3e6);
    QTest::keyClick(&frequency, Qt::Key_Down);
    // The first Down reaches 0; the second is held at 0 yet still signals, which gives a count of
    // 2.
    QTest::keyClick(&frequency, Qt::Key_Down);
    EXPECT_EQ(frequency.frequency().hz, 0.0);
    EXPECT_EQ(frequency.text(), QStringLiteral("0.000000 Hz"));
    EXPECT_EQ(frequencySpy.count(), 2);

    // The int edit ignores arrow keys until an increment is enabled.
    VTIntLineEdit integer;
    integer.setValue(7);
    QSignalSpy intSpy(&integer, &VTIntLineEdit::valueChanged);
    QTest::keyClick(&integer, Qt::Key_Up);
    EXPECT_EQ(integer.value(), 7);
    EXPECT_EQ(intSpy.count(), 0);
}

TEST(VTNumberEdits, ClickSelectsAllAndADragKeepsItsSelection)
{
    VTDoubleLineEdit number;
    VTFrequencyLineEdit frequency;
    VTIntLineEdit integer;
    number.setValue(123.0);
    integer.setValue(4567);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(&number), static_cast<QLineEdit*>(&frequency),
                            static_cast<QLineEdit*>(&integer)}) {
        SCOPED_TRACE(edit->metaObject()->className());
        // The edit has to be shown for the mouse events to reach it.
        edit->show();
        // Clicking inside the text, 4 pixels from the left, selects the whole text.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(4, edit->height() / 2));
        EXPECT_EQ(edit->selectedText(), edit->text());

        // setSelection plays the part of a drag; the release that follows must not reselect all.
        edit->setSelection(0, 2);
        QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(4, edit->height() / 2));
        EXPECT_EQ(edit->selectedText(), edit->text().left(2));
    }
}

// ---- Dialog, combo box, names -----------------------------------------------------------------

TEST(VTDialog, ReturnAndEnterNeitherAcceptNorClose)
{
    VTDialog dialog;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    // Were Return handled as usual, the default button would click and accept the dialog; the spy
    // would then count it.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Return and Enter are tried both on the dialog itself and on a child edit that has focus
    // handling of its own.
    for (QWidget* target : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(edit)}) {
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    // Escape still rejects and hides the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(VTComboBox, ReportsTheOperatorsChoicesOnly)
{
    VTComboBox combo;
    // Items 0 and 1 carry int data; the third carries the string "x" as data and "X" as text.
    combo.addItem(QStringLiteral("M"), 0);
    combo.addItem(QStringLiteral("F"), 1);
    combo.addItem(QStringLiteral("X"), QStringLiteral("x"));
    combo.show();
    QSignalSpy indexSpy(&combo, &VTComboBox::comboIndexChanged);
    QSignalSpy dataSpy(&combo, &VTComboBox::dataChanged);

    // Calls made from code do not send either signal; only the operator's choices do.
    combo.setCurrentIndex(1);
    // Data 0 is found on the first item, so the index moves to 0.
    combo.setCurrentData(0);
    EXPECT_EQ(combo.currentIndex(), 0);
    // No item holds 7, and "X" is text, not data, so neither call moves the index off 0.
    combo.setCurrentData(7);
    combo.setCurrentData(QStringLiteral("X"));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(indexSpy.count(), 0);
    EXPECT_EQ(dataSpy.count(), 0);

    // A key press counts as the operator's choice, so both signals fire once, with index 1 and its
    // data.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentIndex(), 1);
    ASSERT_EQ(indexSpy.count(), 1);
    EXPECT_EQ(indexSpy.at(0).at(0).toInt(), 1);
    ASSERT_EQ(dataSpy.count(), 1);
    // dataChanged carries its argument as a QVariant, so the spy holds a variant inside a variant.
    EXPECT_EQ(dataSpy.at(0).at(0).value<QVariant>(), QVariant(1));
    EXPECT_EQ(combo.currentItemData(), QVariant(1));
}

TEST(VTWidgetKit, CarriesTheStyleSheetsObjectNames)
{
    VTDialog dialog;
    VTLabel label(QStringLiteral("a"));
    // A label built without text gets the same name as one with text.
    VTLabel emptyLabel;
    VTPushButton button(QStringLiteral("b"));
    VTComboBox combo;
    VTDoubleLineEdit number;
    VTFrequencyLineEdit frequency;
    VTTimeLineEdit time;
    VTTextLineEdit text;
    VTIntLineEdit integer;
    VTColorButton color;
    const struct
    {
        const QObject* widget;
        const char* name;
    } cases[] = {
        {&dialog, "VT_Page"},
        {&label, "VT_Label"},
        {&emptyLabel, "VT_Label"},
        {&button, "VT_PushButton"},
        {&combo, "VT_ComboBox"},
        {&number, "VT_LineEntry"},
        {&frequency, "VT_LineEntry"},
        {&time, "VT_LineEntry"},
        {&text, "VT_LineEntry"},
        {&integer, ""},
        {&color, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.widget->objectName(), QString::fromLatin1(c.name))
            << c.widget->metaObject()->className();
}

TEST(VTTextLineEdit, ReportsItsTextWhenEditingEnds)
{
    VTTextLineEdit edit;
    QSignalSpy spy(&edit, &VTTextLineEdit::editUpdated);
    // Text is passed on unchanged, digits and spaces included.
    typeAndReturn(&edit, QStringLiteral("kit 3.5mm"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("kit 3.5mm"));
}

TEST(VTDoubleUnitLineEdit, ShowsItsUnitAndReportsWhatItsFieldReports)
{
    VTDoubleUnitLineEdit edit(QStringLiteral("dB"));
    // The unit passed to the constructor is shown in a separate label next to the field.
    EXPECT_EQ(edit.unitLabel()->text(), QStringLiteral("dB"));
    edit.setValue(1.25);
    EXPECT_EQ(edit.lineEdit()->text(), QStringLiteral("1.250"));
    QSignalSpy spy(&edit, &VTDoubleUnitLineEdit::editUpdated);
    // Entries go into the inner field, and the outer widget passes on its signal.
    typeAndReturn(edit.lineEdit(), QStringLiteral("2"));
    // "x" is refused, so it sends nothing and the value stays 2.
    typeAndReturn(edit.lineEdit(), QStringLiteral("x"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 2.0);
    EXPECT_EQ(edit.value(), 2.0);
}

// ---- Colour button and message boxes ----------------------------------------------------------

TEST(VTColorButton, TakesTheChosenColourAndIgnoresACancel)
{
    // ScriptedPrompts answers each dialog through the given callback instead of running it.
    ScriptedPrompts prompts;
    VTColorButton button;
    // A new button is black and hides the alpha channel.
    EXPECT_EQ(button.color(), QColor(Qt::black));
    EXPECT_FALSE(button.alphaEnabled());
    QList<QColor> signalled;
    QObject::connect(&button, &VTColorButton::colorChanged,
                     [&](QColor& color) { signalled << color; });

    bool alphaShown = true;
    // The dialog is set to a colour and accepted, as if the operator had chosen it.
    prompts.answerDialog([&](QDialog* dialog) {
        auto* colors = qobject_cast<QColorDialog*>(dialog);
        alphaShown = colors->testOption(QColorDialog::ShowAlphaChannel);
        colors->setCurrentColor(QColor(10, 20, 30));
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(alphaShown);
    EXPECT_EQ(button.color(), QColor(10, 20, 30));
    // The chosen colour is also written into the button's style sheet.
    EXPECT_EQ(button.styleSheet(), QStringLiteral("background: rgb(10,20,30);"));
    EXPECT_EQ(signalled, QList<QColor>{QColor(10, 20, 30)});

    button.setAlphaEnabled(true);
    prompts.answerDialog([&](QDialog* dialog) {
        auto* colors = qobject_cast<QColorDialog*>(dialog);
        alphaShown = colors->testOption(QColorDialog::ShowAlphaChannel);
        // The dialog opens on the button's current colour.
        EXPECT_EQ(colors->currentColor(), QColor(10, 20, 30));
        colors->setCurrentColor(QColor(200, 100, 50));
        // The cancel must leave the colour, style sheet and signal count untouched even though the
        // dialog's colour changed.
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(alphaShown);
    EXPECT_EQ(button.color(), QColor(10, 20, 30));
    EXPECT_EQ(button.styleSheet(), QStringLiteral("background: rgb(10,20,30);"));
    EXPECT_EQ(signalled.size(), 1);
}

TEST(VTMessageBoxes, RunAStayOnTopBoxWithOneOkButtonAndFreeIt)
{
    const struct
    {
        int (*show)(QWidget*, const QString&, const QString&);
        QMessageBox::Icon icon;
    } cases[] = {{vtMessage, QMessageBox::NoIcon}, {vtWarning, QMessageBox::Warning}};
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        QWidget parent;
        // QPointer turns null once the box is destroyed, so freeing can be checked without
        // touching a dead pointer.
        QPointer<QMessageBox> shown;
        prompts.answerDialog([&](QDialog* dialog) {
            shown = qobject_cast<QMessageBox*>(dialog);
            EXPECT_EQ(shown->text(), QStringLiteral("Kit saved."));
            EXPECT_EQ(shown->icon(), c.icon);
            EXPECT_TRUE(shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_TRUE(shown->isModal());
            const QList<QAbstractButton*> buttons = shown->buttons();
            EXPECT_EQ(buttons.size(), 1);
            EXPECT_EQ(buttons.value(0)->text(), QStringLiteral("OK"));
            EXPECT_EQ(buttons.value(0)->objectName(), QStringLiteral("VT_PushButton"));
            EXPECT_EQ(shown->buttonRole(buttons.value(0)), QMessageBox::AcceptRole);
            // 7 is no standard button value, so getting it back shows the answer is passed through
            // unchanged.
            return 7;
        });
        EXPECT_EQ(c.show(&parent, QStringLiteral("Kit"), QStringLiteral("Kit saved.")), 7);
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().title, QStringLiteral("Kit"));
        // The box is parented to the window that was passed in.
        EXPECT_EQ(prompts.last().parent, &parent);
        // The box has been deleted by the time the call returns.
        EXPECT_TRUE(shown.isNull());
    }
}

TEST(VTMessageBoxes, QuestionOffersYesAndNoWithoutADefault)
{
    ScriptedPrompts prompts;
    // The scripted answer is No, and vtQuestion has to return it.
    prompts.answer(QMessageBox::No);
    EXPECT_EQ(vtQuestion(nullptr, QStringLiteral("Delete"), QStringLiteral("Delete the kit?")),
              QMessageBox::No);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().buttons, QMessageBox::Yes | QMessageBox::No);
    // NoButton means neither Yes nor No is the default, so Return cannot answer the question by
    // chance.
    EXPECT_EQ(prompts.last().defaultButton, QMessageBox::NoButton);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Delete"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Delete the kit?"));
}

} // namespace
