// The test page and the print page as the operator sees them.
#include "CaseName.h"
#include "ScriptedTest.h"
#include "TestPage.h"

#include "core/Preferences.h"
#include "instruments/Bench.h"
#include "session/ImageLabel.h"
#include "session/print_widget.h"

#include "TestEnvironment.h"

#include <QCheckBox>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <gtest/gtest.h>

using Step = ScriptedTest::Step;

TEST(TestPageWidget, StartsNotPerformedWithAbortDisabled)
{
    test_widget page;
    TestPage view{&page};
    EXPECT_EQ(view.status(), QStringLiteral("Not yet performed"));
    EXPECT_TRUE(view.startButton()->isEnabled());
    EXPECT_FALSE(view.abortButton()->isEnabled());
    EXPECT_TRUE(view.output().isEmpty());
}

// Checks the order of steps: the page must enable Abort before it signals the start.
TEST(TestPageWidget, StartShowsInProgressAndEnablesAbortBeforeTellingTheTest)
{
    test_widget page;
    TestPage view{&page};
    // The slot records Abort's state at the moment the page signals the start.
    bool abortEnabledWhenTold = false;
    QObject::connect(&page, &test_widget::startTestClicked,
                     [&] { abortEnabledWhenTold = view.abortButton()->isEnabled(); });
    view.startButton()->click();
    EXPECT_TRUE(abortEnabledWhenTold);
    EXPECT_EQ(view.status(), QStringLiteral("In Progress"));
    // A running test shows In Progress in red.
    EXPECT_EQ(view.statusStyle(), QStringLiteral("color: rgb(255,0,0);"));
}

struct StatusCase
{
    // Case name, used in messages and by caseName.
    const char* what;
    // Drives the widget into the state under test.
    std::function<void(test_widget&)> before;
    const char* status;
    const char* style;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.what;
}

class TestPageStatus : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(TestPageStatus, ShowsTheTextAndColour)
{
    const StatusCase& c = GetParam();
    test_widget page;
    TestPage view{&page};
    // Runs the case's steps on a fresh page before the label is read.
    c.before(page);
    EXPECT_EQ(view.status(), QString::fromLatin1(c.status)) << c.what;
    EXPECT_EQ(view.statusStyle(), QString::fromLatin1(c.style)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TestPageStatus,
    ::testing::Values(StatusCase{"passed", [](test_widget& p) { p.setResult(true, false); },
                                 "Passed", "color: rgb(0,255,0);"},
                      StatusCase{"failed", [](test_widget& p) { p.setResult(false, false); },
                                 "Failed", "color: rgb(255,0,0);"},
                      StatusCase{"review", [](test_widget& p) { p.setResult(false, true); },
                                 "Review", "color: rgb(160,160,0);"},
                      StatusCase{"aborted, never completed",
                                 [](test_widget& p) {
                                     // Starting and then aborting, with no earlier result, shows
                                     // Aborted in black.
                                     p.startTest();
                                     p.abortTest();
                                 },
                                 "Aborted", "color: rgb(0,0,0);"},
                      StatusCase{"aborted re-run after a pass",
                                 [](test_widget& p) {
                                     // An aborted re-run restores the earlier Passed text and its
                                     // green.
                                     p.setResult(true, false);
                                     p.startTest();
                                     p.abortTest();
                                 },
                                 "Passed", "color: rgb(0,255,0);"},
                      StatusCase{"aborted re-run after a review",
                                 [](test_widget& p) {
                                     // After a review, an aborted re-run shows Failed rather than
                                     // Review.
                                     p.setResult(false, true);
                                     p.startTest();
                                     p.abortTest();
                                 },
                                 "Failed", "color: rgb(255,0,0);"}),
    caseName<StatusCase>);

TEST(TestPageWidget, OutputFollowsNewLinesOnlyAtTheBottom)
{
    test_widget page;
    // Shown at a fixed size, so the output pane has a real height and its scroll bar a non-zero
    // range.
    page.resize(800, 600);
    page.show();
    TestPage view{&page};
    // 200 lines overflow the pane, so the view must have followed to the bottom.
    for (int i = 0; i < 200; ++i)
        page.appendOutput(QStringLiteral("line %1").arg(i));
    QScrollBar* bar = view.outputPane()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled to the top, a new line must not pull the view down.
    bar->setValue(0);
    page.appendOutput(QStringLiteral("while scrolled up"));
    EXPECT_EQ(bar->value(), 0);

    // Back at the bottom, following resumes with the next line.
    bar->setValue(bar->maximum());
    page.appendOutput(QStringLiteral("at the bottom"));
    EXPECT_EQ(bar->value(), bar->maximum());
    // The 200 lines plus the two appended afterwards.
    EXPECT_EQ(view.output().size(), 202);
}

TEST(TestPageWidget, SetupPictureScalesWithoutDistortion)
{
    // A 200 by 100 picture, twice as wide as tall, saved under the test environment's root.
    const QString path = TestEnvironment::current().root() + QStringLiteral("/setup.png");
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path));

    test_widget page;
    // A resource path with no image makes setSetupImage return false.
    EXPECT_FALSE(page.setSetupImage(QStringLiteral(":/no-such-picture.png")));
    EXPECT_TRUE(page.setSetupImage(path));

    ImageLabel label;
    ASSERT_TRUE(label.loadImage(path));
    // At 400 by 800 the width limits the picture, so it scales to 400 by 200.
    label.resize(400, 800); // tall and narrow: letterboxed
    label.show();
    ASSERT_FALSE(label.pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(400, 200));
    // At 900 by 300 the height limits it, so it scales to 600 by 300 and keeps its 2:1 shape.
    label.resize(900, 300);
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(600, 300));
}

