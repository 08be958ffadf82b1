// The session page as the operator sees it: the tabs of every kind, enabling by equipment, tab
// colours, the KR80C pair, a DUT lost at start, limits that do not load, the print tab, and
// closing the page while a test runs.
#include "CaseName.h"
#include "ScriptedTest.h"
#include "TestPage.h"

#include "app/MainWindow.h"
#include "core/Preferences.h"
#include "equipment/EquipmentEntry.h"
#include "report/CalibrationCondition.h"
#include "session/CalNavigation.h"
#include "session/FacilityEntry.h"
#include "session/ModelSession.h"
#include "session/SessionCatalogue.h"
#include "session/print_widget.h"

#include "ScriptedPrompts.h"
#include "TestLimitsFolder.h"
#include "Wait.h"
#include "WarningLog.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using Step = ScriptedTest::Step;

namespace {

// A scripted test that reports its run as the KR80C's SFDR or TOI test does.
class SpuriousTest : public ScriptedTest
{
    Q_OBJECT

public:
    // Runs a one-step script that passes, with the fifth argument, isInternal, false so the test
    // is listed on the print page. The sfdr flag records which member of the pair this object
    // plays.
    SpuriousTest(Bench* bench, Preferences* prefs, bool sfdr, const QString& name)
        : ScriptedTest(bench, prefs, {Step::Pass}, false, false, name), sfdr(sfdr)
    {
    }
    // True for the SFDR member of the pair and false for the TOI member. It is fixed at
    // construction.
    const bool sfdr;

signals:
    // The tests below emit this signal themselves to stand for a finished run of either member.
    // The page reacts by marking the other member of the pair not applicable.
    void KR80CSpuriousFinished(bool sfdr);
};

// Collects the caption of every navigation tab in stacked-page order. This works because a tab's
// id equals its page index, so id 0 is Information and id 1 is Equipment.
QStringList tabTexts(const CalNavigation& page)
{
    QStringList texts;
    // Loops over every page in the stack, so the print tab at the end is included.
    for (int id = 0; id < page.pages()->count(); ++id)
        texts << page.tabButton(id)->text();
    return texts;
}

// A KR80A session of scripted tests that take no limits.
std::unique_ptr<ModelSession> scriptedSession(Preferences* prefs,
                                              const QVector<QVector<Step>>& scripts,
                                              DeviceName kind = DeviceName::KR80A)
{
    // The tab ids used with these sessions show that the scripted tests are the only test tabs.
    // Three scripts give tabs 2, 3 and 4, and two scripts put the print tab at 4.
    auto session = std::make_unique<ModelSession>(kind, prefs);
    // Each script becomes one test, named Scripted 1, Scripted 2 and so on in list order. List
    // order is tab order, so test i gets tab id i + 2.
    for (int i = 0; i < scripts.size(); ++i) {
        auto* test = new ScriptedTest(&session->bench, prefs, scripts[i], false, false,
                                      QStringLiteral("Scripted %1").arg(i + 1));
        // With zero limits the test reads no entries from a limits file. That lets these sessions
        // run without a TestLimitsFolder.
        test->nLimits = 0;
        session->tests.append(test);
    }
    return session;
}

// Spins without turning the event loop, so that a prompt the worker posted stays pending.
template <typename Predicate> bool spinUntil(Predicate condition)
{
    // The timer bounds the wait to 5000 ms, so a condition that never holds fails the test instead
    // of hanging it.
    QElapsedTimer timer;
    timer.start();
    // Checks about once a millisecond on the calling thread. Only the worker thread can make the
    // condition true meanwhile.
    while (!condition() && timer.elapsed() < 5000)
        QThread::msleep(1);
    // Checks once more after the loop, so a condition that turned true at the deadline still
    // counts. It returns false on timeout, which the callers' ASSERT_TRUE turns into a failure.
    return condition();
}

// This is an unchecked downcast. It holds only for pages built from scriptedSession, where every
// test is a ScriptedTest.
ScriptedTest* scripted(CalNavigation& page, int index)
{
    return static_cast<ScriptedTest*>(page.session()->tests[index]);
}

// Each test gets fresh preferences and a fresh prompt recorder. The counts and titles checked
// below therefore start from zero in every test.
class SessionPage : public ::testing::Test
{
protected:
    Preferences prefs;
    // Records every prompt the page raises, with its kind, title, text, icon, buttons and parent.
    // It also hands back answers queued with answer or answerText.
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(SessionPage, EveryKindShowsItsTabsInOrderWithTestTabsDisabled)
{
    // Provides the shipped limits files, so every kind loads its limits and raises no prompt
    // during construction.
    TestLimitsFolder limits;
    // Walks every DeviceName value from 0 up to kDeviceNameCount - 1.
    for (int value = 0; value < kDeviceNameCount; ++value) {
        const auto kind = static_cast<DeviceName>(value);
        // Tags each failure with the numeric kind, since one test covers them all.
        SCOPED_TRACE(value);
        CalNavigation page(kind, &prefs);
        EXPECT_TRUE(page.limitsLoaded());
        EXPECT_EQ(prompts.count(), 0);
        EXPECT_EQ(page.kind(), kind);

        // The expected order is Information, Equipment, one "Test <title>" per catalogue entry,
        // then print. The doubled ampersand is the button-text escape that shows a single &.
        QStringList expected{QStringLiteral("Information"), QStringLiteral("Equipment")};
        for (const SessionTestEntry& entry : SessionCatalogue::testEntries(kind))
            expected << QStringLiteral("Test ") + entry.title;
        expected << QStringLiteral("Print Report && Cert");
        EXPECT_EQ(tabTexts(page), expected);

        EXPECT_EQ(page.informationTabId(), 0);
        EXPECT_EQ(page.equipmentTabId(), 1);
        EXPECT_EQ(page.pages()->widget(0), static_cast<QWidget*>(page.informationPage()));
        EXPECT_EQ(page.pages()->widget(1), static_cast<QWidget*>(page.equipmentPage()));
        const QList<CalTest*>& tests = page.session()->tests;
        for (int i = 0; i < tests.size(); ++i) {
            // Test tabs follow the two fixed tabs, so test i has id i + 2 and its page sits at the
            // same index.
            EXPECT_EQ(tests[i]->tabId, i + 2);
            EXPECT_EQ(page.pages()->widget(i + 2), static_cast<QWidget*>(tests[i]->page));
            // Test tabs start disabled because nothing is known yet about the equipment present.
            EXPECT_FALSE(page.tabButton(i + 2)->isEnabled());
        }
        // For example, a kind with 3 tests has its print page at index 5.
        const int printId = tests.size() + 2;
        EXPECT_EQ(page.pages()->widget(printId), static_cast<QWidget*>(page.printPage()));
        // Information, Equipment and Print are usable from the start, unlike the test tabs.
        for (int id : {0, 1, printId})
            EXPECT_TRUE(page.tabButton(id)->isEnabled());
        // Every tab, print included, starts with the NavigationTab name, is checkable and is 230
        // by 50. The status colouring later replaces that name.
        for (int id = 0; id <= printId; ++id) {
            EXPECT_EQ(page.tabButton(id)->objectName(), QStringLiteral("NavigationTab"));
            EXPECT_TRUE(page.tabButton(id)->isCheckable());
            EXPECT_EQ(page.tabButton(id)->size(), QSize(230, 50));
        }
        // The page opens on Information, with its tab checked.
        EXPECT_TRUE(page.tabButton(0)->isChecked());
        EXPECT_EQ(page.pages()->currentIndex(), 0);

        // Connect with no DUT present leaves every test disabled and says why, the DUT first
        // (tests list their missing lab equipment after it); the JDLT-7 has no control
        // interface: its tests wait for its typed serial. The ZD600 RF output tests measure the
        // unit's passive paths with the lab analyzer alone and name only that.
        emit page.equipmentPage()->equipmentUpdated();
        // The text checked here is the disabled tab's tooltip. It lists each missing item on its
        // own line, each ending in a newline.
        for (const CalTest* test : tests) {
            const QString why = page.tabButton(test->tabId)->toolTip();
            EXPECT_FALSE(page.tabButton(test->tabId)->isEnabled());
            // The ZD600 RF Out tests are the only ones whose reason leaves out the DUT line, and
            // their whole tooltip names the single analyzer.
            if (kind == DeviceName::ZD600 && test->name.startsWith(QStringLiteral("RF Out")))
                EXPECT_EQ(why, QStringLiteral("Missing Vector Network Analyzer\n"));
            else
                EXPECT_TRUE(why.startsWith(QStringLiteral("Missing DUT\n"))) << why.toStdString();
        }
    }
}

TEST_F(SessionPage, EquipmentUpdateEnablesExactlyTheTestsWhoseEquipmentIsPresent)
{
    // Three tests with empty scripts occupy tab ids 2, 3 and 4.
    CalNavigation page(scriptedSession(&prefs, {{}, {}, {}}), &prefs);
    ASSERT_TRUE(page.limitsLoaded());
    // dutPresent is set on each test directly, so which equipment counts as present is chosen per
    // test here.
    scripted(page, 0)->dutPresent = true;
    scripted(page, 1)->dutPresent = false;
    scripted(page, 2)->dutPresent = true;
    // Setting the flags alone changes no tab: tabs are re-evaluated only when equipmentUpdated is
    // emitted.
    for (int id : {2, 3, 4})
        EXPECT_FALSE(page.tabButton(id)->isEnabled());

    emit page.equipmentPage()->equipmentUpdated();
    EXPECT_TRUE(page.tabButton(2)->isEnabled());
    EXPECT_FALSE(page.tabButton(3)->isEnabled());
    EXPECT_TRUE(page.tabButton(4)->isEnabled());
    // An enabled tab has an empty tooltip, while a disabled one carries its missing list.
    EXPECT_EQ(page.tabButton(2)->toolTip(), QString());
    EXPECT_EQ(page.tabButton(3)->toolTip(), QStringLiteral("Missing DUT\n"));

    // The equipment changes again: the tabs follow.
    scripted(page, 1)->dutPresent = true;
    // Swaps which tests have their DUT, so the second update must both enable one tab and disable
    // another.
    scripted(page, 2)->dutPresent = false;
    emit page.equipmentPage()->equipmentUpdated();
    EXPECT_TRUE(page.tabButton(3)->isEnabled());
    EXPECT_FALSE(page.tabButton(4)->isEnabled());
    EXPECT_EQ(page.tabButton(4)->toolTip(), QStringLiteral("Missing DUT\n"));
}

TEST_F(SessionPage, CompletedTestsColourTheirTab)
{
    // The scripts are pass, fail, fail and empty. The empty script records no points.
    auto session = scriptedSession(&prefs, {{Step::Pass}, {Step::Fail}, {Step::Fail}, {}});
    // Only the third test turns its failure into a review.
    static_cast<ScriptedTest*>(session->tests[2])->reviewOnFail = true;
    CalNavigation page(std::move(session), &prefs);
    // Each test is started from its own page and awaited before the next, because the page refuses
    // a second start while one test runs.
    for (int i = 0; i < 4; ++i) {
        CalTest* test = page.session()->tests[i];
        TestPage{test->page}.startButton()->click();
        // testPerformed marks completion. The index in the message names the test that timed out.
        ASSERT_TRUE(waitUntil([&] { return test->testPerformed; })) << i;
    }
    // Test i's tab has id i + 2, so tabs 2 to 5 show pass, fail, review and the empty script.
    EXPECT_EQ(page.tabButton(2)->objectName(), QStringLiteral("StatusPassed"));
    EXPECT_EQ(page.tabButton(3)->objectName(), QStringLiteral("StatusFailed"));
    EXPECT_EQ(page.tabButton(4)->objectName(), QStringLiteral("StatusReview"));
    // No points counts as failed.
    EXPECT_EQ(page.tabButton(5)->objectName(), QStringLiteral("StatusFailed"));
    // Checks that the tab's style sheet was reassigned. In Qt this makes style rules keyed on the
    // new object name take effect.
    EXPECT_EQ(page.tabButton(2)->styleSheet(), QStringLiteral("/* */"));

    // The signal carries a tab id, and that tab returns to the neutral NavigationTab name.
    emit page.session()->tests[0]->resetUpdateButtonStatus(2);
    EXPECT_EQ(page.tabButton(2)->objectName(), QStringLiteral("NavigationTab"));
    // Calling setButtonStatus with these flags also gives tab 3 the neutral name.
    page.setButtonStatus(3, true, false, true);
    EXPECT_EQ(page.tabButton(3)->objectName(), QStringLiteral("NavigationTab"));
}

TEST_F(SessionPage, KR80CSpuriousRunMarksTheOtherTestNotApplicable)
{
    TestLimitsFolder limits;
    {
        // The session's own pair: running the SFDR test takes the TOI test out.
        CalNavigation page(DeviceName::KR80C, &prefs);
        // The KR80C session supplies its own SFDR and TOI tests, and the test requires that they
        // exist.
        CalTest* sfdr = page.session()->sfdrTest;
        CalTest* toi = page.session()->toiTest;
        ASSERT_NE(sfdr, nullptr);
        EXPECT_EQ(page.tabButton(sfdr->tabId)->text(), QStringLiteral("Test ") + sfdr->name);
        // Calls run() directly on this thread. processEvents then lets any queued notification
        // from the run reach the page before the checks.
        sfdr->run();
        QCoreApplication::processEvents();
        EXPECT_TRUE(toi->notApplicable);
        EXPECT_FALSE(sfdr->notApplicable);
        // A test marked not applicable has its tab disabled.
        EXPECT_FALSE(page.tabButton(toi->tabId)->isEnabled());
    }

    // A Connect afterwards re-enables the other tab, and the mark stays.
    auto session = std::make_unique<ModelSession>(DeviceName::KR80C, &prefs);
    // This hand-built pair has its finish signal emitted by the test itself, so no bench is
    // involved.
    auto* sfdr = new SpuriousTest(&session->bench, &prefs, true, QStringLiteral("SFDR"));
    auto* toi = new SpuriousTest(&session->bench, &prefs, false, QStringLiteral("TOI"));
    // The chained assignment gives both tests zero limits, so no limits file is read.
    sfdr->nLimits = toi->nLimits = 0;
    session->sfdrTest = sfdr;
    session->toiTest = toi;
    session->tests << sfdr << toi;
    CalNavigation page(std::move(session), &prefs);
    // Connecting first leaves both tabs enabled, so the mark must disable a tab that was enabled.
    emit page.equipmentPage()->equipmentUpdated();
    ASSERT_TRUE(page.tabButton(2)->isEnabled());
    ASSERT_TRUE(page.tabButton(3)->isEnabled());

    emit toi->KR80CSpuriousFinished(true); // the TOI run takes the SFDR test out
    EXPECT_TRUE(sfdr->notApplicable);
    EXPECT_FALSE(page.tabButton(2)->isEnabled());
    EXPECT_TRUE(page.tabButton(3)->isEnabled());

    // Connect re-enables the SFDR tab but leaves notApplicable set: enabling a tab and the mark
    // are kept apart.
    emit page.equipmentPage()->equipmentUpdated();
    EXPECT_TRUE(page.tabButton(2)->isEnabled());
    EXPECT_TRUE(sfdr->notApplicable);
    EXPECT_FALSE(toi->notApplicable);
}

// Running both tests of the pair, one after the other, must leave the one that ran last counted:
// were both marked, two failed spurious tests would drop out of the report's condition.
TEST_F(SessionPage, KR80CSpuriousTestRunLastIsTheOneThatCounts)
{
    auto session = std::make_unique<ModelSession>(DeviceName::KR80C, &prefs);
    auto* sfdr = new SpuriousTest(&session->bench, &prefs, true, QStringLiteral("SFDR"));
    auto* toi = new SpuriousTest(&session->bench, &prefs, false, QStringLiteral("TOI"));
    sfdr->nLimits = toi->nLimits = 0;
    session->sfdrTest = sfdr;
    session->toiTest = toi;
    session->tests << sfdr << toi;
    CalNavigation page(std::move(session), &prefs);
    emit page.equipmentPage()->equipmentUpdated();

    // testPerformed and passed are set after the signal, as a failed SFDR run would leave them.
    emit sfdr->KR80CSpuriousFinished(false); // the SFDR run takes the TOI test out
    sfdr->testPerformed = true;
    sfdr->passed = false;
    EXPECT_TRUE(toi->notApplicable);
    EXPECT_FALSE(sfdr->notApplicable);

    emit page.equipmentPage()->equipmentUpdated(); // Connect: the TOI tab can be run after all
    ASSERT_TRUE(page.tabButton(toi->tabId)->isEnabled());
    // The TOI run now finishes while SFDR already holds a failed result.
    emit toi->KR80CSpuriousFinished(true);
    toi->testPerformed = true;
    toi->passed = false;
    EXPECT_TRUE(sfdr->notApplicable);
    // The mark moves to SFDR and TOI's own mark is cleared, so exactly one of the pair counts.
    EXPECT_FALSE(toi->notApplicable) << "the test that ran applies";
    EXPECT_TRUE(page.tabButton(toi->tabId)->isEnabled());

    // Builds the report condition from every test. With SFDR marked, only TOI's failed result is
    // in the condition, and the expected text for it is Data as Received.
    const CalibrationCondition condition = CalibrationCondition::of(page.session()->tests);
    EXPECT_EQ(condition.reportText(false, false), QStringLiteral("Data as Received"));
    EXPECT_EQ(condition.certificateText(), QStringLiteral("Data as Received"));
}

TEST_F(SessionPage, DutLostAtStartShowsTheEquipmentPageAndWarnsOnce)
{
    TestLimitsFolder limits;
    CalNavigation page(DeviceName::KR80A, &prefs);
    // Takes the fourth KR80A test. No DUT is attached in the test environment.
    CalTest* test = page.session()->tests[3];
    // The tab is enabled by hand because no equipment update ran. This reaches the test page the
    // way an operator would.
    page.tabButton(test->tabId)->setEnabled(true);
    page.tabButton(test->tabId)->click();
    ASSERT_EQ(page.pages()->currentWidget(), static_cast<QWidget*>(test->page));

    // Start finds no DUT. The page switches to Equipment, shows Not Connected for both status and
    // serial, and warns once with the page as parent.
    TestPage{test->page}.startButton()->click();
    EXPECT_EQ(page.pages()->currentIndex(), page.equipmentTabId());
    EXPECT_TRUE(page.tabButton(page.equipmentTabId())->isChecked());
    EXPECT_EQ(page.equipmentPage()->dutStatusText(), QStringLiteral("Not Connected"));
    EXPECT_EQ(page.equipmentPage()->dutSerialText(), QStringLiteral("Not Connected"));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral(
                  "The DUT was disconnected. You must connect the DUT again before continuing."));
    EXPECT_EQ(prompts.last().parent, &page);
    // The test neither starts nor records a result.
    EXPECT_FALSE(test->isRunning());
    EXPECT_FALSE(test->testPerformed);
    // The tabs were re-evaluated: the test is disabled again, with the reason.
    EXPECT_FALSE(page.tabButton(test->tabId)->isEnabled());
    EXPECT_TRUE(page.tabButton(test->tabId)->toolTip().startsWith(QStringLiteral("Missing DUT\n")));
    // The tooltip is exactly the test's missingText, so the tab shows that test's own list.
    EXPECT_EQ(page.tabButton(test->tabId)->toolTip(), test->missingText);
    // Start stays enabled, so the operator can try again after reconnecting.
    EXPECT_TRUE(TestPage{test->page}.startButton()->isEnabled());

