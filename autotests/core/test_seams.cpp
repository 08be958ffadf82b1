// The seams every later part relies on: scripted prompts, the paths under a private home, the
// settings store redirected away from the user's own, and the logging categories.
#include "core/AppSettings.h"
#include "core/LogCategories.h"
#include "core/Paths.h"
#include "core/PromptService.h"
#include "core/WaitBox.h"

#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "WarningLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Each prompt takes the next scripted answer in the order queued, and the script records every
// prompt with its title, text and kind.
TEST(PromptSeam, ScriptedAnswersAreReturnedInOrderAndRecorded)
{
    ScriptedPrompts script;
    // answer and answerText return the script, so answers chain. A text answer also sets ok to
    // true.
    script.answer(QMessageBox::Cancel).answerText(QStringLiteral("42"));

    EXPECT_EQ(prompts().question(nullptr, QStringLiteral("Q"), QStringLiteral("Sure?"),
                                 QMessageBox::Ok | QMessageBox::Cancel),
              QMessageBox::Cancel);
    bool ok = false;
    EXPECT_EQ(prompts().getText(nullptr, QStringLiteral("T"), QStringLiteral("Value"), {}, &ok),
              QStringLiteral("42"));
    EXPECT_TRUE(ok);

    ASSERT_EQ(script.count(), 2);
    EXPECT_EQ(script.asked()[0].title, QStringLiteral("Q"));
    EXPECT_EQ(script.asked()[0].text, QStringLiteral("Sure?"));
    EXPECT_EQ(script.asked()[1].kind, ScriptedPrompts::Kind::Text);
}

