// Loading a session file over an open session page: Load Session first offers unsaved work for
// saving and a refused load changes nothing, and after a load every test page shows what the
// file holds, never a result of the session it replaced.
#include "CaseName.h"
#include "ScriptedTest.h"
#include "TestPage.h"

#include "app/MainWindow.h"
#include "core/Preferences.h"
#include "session/CalNavigation.h"
#include "session/FacilityEntry.h"
#include "session/ModelSession.h"
#include "session/SessionFile.h"
#include "session/print_widget.h"
#include "suites/fixtures/AnalyzerPortTest.h"

#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestLimitsFolder.h"
#include "Wait.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Step = ScriptedTest::Step;

namespace {

QString inRoot(const char* name)
{
    // All files these tests write go under the test environment's root folder.
    return TestEnvironment::current().root() + QLatin1Char('/') + QLatin1String(name);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened, for example one never created, reads as an empty byte array,
    // so comparing it still works.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate drops any longer earlier content. As an ASSERT inside a void helper, a failure here
    // returns from this helper only, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QJsonObject jsonOf(const QString& path)
{
    // A missing or unparsable file gives an empty object.
    return QJsonDocument::fromJson(bytesOf(path)).object();
}

// A KR80A page of scripted tests that take no limits.
CalNavigation* scriptedPage(Preferences* prefs, const QVector<QVector<Step>>& scripts,
                            QWidget* parent = nullptr)
{
    // The session is moved into the page, which owns it from then on. The tests are named
    // "Scripted 1", "Scripted 2" and so on, the names sessionFileWith writes, so a written file
    // matches them.
    auto session = std::make_unique<ModelSession>(DeviceName::KR80A, prefs);
    for (int i = 0; i < scripts.size(); ++i) {
        auto* test = new ScriptedTest(&session->bench, prefs, scripts[i], false, false,
                                      QStringLiteral("Scripted %1").arg(i + 1));
        // With no limits expected, the page can run these tests without a limits file.
        test->nLimits = 0;
        session->tests.append(test);
    }
    return new CalNavigation(std::move(session), prefs, parent);
}

QPlainTextEdit* notesOf(CalNavigation* page)
{
    // Finds the notes field by its object name; the result is null if the Information page has no
    // such field.
    return page->informationPage()->findChild<QPlainTextEdit*>(QStringLiteral("notes"));
}

void runToTheEnd(CalTest* test)
{
    // The click only starts the run. The wait returns once the test is marked performed and is no
    // longer running, and the ASSERT fails the test if that never happens.
    TestPage{test->page}.startButton()->click();
    ASSERT_TRUE(waitUntil([test] { return test->testPerformed && !test->isRunning(); }));
}

// The status the Print page lists for the test, as a click on its tab shows it.
QString printRow(CalNavigation* page, const CalTest* test)
{
    page->tabButton(page->pages()->indexOf(page->printPage()))->click();
    auto* table = page->printPage()->findChild<QTableWidget*>(QStringLiteral("resultsTable"));
    // A missing table or an unknown test name gives an empty string, so the comparison fails
    // instead of crashing. The name is matched in column 0 and the status is read from column 1.
    for (int row = 0; table != nullptr && row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == test->name)
            return table->item(row, 1)->text();
    }
    return QString();
}

// How a prompt reads in a case's expectation: a message box by its title, a dialog by its kind.
QString promptName(const ScriptedPrompts::Prompt& prompt)
{
    switch (prompt.kind) {
    case ScriptedPrompts::Kind::SaveFile:
        return QStringLiteral("save dialog");
    case ScriptedPrompts::Kind::OpenFile:
        return QStringLiteral("open dialog");
    default:
        // Message boxes are named by their title, such as "Unsaved Session", "Error" or "Warning",
        // as the case tables list them.
        return prompt.title;
    }
}

} // namespace

// --- Load Session over work not saved -----------------------------------------------------------

