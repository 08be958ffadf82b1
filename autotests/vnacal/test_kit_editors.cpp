// The kit editor and the class editor as the operator uses them: IDs proposed and refused,
// standards added, edited, copied and deleted with their classes, and classes assigned in order.
#include "ScriptedPrompts.h"

#include "vnacal/editors/CalKitEditor.h"
#include "vnacal/editors/ClassEditor.h"
#include "vnacal/editors/StandardEditor.h"
#include "vnacal/editors/StandardSelector.h"
#include "vnacal/editors/VTLineEdits.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QRadioButton>
#include <gtest/gtest.h>

using vnacal::CalKit;
using vnacal::CalStandard;

namespace {

// Gender defaults to 0; in the list texts below 0 shows as M, while 1 and 2 show as F.
CalStandard kitStandard(int id, int type, const char* description, int gender = 0)
{
    CalStandard s;
    s.ID = id;
    s.Type = type;
    s.Gender = gender;
    s.Description = QString::fromLatin1(description);
    return s;
}

// Short 1, open 2, load 4 and thru 6; open in Open, short in Short, load in Load, thru in Thru.
CalKit editorKit()
{
    CalKit kit;
    kit.name = QStringLiteral("Kit A");
    kit.Description = QStringLiteral("bench kit");
    kit.Connector = 3;
    kit.standards << kitStandard(1, CalStandard::Short, "short")
                  << kitStandard(2, CalStandard::Open, "open")
                  << kitStandard(4, CalStandard::Load, "load", 1)
                  << kitStandard(6, CalStandard::Thru, "thru");
    kit.Open = {2};
    kit.Short = {1};
    kit.Load = {4};
    kit.Thru = {6};
    return kit;
}

QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Takes the first QListWidget child, so this expects the standards list to be the only list, or
// the first one, in the kit editor.
QListWidget* standardsList(const CalKitEditor& editor)
{
    return editor.findChild<QListWidget*>();
}

// IDs in kit order, so a standard that was appended shows up last.
QList<int> ids(const CalKit& kit)
{
    QList<int> result;
    for (const CalStandard& s : kit.standards)
        result << s.ID;
    return result;
}

// A message box answered with OK; its title and text are kept.
ScriptedPrompts::Answer boxAnswer(QStringList* shown)
{
    ScriptedPrompts::Answer a;
    a.fillIn = [shown](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        *shown << (box != nullptr ? box->windowTitle() + QStringLiteral(" | ") + box->text()
                                  : QStringLiteral("<not a box>"));
        return static_cast<int>(QDialog::Accepted);
    };
    return a;
}

// The selector answered with an ID and a type; the proposal it showed is kept.
ScriptedPrompts::Answer selectorAnswer(int id, int type, int* proposed = nullptr)
{
    ScriptedPrompts::Answer a;
    a.fillIn = [id, type, proposed](QDialog* dialog) {
        auto* selector = qobject_cast<StandardSelector*>(dialog);
        // Rejecting an unexpected dialog keeps the calling code on its cancel path.
        if (selector == nullptr)
            return static_cast<int>(QDialog::Rejected);
        if (proposed != nullptr)
            *proposed = selector->selectedId();
        selector->findChild<VTIntLineEdit*>()->setValue(id);
        // The radio button is looked up by its id in the group, so these ids must equal the
        // CalStandard type values.
        selector->findChild<QButtonGroup*>()->button(type)->click();
        return static_cast<int>(QDialog::Accepted);
    };
    return a;
}

// The standard editor answered with a new description; the standard it opened on is kept.
ScriptedPrompts::Answer standardEditorAnswer(const QString& description, bool accept,
                                             CalStandard* opened = nullptr)
{
    ScriptedPrompts::Answer a;
    a.fillIn = [description, accept, opened](QDialog* dialog) {
        auto* editor = qobject_cast<StandardEditor*>(dialog);
        if (editor == nullptr)
            return static_cast<int>(QDialog::Rejected);
        if (opened != nullptr)
            *opened = editor->standard();
        for (QLineEdit* edit : editor->findChildren<QLineEdit*>()) {
            // The exact type check skips subclasses of QLineEdit, so only plain text edits take
            // the description and the specialized edits keep their values.
            if (edit->metaObject() == &QLineEdit::staticMetaObject)
                edit->setText(description);
        }
        return static_cast<int>(accept ? QDialog::Accepted : QDialog::Rejected);
    };
    return a;
}

// ---- Kit and list helpers ---------------------------------------------------------------------

TEST(KitClasses, ListIdsOutsideAndStandardsInsideAClass)
{
    CalKit kit = editorKit();
    kit.Open = {9, 2}; // 9: entered by hand, no such standard
    // Class 0 is Open, so the open (2) is left out; 9 does not appear because only IDs of existing
    // standards are listed.
    EXPECT_EQ(kit.idsNotInClass(0), (QList<int>{1, 4, 6}));
    EXPECT_EQ(kit.idsNotInClass(3), (QList<int>{1, 2, 4}));
    // Neither 4 nor -1 names a class, so every standard's ID comes back.
    EXPECT_EQ(kit.idsNotInClass(4), (QList<int>{1, 2, 4, 6}));
    EXPECT_EQ(kit.idsNotInClass(-1), (QList<int>{1, 2, 4, 6}));

    // ID 9 has no standard, so a default CalStandard takes its place; the result has one entry per
    // listed ID, in the same order.
    const QList<CalStandard> open = kit.classStandards(0);
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0].ID, CalStandard().ID); // the default standard
    EXPECT_EQ(open[1].Description, QStringLiteral("open"));
    EXPECT_TRUE(kit.classStandards(4).isEmpty());

    removeIdFromClass(kit, 9, 0);
    EXPECT_EQ(kit.Open, (QList<int>{2}));
    // Class 7 does not exist, so nothing changes.
    removeIdFromClass(kit, 2, 7);
    EXPECT_EQ(kit.Open, (QList<int>{2}));
}

