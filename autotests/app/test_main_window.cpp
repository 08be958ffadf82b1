// The application shell: menus, preferences written at once, the Advanced dialog's interlock,
// starting and keeping session pages, and the About text.
#include "app/AboutText.h"
#include "app/MainWindow.h"
#include "app/intro_screen.h"
#include "core/AppSettings.h"
#include "core/Paths.h"
#include "equipment/ActiveEquipmentEntry.h"
#include "equipment/EquipmentEntry.h"
#include "equipment/PassiveDialog.h"
#include "instruments/Bench.h"
#include "session/CalNavigation.h"
#include "session/CalTest.h"
#include "session/FacilityEntry.h"
#include "session/ModelSession.h"

#include "../session/CaseName.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "TestLimitsFolder.h"
#include "Wait.h"

#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Finds a device action by the DeviceName int in its data; null when no action carries it.
QAction* deviceAction(MainWindow& window, DeviceName name)
{
    for (QAction* a : window.deviceActions()->actions()) {
        if (a->data().toInt() == static_cast<int>(name))
            return a;
    }
    return nullptr;
}

// Titles of the menu bar's top-level menus, in their order.
QStringList topMenus(MainWindow& window)
{
    QStringList titles;
    for (QAction* a : window.menuBar()->actions())
        titles << a->text();
    return titles;
}

// The top-level menu with the given title, or null.
QMenu* topMenu(MainWindow& window, const QString& title)
{
    for (QAction* a : window.menuBar()->actions()) {
        if (a->text() == title)
            return a->menu();
    }
    return nullptr;
}

// Finds a preference check box through the QLabel that QFormLayout created for its row, whose
// buddy is the box; null when no label matches.
QCheckBox* checkBoxBeside(QDialog* dialog, const QString& label)
{
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        if (l->text() == label)
            return qobject_cast<QCheckBox*>(l->buddy());
    }
    return nullptr;
}

// Reads the settings file as text after sync, to see what is actually stored on disk; empty when
// the file cannot be opened.
QString iniText()
{
    PresetSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Also checks that the resource style sheet reached the whole application, through a selector it
// contains. The splash picture keeps its own 1280x700 size; it is only scaled when painted.
TEST(MainWindowShell, StartsOnTheSplashPageWithTheMenus)
{
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Veltrace Calibration Software"));
    EXPECT_EQ(window.size(), QSize(1280, 720));
    auto* splash = qobject_cast<intro_screen*>(window.centralWidget());
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->picture().size(), QSize(1280, 700));
    EXPECT_EQ(window.currentSession(), nullptr);
    EXPECT_EQ(topMenus(window),
              (QStringList{QStringLiteral("Start New Test"), QStringLiteral("Sessions"),
                           QStringLiteral("Settings"), QStringLiteral("Help")}));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QPushButton#StatusFailed")));
}