namespace {

enum class Load
{
    Valid,         // the file saved before the work, of this model
    WrongModel,    // an NV290 session
    Malformed,     // no JSON
    TooLarge,      // past the session file's bound
    OtherComputer, // begun elsewhere, and the operator answers No
    Cancelled,     // the open dialog is cancelled
    NotAsked,      // the open dialog must not open
};

enum class Save
{
    None,      // no save dialog
    Saved,     // saved where the dialog says
    Cancelled, // the save dialog is cancelled
    Failed,    // the chosen folder does not exist
};

// One path through Load Session: whether work is unsaved, the answer to the save question, what
// the save dialog does, what file is chosen, the prompts expected in order, and whether the file
// replaces the session.
struct LoadOverCase
{
    const char* what;
    bool unsaved;
    QMessageBox::StandardButton answer; // to the question to save; NoButton: not asked
    Save save;
    Load load;
    std::vector<const char*> prompts; // in the order they come
    bool loaded;
};

void PrintTo(const LoadOverCase& c, std::ostream* os)
{
    *os << c.what;
}

// The scripted prompts answer every dialog and message box in the order they are queued. The
// limits folder lives as long as the test.
class LoadOverSession : public ::testing::TestWithParam<LoadOverCase>
{
protected:
    ScriptedPrompts script;
    TestLimitsFolder limits;
};

// Builds the chosen file from a valid save. Each variant breaks exactly one thing, so only that
// check can refuse it.
QByteArray loadBytes(Load load, const QByteArray& valid)
{
    QJsonObject root = QJsonDocument::fromJson(valid).object();
    switch (load) {
    case Load::WrongModel:
        root.insert(QStringLiteral("dut"), QStringLiteral("NV290"));
        return QJsonDocument(root).toJson();
    case Load::Malformed:
        // Cutting the text in half leaves the JSON unclosed, so parsing fails.
        return valid.left(valid.size() / 2);
    case Load::TooLarge:
        // Pads with spaces until the file is one byte past the bound. For example, a 1,000-byte
        // save gets maxFileBytes - 999 spaces, making maxFileBytes + 1 bytes. Trailing spaces keep
        // the JSON valid, so only the size check can refuse it. This relies on the valid save
        // being no larger than the bound.
        return valid + QByteArray(int(SessionFile::maxFileBytes) + 1 - valid.size(), ' ');
    case Load::OtherComputer:
        root.insert(QStringLiteral("computerName"), QStringLiteral("another-computer"));
        return QJsonDocument(root).toJson();
    default:
        return valid;
    }
}

} // namespace