TEST(KitEditorTexts, ShowGenderForAllButThru)
{
    const struct
    {
        CalStandard standard;
        const char* text;
    } cases[] = {{kitStandard(3, CalStandard::Open, "d"), "3 - Open - M - d"},
                 {kitStandard(4, CalStandard::Thru, "d", 1), "4 - Thru - d"},
                 {kitStandard(12, CalStandard::Short, "s", 1), "12 - Short - F - s"},
                 {kitStandard(7, CalStandard::Data, "", 2), "7 - Data - F - "}};
    // The text is "ID - Type - gender - description": a thru never shows a gender, and an empty
    // description leaves the trailing "- ".
    for (const auto& c : cases)
        EXPECT_EQ(standardListText(c.standard), QString::fromLatin1(c.text));
}

// ---- CalKitEditor -----------------------------------------------------------------------------

TEST(CalKitEditor, ShowsTheKitAndSavesTheFields)
{
    CalKit kit = editorKit();
    CalKitEditor editor(kit);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Cal Kit Editor"));
    EXPECT_EQ(listTexts(standardsList(editor)),
              (QStringList{"1 - Short - M - short", "2 - Open - M - open", "4 - Load - F - load",
                           "6 - Thru - thru"}));
    auto* connector = editor.findChild<VTComboBox*>();
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(connector->currentText(), QStringLiteral("3.5mm"));
    QStringList items;
    for (int i = 0; i < connector->count(); ++i)
        items << connector->itemText(i);
    EXPECT_EQ(items, (QStringList{"APC", "N", "SMA", "3.5mm", "2.92mm", "2.4mm", "1.8mm", "1.0mm",
                                  "Other"}));
    // 100 is not one of the listed connectors, yet editedKit saves it as given.
    connector->setCurrentData(100);
    // Every line edit is overwritten, the description field among them.
    for (QLineEdit* edit : editor.findChildren<QLineEdit*>())
        edit->setText(QStringLiteral("edited"));
    const CalKit saved = editor.editedKit();
    EXPECT_EQ(saved.Description, QStringLiteral("edited"));
    EXPECT_EQ(saved.Connector, 100);
    // editedKit builds a new kit from the fields, and kit() still holds the one the editor opened
    // with.
    EXPECT_EQ(editor.kit().Description, QStringLiteral("bench kit"));
}

TEST(CalKitEditor, AnUnknownConnectorOpensAsApcAndSavesAsZero)
{
    CalKit kit = editorKit();
    kit.Connector = 42;
    CalKitEditor editor(kit);
    // 42 matches no entry, so the combo stays on its first item, and saving turns that into 0,
    // APC's value.
    EXPECT_EQ(editor.findChild<VTComboBox*>()->currentText(), QStringLiteral("APC"));
    EXPECT_EQ(editor.editedKit().Connector, 0);
}