TEST(MainWindowShell, DeviceActionsCarryTheirDeviceNameInMenuOrder)
{
    // Expected text and DeviceName int of every action in menu order; the ints jump because the
    // table groups devices by menu, e.g. JDLT-7 (6) follows the XKD generators (24 to 26).
    const struct
    {
        const char* submenu;
        const char* text;
        int value;
    } expected[] = {
        {"Spectrum Analyzers", "KR80A", 0},
        {"Spectrum Analyzers", "KR80C", 1},
        {"Spectrum Analyzers", "KR80D", 2},
        {"Spectrum Analyzers", "QDX7800", 3},
        {"Spectrum Analyzers", "LT12B", 10},
        {"Spectrum Analyzers", "LT390B", 12},
        {"Spectrum Analyzers", "MZ700A", 13},
        {"Spectrum Analyzers", "MZ700B", 14},
        {"Spectrum Analyzers", "MZ700C", 15},
        {"Spectrum Analyzers", "MZ860B", 16},
        {"Spectrum Analyzers", "MZ860B Opt. IF Output", 17},
        {"Spectrum Analyzers", "MZ860C", 18},
        {"Spectrum Analyzers", "MZ860C Opt. IF Output", 19},
        {"Spectrum Analyzers", "NV290", 20},
        {"Signal Generators", "HW17A", 21},
        {"Signal Generators", "HW380A", 22},
        {"Signal Generators", "XKD37A", 24},
        {"Signal Generators", "XKD80A", 25},
        {"Signal Generators", "XKD900A", 26},
        {"Signal Generators", "JDLT-7", 6},
        {"Vector Network Analyzers", "YLM700", 23},
        {"Switches", "TWX3", 7},
        {"Switches", "TWX70", 8},
        {"Phase Noise Testing", "ZD600", 4},
        {"Phase Noise Testing", "Phase Noise Test System", 5},
        {"Chamber Systems", "VORTA Forward", 27},
        {"Chamber Systems", "VORTA Reverse", 28},
        {"Chamber Systems", "SP6T MZ700", 29},
        {"Chamber Systems", "SP6T MZ860", 30},
        {"Chamber Systems", "SP6T MZ860 for MZ700s", 31},
        {"Chamber Systems", "SP6T XKD900", 32},
    };
    MainWindow window;
    const QList<QAction*> actions = window.deviceActions()->actions();
    // 31 actions: every table entry, none dropped or doubled.
    ASSERT_EQ(actions.size(), 31);
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(expected[i].text)) << i;
        EXPECT_EQ(actions[i]->data().toInt(), expected[i].value) << i;
        // Each action sits in its submenu of "Start New Test".
        const auto* menu = qobject_cast<QMenu*>(actions[i]->parent());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromUtf8(expected[i].submenu)) << i;
    }
    QMenu* start = topMenu(window, QStringLiteral("Start New Test"));
    ASSERT_NE(start, nullptr);
    // Six submenus under Start New Test, one per table row.
    EXPECT_EQ(start->actions().size(), 6);
}