    // Each attempt warns once.
    TestPage{test->page}.startButton()->click();
    // A second click adds one more warning, giving two in all.
    EXPECT_EQ(prompts.count(), 2);
}

struct LimitsFailureCase
{
    // Names the case for PrintTo and caseName.
    const char* what;
    // Changes the shipped file's entries; returns the file's new content, or null for no file.
    std::function<QByteArray(QJsonArray)> change;
    // Warning line expected among the logged lines for this case.
    const char* logLine;
};

// gtest calls PrintTo to describe a parameter in messages. Printing only the name keeps the
// std::function member out.
void PrintTo(const LimitsFailureCase& c, std::ostream* os)
{
    *os << c.what;
}

class SessionPageLimits : public SessionPage,
                          public ::testing::WithParamInterface<LimitsFailureCase>
{
};

TEST_P(SessionPageLimits, FailureWarnsAndReportsTheLimitsNotLoaded)
{
    const LimitsFailureCase& c = GetParam();
    // Copies the shipped limits files, so each case edits its own copy of kr80a.json.
    TestLimitsFolder limits;
    QFile shipped(limits.limitsPath(QStringLiteral("kr80a.json")));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // Parses the shipped file as an array of test entries, which is the input each case changes.
    const QJsonArray entries = QJsonDocument::fromJson(shipped.readAll()).array();
    shipped.close();
    const QByteArray content = c.change(entries);
    // A null result removes the file. Any other content, even empty, is written in its place.
    if (content.isNull())
        ASSERT_TRUE(QFile::remove(limits.limitsPath(QStringLiteral("kr80a.json"))));
    else
        ASSERT_TRUE(limits.write(QStringLiteral("kr80a.json"), content));

    // Captures the warning lines logged while the page loads its limits.
    WarningLog log;
    CalNavigation page(DeviceName::KR80A, &prefs);
    // The page is still built, but it reports that its limits are not loaded.
    EXPECT_FALSE(page.limitsLoaded());
    EXPECT_TRUE(log.lines.contains(QString::fromLatin1(c.logLine)))
        << log.lines.join('|').toStdString();
    // Every failure raises the same single OK warning, whatever line was logged.
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().kind, ScriptedPrompts::Kind::Message);
    EXPECT_EQ(prompts.last().icon, QMessageBox::Warning);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Test Limits Load Error"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Test limits file missing or corrupt."));
    EXPECT_EQ(prompts.last().buttons, QMessageBox::Ok);
    EXPECT_EQ(prompts.last().parent, &page);
}