TEST(PromptSeam, UnscriptedPromptsTakeTheDefaultAnswer)
{
    // With nothing queued, a question takes the default button it names and a warning gets Ok. A
    // text prompt comes back empty with ok set false, a save dialog gives no path and a dialog is
    // rejected.
    ScriptedPrompts script;
    EXPECT_EQ(prompts().message(nullptr, QMessageBox::Question, {}, QStringLiteral("x"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel),
              QMessageBox::Cancel);
    EXPECT_EQ(prompts().warning(nullptr, QStringLiteral("Warning"), QStringLiteral("w")),
              QMessageBox::Ok);
    bool ok = true;
    EXPECT_TRUE(prompts().getText(nullptr, {}, {}, QStringLiteral("p"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(prompts().getSaveFileName(nullptr, {}, {}, {}).isEmpty());
    QDialog dialog;
    EXPECT_EQ(prompts().exec(&dialog), QDialog::Rejected);
}

TEST(PromptSeam, CustomDialogIsFilledByTheCallback)
{
    ScriptedPrompts script;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Due Date"));
    auto* edit = new QLineEdit(&dialog);
    // The callback gets the dialog to fill, and its return value becomes what exec returns.
    script.answerDialog([](QDialog* d) {
        d->findChild<QLineEdit*>()->setText(QStringLiteral("filled"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(prompts().exec(&dialog), QDialog::Accepted);
    EXPECT_EQ(edit->text(), QStringLiteral("filled"));
    // The record takes the dialog's window title as its title.
    EXPECT_EQ(script.last().title, QStringLiteral("Due Date"));
}

TEST(PromptSeam, RemovingTheScriptRestoresTheQtDialogs)
{
    {
        // Constructing the script makes it the prompt service, and destroying it puts the Qt
        // service back, as the next test requires.
        ScriptedPrompts script;
        EXPECT_EQ(&prompts(), &script);
    }
    EXPECT_NE(dynamic_cast<QtPromptService*>(&prompts()), nullptr);
}

// The Qt box itself: Enter on a question whose Yes would write into the unit answers No.
TEST(PromptSeam, EnterOnAQuestionThatWritesIntoTheUnitAnswersNo)
{
    ASSERT_NE(dynamic_cast<QtPromptService*>(&prompts()), nullptr);
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The zero-delay timer fires only once the box's own event loop runs, so it finds the shown
    // box and presses Enter on it.
    QTimer::singleShot(0, [&defaultButton] {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(shown);
            if (box == nullptr || !box->isVisible())
                continue;
            defaultButton = box->standardButton(box->defaultButton());
            QTest::keyClick(box, Qt::Key_Return);
            if (box->isVisible()) // Enter chose nothing: the check of the default says why
                box->done(QMessageBox::Cancel);
        }
    });
    // The call returns false whether Enter chose No or the box was closed with Cancel; the check
    // of the default tells the two apart.
    EXPECT_FALSE(prompts().confirmUnitWrite(nullptr, QStringLiteral("Update Correction"),
                                            QStringLiteral("Would You like to adjust?")));
    EXPECT_EQ(defaultButton, QMessageBox::No);
}

TEST(PromptSeam, AWaitBoxStepsAsideForEveryPromptAndHandsThemBack)
{
    ScriptedPrompts script;
    QWidget page;
    bool boxShownDuringPrompt = true;
    {
        // The wait box shows at once, modal and with the given text, and lives as long as wait
        // does.
        WaitBox wait(&page, QStringLiteral("Working, please wait.."));
        QMessageBox* box = wait.box();
        ASSERT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isModal());
        EXPECT_EQ(box->text(), QStringLiteral("Working, please wait.."));

        // A prompt aimed at the box (the active window while it shows) goes to its owner.
        prompts().warning(box, QStringLiteral("W"), QStringLiteral("Heads up"));
        // The prompt was aimed at the box, yet the record shows the page as its parent, and the
        // box stays shown through a plain message.
        EXPECT_EQ(script.last().parent, &page);
        EXPECT_TRUE(box->isVisible());

        // A custom dialog made over the box is moved to its owner; the box is out of sight
        // while the dialog is open and comes back afterwards.
        QDialog dialog(box);
        // The callback sees the box hidden and the dialog moved to the page. exec shows the box
        // again before it returns.
        script.answerDialog([&](QDialog* shown) {
            boxShownDuringPrompt = box->isVisible();
            EXPECT_EQ(shown->parentWidget(), &page);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(prompts().exec(&dialog), QDialog::Accepted);
        EXPECT_FALSE(boxShownDuringPrompt);
        EXPECT_TRUE(box->isVisible());
        // Two prompts went through the script: the warning and the dialog.
        EXPECT_EQ(script.count(), 2);
    }
    // Ending the wait box leaves the script installed and removes the box from the page.
    EXPECT_EQ(&prompts(), &script);
    EXPECT_TRUE(page.findChildren<QMessageBox*>().isEmpty());
}

TEST(PathsSeam, FoldersLieUnderThePrivateHome)
{
    const QString home = TestEnvironment::current().home();
    // QDir::homePath already points at the private home, so every folder below derives from it.
    EXPECT_EQ(QDir::homePath(), home);
    const QString appData = Paths::appDataFolder();
    EXPECT_EQ(appData, home + QStringLiteral("/AppData/Roaming/Veltrace/"));
    // Asking for the app data folder creates it.
    EXPECT_TRUE(QFileInfo(appData).isDir());
    EXPECT_EQ(Paths::sessionsFolder(), appData + QStringLiteral("FC_Sessions/"));
    EXPECT_EQ(Paths::programDataFolder(), TestEnvironment::current().programData());
    EXPECT_EQ(Paths::documentsFallback(),
              home + QStringLiteral("/Documents/Veltrace/RizovOziibration/"));
}

TEST(SettingsSeam, BothStoresAreIniFilesInThePrivateConfigFolder)
{
    PresetSettings presets;
    presets.setValue(QStringLiteral("preferences/isProduction"), true);
    // sync writes the values, so the ini file exists on disk for the checks below.
    presets.sync();
    DueDateSettings dueDates;
    dueDates.setValue(QStringLiteral("12345"), QStringLiteral("2027-01-01"));
    dueDates.sync();

    const QString root = TestEnvironment::current().root();
    // Both stores live under the test root, away from the user's own settings.
    EXPECT_TRUE(presets.fileName().startsWith(root));
    EXPECT_TRUE(presets.fileName().endsWith(QStringLiteral("Veltrace/CalibrationPresets.ini")));
    EXPECT_TRUE(
        dueDates.fileName().endsWith(QStringLiteral("Veltrace/CalibrationEquipmentDueDates.ini")));
    EXPECT_TRUE(QFileInfo::exists(presets.fileName()));
    EXPECT_EQ(presets.format(), QSettings::IniFormat);
}

TEST(LoggingSeam, DebugLinesAreOffUntilTheRulesTurnThemOn)
{
    // Rules set from outside would decide these levels, so the defaults can be checked only
    // without them.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES is set: its rules decide";
    const QLoggingCategory* areas[] = {&lcApp(),    &lcCore(),   &lcSession(),     &lcEquipment(),
                                       &lcReport(), &lcSuites(), &lcInstruments(), &lcVnaCal()};
    for (const QLoggingCategory* area : areas) {
        SCOPED_TRACE(area->categoryName());
        // By default each category drops debug lines but keeps info and warning.
        EXPECT_FALSE(area->isDebugEnabled());
        EXPECT_TRUE(area->isInfoEnabled());
        EXPECT_TRUE(area->isWarningEnabled());
    }
    {
        // A warning-level log captures warnings only, so the debug line is dropped.
        WarningLog quiet(QtWarningMsg);
        qCDebug(lcSuites) << "not written";
        qCWarning(lcSuites) << "written";
        EXPECT_EQ(quiet.lines, QStringList{QStringLiteral("written")});
    }
    // What QT_LOGGING_RULES="vt.*.debug=true" does; a debug log turns it on for its life.
    {
        // A debug-level log enables debug on every category while it lives.
        WarningLog debug(QtDebugMsg);
        for (const QLoggingCategory* area : areas)
            EXPECT_TRUE(area->isDebugEnabled()) << area->categoryName();
        qCDebug(lcSuites) << "written";
        EXPECT_EQ(debug.lines, QStringList{QStringLiteral("written")});
    }
    // Once that log ends, debug is off again.
    EXPECT_FALSE(lcSuites().isDebugEnabled());
}