TEST(CalKitEditor, ProposesTheSmallestFreeId)
{
    CalKit full;
    for (int id = 1; id <= 999; ++id)
        full.standards << kitStandard(id, CalStandard::Load, "l");
    CalKit gap;
    gap.standards << kitStandard(1, 0, "") << kitStandard(2, 0, "") << kitStandard(4, 0, "");
    const struct
    {
        CalKit kit;
        int free;
        int shown;
    } cases[] = {{gap, 3, 3}, {full, -1, 1}, {CalKit(), 1, 1}};
    for (const auto& c : cases) {
        // The smallest unused ID counting from 1: {1,2,4} gives 3, an empty kit gives 1, and a kit
        // using 1 to 999 gives -1, after which the selector proposes 1.
        EXPECT_EQ(freeStandardId(c.kit), c.free);
        ScriptedPrompts prompts;
        int shown = 0;
        ScriptedPrompts::Answer a;
        a.fillIn = [&shown](QDialog* dialog) {
            shown = qobject_cast<StandardSelector*>(dialog)->selectedId();
            return static_cast<int>(QDialog::Rejected);
        };
        prompts.answer(a);
        CalKitEditor editor(c.kit);
        editor.addStandard();
        EXPECT_EQ(shown, c.shown) << c.free;
        EXPECT_EQ(prompts.count(), 1);
        // Cancelling the selector leaves the kit unchanged, and no other prompt follows.
        EXPECT_EQ(editor.kit().standards.size(), c.kit.standards.size());
    }
}

TEST(CalKitEditor, AddsTheSelectedTypeUnderTheChosenId)
{
    ScriptedPrompts prompts;
    CalStandard opened;
    prompts.answer(selectorAnswer(3, CalStandard::Open))
        .answer(standardEditorAnswer(QStringLiteral("d"), true, &opened));
    CalKitEditor editor(editorKit());
    editor.addStandard();
    EXPECT_EQ(opened.ID, 3);
    EXPECT_EQ(opened.Type, CalStandard::Open);
    // The new standard is appended, not sorted in, so ID 3 comes after 6.
    EXPECT_EQ(ids(editor.kit()), (QList<int>{1, 2, 4, 6, 3}));
    EXPECT_EQ(editor.kit().standards.last().Description, QStringLiteral("d"));
    EXPECT_EQ(listTexts(standardsList(editor)).last(), QStringLiteral("3 - Open - M - d"));
}

TEST(CalKitEditor, RefusesATakenIdBeforeAnyEditorAndKeepsACancelledOne)
{
    ScriptedPrompts prompts;
    QStringList shown;
    prompts.answer(selectorAnswer(4, CalStandard::Short)).answer(boxAnswer(&shown));
    CalKitEditor editor(editorKit());
    editor.addStandard();
    EXPECT_EQ(shown,
              QStringList{"Invalid ID | A standard with that ID is already taken, cancelling."});
    EXPECT_EQ(prompts.count(), 2); // the selector and the warning: no standard editor
    EXPECT_EQ(ids(editor.kit()), (QList<int>{1, 2, 4, 6}));

    // ID 5 is free, but the standard editor is cancelled, so nothing is added and the list keeps
    // its four rows.
    prompts.answer(selectorAnswer(5, CalStandard::Load))
        .answer(standardEditorAnswer(QStringLiteral("x"), false));
    editor.addStandard();
    EXPECT_EQ(ids(editor.kit()), (QList<int>{1, 2, 4, 6}));
    EXPECT_EQ(standardsList(editor)->count(), 4);
}

TEST(CalKitEditor, WithoutARowEveryStandardActionTellsTheOperator)
{
    using Action = void (CalKitEditor::*)();
    // A new editor has no current row, so each action here meets the same empty selection.
    for (Action action : {&CalKitEditor::editStandard, &CalKitEditor::copyStandard,
                          &CalKitEditor::deleteStandard}) {
        ScriptedPrompts prompts;
        QStringList shown;
        prompts.answer(boxAnswer(&shown));
        CalKitEditor editor(editorKit());
        (editor.*action)();
        EXPECT_EQ(shown, QStringList{"Information | No standard selected"});
        EXPECT_EQ(ids(editor.kit()), (QList<int>{1, 2, 4, 6}));
    }
}

TEST(CalKitEditor, EditReplacesInPlaceAndCancelKeeps)
{
    ScriptedPrompts prompts;
    CalKitEditor editor(editorKit());
    standardsList(editor)->setCurrentRow(1);
    prompts.answer(standardEditorAnswer(QStringLiteral("lost"), false));
    editor.editStandard();
    // A cancelled edit leaves the standard as it was.
    EXPECT_EQ(editor.kit().standards[1].Description, QStringLiteral("open"));

    CalStandard opened;
    prompts.answer(standardEditorAnswer(QStringLiteral("open 2"), true, &opened));
    editor.editStandard();
    EXPECT_EQ(opened.ID, 2);
    EXPECT_EQ(ids(editor.kit()), (QList<int>{1, 2, 4, 6}));
    // An accepted edit replaces the standard at the same index and keeps its ID, and the list row
    // is refreshed to match.
    EXPECT_EQ(editor.kit().standards[1].Description, QStringLiteral("open 2"));
    EXPECT_EQ(standardsList(editor)->item(1)->text(), QStringLiteral("2 - Open - M - open 2"));
}