// Serialises the entries as indented JSON, which is QJsonDocument::toJson's default.
QByteArray json(const QJsonArray& entries)
{
    return QJsonDocument(entries).toJson();
}

// Takes the entries by value and returns the changed copy. Every entry whose name matches is
// changed, and none is changed if no name matches.
QJsonArray withEntry(QJsonArray entries, const char* name,
                     const std::function<void(QJsonObject&)>& change)
{
    for (int i = 0; i < entries.size(); ++i) {
        // toObject returns a copy, so the edited object must be written back into the array or the
        // change is lost.
        QJsonObject entry = entries[i].toObject();
        if (entry.value(QLatin1String("name")).toString() == QLatin1String(name)) {
            change(entry);
            entries[i] = entry;
        }
    }
    return entries;
}

// Each case names a failure, edits the shipped entries and gives the log line expected. Truncated
// JSON logs the same line as a short array.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionPageLimits,
    ::testing::Values(
        LimitsFailureCase{"missing file", [](QJsonArray) { return QByteArray(); },
                          "Couldn't open test limits file."},
        LimitsFailureCase{"too few elements",
                          [](QJsonArray e) {
                              // Dropping the last entry leaves fewer entries than the KR80A needs.
                              e.removeLast();
                              return json(e);
                          },
                          "Test limits file contains too few tests."},
        LimitsFailureCase{"missing name",
                          [](QJsonArray e) {
                              // Renames timebase to Timebase. The loader then logs the entry as
                              // not found, so the name match tells case apart.
                              return json(withEntry(e, "timebase", [](QJsonObject& o) {
                                  o[QStringLiteral("name")] = QStringLiteral("Timebase");
                              }));
                          },
                          "Some test limits not found in file."},
        LimitsFailureCase{"wrong count",
                          [](QJsonArray e) {
                              // Gives phase_noise two limit values, a count the loader rejects.
                              return json(withEntry(e, "phase_noise", [](QJsonObject& o) {
                                  o[QStringLiteral("limits")] = QJsonArray{1, 2};
                              }));
                          },
                          "Test limits failed to load from file."},
        LimitsFailureCase{"invalid JSON", [](QJsonArray e) { return json(e).left(40); },
                          "Test limits file contains too few tests."}),
    caseName<LimitsFailureCase>);