TEST_P(LoadOverSession, AsksBeforeUnsavedWorkIsLostAndARefusedLoadChangesNothing)
{
    const LoadOverCase& c = GetParam();
    MainWindow window;
    // Closing this window must not quit the application that runs the remaining tests.
    window.setAttribute(Qt::WA_QuitOnClose, false);
    window.setSessionPageFactory([](DeviceName, Preferences* p, QWidget* parent) {
        // The first test has three passing steps, which give the three points checked below.
        return scriptedPage(p, {{Step::Pass, Step::Pass, Step::Pass}, {Step::Pass}}, parent);
    });
    window.startCal(window.deviceActions()->actions().first());
    CalNavigation* page = window.currentSession();
    ASSERT_NE(page, nullptr);
    CalTest* test = page->session()->tests.first();

    // The file to load: the session as filed before today's work, with its own note.
    const QString filed = inRoot("filed.json");
    // The note is set before the save, so the filed session carries "Filed note" and a load is
    // seen to replace the note typed afterwards.
    notesOf(page)->setPlainText(QStringLiteral("Filed note"));
    ASSERT_TRUE(page->session()->saveSessionFile(page->informationPage(), filed));
    const QString chosen = inRoot("chosen.json");
    writeBytes(chosen, loadBytes(c.load, bytesOf(filed)));
    // Kept so the end of the test can prove that no path writes to the chosen file.
    const QByteArray chosenBytes = bytesOf(chosen);

    // Today's work: a note typed and a run, saved or not.
    notesOf(page)->setPlainText(QStringLiteral("Typed note"));
    runToTheEnd(test);
    ASSERT_TRUE(test->passed);
    if (!c.unsaved)
        ASSERT_TRUE(page->session()->saveSessionFile(page->informationPage(), inRoot("kept.json")));
    ASSERT_EQ(page->hasUnsavedWork(), c.unsaved);
    const QStringList runOutput = TestPage{test->page}.output();
    ASSERT_FALSE(runOutput.isEmpty());

    // Answers are queued in the order the prompts come: the save question, the save dialog, the
    // open dialog, then the warning about another computer. A prompt the case does not expect
    // would take an answer meant for a later one.
    script.clear();
    if (c.answer != QMessageBox::NoButton)
        script.answer(c.answer);
    const QString savedAs =
        c.save == Save::Failed ? inRoot("missing-folder/saved.json") : inRoot("saved.json");
    // Removed first, so the existence check below reflects only this run.
    QFile::remove(savedAs);
    if (c.save != Save::None)
        script.answerText(savedAs, c.save != Save::Cancelled);
    if (c.load == Load::Cancelled)
        script.answerText(QString(), false);
    else if (c.load != Load::NotAsked)
        script.answerText(chosen);
    if (c.load == Load::OtherComputer)
        script.answer(QMessageBox::No);

    window.loadSession();

    QStringList asked;
    for (const ScriptedPrompts::Prompt& prompt : script.asked())
        asked << promptName(prompt);
    QStringList expected;
    for (const char* name : c.prompts)
        expected << QLatin1String(name);
    EXPECT_EQ(asked, expected);
    // No queued answer may be left over. A leftover means a prompt the case expected never came.
    EXPECT_EQ(script.pending(), 0);
    if (c.answer != QMessageBox::NoButton) {
        ASSERT_FALSE(script.asked().empty());
        EXPECT_EQ(script.asked().front().text,
                  QStringLiteral("This session holds results or Information entered since it was "
                                 "last saved.\n\nSave the session before it ends?"));
        EXPECT_EQ(script.asked().front().buttons,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    }

    // The open session: the file's, or the work exactly as it was.
    const TestPage shown{test->page};
    // The filed session predates the run, so a load shows the test as never run. The output holds
    // only the load line, with no line from the replaced run.
    if (c.loaded) {
        EXPECT_EQ(notesOf(page)->toPlainText(), QStringLiteral("Filed note"));
        EXPECT_FALSE(test->testPerformed);
        EXPECT_TRUE(test->testPoints.isEmpty());
        EXPECT_EQ(shown.status(), QStringLiteral("Not yet performed"));
        EXPECT_EQ(page->tabButton(test->tabId)->objectName(), QStringLiteral("NavigationTab"));
        EXPECT_FALSE(page->hasUnsavedWork());
        EXPECT_EQ(shown.output(), QStringList(QStringLiteral("Session loaded from ") +
                                              QDir::toNativeSeparators(chosen)));
    } else {
        EXPECT_EQ(notesOf(page)->toPlainText(), QStringLiteral("Typed note"));
        EXPECT_TRUE(test->testPerformed);
        EXPECT_TRUE(test->passed);
        EXPECT_EQ(test->testPoints.size(), 3);
        EXPECT_EQ(shown.status(), QStringLiteral("Passed"));
        EXPECT_EQ(page->tabButton(test->tabId)->objectName(), QStringLiteral("StatusPassed"));
        // A successful save before a refused load still clears the unsaved state; otherwise it
        // stays as the case began.
        EXPECT_EQ(page->hasUnsavedWork(), c.unsaved && c.save != Save::Saved);
        EXPECT_EQ(shown.output(), runOutput);
    }

    // The files: the chosen one untouched, the work saved only where the operator said so.
    EXPECT_EQ(bytesOf(chosen), chosenBytes);
    EXPECT_EQ(QFile::exists(savedAs), c.save == Save::Saved);
    // The saved file holds the work as it was at the question: the typed note and the first test's
    // three points.
    if (c.save == Save::Saved) {
        const QJsonObject saved = jsonOf(savedAs);
        EXPECT_EQ(saved.value("facility").toObject().value("notes").toString(),
                  QStringLiteral("Typed note"));
        const QJsonObject first = saved.value("tests").toArray().at(0).toObject();
        EXPECT_TRUE(first.value("testPerformed").toBool());
        EXPECT_EQ(first.value("testPoints").toArray().size(), 3);
    }
}

// A save that fails or is cancelled stops before the open dialog. A refused file gives an Error
// after the open dialog, except another computer's file, which gives a Warning that is answered
// No.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadOverSession,
    ::testing::Values(LoadOverCase{"saved work, a valid file loads without a question",
                                   false,
                                   QMessageBox::NoButton,
                                   Save::None,
                                   Load::Valid,
                                   {"open dialog"},
                                   true},
                      LoadOverCase{"saved work, another model is refused",
                                   false,
                                   QMessageBox::NoButton,
                                   Save::None,
                                   Load::WrongModel,
                                   {"open dialog", "Error"},
                                   false},
                      LoadOverCase{"saved work, the open dialog cancelled",
                                   false,
                                   QMessageBox::NoButton,
                                   Save::None,
                                   Load::Cancelled,
                                   {"open dialog"},
                                   false},
                      LoadOverCase{"unsaved work, Cancel opens nothing",
                                   true,
                                   QMessageBox::Cancel,
                                   Save::None,
                                   Load::NotAsked,
                                   {"Unsaved Session"},
                                   false},
                      LoadOverCase{"unsaved work, Save, then a valid file",
                                   true,
                                   QMessageBox::Save,
                                   Save::Saved,
                                   Load::Valid,
                                   {"Unsaved Session", "save dialog", "open dialog"},
                                   true},
                      LoadOverCase{"unsaved work, Save, then another computer's file declined",
                                   true,
                                   QMessageBox::Save,
                                   Save::Saved,
                                   Load::OtherComputer,
                                   {"Unsaved Session", "save dialog", "open dialog", "Warning"},
                                   false},
                      LoadOverCase{"unsaved work, Save with the save dialog cancelled",
                                   true,
                                   QMessageBox::Save,
                                   Save::Cancelled,
                                   Load::NotAsked,
                                   {"Unsaved Session", "save dialog"},
                                   false},
                      LoadOverCase{"unsaved work, Save that fails",
                                   true,
                                   QMessageBox::Save,
                                   Save::Failed,
                                   Load::NotAsked,
                                   {"Unsaved Session", "save dialog", "Warning"},
                                   false},
                      LoadOverCase{"unsaved work, Discard, then a valid file",
                                   true,
                                   QMessageBox::Discard,
                                   Save::None,
                                   Load::Valid,
                                   {"Unsaved Session", "open dialog"},
                                   true},
                      LoadOverCase{"unsaved work, Discard, then another model",
                                   true,
                                   QMessageBox::Discard,
                                   Save::None,
                                   Load::WrongModel,
                                   {"Unsaved Session", "open dialog", "Error"},
                                   false},
                      LoadOverCase{"unsaved work, Discard, then a malformed file",
                                   true,
                                   QMessageBox::Discard,
                                   Save::None,
                                   Load::Malformed,
                                   {"Unsaved Session", "open dialog", "Error"},
                                   false},
                      LoadOverCase{"unsaved work, Discard, then an oversized file",
                                   true,
                                   QMessageBox::Discard,
                                   Save::None,
                                   Load::TooLarge,
                                   {"Unsaved Session", "open dialog", "Error"},
                                   false},
                      LoadOverCase{"unsaved work, Discard, then another computer's file declined",
                                   true,
                                   QMessageBox::Discard,
                                   Save::None,
                                   Load::OtherComputer,
                                   {"Unsaved Session", "open dialog", "Warning"},
                                   false},
                      LoadOverCase{"unsaved work, Discard, then the open dialog cancelled",
                                   true,
                                   QMessageBox::Discard,
                                   Save::None,
                                   Load::Cancelled,
                                   {"Unsaved Session", "open dialog"},
                                   false}),
    caseName<LoadOverCase>);