namespace {

class PrintPage : public ::testing::Test
{
protected:
    // The fixture's owned vector keeps each test alive. The test is also listed in tests, which
    // the print page reads through the pointer it was given.
    ScriptedTest* add(const QString& name, bool isInternal = false)
    {
        auto* test = new ScriptedTest(&bench, &prefs, {}, false, isInternal, name);
        owned.emplace_back(test);
        tests.append(test);
        return test;
    }
    // Returns the name and status text of row r of the results table.
    QStringList row(int r) const
    {
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("resultsTable"));
        return {table->item(r, 0)->text(), table->item(r, 1)->text()};
    }
    int rows() const { return page.findChild<QTableWidget*>()->rowCount(); }
    QCheckBox* box(const char* name) const { return page.findChild<QCheckBox*>(name); }

    Bench bench;
    Preferences prefs;
    std::vector<std::unique_ptr<ScriptedTest>> owned;
    QList<CalTest*> tests;
    // Declared last, so it is built after tests, whose address it takes, and destroyed before it.
    print_widget page{&tests};
};

} // namespace

TEST_F(PrintPage, ListsEveryTestThatIsNotInternalWithItsStatus)
{
    ScriptedTest* passed = add("Passed one");
    passed->testPerformed = passed->passed = true;
    // Internal tests are skipped even when they have been performed.
    add("Hidden", true)->testPerformed = true;
    ScriptedTest* review = add("Review one");
    // With reviewOnFail set and passed still false, the print table shows Failed, not Review.
    review->reviewOnFail = true;
    review->testPerformed = true;
    ScriptedTest* notApplicable = add("Not applicable one");
    notApplicable->testPerformed = notApplicable->passed = true;
    // notApplicable wins over a passed result in the table.
    notApplicable->notApplicable = true;
    // testPerformed stays false, which shows as Not Yet Completed.
    add("Not run");

    // The table stays empty until fillResults is called.
    EXPECT_EQ(rows(), 0);
    page.fillResults();
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(row(0), QStringList({"Passed one", "Passed"}));
    EXPECT_EQ(row(1), QStringList({"Review one", "Failed"}));
    EXPECT_EQ(row(2), QStringList({"Not applicable one", "Not Applicable"}));
    EXPECT_EQ(row(3), QStringList({"Not run", "Not Yet Completed"}));

    // Refilling the table picks up a changed result.
    passed->passed = false;
    page.fillResults();
    EXPECT_EQ(row(0), QStringList({"Passed one", "Failed"}));
}

TEST_F(PrintPage, AllInternalGivesAnEmptyTable)
{
    add("a", true);
    add("b", true);
    page.fillResults();
    EXPECT_EQ(rows(), 0);
}

TEST_F(PrintPage, NewDeviceClearsAndGreysUnitAdjusted)
{
    // qOverload picks the two-bool printReport signal for the spy.
    QSignalSpy report(&page, qOverload<bool, bool>(&print_widget::printReport));
    QSignalSpy cert(&page, &print_widget::printCert);

    box("unitAdjusted")->click();
    EXPECT_TRUE(box("unitAdjusted")->isChecked());
    // Ticking newDevice clears unitAdjusted and disables it.
    box("newDevice")->click();
    EXPECT_FALSE(box("unitAdjusted")->isChecked());
    EXPECT_FALSE(box("unitAdjusted")->isEnabled());

    page.findChild<QPushButton*>(QStringLiteral("printReportButton"))->click();
    ASSERT_EQ(report.count(), 1);
    // The signal carries both boxes as they stand: newDevice ticked and unitAdjusted clear give
    // true, false.
    EXPECT_EQ(report.at(0), QVariantList({true, false}));

    box("newDevice")->click();
    EXPECT_TRUE(box("unitAdjusted")->isEnabled());
    // Unticking newDevice re-enables unitAdjusted but does not restore its earlier tick.
    EXPECT_FALSE(box("unitAdjusted")->isChecked());
    box("unitAdjusted")->click();
    page.findChild<QPushButton*>(QStringLiteral("printReportButton"))->click();
    // Now newDevice is clear and unitAdjusted ticked, so the signal carries false, true.
    EXPECT_EQ(report.at(1), QVariantList({false, true}));

    page.findChild<QPushButton*>(QStringLiteral("printCertButton"))->click();
    EXPECT_EQ(cert.count(), 1);
}