TEST_F(SessionPage, PrintTabRefreshesTheResultsAndPrintRequestsReachTheSession)
{
    // With two tests, the print tab has id 4.
    CalNavigation page(scriptedSession(&prefs, {{Step::Pass}, {}}), &prefs);
    auto* table = page.printPage()->findChild<QTableWidget*>(QStringLiteral("resultsTable"));
    ASSERT_NE(table, nullptr);
    // Internal tests are left out of the results table. The table is refilled on each click of the
    // print tab, so the flag change shows on the next click.
    page.session()->tests[1]->isInternal = true;
    page.tabButton(4)->click();
    EXPECT_EQ(page.pages()->currentWidget(), static_cast<QWidget*>(page.printPage()));
    EXPECT_EQ(table->rowCount(), 1);
    page.session()->tests[1]->isInternal = false;
    page.tabButton(4)->click();
    EXPECT_EQ(table->rowCount(), 2);

    // Emitting the print page's signals directly stands for pressing its buttons.
    emit page.printPage()->printReport(true, false);
    emit page.printPage()->printCert();
    // Each request reaches the session's builder: the report asks where to save (cancelled
    // here; no report number gives "untitled"); the certificate, of no unit and no number, first
    // asks whether to print it at all (cancelled here).
    ASSERT_EQ(prompts.count(), 2);
    // The report's save prompt comes first, then the certificate's question, in emit order.
    EXPECT_EQ(prompts.asked()[0].kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_TRUE(prompts.asked()[0].proposed.endsWith(QStringLiteral("/untitled.pdf")));
    EXPECT_EQ(prompts.asked()[1].kind, ScriptedPrompts::Kind::Dialog);
    EXPECT_EQ(prompts.asked()[1].title, QStringLiteral("Incomplete Certificate"));
}

TEST_F(SessionPage, NothingIsPrintedWhileATestRuns)
{
    // The report and the certificate read the tests' results and the DUT wrapper, which a
    // running worker is writing.
    CalNavigation page(scriptedSession(&prefs, {{Step::Pass}, {Step::Pass, Step::HoldUntilAbort}}),
                       &prefs);
    // The second test passes one step, then holds in its worker until aborted.
    ScriptedTest* test = scripted(page, 1);
    TestPage{test->page}.startButton()->click();
    // spinUntil keeps the event loop still while the worker holds, so nothing it posts is
    // delivered.
    ASSERT_TRUE(spinUntil([&] { return test->state->holding.load(); }));

    emit page.printPage()->printReport(false, false);
    emit page.printPage()->printCert();
    // Each request is refused with one warning, and no save dialog opens.
    ASSERT_EQ(prompts.count(), 2);
    for (const ScriptedPrompts::Prompt& prompt : prompts.asked()) {
        EXPECT_EQ(prompt.kind, ScriptedPrompts::Kind::Message) << "no save dialog";
        EXPECT_EQ(prompt.title, QStringLiteral("Warning"));
        EXPECT_TRUE(prompt.text.startsWith(QStringLiteral("A test is running.")))
            << prompt.text.toStdString();
    }

    // Once the test ends, the same certificate request reaches its usual question.
    test->abortTest();
    ASSERT_FALSE(test->isRunning());
    prompts.clear();
    emit page.printPage()->printCert();
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().kind, ScriptedPrompts::Kind::Dialog) << "the certificate's question";
}