TEST(CalKitEditor, DeletingAStandardTakesItOutOfEveryClass)
{
    CalKit kit = editorKit();
    kit.Open = {2, 6, 2};
    kit.Thru = {6, 2};
    CalKitEditor editor(kit);
    standardsList(editor)->setCurrentRow(1); // the open, ID 2
    editor.deleteStandard();
    EXPECT_EQ(ids(editor.kit()), (QList<int>{1, 4, 6}));
    // Every occurrence of the deleted ID is removed from every class: Open {2,6,2} becomes {6} and
    // Thru {6,2} becomes {6}, while Short, which never held it, stays {1}.
    EXPECT_EQ(editor.kit().Open, QList<int>{6});
    EXPECT_EQ(editor.kit().Thru, QList<int>{6});
    EXPECT_EQ(editor.kit().Short, QList<int>{1});
    EXPECT_EQ(standardsList(editor)->count(), 3);
}

TEST(CalKitEditor, ACopyTakesTheSmallestFreeIdAndLeavesTheClassesAlone)
{
    CalKitEditor editor(editorKit());
    standardsList(editor)->setCurrentRow(1); // the open, ID 2, in Open
    editor.copyStandard();
    // The copy takes 3, the smallest free ID, is appended, and becomes the current row at index 4.
    ASSERT_EQ(ids(editor.kit()), (QList<int>{1, 2, 4, 6, 3}));
    EXPECT_EQ(editor.kit().standards.last().Description, QStringLiteral("open"));
    EXPECT_EQ(editor.kit().standards.last().Type, CalStandard::Open);
    EXPECT_EQ(standardsList(editor)->currentRow(), 4);

    editor.deleteStandard(); // the copy
    EXPECT_EQ(ids(editor.kit()), (QList<int>{1, 2, 4, 6}));
    // The copy was never put into a class, and deleting it leaves the original open's Open entry
    // in place.
    EXPECT_EQ(editor.kit().Open, QList<int>{2});
}

TEST(CalKitEditor, NoFreeIdRefusesTheCopy)
{
    CalKit full;
    for (int id = 1; id <= 999; ++id)
        full.standards << kitStandard(id, CalStandard::Load, "l");
    ScriptedPrompts prompts;
    QStringList shown;
    prompts.answer(boxAnswer(&shown));
    CalKitEditor editor(full);
    standardsList(editor)->setCurrentRow(0);
    editor.copyStandard();
    ASSERT_EQ(shown.size(), 1);
    // Only the title is fixed here; the message text after it is left open.
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Invalid ID | "))) << shown[0].toStdString();
    EXPECT_EQ(editor.kit().standards.size(), 999);
}

TEST(CalKitEditor, AnIdAnotherStandardStillHoldsStaysInItsClasses)
{
    CalKit kit = editorKit();
    kit.standards << kitStandard(2, CalStandard::Open, "open again"); // a file edited by hand
    kit.Open = {2};
    CalKitEditor editor(kit);
    // Row 4 is the second standard with ID 2; because row 1 still holds that ID, deleting row 4
    // keeps 2 in Open.
    standardsList(editor)->setCurrentRow(4);
    editor.deleteStandard();
    EXPECT_EQ(editor.kit().Open, QList<int>{2});
    standardsList(editor)->setCurrentRow(1);
    editor.deleteStandard();
    // Once no standard holds ID 2, deleting it clears it from Open.
    EXPECT_TRUE(editor.kit().Open.isEmpty());
}

TEST(CalKitEditor, AssignClassesTakesTheAcceptedKitOnly)
{
    ScriptedPrompts prompts;
    const auto assign = [](bool accept) {
        ScriptedPrompts::Answer a;
        a.fillIn = [accept](QDialog* dialog) {
            auto* classes = qobject_cast<ClassEditor*>(dialog);
            if (classes == nullptr)
                return static_cast<int>(QDialog::Rejected);
            auto* available = classes->findChildren<QListWidget*>().at(0);
            // In the Open class the first available row is the short, since the open itself sits
            // in the selected list.
            available->item(0)->setSelected(true); // the short, ID 1
            classes->moveToSelected();
            return static_cast<int>(accept ? QDialog::Accepted : QDialog::Rejected);
        };
        return a;
    };
    CalKitEditor editor(editorKit());
    prompts.answer(assign(false));
    // The move happened inside the dialog, but a rejected dialog discards it.
    editor.assignClasses();
    EXPECT_EQ(editor.kit().Open, QList<int>{2});
    prompts.answer(assign(true));
    editor.assignClasses();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Assign Classes"));
    // An accepted dialog replaces the kit's classes, and the moved ID is appended after the
    // existing 2.
    EXPECT_EQ(editor.kit().Open, (QList<int>{2, 1}));
    EXPECT_EQ(ids(editor.kit()), (QList<int>{1, 2, 4, 6}));
}