// --- What the test pages show after a load ------------------------------------------------------

namespace {

enum class State
{
    NotPerformed,
    Passed,
    Failed, // a failing point; "Review" on a test with reviewOnFail
};

// One reload case: whether the test reviews on failure, the state a run leaves, the state the file
// holds, and what the page status, its style, the tab's object name and the Print page row must
// show afterwards.
struct ReloadCase
{
    const char* what;
    bool reviewOnFail;
    State before; // reached by a run
    State inFile;
    const char* status;
    const char* statusStyle;
    const char* tab;
    const char* printRow;
};

void PrintTo(const ReloadCase& c, std::ostream* os)
{
    *os << c.what;
}

// A point limited only by a maximum of 1.0. Its actual value, 0.5 or 1.5, agrees with its pass
// flag.
TestPoint point(bool pass)
{
    TestPoint p;
    p.frequency = 1e9;
    p.max_val = 1.0;
    p.actual_val = pass ? 0.5 : 1.5;
    p.pass = pass;
    p.uses_max = true;
    return p;
}

// A KR80A session file whose every test is in `state`.
QJsonObject sessionFileWith(int tests, State state)
{
    // A performed test gets two points. The first passes; the second passes only in the Passed
    // state, so a Failed test has one failing point. tabID starts at 2 for the first test.
    QJsonArray array;
    for (int i = 0; i < tests; ++i) {
        QJsonArray points;
        if (state != State::NotPerformed) {
            for (bool pass : {true, state == State::Passed}) {
                QJsonObject object;
                point(pass).toJson(object);
                points.append(object);
            }
        }
        array.append(QJsonObject{{"name", QStringLiteral("Scripted %1").arg(i + 1)},
                                 {"tabID", 2 + i},
                                 {"passed", state == State::Passed},
                                 {"testPerformed", state != State::NotPerformed},
                                 {"testPoints", points}});
    }
    return {{"version", "2"},
            {"computerName", SessionFile::localHostName()},
            {"dut", "KR80A"},
            {"serial", 0},
            {"facility", QJsonObject{}},
            {"tests", array}};
}

class ReloadedPage : public ::testing::TestWithParam<ReloadCase>
{
protected:
    Preferences prefs;
    ScriptedPrompts script;
};

} // namespace