TEST_F(SessionPage, TabColumnMakesRoomForItsScrollBar)
{
    TestLimitsFolder limits;
    // Both pages are given the same 700-pixel height, so only the tab count decides whether the
    // column scrolls.
    CalNavigation tall(DeviceName::QDX7800, &prefs); // 37 tabs
    tall.resize(1280, 700);
    tall.show();
    // Lets the layout run, so the scroll area knows whether its bar is shown.
    QCoreApplication::processEvents();
    // With 37 tabs of 50 pixels the column overflows 700 pixels, and its width grows by 20, from
    // the 230-pixel tab width to 250.
    EXPECT_EQ(tall.tabScrollArea()->minimumWidth(), 250);

    CalNavigation shortColumn(DeviceName::HW17A, &prefs); // 5 tabs
    shortColumn.resize(1280, 700);
    shortColumn.show();
    QCoreApplication::processEvents();
    // Five tabs fit, so the column keeps the plain 230-pixel tab width.
    EXPECT_EQ(shortColumn.tabScrollArea()->minimumWidth(), 230);
}

TEST_F(SessionPage, ClosingWhileATestRunsEndsItBeforeTheEquipmentIsReleased)
{
    // The first round closes while the worker holds, the second while it waits in a prompt. Both
    // must end before the equipment goes.
    for (Step step : {Step::HoldUntilAbort, Step::Prompt}) {
        // Allocated with new, so the page is deleted at the timed point.
        auto* page =
            new CalNavigation(scriptedSession(&prefs, {{Step::Pass}, {Step::Pass, step}}), &prefs);
        ScriptedTest* test = scripted(*page, 1);
        // This copy keeps the shared state alive past the page and its test.
        const std::shared_ptr<ScriptedTest::State> state = test->state;
        // Starts true, so the check below also fails if the equipment page is never destroyed.
        bool runningWhenEquipmentClosed = true;
        QElapsedTimer timer;
        qint64 equipmentClosedAfterMs = -1;
        // Only the stop is timed (it ends before the equipment goes), not the page's widgets.
        QObject::connect(page->equipmentPage(), &QObject::destroyed, [&] {
            runningWhenEquipmentClosed = test->isRunning();
            equipmentClosedAfterMs = timer.elapsed();
        });
        TestPage{test->page}.startButton()->click();
        ASSERT_TRUE(spinUntil([&] { return state->holding || state->inPrompt; }));

        // The timer starts just before the delete, so the recorded time covers stopping the test
        // and tearing the page down up to the equipment.
        timer.start();
        delete page;
        EXPECT_GE(equipmentClosedAfterMs, 0);
        EXPECT_LT(equipmentClosedAfterMs, timeBoundMs(1000));
        EXPECT_FALSE(runningWhenEquipmentClosed);
    }
    // Neither round shows a prompt, including the one the worker had posted.
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(SessionPage, OneTestAtATimeDrivesTheBench)
{
    auto page = std::make_unique<CalNavigation>(
        scriptedSession(&prefs, {{Step::Pass, Step::HoldUntilAbort}, {Step::Pass}}), &prefs);
    ScriptedTest* first = scripted(*page, 0);
    ScriptedTest* second = scripted(*page, 1);
    // The first test holds in its worker until aborted.
    TestPage{first->page}.startButton()->click();
    ASSERT_TRUE(spinUntil([&] { return first->state->holding.load(); }));

    // A second Start while the first test runs is refused with one warning, and its script never
    // runs.
    TestPage{second->page}.startButton()->click();
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(second->state->runs.load(), 0);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Another test is running. Start this test when it has ended."));
    // Start stays enabled, so the refused test can be started later.
    EXPECT_TRUE(TestPage{second->page}.startButton()->isEnabled());

    first->abortTest();
    // Waits until the first test has actually stopped, not just been asked to.
    ASSERT_TRUE(spinUntil([&] { return !first->isRunning(); }));
    TestPage{second->page}.startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return second->testPerformed && !second->isRunning(); }));
    // The second test then runs to completion with its single passing step.
    EXPECT_TRUE(second->passed);
}