// ---- ClassEditor ------------------------------------------------------------------------------

struct ClassLists
{
    QListWidget* available;
    QListWidget* selected;
};

// Relies on findChildren returning the available list first and the selected list second.
ClassLists classLists(const ClassEditor& editor)
{
    const QList<QListWidget*> lists = editor.findChildren<QListWidget*>();
    return {lists.at(0), lists.at(1)};
}

void selectRows(QListWidget* list, std::initializer_list<int> rows)
{
    // Clearing first keeps an earlier selection from adding rows.
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

TEST(ClassEditor, ShowsTheOpenClassAndRefillsForTheCheckedOne)
{
    CalKit kit = editorKit();
    kit.Thru = {6, 9}; // 9 has no standard: not shown, kept
    ClassEditor editor(kit);
    const ClassLists lists = classLists(editor);
    // The available list holds every standard outside the checked class, in kit order, as "ID -
    // description" without the type.
    EXPECT_EQ(listTexts(lists.available), (QStringList{"1 - short", "4 - load", "6 - thru"}));
    EXPECT_EQ(listTexts(lists.selected), QStringList{"2 - open"});
    // Each row stores its standard's ID under Qt::UserRole.
    EXPECT_EQ(lists.available->item(1)->data(Qt::UserRole).toInt(), 4);

    QList<QRadioButton*> radios = editor.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 4);
    EXPECT_TRUE(radios[0]->isChecked());
    // The fourth radio button is Thru; checking it refills both lists for that class.
    radios[3]->click();
    EXPECT_EQ(listTexts(lists.available), (QStringList{"1 - short", "2 - open", "4 - load"}));
    EXPECT_EQ(listTexts(lists.selected), QStringList{"6 - thru"});
    // ID 9 is never shown, yet it stays in the kit's Thru list.
    EXPECT_EQ(editor.kit().Thru, (QList<int>{6, 9}));
}

TEST(ClassEditor, MovesWithoutDuplicatesAndAStandardMaySitInSeveralClasses)
{
    ClassEditor editor(editorKit());
    const ClassLists lists = classLists(editor);
    selectRows(lists.available, {0, 2}); // 1 and 6 into Open
    editor.moveToSelected();
    // Selected IDs are appended after the existing ones, in row order, and the selection is
    // cleared afterwards.
    EXPECT_EQ(editor.kit().Open, (QList<int>{2, 1, 6}));
    EXPECT_EQ(lists.selected->selectedItems().size(), 0);
    EXPECT_EQ(listTexts(lists.available), QStringList{"4 - load"});
    editor.moveToSelected(); // nothing selected
    EXPECT_EQ(editor.kit().Open, (QList<int>{2, 1, 6}));
    // Adding 6 to Open leaves its place in Thru untouched, so one standard can sit in several
    // classes.
    EXPECT_EQ(editor.kit().Thru, QList<int>{6});

    selectRows(lists.selected, {0});
    editor.moveToAvailable();
    EXPECT_EQ(editor.kit().Open, (QList<int>{1, 6}));
    // Removing 2 from Open puts it back in the available list, which stays in kit order.
    EXPECT_EQ(listTexts(lists.available), (QStringList{"2 - open", "4 - load"}));
}

TEST(ClassEditor, MovesUpAndDownWithinTheClass)
{
    CalKit kit = editorKit();
    kit.Open = {1, 2, 4};
    const struct
    {
        bool up;
        int row;
        QList<int> order;
    } cases[] = {
        {true, 0, {1, 2, 4}}, {false, 2, {1, 2, 4}}, {true, 2, {1, 4, 2}}, {false, 0, {2, 1, 4}}};
    // A fresh editor for each case: moving the top row up or the bottom row down changes nothing,
    // while row 2 up and row 0 down each swap with row 1.
    for (const auto& c : cases) {
        ClassEditor editor(kit);
        selectRows(classLists(editor).selected, {c.row});
        if (c.up)
            editor.moveUp();
        else
            editor.moveDown();
        EXPECT_EQ(editor.kit().Open, c.order) << c.up << " " << c.row;
    }
}

} // namespace