TEST_P(ReloadedPage, ShowsWhatTheFileHoldsAndNoLineOfTheReplacedRuns)
{
    const ReloadCase& c = GetParam();
    // One test with an empty script, which the case replaces before running it.
    std::unique_ptr<CalNavigation> page(scriptedPage(&prefs, {{}}));
    auto* test = static_cast<ScriptedTest*>(page->session()->tests.first());
    test->reviewOnFail = c.reviewOnFail;
    if (c.before != State::NotPerformed) {
        // A run that ends in Fail leaves the test failed, or in review when reviewOnFail is set.
        test->script = {Step::Pass, c.before == State::Passed ? Step::Pass : Step::Fail};
        runToTheEnd(test);
    }
    const TestPage shown{test->page};

    const QString path = inRoot("reloaded.json");
    writeBytes(path, QJsonDocument(sessionFileWith(1, c.inFile)).toJson());
    ASSERT_TRUE(page->session()->loadSessionFile(page->informationPage(), path));
    // A matching file loads with no prompt at all.
    EXPECT_EQ(script.count(), 0);

    EXPECT_EQ(shown.status(), QLatin1String(c.status));
    EXPECT_EQ(shown.statusStyle(), QLatin1String(c.statusStyle));
    EXPECT_TRUE(shown.startButton()->isEnabled());
    EXPECT_FALSE(shown.abortButton()->isEnabled());
    EXPECT_EQ(page->tabButton(test->tabId)->objectName(), QLatin1String(c.tab));
    EXPECT_EQ(printRow(page.get(), test), QLatin1String(c.printRow));
    EXPECT_EQ(shown.output(),
              QStringList(QStringLiteral("Session loaded from ") + QDir::toNativeSeparators(path)));

    // A file of another number of tests restores no test: the page stays as it was.
    const QString other = inRoot("two-tests.json");
    writeBytes(other, QJsonDocument(sessionFileWith(2, State::NotPerformed)).toJson());
    const QStringList loadedOutput = shown.output();
    ASSERT_TRUE(page->session()->loadSessionFile(page->informationPage(), other));
    EXPECT_EQ(script.count(), 1) << "the operator is told the tests were not restored";
    EXPECT_EQ(shown.status(), QLatin1String(c.status));
    EXPECT_EQ(shown.output(), loadedOutput);
    EXPECT_EQ(page->tabButton(test->tabId)->objectName(), QLatin1String(c.tab));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadedPage,
    ::testing::Values(
        ReloadCase{"passed, file not performed", false, State::Passed, State::NotPerformed,
                   "Not yet performed", "", "NavigationTab", "Not Yet Completed"},
        ReloadCase{"failed, file not performed", false, State::Failed, State::NotPerformed,
                   "Not yet performed", "", "NavigationTab", "Not Yet Completed"},
        ReloadCase{"review, file not performed", true, State::Failed, State::NotPerformed,
                   "Not yet performed", "", "NavigationTab", "Not Yet Completed"},
        ReloadCase{"not performed, file not performed", false, State::NotPerformed,
                   State::NotPerformed, "Not yet performed", "", "NavigationTab",
                   "Not Yet Completed"},
        ReloadCase{"not performed, file passed", false, State::NotPerformed, State::Passed,
                   "Passed", "color: rgb(0,255,0);", "StatusPassed", "Passed"},
        ReloadCase{"failed, file passed", false, State::Failed, State::Passed, "Passed",
                   "color: rgb(0,255,0);", "StatusPassed", "Passed"},
        ReloadCase{"passed, file failed", false, State::Passed, State::Failed, "Failed",
                   "color: rgb(255,0,0);", "StatusFailed", "Failed"},
        ReloadCase{"passed, file failed on a review test", true, State::Passed, State::Failed,
                   "Review", "color: rgb(160,160,0);", "StatusReview", "Failed"}),
    caseName<ReloadCase>);