TEST_F(SessionPage, EquipmentPageKnowsWhileATestRuns)
{
    auto page = std::make_unique<CalNavigation>(
        scriptedSession(&prefs, {{Step::Pass}, {Step::Pass, Step::HoldUntilAbort}}), &prefs);
    ScriptedTest* test = scripted(*page, 1);
    // False before any start and again after the abort, so the flag follows the run both ways.
    EXPECT_FALSE(page->equipmentPage()->isTestRunning());
    TestPage{test->page}.startButton()->click();
    ASSERT_TRUE(spinUntil([&] { return test->state->holding.load(); }));
    // Connect, the due dates and the passive items must leave the bench alone now.
    EXPECT_TRUE(page->equipmentPage()->isTestRunning());
    test->abortTest();
    ASSERT_TRUE(spinUntil([&] { return !test->isRunning(); }));
    EXPECT_FALSE(page->equipmentPage()->isTestRunning());
}

// The report and the certificate read every test's points and tables, which a running test's
// worker is writing: printing waits until no test runs.
TEST_F(SessionPage, PrintingWhileATestRunsWarnsAndWritesNothing)
{
    auto page = std::make_unique<CalNavigation>(
        scriptedSession(&prefs, {{Step::Pass}, {Step::Pass, Step::HoldUntilAbort}}), &prefs);
    ScriptedTest* test = scripted(*page, 1);
    TestPage{test->page}.startButton()->click();
    ASSERT_TRUE(spinUntil([&] { return test->state->holding.load(); }));

    // Calls the page's print methods directly, the ones the print tab's signals reach.
    page->printCalibrationReport(false, false);
    page->printCalibrationCert();
    // Two warnings and nothing else, so neither a save dialog nor a certificate question opened.
    ASSERT_EQ(prompts.count(), 2) << "no save dialog";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(prompts.asked()[i].kind, ScriptedPrompts::Kind::Message);
        EXPECT_EQ(prompts.asked()[i].icon, QMessageBox::Warning);
        EXPECT_EQ(prompts.asked()[i].title, QStringLiteral("Warning"));
    }
    EXPECT_EQ(prompts.asked()[0].text,
              QStringLiteral("A test is running. Print the report when it has ended."));
    EXPECT_EQ(prompts.asked()[1].text,
              QStringLiteral("A test is running. Print the certificate when it has ended."));

    test->abortTest();
    ASSERT_TRUE(spinUntil([&] { return !test->isRunning(); }));
    // Queues an answer before printing, for the save dialog that now opens.
    prompts.answerText(QString(), false);
    page->printCalibrationReport(false, false);
    // The third prompt is the save dialog, so printing is allowed again once no test runs.
    ASSERT_EQ(prompts.count(), 3);
    EXPECT_EQ(prompts.last().kind, ScriptedPrompts::Kind::SaveFile);
}

