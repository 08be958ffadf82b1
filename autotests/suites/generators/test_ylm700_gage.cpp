// The YLM700's gage connector test: the readings dialog, the operator's readings judged against
// plus or minus the limit, in the record, the output and the report, and what the dialog keeps.
#include "YlmCalibrationBench.h"

#include "session/ModelSession.h"
#include "suites/generators/GageConnectorDialog.h"
#include "suites/generators/TestGageConnector_YLM700.h"

#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

using namespace ylmcal;

// The class name that run.test and SuiteRun::find look the gage test up by.
constexpr const char* kGage = "TestGageConnector_YLM700";

// The operator types both readings and closes the dialog with Ok.
std::function<int(QDialog*)> typeReadings(const QString& port1, const QString& port2)
{
    // The strings are captured by value because the lambda runs later, when the test shows its
    // dialog. Any other dialog gets Rejected rather than the readings.
    return [port1, port2](QDialog* dialog) {
        auto* gage = qobject_cast<GageConnectorDialog*>(dialog);
        if (gage == nullptr)
            return int(QDialog::Rejected);
        gage->portEdit(1)->setText(port1);
        gage->portEdit(2)->setText(port2);
        // The first push button is Ok, the dialog's only way out, as the test below checks; its
        // result is then returned as the answer.
        gage->findChild<QPushButton*>()->click();
        return gage->result();
    };
}

TEST(YlmGageDialog, TheDialogHasItsTitleNoCloseButtonAndTwoValidatedEntries)
{
    GageConnectorDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Gage Connector Readings"));
    // With CustomizeWindowHint and no close-button hint, the title bar offers no close, so the
    // operator can only leave through Ok.
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(
        dialog.findChild<QLabel*>()->text(),
        QStringLiteral("Using the Maury Microwave A034E Connector Gage Kit,\ntake readings at "
                       "each port and enter them below:"));
    for (int port : {1, 2}) {
        QLineEdit* edit = dialog.portEdit(port);
        // Both entries start at 0.0000 and share one validator that allows 4 decimals, yet they
        // are separate edits.
        EXPECT_EQ(edit->text(), QStringLiteral("0.0000"));
        const auto* validator = qobject_cast<const QDoubleValidator*>(edit->validator());
        ASSERT_NE(validator, nullptr);
        EXPECT_EQ(validator->decimals(), 4);
    }
    EXPECT_EQ(dialog.portEdit(1)->validator(), dialog.portEdit(2)->validator());
    EXPECT_NE(dialog.portEdit(1), dialog.portEdit(2));
    QPushButton* ok = dialog.findChild<QPushButton*>();
    EXPECT_EQ(ok->text(), QStringLiteral("Ok"));
    ok->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(YlmCalibrationRuns, GageMissesTheAnalyzerAndTheGageWhenNothingIsEntered)
{
    Preferences prefs;
    const std::unique_ptr<ModelSession> bare = ModelSession::build(DeviceName::YLM700, &prefs);
    // The bare session has neither the unit nor a gage entered, so both are missed.
    CalTest* test = SuiteRun::find(*bare, kGage);
    EXPECT_FALSE(test->checkEquipment(false));
    EXPECT_EQ(test->missingText, QStringLiteral("Missing DUT\nMissing Connector Gage\n"));
}

TEST_F(YlmCalibrationRuns, GageReadingsAreJudgedRecordedReportedAndShownAgainNextRun)
{
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kGage);
    prompts.clear(); // the station's own
    // 0.0012 is inside ±0.003 and passes. -0.0030 sits on the limit and fails, so the limit itself
    // counts as a failure.
    prompts.answerDialog(typeReadings(QStringLiteral("0.0012"), QStringLiteral("-0.0030")));
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Gage Connector Readings"));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 2);
    EXPECT_TRUE(test->testPoints[0].pass);
    EXPECT_FALSE(test->testPoints[1].pass);
    for (const TestPoint& p : test->testPoints) {
        EXPECT_EQ(p.min_val, -0.003);
        EXPECT_EQ(p.max_val, 0.003);
        EXPECT_TRUE(p.uses_min);
        EXPECT_TRUE(p.uses_max);
    }
    // The results file is 260000 bytes; port 1's reading is the double at byte 480 and port 2's
    // the next one at 488.
    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), 260000);
    EXPECT_EQ(doubleAt(file, 480), 0.0012);
    EXPECT_EQ(doubleAt(file, 488), -0.003);
    EXPECT_EQ(run.output(test), (QStringList{QStringLiteral("Port 1: 0.0012\" pass"),
                                             QStringLiteral("Port 2: -0.0030\" fail")}));
    EXPECT_EQ(run.reportRows(test),
              (QVector<QStringList>{{QStringLiteral("Port 1"), QStringLiteral("0.0012"),
                                     QStringLiteral("+/- 0.003"), QStringLiteral("Pass")},
                                    {QStringLiteral("Port 2"), QStringLiteral("-0.0030"),
                                     QStringLiteral("+/- 0.003"), QStringLiteral("Fail")}}));

    // The next run's dialog shows what was typed.
    QStringList shown;
    // On the second run this answer only copies what the edits show and accepts.
    prompts.answerDialog([&shown](QDialog* dialog) {
        auto* gage = qobject_cast<GageConnectorDialog*>(dialog);
        shown = QStringList{gage->portEdit(1)->text(), gage->portEdit(2)->text()};
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("0.0012"), QStringLiteral("-0.0030")}));
}