TEST(ReloadedPage, AnAbortAfterLoadingANotPerformedTestHasNoEarlierResultToShow)
{
    Preferences prefs;
    ScriptedPrompts script;
    std::unique_ptr<CalNavigation> page(scriptedPage(&prefs, {{Step::Pass}}));
    auto* test = static_cast<ScriptedTest*>(page->session()->tests.first());
    runToTheEnd(test);
    const QString path = inRoot("not-performed.json");
    writeBytes(path, QJsonDocument(sessionFileWith(1, State::NotPerformed)).toJson());
    // The file marks the test not performed, replacing the passed run.
    ASSERT_TRUE(page->session()->loadSessionFile(page->informationPage(), path));

    test->script = {Step::HoldUntilAbort};
    const TestPage shown{test->page};
    shown.startButton()->click();
    // Waits until the run is holding, so the abort lands mid-run.
    ASSERT_TRUE(waitUntil([&] { return test->state->holding.load(); }));
    shown.abortButton()->click();
    // An aborted run shows Aborted. The tab falls back to the plain navigation look instead of the
    // Passed result from before the load.
    EXPECT_EQ(shown.status(), QStringLiteral("Aborted"));
    EXPECT_EQ(page->tabButton(test->tabId)->objectName(), QStringLiteral("NavigationTab"));
}

// A class that restores more than the base: the TWX3's port tests keep per-port point lists.
TEST(ReloadedPage, AnAnalyzerPortTestShowsTheLoadedStateToo)
{
    Preferences prefs;
    ScriptedPrompts script;
    TestLimitsFolder limits;
    // A real TWX3 page that loads its limits from the test limits folder.
    CalNavigation page(DeviceName::TWX3, &prefs);
    ASSERT_TRUE(page.limitsLoaded());
    int index = -1;
    // The index < 0 condition stops the loop at the first analyzer port test.
    for (int i = 0; i < page.session()->tests.size() && index < 0; ++i) {
        if (dynamic_cast<AnalyzerPortTest*>(page.session()->tests[i]) != nullptr)
            index = i;
    }
    ASSERT_GE(index, 0);
    CalTest* test = page.session()->tests[index];

    const QString fresh = inRoot("twx-fresh.json");
    ASSERT_TRUE(page.session()->saveSessionFile(page.informationPage(), fresh));
    QJsonObject root = jsonOf(fresh);
    QJsonArray tests = root.value("tests").toArray();
    // The passed file is the fresh save with only this test marked performed and passed, holding
    // one passing point.
    QJsonObject performed = tests[index].toObject();
    QJsonObject good;
    point(true).toJson(good);
    performed.insert("testPerformed", true);
    performed.insert("passed", true);
    performed.insert("testPoints", QJsonArray{good});
    tests[index] = performed;
    root.insert("tests", tests);
    const QString passed = inRoot("twx-passed.json");
    writeBytes(passed, QJsonDocument(root).toJson());

    const TestPage shown{test->page};
    ASSERT_TRUE(page.session()->loadSessionFile(page.informationPage(), passed));
    ASSERT_EQ(shown.status(), QStringLiteral("Passed"));
    ASSERT_EQ(page.tabButton(test->tabId)->objectName(), QStringLiteral("StatusPassed"));

    // Loading the fresh file after the passed one must reset this test's page, tab and Print row
    // to the never-run state.
    ASSERT_TRUE(page.session()->loadSessionFile(page.informationPage(), fresh));
    EXPECT_EQ(shown.status(), QStringLiteral("Not yet performed"));
    EXPECT_TRUE(shown.startButton()->isEnabled());
    EXPECT_FALSE(shown.abortButton()->isEnabled());
    EXPECT_EQ(page.tabButton(test->tabId)->objectName(), QStringLiteral("NavigationTab"));
    EXPECT_EQ(printRow(&page, test), QStringLiteral("Not Yet Completed"));
    EXPECT_EQ(shown.output(), QStringList(QStringLiteral("Session loaded from ") +
                                          QDir::toNativeSeparators(fresh)));
}