TEST(MainWindowShell, SubmenuSectionsAndSessionActions)
{
    MainWindow window;
    QMenu* analyzers = qobject_cast<QMenu*>(deviceAction(window, DeviceName::KR80A)->parent());
    QStringList sections;
    // Menu sections appear as separator actions whose text is the heading.
    for (QAction* a : analyzers->actions()) {
        if (a->isSeparator())
            sections << a->text();
    }
    EXPECT_EQ(sections, (QStringList{"KR Series", "QDX Series", "LT Series", "MZ700 Series",
                                     "MZ860 Series", "NV Series"}));

    QMenu* sessions = topMenu(window, QStringLiteral("Sessions"));
    ASSERT_EQ(sessions->actions().size(), 2);
    QAction* load = sessions->actions()[0];
    QAction* save = sessions->actions()[1];
    EXPECT_EQ(load->text(), QStringLiteral("Load Session"));
    EXPECT_EQ(load->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(load->statusTip(),
              QStringLiteral("Open a saved calibration session for this device."));
    EXPECT_EQ(save->text(), QStringLiteral("Save Session"));
    EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(save->statusTip(),
              QStringLiteral("Save the current calibration session for this device."));
}

TEST(MainWindowShell, LoadAndSaveWithoutASessionWarn)
{
    // The scripted prompts record each message put through prompts(), here the two warnings.
    ScriptedPrompts script;
    MainWindow window;
    window.loadSession();
    window.saveSession();
    ASSERT_EQ(script.count(), 2);
    EXPECT_EQ(script.asked()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(script.asked()[0].title, QStringLiteral("No Tests"));
    EXPECT_EQ(script.asked()[0].text,
              QStringLiteral("To load a session, first select a device from Start New Test."));
    EXPECT_EQ(script.asked()[1].title, QStringLiteral("No Session"));
    EXPECT_EQ(script.asked()[1].text,
              QStringLiteral("To start a session, select a device from Start New Test."));
}

TEST(MainWindowPreferences, FirstStartShowsUncheckedBoxesAndAClickIsSavedAtOnce)
{
    ScriptedPrompts script;
    MainWindow window;
    QString writtenWhileOpen;
    // The callback acts on the dialog while it is open, and its return value becomes the dialog's
    // result.
    script.answerDialog([&writtenWhileOpen](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Preferences"));
        EXPECT_EQ(dialog->size(), QSize(200, 100));
        for (const char* label :
             {"Alert when test ends", "Autosave sessions", "Autoconnect Passive Equipment"}) {
            QCheckBox* box = checkBoxBeside(dialog, QString::fromUtf8(label));
            EXPECT_NE(box, nullptr) << label;
            if (box != nullptr)
                EXPECT_FALSE(box->isChecked()) << label;
        }
        // The click emits clicked, which reaches setAutosaveSessions and writes all four keys at
        // once.
        checkBoxBeside(dialog, QStringLiteral("Autosave sessions"))->click();
        writtenWhileOpen = iniText();
        // Rejecting the dialog does not undo the click; the flag is already stored.
        return int(QDialog::Rejected);
    });
    window.showPreferences();

    EXPECT_TRUE(window.preferences().isAutosaveSessions);
    // All four keys are on disk while the dialog is still open.
    for (const char* key : {"isTestEndedAlert=false", "isAutosaveSessions=true",
                            "isAutoconnectPassiveEquip=false", "isProduction=false"})
        EXPECT_TRUE(writtenWhileOpen.contains(QString::fromUtf8(key))) << key;
    // Nothing more is written once the dialog has closed.
    EXPECT_EQ(iniText(), writtenWhileOpen);

    // A new window reads them back.
    MainWindow again;
    // The second window's loadPreferences reads back the stored flags.
    EXPECT_TRUE(again.preferences().isAutosaveSessions);
    EXPECT_FALSE(again.preferences().isTestEndedAlert);
}

// On the splash page the box is live and drives the window title; after a session starts it is
// disabled and a label explains why.
TEST(MainWindowPreferences, AdvancedIsEnabledOnlyOnTheSplashPage)
{
    ScriptedPrompts script;
    TestLimitsFolder limits;
    MainWindow window;
    script.answerDialog([&window](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Advanced"));
        QCheckBox* production = checkBoxBeside(dialog, QStringLiteral("Production"));
        EXPECT_TRUE(production->isEnabled());
        EXPECT_FALSE(production->isChecked());
        // Two clicks turn production on and off again, so the stored flag ends false and the title
        // returns to the normal name.
        production->click();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Veltrace Production Calibration Software"));
        production->click();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Veltrace Calibration Software"));
        return int(QDialog::Accepted);
    });
    window.showAdvanced();

    // No question is put over the splash page; TestLimitsFolder supplies limits, so the KR80A page
    // loads and becomes current.
    window.startCal(deviceAction(window, DeviceName::KR80A));
    ASSERT_NE(window.currentSession(), nullptr);
    script.answerDialog([](QDialog* dialog) {
        EXPECT_FALSE(checkBoxBeside(dialog, QStringLiteral("Production"))->isEnabled());
        bool explained = false;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            explained |= l->text() ==
                         QStringLiteral("Production mode can be changed before session is loaded.");
        EXPECT_TRUE(explained);
        return int(QDialog::Rejected);
    });
    window.showAdvanced();
    // No scripted answer is left over, so both dialogs were shown.
    EXPECT_EQ(script.pending(), 0);
}

TEST(MainWindowSessions, CancelKeepsThePageAndOkReplacesIt)
{
    ScriptedPrompts script;
    TestLimitsFolder limits;
    MainWindow window;
    window.startCal(deviceAction(window, DeviceName::KR80A));
    CalNavigation* first = window.currentSession();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(window.centralWidget(), first);
    EXPECT_EQ(script.count(), 0); // no question over the splash page

    // The KR80A page holds no unsaved work, so Cancel answers the plain end-session confirmation.
    script.answer(QMessageBox::Cancel);
    window.startCal(deviceAction(window, DeviceName::MZ700A));
    ASSERT_EQ(script.count(), 1);
    EXPECT_TRUE(script.last().title.isEmpty());
    EXPECT_EQ(script.last().text,
              QStringLiteral("Are you sure you want to end the current test session?"));
    EXPECT_EQ(script.last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(script.last().defaultButton, QMessageBox::Cancel);
    // After Cancel the first page is still current and still central.
    EXPECT_EQ(window.currentSession(), first);
    EXPECT_EQ(first->kind(), DeviceName::KR80A);

    // Ok lets the MZ700A page replace the first one, which is deleted.
    script.answer(QMessageBox::Ok);
    window.startCal(deviceAction(window, DeviceName::MZ700A));
    ASSERT_NE(window.currentSession(), nullptr);
    EXPECT_EQ(window.currentSession()->kind(), DeviceName::MZ700A);
    EXPECT_EQ(window.centralWidget(), window.currentSession());
}

TEST(MainWindowSessions, PageWhoseLimitsFailIsDiscardedAndThePreviousStays)
{
    ScriptedPrompts script;
    TestLimitsFolder limits;
    MainWindow window;
    // Deleting a limits file from the test folder makes that device's next page fail to load its
    // limits.
    const auto removeLimits = [&limits](const char* file) {
        ASSERT_TRUE(QFile::remove(limits.limitsPath(QString::fromLatin1(file))));
    };
    const auto restoreLimits = [&limits](const char* file) {
        const QString name = QString::fromLatin1(file);
        // Copies the file back from the source limits directory.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VT_TEST_LIMITS_SOURCE_DIR "/") + name,
                                limits.limitsPath(name)));
    };

    // First choice fails: the page warns, the splash page stays and Load Session still has no
    // session.
    removeLimits("kr80c.json");
    window.startCal(deviceAction(window, DeviceName::KR80C));
    // The single prompt is the page's own warning; over the splash page startCal asks nothing
    // first.
    ASSERT_EQ(script.count(), 1);
    EXPECT_EQ(script.last().title, QStringLiteral("Test Limits Load Error"));
    EXPECT_EQ(script.last().text, QStringLiteral("Test limits file missing or corrupt."));
    EXPECT_NE(qobject_cast<intro_screen*>(window.centralWidget()), nullptr);
    EXPECT_EQ(window.currentSession(), nullptr);
    // The failed page was deleted, so no CalNavigation is left among the window's children.
    EXPECT_TRUE(window.findChildren<CalNavigation*>().isEmpty());
    window.loadSession();
    EXPECT_EQ(script.last().title, QStringLiteral("No Tests"));

    restoreLimits("kr80c.json");
    window.startCal(deviceAction(window, DeviceName::KR80C));
    CalNavigation* page = window.currentSession();
    ASSERT_NE(page, nullptr);

    // A later failure keeps the shown page, and Load/Save still act on it.
    removeLimits("nv290.json");
    // Ok answers the end-session question, which comes before the NV290 page is built and fails.
    script.answer(QMessageBox::Ok);
    window.startCal(deviceAction(window, DeviceName::NV290));
    EXPECT_EQ(script.last().title, QStringLiteral("Test Limits Load Error"));
    EXPECT_EQ(window.currentSession(), page);
    EXPECT_EQ(window.centralWidget(), page);
    // Exactly one page remains: the failed NV290 page was deleted and the KR80C page kept.
    EXPECT_EQ(window.findChildren<CalNavigation*>().size(), 1);
    script.clear();
    window.loadSession();
    window.saveSession();
    // Both reach the kept page's session: its open and save dialogs (both cancelled here).
    ASSERT_EQ(script.count(), 2);
    EXPECT_EQ(script.asked()[0].kind, ScriptedPrompts::Kind::OpenFile);
    EXPECT_EQ(script.asked()[1].kind, ScriptedPrompts::Kind::SaveFile);
    // The save dialog proposes a path inside the sessions folder.
    EXPECT_TRUE(script.asked()[1].proposed.startsWith(Paths::sessionsFolder()));
}

TEST(MainWindowSessions, TheNextPageFindsTheEquipmentThePreviousPageHeld)
{
    // The next page is built before the previous one is closed, so what the previous page holds
    // must be stored before the next one reads it: a passive item entered and the USB sensor
    // model chosen (which no field edit stores) would otherwise be overwritten when the next
    // page closes.
    ScriptedPrompts script;
    TestLimitsFolder limits;
    const QString passiveFile = Paths::appDataFolder() + QStringLiteral("passiveDevices.json");
    // Starts with no stored passive list and no settings, so only what this test enters can be
    // found.
    QFile::remove(passiveFile);
    PresetSettings().clear();
    {
        // Scoped so the window closes, and its last page writes the passive list, before the file
        // is read below.
        MainWindow window;
        window.startCal(deviceAction(window, DeviceName::QDX7800));
        EquipmentEntry* first = window.currentSession()->equipmentPage();
        script.answerDialog([](QDialog* dialog) {
            auto* add = dynamic_cast<PassiveDialog*>(dialog);
            EXPECT_NE(add, nullptr);
            if (add != nullptr) {
                add->modelField->setText(QStringLiteral("11667B"));
                add->serialField->setText(QStringLiteral("S1"));
                add->calendar->setSelectedDate(QDate::currentDate().addDays(30));
            }
            return int(QDialog::Accepted);
        });
        // The scripted callback fills the PassiveDialog with model 11667B, serial S1 and a due
        // date 30 days ahead.
        first->handleAddPassiveDevice(StandardType::Splitter);
        ASSERT_EQ(first->passiveItems(StandardType::Splitter).size(), 1);
        QComboBox* sensorModel =
            first->activeEntryFor(StandardType::UsbPowSens)->suggestedModelCombo;
        // Index 2 picks a sensor model; its id in the item data is what the next page must show.
        sensorModel->setCurrentIndex(2);
        const int chosenModel = sensorModel->currentData().toInt();

        script.answer(QMessageBox::Ok);
        // The same device again: Ok confirms the end, and the first page's equipment is stored
        // before the second page is built and reads it.
        window.startCal(deviceAction(window, DeviceName::QDX7800));
        EquipmentEntry* next = window.currentSession()->equipmentPage();
        ASSERT_NE(next, first);
        EXPECT_EQ(next->passiveItems(StandardType::Splitter).size(), 1);
        EXPECT_EQ(next->activeEntryFor(StandardType::UsbPowSens)->suggestedModelId(), chosenModel);
    }
    // The last page wrote the list when the window closed.
    QFile file(passiveFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored file holds an object whose "splitters" array lists the entered items.
    const QJsonArray splitters = QJsonDocument::fromJson(file.readAll())
                                     .object()
                                     .value(QStringLiteral("splitters"))
                                     .toArray();
    ASSERT_EQ(splitters.size(), 1);
    EXPECT_EQ(splitters[0].toObject().value(QStringLiteral("serialString")).toString(), "S1");
}

// --- work not saved when the page would end ---------------------------------------------------

namespace {

// What the operator did on the JDLT-7 page before closing the window or starting another session.
enum class Work
{
    None,
    TypedInformation,
    // Typed and cleared again, the page matches its state before, so no save question is expected.
    TypedAndUndone,
    TypedThenSaved,
    // A session file loaded over typed work, leaving the page equal to that file.
    TypedThenLoadedWhole,
    // A test run, even a failed one, leaves results to save.
    RanATest,
};

struct UnsavedCase
{
    const char* what;
    Work work;
    bool startAnother; // else the window is closed
    // Answers, in order, to the message boxes put after the work is done.
    std::vector<QMessageBox::StandardButton> answers;
    const char* savedAs; // the save dialog's answer; empty: cancelled or not asked
    bool asked;          // the question to save was put
    bool ends;           // the window closed or the new page replaced the old
};

// gtest prints a failing case by its description.
void PrintTo(const UnsavedCase& c, std::ostream* os)
{
    *os << c.what;
}

class UnsavedWork : public ::testing::TestWithParam<UnsavedCase>
{
protected:
    // A session file path under the test environment's root.
    QString sessionFile(const char* name) const
    {
        return TestEnvironment::current().root() + QStringLiteral("/") + QLatin1String(name);
    }
    ScriptedPrompts script;
    TestLimitsFolder limits;
};

// The first line edit of the Information page, used as the report number field.
QLineEdit* reportNumberField(CalNavigation* page)
{
    return page->informationPage()->findChildren<QLineEdit*>().value(0);
}

} // namespace

TEST_P(UnsavedWork, IsOfferedForSavingBeforeThePageEnds)
{
    const UnsavedCase& c = GetParam();
    MainWindow window;
    // Without this, closing the only window would quit the test application.
    window.setAttribute(Qt::WA_QuitOnClose, false);
    window.startCal(deviceAction(window, DeviceName::JDLT7));
    CalNavigation* page = window.currentSession();
    ASSERT_NE(page, nullptr);
    QLineEdit* reportNumber = reportNumberField(page);
    ASSERT_NE(reportNumber, nullptr);

    switch (c.work) {
    case Work::None:
        break;
    case Work::TypedInformation:
        reportNumber->setText(QStringLiteral("R-17"));
        break;
    case Work::TypedAndUndone:
        reportNumber->setText(QStringLiteral("R-17"));
        reportNumber->clear();
        break;
    case Work::TypedThenSaved:
        reportNumber->setText(QStringLiteral("R-17"));
        // The save dialog gets saved.json as its answer, so the typed work is stored and nothing
        // remains unsaved.
        script.answerText(sessionFile("saved.json"));
        window.saveSession();
        break;
    case Work::TypedThenLoadedWhole: {
        reportNumber->setText(QStringLiteral("R-17"));
        ASSERT_TRUE(
            page->session()->saveSessionFile(page->informationPage(), sessionFile("other.json")));
        reportNumber->setText(QStringLiteral("R-18"));
        // The typed R-18 is not saved: the load offers it for saving first.
        script.answer(QMessageBox::Discard).answerText(sessionFile("other.json"));
        window.loadSession();
        ASSERT_EQ(reportNumber->text(), QStringLiteral("R-17"));
        break;
    }
    case Work::RanATest: {
        // The unit's serial typed and the lab analyzer connected; the frequency test's
        // adjustment window is closed at once, which fails the run.
        Bench& bench = page->session()->bench;
        bench.jdltDevice.serial = 70007;
        DueDateSettings().setValue(QStringLiteral("70342"), QDate::currentDate().addYears(1));
        bench.mzDevice.setUsedAsSpectrumAnalyzer(true);
        ASSERT_TRUE(bench.mzDevice.connectAsEquipment());
        CalTest* test = page->session()->tests.first();
        test->startTest();
        // Waits until the run has ended with the test marked as performed.
        ASSERT_TRUE(waitUntil([test] { return test->testPerformed && !test->isRunning(); }));
        break;
    }
    }
    // Prompts put while preparing the work are dropped, so asked() starts with what ending the
    // page raises.
    script.clear();
    for (QMessageBox::StandardButton answer : c.answers)
        script.answer(answer);
    // An empty savedAs scripts a cancelled save dialog, so a Save answer then keeps the page.
    if (*c.savedAs != '\0')
        script.answerText(sessionFile(c.savedAs));
    else
        script.answerText(QString(), false); // a save dialog, if any, is cancelled

    bool ended = false;
    if (c.startAnother) {
        window.startCal(deviceAction(window, DeviceName::JDLT7));
        // The page ended when startCal replaced it with a new one.
        ended = window.currentSession() != page;
    } else {
        // close returns false when closeEvent ignored the event.
        ended = window.close();
    }

    EXPECT_EQ(ended, c.ends);
    const std::vector<ScriptedPrompts::Prompt>& prompts = script.asked();
    // The first prompt after clear decides whether the page ends.
    const ScriptedPrompts::Prompt* question = prompts.empty() ? nullptr : &prompts.front();
    if (c.asked) {
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->title, QStringLiteral("Unsaved Session"));
        EXPECT_EQ(question->text,
                  QStringLiteral("This session holds results or Information entered since it was "
                                 "last saved.\n\nSave the session before it ends?"));
        EXPECT_EQ(question->buttons,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        EXPECT_EQ(question->defaultButton, QMessageBox::Save);
    } else if (c.startAnother) {
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text,
                  QStringLiteral("Are you sure you want to end the current test session?"));
    } else {
        // Closing with nothing unsaved asks nothing at all.
        EXPECT_EQ(question, nullptr);
    }
    if (*c.savedAs != '\0') {
        QFile saved(sessionFile(c.savedAs));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(saved.readAll()).object();
        const QJsonObject facility = root.value(QStringLiteral("facility")).toObject();
        // Only TypedInformation saves with a report number; after a test run the field is empty.
        EXPECT_EQ(facility.value(QStringLiteral("report_number")).toString(),
                  c.work == Work::TypedInformation ? QStringLiteral("R-17") : QString());
        const QJsonObject first = root.value(QStringLiteral("tests")).toArray()[0].toObject();
        // The first test is saved as performed only when a test ran.
        EXPECT_EQ(first.value(QStringLiteral("testPerformed")).toBool(), c.work == Work::RanATest);
    }
}

// Twelve cases: closing the window or starting another session, crossed with the kind of work done
// and the answers given.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsavedWork,
    ::testing::Values(
        UnsavedCase{"closing a page with nothing entered", Work::None, false, {}, "", false, true},
        UnsavedCase{"closing with Information typed, cancelled",
                    Work::TypedInformation,
                    false,
                    {QMessageBox::Cancel},
                    "",
                    true,
                    false},
        UnsavedCase{"closing with Information typed, discarded",
                    Work::TypedInformation,
                    false,
                    {QMessageBox::Discard},
                    "",
                    true,
                    true},
        UnsavedCase{"closing with Information typed, saved",
                    Work::TypedInformation,
                    false,
                    {QMessageBox::Save},
                    "on-close.json",
                    true,
                    true},
        UnsavedCase{"closing with Information typed, save dialog cancelled",
                    Work::TypedInformation,
                    false,
                    {QMessageBox::Save},
                    "",
                    true,
                    false},
        UnsavedCase{"closing after a test ran, saved",
                    Work::RanATest,
                    false,
                    {QMessageBox::Save},
                    "after-test.json",
                    true,
                    true},
        UnsavedCase{"closing after typing and undoing it",
                    Work::TypedAndUndone,
                    false,
                    {},
                    "",
                    false,
                    true},
        UnsavedCase{"closing after a save", Work::TypedThenSaved, false, {}, "", false, true},
        UnsavedCase{
            "closing after a whole load", Work::TypedThenLoadedWhole, false, {}, "", false, true},
        UnsavedCase{"another session with nothing entered asks the usual question",
                    Work::None,
                    true,
                    {QMessageBox::Ok},
                    "",
                    false,
                    true},
        UnsavedCase{"another session after a test ran, cancelled",
                    Work::RanATest,
                    true,
                    {QMessageBox::Cancel},
                    "",
                    true,
                    false},
        UnsavedCase{"another session with Information typed, discarded",
                    Work::TypedInformation,
                    true,
                    {QMessageBox::Discard},
                    "",
                    true,
                    true}),
    caseName<UnsavedCase>);