namespace {

// Finds the device menu action whose data holds the DeviceName's integer value. It returns null
// when no action matches.
QAction* deviceAction(MainWindow& window, DeviceName name)
{
    for (QAction* a : window.deviceActions()->actions()) {
        if (a->data().toInt() == static_cast<int>(name))
            return a;
    }
    return nullptr;
}

} // namespace

TEST_F(SessionPage, ChoosingAnotherDeviceOrQuittingWhileATestRunsReturnsPromptly)
{
    TestLimitsFolder limits;
    // Filled by the factory each time it builds a KR80A page, so every round waits on the new
    // run's state.
    std::shared_ptr<ScriptedTest::State> state;
    // Only the stop is timed: building the next page is restarted out of it.
    QElapsedTimer stopping;
    auto window = std::make_unique<MainWindow>();
    // A KR80A request gets a one-test scripted session whose test holds. Any other kind gets a
    // real page, and the stopwatch restarts once that page is built.
    window->setSessionPageFactory([&state, &stopping](DeviceName kind, Preferences* prefs,
                                                      QWidget* parent) -> CalNavigation* {
        if (kind != DeviceName::KR80A) {
            auto* next = new CalNavigation(kind, prefs, parent);
            stopping.restart();
            return next;
        }
        auto* page = new CalNavigation(scriptedSession(prefs, {{Step::Pass, Step::HoldUntilAbort}}),
                                       prefs, parent);
        state = scripted(*page, 0)->state;
        return page;
    });

    // The first round switches to another device, the second destroys the window.
    for (bool quit : {false, true}) {
        // Each round starts a new KR80A page and begins its holding test.
        window->startCal(deviceAction(*window, DeviceName::KR80A));
        ASSERT_NE(window->currentSession(), nullptr);
        TestPage{window->currentSession()->session()->tests[0]->page}.startButton()->click();
        ASSERT_TRUE(waitUntil([&] { return state->holding.load(); }));

        stopping.start();
        if (quit) {
            // Destroying the window stands for quitting.
            window.reset();
        } else {
            // A running test is work not saved yet: the page asks to save it first.
            prompts.answer(QMessageBox::Discard);
            window->startCal(deviceAction(*window, DeviceName::MZ700A));
        }
        // The stop must finish within the bound in both rounds.
        EXPECT_LT(stopping.elapsed(), timeBoundMs(1000)) << quit;
        if (!quit) {
            EXPECT_EQ(prompts.last().title, QStringLiteral("Unsaved Session"));
            // After Discard the window holds the new MZ700A page.
            ASSERT_EQ(window->currentSession()->kind(), DeviceName::MZ700A);
            // The next round starts over a session page: its question is answered too.
            prompts.answer(QMessageBox::Ok);
        }
        state->holding = false;
    }
}

#include "test_session_page.moc"
