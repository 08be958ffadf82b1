// The standard selector, editor and picker as the operator uses them: fields per type, values that
// pass through, data loaded from Touchstone files, and the picker's choice.
#include "ScriptedPrompts.h"

#include "vnacal/editors/StandardEditor.h"
#include "vnacal/editors/StandardSelector.h"
#include "vnacal/editors/TouchstoneReader.h"
#include "vnacal/editors/VNACalStdPicker.h"
#include "vnacal/editors/VTLineEdits.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using vnacal::CalStandard;

namespace {

// The field of the form row captioned `caption`, anywhere in the dialog.
QWidget* formField(const QWidget* dialog, const QString& caption)
{
    // Searches every form layout and returns the field of the first row whose QLabel caption
    // matches exactly, or nullptr when none does.
    for (QFormLayout* form : dialog->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            auto* text = label != nullptr ? qobject_cast<QLabel*>(label->widget()) : nullptr;
            if (text != nullptr && text->text() == caption && field != nullptr)
                return field->widget();
        }
    }
    return nullptr;
}

QString formText(const QWidget* dialog, const QString& caption)
{
    auto* label = qobject_cast<QLabel*>(formField(dialog, caption));
    // A marker naming the caption instead of an empty string, so a missing row shows in the
    // failure.
    return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(caption);
}

QStringList shownGroups(const QWidget* dialog)
{
    QStringList titles;
    // isHidden reports only widgets hidden explicitly, so this works on a dialog that was never
    // shown.
    for (const QGroupBox* group : dialog->findChildren<QGroupBox*>()) {
        if (!group->isHidden())
            titles << group->title();
    }
    return titles;
}

CalStandard makeStandard(int type)
{
    // Every number is distinct and nonzero, so a field dropped, swapped or rounded shows up in
    // expectSameFields; Gender 1 is shown as "F" by the editor.
    CalStandard s;
    s.ID = 12;
    s.Type = type;
    s.Description = QStringLiteral("3.5mm male");
    s.Gender = 1;
    s.FMin = 1e6;
    s.FMax = 26.5e9;
    s.Delay = 31.785;
    s.Loss = 2.36;
    s.Z0 = 50.125;
    s.C0 = 49.433;
    s.C1 = -310.131;
    s.C2 = 23.1682;
    s.C3 = -0.15966;
    s.L0 = 2.0765;
    s.L1 = -108.54;
    s.L2 = 2.1705;
    s.L3 = -0.01;
    return s;
}

void expectSameFields(const CalStandard& a, const CalStandard& b)
{
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.Description, b.Description);
    EXPECT_EQ(a.Gender, b.Gender);
    EXPECT_EQ(a.FMin, b.FMin);
    EXPECT_EQ(a.FMax, b.FMax);
    // Member pointers let one loop compare all eleven doubles; comparison is exact, so the editor
    // must hand back values unrounded by its display precision.
    const double CalStandard::*numbers[] = {
        &CalStandard::Delay, &CalStandard::Loss, &CalStandard::Z0, &CalStandard::C0,
        &CalStandard::C1,    &CalStandard::C2,   &CalStandard::C3, &CalStandard::L0,
        &CalStandard::L1,    &CalStandard::L2,   &CalStandard::L3};
    for (auto member : numbers)
        EXPECT_EQ(a.*member, b.*member);
    EXPECT_EQ(a.DataFileName, b.DataFileName);
    EXPECT_EQ(a.DataFreqs, b.DataFreqs);
    EXPECT_EQ(a.DataReflectOnly, b.DataReflectOnly);
    EXPECT_EQ(a.data.S11, b.data.S11);
    EXPECT_EQ(a.data.S21, b.data.S21);
}

// ---- StandardSelector -------------------------------------------------------------------------

TEST(StandardSelector, ShowsTheProposalWithinOneToAThousand)
{
    const struct
    {
        int proposed;
        int shown;
    } cases[] = {{3, 3}, {-1, 1}, {0, 1}, {1000, 1000}, {5000, 1000}};
    for (const auto& c : cases) {
        StandardSelector selector(c.proposed);
        auto* id = selector.findChild<VTIntLineEdit*>();
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->text(), QString::number(c.shown)) << c.proposed;
        EXPECT_EQ(selector.selectedId(), c.shown) << c.proposed;
    }
}