TEST(AboutBox, FifteenLinesWithoutTrailingBreak)
{
    ScriptedPrompts script;
    MainWindow window;
    window.showAbout();
    ASSERT_EQ(script.count(), 1);
    EXPECT_EQ(script.last().kind, ScriptedPrompts::Kind::About);
    EXPECT_EQ(script.last().title, QStringLiteral("About"));
    const QString text = script.last().text;
    EXPECT_EQ(text, aboutText());
    // The text built at start equals a fresh build, so the library versions stay the same during
    // the run.
    EXPECT_EQ(text, buildAboutText());
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));

    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], QStringLiteral("Veltrace") + QChar(0x00AE));
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], QStringLiteral("Version 1.13.40"));
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_EQ(lines[4],
              QStringLiteral("Veltrace Calibration Software for KR80A, KR80C, KR80D, ZD600, "
                             "JDLT-7, TWX70, TWX3, LT12B, LT390B, MZ700A, MZ700B, MZ700C, MZ860B, "
                             "MZ860C, NV290, HW17A, HW380A, YLM700, XKD37A, and XKD80A devices"));
    EXPECT_TRUE(lines[5].isEmpty());
    // Nine version lines follow the first six, each with something after its prefix.
    const char* prefixes[] = {"KR API Version ",  "ZD API Version ",    "LT API Version ",
                              "NV API Version ",  "MZ API Version ",    "HW API Version ",
                              "YLM API Version ", "XKD37 API Version ", "XKD80 API Version "};
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(lines[6 + i].startsWith(QString::fromUtf8(prefixes[i]))) << lines[6 + i];
        EXPECT_GT(lines[6 + i].size(), int(strlen(prefixes[i]))) << lines[6 + i];
    }
    // The HW line shows the fixed constant, not a value asked of a library.
    EXPECT_EQ(lines[11], QStringLiteral("HW API Version 1.1.3"));
    EXPECT_EQ(lines[14], QStringLiteral("XKD80 API Version 1.1.0"));
}