struct GageEntryCase
{
    const char* what;
    const char* typed;
    bool commaLocale;
    bool passes;
    double recorded;
    const char* line;
};

// m_locale holds the default locale from when the fixture was built. TearDown puts it back so a
// German default set by a case does not carry into later tests.
class YlmGageEntries : public YlmCalibrationCases<GageEntryCase>
{
protected:
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        YlmCalibrationCases<GageEntryCase>::TearDown();
    }

private:
    QLocale m_locale;
};

TEST_P(YlmGageEntries, AnEntryIsJudgedAsTheValidatorReadsItAndNoReadingFails)
{
    const GageEntryCase& c = GetParam();
    // Under the German locale the validator reads a comma as the decimal sign.
    if (c.commaLocale)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kGage);
    // Port 2 is typed as 0.0000, which is inside the limit, so it should pass in every case.
    prompts.answerDialog(typeReadings(QString::fromUtf8(c.typed), QStringLiteral("0.0000")));
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(test->testPoints.size(), 2);
    EXPECT_EQ(test->testPoints[0].pass, c.passes);
    EXPECT_EQ(test->testPoints[0].actual_val, c.recorded);
    EXPECT_EQ(doubleAt(run.resultsFile(), 480), c.recorded);
    EXPECT_EQ(run.output(test).at(0), QString::fromUtf8(c.line));
    // Port 2's zero passes.
    EXPECT_TRUE(test->testPoints[1].pass);
}

// 0.0029 passes while 0.0030 and -0.003 fail on the limit. An empty or "-" entry is recorded as
// 0.0 and still fails, even though port 2's typed zero passes. Under the comma locale both
// "0,0012" and "0.0012" are read as 0.0012.
INSTANTIATE_TEST_SUITE_P(
    Entries, YlmGageEntries,
    ::testing::Values(
        GageEntryCase{"inside", "0.0029", false, true, 0.0029, "Port 1: 0.0029\" pass"},
        GageEntryCase{"at_the_limit", "0.0030", false, false, 0.003, "Port 1: 0.0030\" fail"},
        GageEntryCase{"at_minus_the_limit", "-0.003", false, false, -0.003,
                      "Port 1: -0.0030\" fail"},
        GageEntryCase{"recession", "-0.0025", false, true, -0.0025, "Port 1: -0.0025\" pass"},
        GageEntryCase{"empty", "", false, false, 0.0, "Port 1: 0.0000\" fail"},
        GageEntryCase{"no_number", "-", false, false, 0.0, "Port 1: 0.0000\" fail"},
        GageEntryCase{"comma_locale", "0,0012", true, true, 0.0012, "Port 1: 0.0012\" pass"},
        GageEntryCase{"point_in_a_comma_locale", "0.0012", true, true, 0.0012,
                      "Port 1: 0.0012\" pass"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