TEST(StandardSelector, ArrowsStepTheIdByOneAndShortStartsChecked)
{
    StandardSelector selector(3);
    EXPECT_EQ(selector.windowTitle(), QStringLiteral("Add New Standard"));
    auto* id = selector.findChild<VTIntLineEdit*>();
    ASSERT_NE(id, nullptr);
    QTest::keyClick(id, Qt::Key_Up);
    EXPECT_EQ(selector.selectedId(), 4);
    // From 4, five Down presses give 3, 2, 1, 1, 1: the id stops at 1, as Up stops at 1000.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(id, Qt::Key_Down);
    EXPECT_EQ(selector.selectedId(), 1);
    id->setValue(1000);
    QTest::keyClick(id, Qt::Key_Up);
    EXPECT_EQ(selector.selectedId(), 1000);

    EXPECT_EQ(selector.selectedType(), CalStandard::Short);
    QStringList texts;
    for (QRadioButton* radio : selector.findChildren<QRadioButton*>()) {
        texts << radio->text();
        EXPECT_EQ(radio->isChecked(), radio->text() == QStringLiteral("Short"));
    }
    EXPECT_EQ(texts, (QStringList{"Short", "Open", "Load", "Thru", "Data Based"}));
    // The fifth radio, "Data Based", selects the data type.
    selector.findChildren<QRadioButton*>().at(4)->click();
    EXPECT_EQ(selector.selectedType(), CalStandard::Data);
}

// ---- StandardEditor ---------------------------------------------------------------------------

TEST(StandardEditor, ShowsTheGroupsOfEachType)
{
    const QStringList common{"General", "Frequency"};
    const struct
    {
        int type;
        QStringList more;
    } cases[] = {
        {CalStandard::Short, {"Delay", "Short Characteristics"}},
        {CalStandard::Open, {"Delay", "Open Characteristics"}},
        {CalStandard::Load, {}},
        {CalStandard::Thru, {"Delay"}},
        {CalStandard::Data, {"Data"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        StandardEditor editor(makeStandard(c.type));
        // Both lists are sorted, so only which groups are visible is compared, not their order; a
        // load shows only the common groups.
        QStringList expected = common + c.more;
        QStringList shown = shownGroups(&editor);
        expected.sort();
        shown.sort();
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(formText(&editor, QStringLiteral("Standard")),
                  vnacal::calStandardTypeName(c.type));
    }
}

TEST(StandardEditor, EveryTypeGivesBackItsValuesUnchanged)
{
    // Covers every int from Short to Data, including each type's hidden fields.
    for (int type = CalStandard::Short; type <= CalStandard::Data; ++type) {
        SCOPED_TRACE(type);
        const CalStandard original = makeStandard(type);
        StandardEditor editor(original);
        expectSameFields(editor.standard(), original);
    }
}

TEST(StandardEditor, TakesTheEditedFields)
{
    StandardEditor editor(makeStandard(CalStandard::Open));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Standard Editor"));
    auto* id = qobject_cast<VTIntLineEdit*>(formField(&editor, QStringLiteral("ID")));
    ASSERT_NE(id, nullptr);
    // The ID field is disabled: the id is fixed once a standard exists.
    EXPECT_FALSE(id->isEnabled());
    EXPECT_EQ(id->text(), QStringLiteral("12"));

    auto* description = qobject_cast<QLineEdit*>(formField(&editor, QStringLiteral("Description")));
    auto* gender = qobject_cast<VTComboBox*>(formField(&editor, QStringLiteral("Gender")));
    auto* fmax =
        qobject_cast<VTFrequencyLineEdit*>(formField(&editor, QStringLiteral("Max Frequency")));
    ASSERT_TRUE(description && gender && fmax);
    EXPECT_EQ(gender->currentText(), QStringLiteral("F"));
    // The frequency is shown in GHz with six decimals.
    EXPECT_EQ(fmax->text(), QStringLiteral("26.500000 GHz"));
    description->setText(QStringLiteral("edited"));
    gender->setCurrentData(0);
    // "18 g" is typed and committed with Return; the editor then reads FMax as 18e9.
    fmax->setText(QStringLiteral("18 g"));
    QTest::keyClick(fmax, Qt::Key_Return);

    const CalStandard edited = editor.standard();
    EXPECT_EQ(edited.Description, QStringLiteral("edited"));
    EXPECT_EQ(edited.Gender, 0);
    EXPECT_EQ(edited.FMax, 18e9);
    // The ID is kept although it is not editable.
    EXPECT_EQ(edited.ID, 12);
}

TEST(StandardEditor, ShowsTheUnitsAndPrecisionsOfItsFields)
{
    StandardEditor editor(makeStandard(CalStandard::Short));
    QStringList labels;
    for (const QLabel* label : editor.findChildren<QLabel*>())
        labels << label->text();
    // Each unit label must match one of these texts exactly.
    for (const char* unit : {"pSec", "Gohms/s", "Ohm", "F(e-15)", "F(e-27)/Hz", "F(e-36)/Hz^2",
                             "F(e-45/Hz^3", "H(e-12)", "H(e-24/Hz", "H(e-33)/Hz^2", "H(e-42)/Hz^3"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(unit))) << unit;
    QStringList numbers;
    for (const VTDoubleLineEdit* edit : editor.findChildren<VTDoubleLineEdit*>())
        numbers << edit->text();
    EXPECT_TRUE(numbers.contains(QStringLiteral("31.785000"))); // Delay, 6 decimals
    EXPECT_TRUE(numbers.contains(QStringLiteral("50.125")));    // Z0, 3 decimals
}

TEST(StandardEditor, ReturnNeitherAcceptsNorCloses)
{
    StandardEditor editor(makeStandard(CalStandard::Open));
    editor.show();
    QSignalSpy accepted(&editor, &QDialog::accepted);
    auto* description = formField(&editor, QStringLiteral("Description"));
    ASSERT_NE(description, nullptr);
    // Return and Enter on the dialog and on a line edit; the dialog was shown first so isVisible
    // below means something.
    for (QWidget* target : {static_cast<QWidget*>(&editor), description}) {
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(editor.isVisible());
}

class StandardEditorData : public ::testing::Test
{
protected:
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // EXPECT, not ASSERT, so the path is returned even when the write fails.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Clicks "Load Data" with the file chosen in the open dialog.
    void load(StandardEditor& editor, const QString& path)
    {
        // The path is queued as the answer to the open-file prompt before the click opens it; the
        // first VTPushButton must be "Load Data".
        m_prompts.answerText(path);
        auto* button = editor.findChild<VTPushButton*>();
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->text(), QStringLiteral("Load Data"));
        button->click();
    }

    QTemporaryDir m_dir;
    ScriptedPrompts m_prompts;
};

TEST_F(StandardEditorData, LoadsTouchstoneDataIntoADataStandard)
{
    CalStandard data = makeStandard(CalStandard::Data);
    StandardEditor editor(data);
    // A data standard without loaded data shows "No Data" and size 0.
    EXPECT_EQ(formText(&editor, QStringLiteral("Data Loaded")), QStringLiteral("No Data"));
    EXPECT_EQ(formText(&editor, QStringLiteral("Data Size")), QStringLiteral("0"));

    // MHz values are scaled to Hz: 100 becomes 1e8.
    const QString onePort = writeFile(QStringLiteral("a_very_long_reflect_standard.s1p"),
                                      "# MHZ S RI R 50\n100 0.5 0\n200 0.4 0.1\n300 0.3 0.2\n");
    load(editor, onePort);
    ASSERT_EQ(m_prompts.count(), 1);
    EXPECT_EQ(m_prompts.last().kind, ScriptedPrompts::Kind::OpenFile);
    EXPECT_EQ(m_prompts.last().title, QStringLiteral("Specify SnP File"));
    EXPECT_EQ(formText(&editor, QStringLiteral("Data Loaded")), QStringLiteral("Loaded"));
    EXPECT_EQ(formText(&editor, QStringLiteral("Data File Name")),
              QStringLiteral("a_very_long_reflect_"));
    EXPECT_EQ(formText(&editor, QStringLiteral("Data Size")), QStringLiteral("3"));
    CalStandard loaded = editor.standard();
    EXPECT_EQ(loaded.DataFileName, QStringLiteral("a_very_long_reflect_"));
    EXPECT_EQ(loaded.DataFreqs, (QVector<double>{1e8, 2e8, 3e8}));
    // A one-port file sets reflect-only; S21 still gets one entry per frequency.
    EXPECT_TRUE(loaded.DataReflectOnly);
    ASSERT_EQ(loaded.data.S11.size(), 3);
    EXPECT_EQ(loaded.data.S11[2], std::complex<double>(0.3, 0.2));
    EXPECT_EQ(loaded.data.S21.size(), 3);

    // The next dialog starts in the folder of that file; a two-port file clears reflect-only.
    const QString twoPort = writeFile(QStringLiteral("thru.s2p"), "# HZ S RI R 50\n"
                                                                  "5 1 0 0 0 0 0 1 0\n"
                                                                  "6 1 0 0 0 0 0 1 0\n");
    load(editor, twoPort);
    // The second open prompt proposes the previous file's folder with a trailing slash.
    EXPECT_EQ(m_prompts.last().proposed, m_dir.path() + QStringLiteral("/"));
    loaded = editor.standard();
    EXPECT_FALSE(loaded.DataReflectOnly);
    EXPECT_EQ(loaded.DataFileName, QStringLiteral("thru"));
    EXPECT_EQ(loaded.DataFreqs, (QVector<double>{5, 6}));
    EXPECT_EQ(formText(&editor, QStringLiteral("Data Size")), QStringLiteral("2"));
    EXPECT_EQ(m_prompts.count(), 2);
}

TEST_F(StandardEditorData, AFileThatDoesNotReadKeepsTheData)
{
    StandardEditor editor(makeStandard(CalStandard::Data));
    load(editor, writeFile(QStringLiteral("open.s1p"), "# HZ S RI R 50\n1 1 0\n2 1 0\n"));
    const CalStandard before = editor.standard();
    ASSERT_EQ(before.DataFreqs.size(), 2);

    // The "x" in the second data line cannot be parsed, so the load is refused with a warning.
    load(editor, writeFile(QStringLiteral("broken.s1p"), "# HZ S RI R 50\n1 1 0\n2 x 0\n"));
    ASSERT_EQ(m_prompts.count(), 3); // two open dialogs and the warning
    EXPECT_EQ(m_prompts.last().kind, ScriptedPrompts::Kind::Message);
    EXPECT_EQ(m_prompts.last().icon, QMessageBox::Warning);
    EXPECT_EQ(m_prompts.last().title, QStringLiteral("Error Parsing SnP File"));
    EXPECT_EQ(m_prompts.last().text, QStringLiteral("Unable to parse data value"));
    // The refused load leaves the earlier data and its labels in place.
    expectSameFields(editor.standard(), before);
    EXPECT_EQ(formText(&editor, QStringLiteral("Data File Name")), QStringLiteral("open"));
    EXPECT_EQ(formText(&editor, QStringLiteral("Data Size")), QStringLiteral("2"));

    // A cancelled dialog changes nothing either.
    m_prompts.answerText(QString(), false);
    editor.findChild<VTPushButton*>()->click();
    EXPECT_EQ(m_prompts.count(), 4);
    expectSameFields(editor.standard(), before);
}

// `bytes` comment lines of at most touchstoneMaxLineLength characters each.
QByteArray commentLines(qint64 bytes)
{
    QByteArray lines;
    while (bytes > 0) {
        // Each line is '!' plus filler plus '\n', `length` bytes in all, so it holds at most
        // touchstoneMaxLineLength characters before its newline.
        const int line = int(std::min<qint64>(bytes, vnacal::touchstoneMaxLineLength + 1));
        // A last line of one byte would be an empty line: the one before it gives one up.
        const int length = bytes - line == 1 ? line - 1 : line;
        lines += '!' + QByteArray(length - 2, 'c') + '\n';
        bytes -= length;
    }
    return lines;
}

TEST_F(StandardEditorData, AFileOrLinePastItsBoundIsRefusedAndKeepsTheData)
{
    StandardEditor editor(makeStandard(CalStandard::Data));
    load(editor, writeFile(QStringLiteral("open.s1p"), "# HZ S RI R 50\n1 1 0\n2 1 0\n"));
    const CalStandard before = editor.standard();
    ASSERT_EQ(before.DataFreqs.size(), 2);

    const int longest = vnacal::touchstoneMaxLineLength;
    // "3 0.5 0" has 7 characters, so the spaces make that line exactly touchstoneMaxLineLength
    // characters long.
    const QByteArray data =
        "# HZ S RI R 50\n3 0.5 0" + QByteArray(longest - 7, ' ') + "\n4 0.5 0\n";
    // Comment lines fill the space before the data, so the file is exactly touchstoneMaxFileBytes
    // long, as asserted below.
    const QByteArray atBounds = commentLines(vnacal::touchstoneMaxFileBytes - data.size()) + data;
    const QString holds =
        QStringLiteral("Line %1 holds 65,537 characters; at most 65,536 are read");
    const struct
    {
        const char* what;
        const char* name;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"a file one byte past its bound", "big.s1p", atBounds + '\n',
         QStringLiteral("<file> is larger than 32 MB")},
        {"a comment line", "comment.s1p", "! a\n!" + QByteArray(longest, 'c') + "\n1 1 0\n",
         holds.arg(2)},
        {"a data line", "data.s1p", "# HZ S RI R 50\n1 1 0\n2 1 0" + QByteArray(longest - 4, ' '),
         holds.arg(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(QLatin1String(c.name), c.bytes);
        m_prompts.clear();
        load(editor, path);
        // The open prompt and the warning: two prompts per case.
        ASSERT_EQ(m_prompts.count(), 2);
        EXPECT_EQ(m_prompts.last().title, QStringLiteral("Error Parsing SnP File"));
        // The file path is put in its native form in place of the placeholder.
        EXPECT_EQ(m_prompts.last().text, QString(c.error).replace(QStringLiteral("<file>"),
                                                                  QDir::toNativeSeparators(path)));
        expectSameFields(editor.standard(), before);
        EXPECT_EQ(formText(&editor, QStringLiteral("Data File Name")), QStringLiteral("open"));
        EXPECT_EQ(formText(&editor, QStringLiteral("Data Size")), QStringLiteral("2"));
    }

    // A file and its lines at their bounds are read.
    ASSERT_EQ(atBounds.size(), vnacal::touchstoneMaxFileBytes);
    m_prompts.clear();
    load(editor, writeFile(QStringLiteral("bounds.s1p"), atBounds));
    // Only the open prompt: the file at its bounds is read without a warning, and its two data
    // lines are loaded.
    EXPECT_EQ(m_prompts.count(), 1);
    EXPECT_EQ(editor.standard().DataFreqs, (QVector<double>{3, 4}));
    EXPECT_EQ(formText(&editor, QStringLiteral("Data File Name")), QStringLiteral("bounds"));
}

// ---- VNACalStdPicker --------------------------------------------------------------------------

QVector<CalStandard> pickerCandidates()
{
    QVector<CalStandard> candidates;
    const struct
    {
        int id;
        int type;
        int gender;
        const char* description;
    } rows[] = {{4, CalStandard::Open, 0, "open m"},
                {9, CalStandard::Open, 1, "open f"},
                {11, CalStandard::Thru, 1, "flush thru"}};
    for (const auto& r : rows) {
        CalStandard s;
        s.ID = r.id;
        s.Type = r.type;
        s.Gender = r.gender;
        s.Description = QString::fromLatin1(r.description);
        candidates << s;
    }
    return candidates;
}

QString gridText(const QWidget* dialog, int row, int column)
{
    // Text of the label at that cell of the first grid layout, or empty when there is none.
    auto* grid = dialog->findChild<QGridLayout*>();
    QLayoutItem* item = grid != nullptr ? grid->itemAtPosition(row, column) : nullptr;
    auto* label = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label != nullptr ? label->text() : QString();
}

TEST(VNACalStdPicker, ListsTheCandidatesRowByRow)
{
    VNACalStdPicker picker(pickerCandidates());
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Select Standard"));
    // Row 0 is the header; gender 0 shows as M and 1 as F, while the thru shows "-" despite its
    // gender 1.
    const QStringList expected[] = {{"Type", "Gender", "Desc", "ID"},
                                    {"Open", "M", "open m", "4"},
                                    {"Open", "F", "open f", "9"},
                                    {"Thru", "-", "flush thru", "11"}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(gridText(&picker, row, column), expected[row][column])
                << row << "," << column;
    }
}

TEST(VNACalStdPicker, SelectReturnsTheRowsIdAndEscapeNone)
{
    VNACalStdPicker picker(pickerCandidates());
    // -1 before any choice.
    EXPECT_EQ(picker.selectedId(), -1);
    QList<QPushButton*> selects;
    for (QPushButton* button : picker.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Select"))
            selects << button;
    }
    ASSERT_EQ(selects.size(), 3);
    picker.show();
    // The second Select returns the second candidate's id, accepts and hides the picker.
    QTest::mouseClick(selects[1], Qt::LeftButton);
    EXPECT_EQ(picker.selectedId(), 9);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_FALSE(picker.isVisible());

    VNACalStdPicker escaped(pickerCandidates());
    escaped.show();
    // Escape rejects and leaves the id at -1.
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.selectedId(), -1);
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
    EXPECT_FALSE(escaped.isVisible());
}

} // namespace
