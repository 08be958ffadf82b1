// The calibration report: its condition rules, the Limitations row, the title, and the PDF an
// operator gets for a session with performed tests, read back with the poppler tools.
#include "report/CalibrationCondition.h"
#include "report/CalibrationReport.h"
#include "report/ReportDocument.h"

#include "../session/CaseName.h"
#include "PdfProbe.h"
#include "ReportFixture.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace {

using Profile = ReportedTest::Profile;

// Every other helper starts from this one, so a profile with only its name set is the baseline;
// the condition cases show that baseline counts as a performed, passed test.
Profile passedTest(const QString& name)
{
    Profile profile;
    profile.name = name;
    return profile;
}

// Clears passed on top of the baseline. With reviewOnFail set, the summary row reads Review
// instead of Failed, as the Amplitude row of the PDF test shows, yet the condition still treats
// the test as a failure (Data as Received).
Profile failedTest(const QString& name, bool reviewOnFail = false)
{
    Profile profile = passedTest(name);
    profile.passed = false;
    profile.reviewOnFail = reviewOnFail;
    return profile;
}

// Clears passed as well as performed, so a skipped test never counts as a pass. The required flag
// picks the outcome: required gives Limited Calibration on both texts, while not required gives
// Data as Received on the report and keeps the certificate In Tolerance.
Profile notPerformed(const QString& name, bool required)
{
    Profile profile = passedTest(name);
    profile.performed = false;
    profile.passed = false;
    profile.required = required;
    return profile;
}

// A passing test that carries a frequency limit; on its own it turns both texts to Limited
// Calibration, and its limit feeds the Limitations row.
Profile limitedTest(const QString& name, double limitHz)
{
    Profile profile = passedTest(name);
    profile.frequencyLimitHz = limitHz;
    return profile;
}

// Takes the profile by value and returns the changed copy, so it can wrap any other helper.
// Internal tests are left out of the condition, the summary and the per-test sections.
Profile internalTest(Profile profile)
{
    profile.isInternal = true;
    return profile;
}

// Wraps like internalTest. A not applicable test is left out of the condition, the frequency limit
// and the summary, but the PDF test shows it still gets its own section.
Profile notApplicableTest(Profile profile)
{
    profile.notApplicable = true;
    return profile;
}

} // namespace

// --- condition rules ------------------------------------------------------------------------

struct ConditionCase
{
    // Case label that caseName turns into the instance name.
    const char* what;
    std::vector<Profile> tests;
    // newDevice and unitAdjusted are the two boxes handed to reportText; certificateText takes no
    // arguments, so they never reach the certificate.
    bool newDevice;
    bool unitAdjusted;
    // Expected report text; the empty string is what a new device gives.
    const char* report;
    const char* certificate;
};

class ReportCondition : public ReportFixture, public ::testing::WithParamInterface<ConditionCase>
{
};

TEST_P(ReportCondition, FollowsTheCountedTests)
{
    const ConditionCase& c = GetParam();
    makeSession(DeviceName::MZ700A);
    for (const Profile& profile : c.tests)
        addTest(profile);
    // The condition is computed once from the whole test list; only the report text then depends
    // on the boxes.
    const CalibrationCondition condition = CalibrationCondition::of(session->tests);
    EXPECT_EQ(condition.reportText(c.newDevice, c.unitAdjusted), QString::fromUtf8(c.report));
    EXPECT_EQ(condition.certificateText(), QString::fromUtf8(c.certificate));
}

// With nothing failed, missing or limited, the report text follows the boxes. A new device gives
// empty text and wins over unit adjusted, unit adjusted gives Data as Completed, and neither gives
// No Adjustment was Required; the certificate stays In Tolerance. A missing required test or a
// frequency limit overrides the boxes with Limited Calibration. A failure with unit adjusted still
// reads Data as Completed on the report but Data as Received on the certificate.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReportCondition,
    ::testing::Values(
        ConditionCase{"no tests and both boxes cleared",
                      {},
                      false,
                      false,
                      "No Adjustment was Required",
                      "In Tolerance"},
        ConditionCase{
            "no tests and unit adjusted", {}, false, true, "Data as Completed", "In Tolerance"},
        ConditionCase{"no tests and new device", {}, true, false, "", "In Tolerance"},
        ConditionCase{"new device wins over unit adjusted", {}, true, true, "", "In Tolerance"},
        ConditionCase{"every test passed",
                      {passedTest("A"), passedTest("B")},
                      false,
                      false,
                      "No Adjustment was Required",
                      "In Tolerance"},
        ConditionCase{"a required test not performed limits whatever the boxes say",
                      {passedTest("A"), notPerformed("B", true)},
                      true,
                      true,
                      "Limited Calibration",
                      "Limited Calibration"},
        ConditionCase{"a test neither performed nor required is no pass on the report but "
                      "leaves the certificate in tolerance",
                      {passedTest("A"), notPerformed("B", false)},
                      false,
                      false,
                      "Data as Received",
                      "In Tolerance"},
        ConditionCase{"an optional test left out does not hide a failed one",
                      {failedTest("A"), notPerformed("B", false)},
                      false,
                      false,
                      "Data as Received",
                      "Data as Received"},
        ConditionCase{"a failed review test reads as received",
                      {failedTest("A", true)},
                      false,
                      false,
                      "Data as Received",
                      "Data as Received"},
        ConditionCase{"an adjusted unit with a failed test is no tolerance on the certificate",
                      {failedTest("A")},
                      false,
                      true,
                      "Data as Completed",
                      "Data as Received"},
        ConditionCase{"a frequency-limited test limits a passing unit",
                      {limitedTest("A", 4.4e9)},
                      false,
                      false,
                      "Limited Calibration",
                      "Limited Calibration"},
        ConditionCase{
            "an internal failed or missing test is not counted",
            {passedTest("A"), internalTest(failedTest("B")), internalTest(notPerformed("C", true))},
            false,
            false,
            "No Adjustment was Required",
            "In Tolerance"},
        ConditionCase{"a not applicable failed or limited test is not counted",
                      {passedTest("A"), notApplicableTest(failedTest("B")),
                       notApplicableTest(limitedTest("C", 1e9))},
                      false,
                      false,
                      "No Adjustment was Required",
                      "In Tolerance"}),
    caseName<ConditionCase>);

// Three tests carry a limit: A at 4.4 GHz, C at 2 GHz and D at 9 GHz. D is not applicable and so
// ignored, and the expected limit is C's 2 GHz.
TEST_F(ReportFixture, LaterFrequencyLimitedTestGivesTheLimit)
{
    makeSession(DeviceName::MZ700A,
                {limitedTest("A", 4.4e9), passedTest("B"), limitedTest("C", 2.0e9),
                 notApplicableTest(limitedTest("D", 9.0e9))});
    const CalibrationCondition condition = CalibrationCondition::of(session->tests);
    EXPECT_TRUE(condition.frequencyLimited);
    EXPECT_DOUBLE_EQ(condition.limitHz, 2.0e9);
}

// --- limitation rows and titles --------------------------------------------------------------

struct LimitationCase
{
    const char* what;
    // Limit in hertz, as passed to limitationText.
    double limitHz;
    // Expected sentence, trailing space included.
    const char* text;
};

class LimitationRow : public ::testing::TestWithParam<LimitationCase>
{
};

// The hertz value is divided by one million and printed with six significant digits. For example,
// 1234567890 Hz is 1234.56789 MHz, shown as 1234.57. 1.5e15 Hz is 1.5e9 MHz, which has too many
// digits, so it takes exponent form 1.5e+09. A limit of 0 Hz still gives a sentence.
TEST_P(LimitationRow, WritesTheLimitInMegahertzWithSixDigits)
{
    EXPECT_EQ(limitationText(GetParam().limitHz), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitationRow,
    ::testing::Values(LimitationCase{"whole megahertz", 4.4e9,
                                     "Limited calibration up to 4400 MHz. "},
                      LimitationCase{"rounded to six digits", 1234567890.0,
                                     "Limited calibration up to 1234.57 MHz. "},
                      LimitationCase{"huge limit in exponent form", 1.5e15,
                                     "Limited calibration up to 1.5e+09 MHz. "},
                      LimitationCase{"no limit", 0.0, "Limited calibration up to 0 MHz. "}),
    caseName<LimitationCase>);

TEST(ReportTitle, ProductionModeChangesOnlyTheTitle)
{
    // Only the word Production is added in front; the rest of the title stays the same.
    EXPECT_EQ(reportTitle(false), QStringLiteral("Calibration Report"));
    EXPECT_EQ(reportTitle(true), QStringLiteral("Production Calibration Report"));
}

// --- the report as a PDF ---------------------------------------------------------------------

class CalibrationReportPdf : public ReportFixture
{
protected:
    // A QDX7800 session as an operator leaves it before printing.
    void makeTypicalSession()
    {
        // Charted sections get one picture each, checked at the end of the PDF test.
        Profile timebase = passedTest(QStringLiteral("Timebase Accuracy"));
        timebase.chart = true;
        // Printing drops the line break in the name and joins the two parts with no space. Because
        // it fails with reviewOnFail set, its summary row reads Review, and its 4.4 GHz limit
        // becomes the Limitations row as 4400 MHz.
        Profile amplitude = failedTest(QStringLiteral("Amplitude Accuracy\n10 MHz - 4 GHz"), true);
        amplitude.frequencyLimitHz = 4.4e9;
        // With no points, its section prints Unable to measure and writes no sections, so
        // sectionsWritten stays 0.
        Profile danl = failedTest(QStringLiteral("Displayed Average Noise Level"));
        danl.points = 0;
        // Not applicable yet charted: it gets no summary row, but it does get a section with a
        // picture.
        Profile ifOutput = notApplicableTest(passedTest(QStringLiteral("IF Output Amplitude")));
        ifOutput.chart = true;
        // Order matters: tests[1] and tests[2] are read back by index below as the Amplitude and
        // Noise Level tests.
        makeSession(DeviceName::QDX7800,
                    {timebase, amplitude, danl, notPerformed(QStringLiteral("GPS Lock"), true),
                     internalTest(passedTest(QStringLiteral("Self Check Internal"))), ifOutput,
                     notPerformed(QStringLiteral("Spare Optional"), false)});
        // The spaces around the model and serial are trimmed in the equipment rows.
        putEquipment(0, QStringLiteral(" E4438C "), QStringLiteral("MY4321 "), QDate(2031, 5, 17));
        putEquipment(3, QStringLiteral("N1913A"), QStringLiteral("MY5511"), QDate(2030, 1, 2));
        putPassive(14, QStringLiteral("11667B"), QStringLiteral("SPL-77"), QDate(2029, 8, 30));
        // The trailing true marks a passive item needing no calibration, so ATT-12 is not listed.
        putPassive(15, QStringLiteral("8491B"), QStringLiteral("ATT-12"), QDate(), true);
        // Each component is printed as model and serial; JDLT7 comes out as JDLT-7.
        session->bench.dutComponents = {{DeviceName::ZD600, 123456}, {DeviceName::JDLT7, 42}};
    }
};

TEST_F(CalibrationReportPdf, SessionPrintsConditionSummariesEquipmentAndOneSectionPerTest)
{
    makeTypicalSession();
    FacilityInfo info = sampleInfo();
    // Scripts the save dialog to answer with a file in the test folder and returns that path.
    const QString path = answerSaveWith(QStringLiteral("chosen.pdf"));

    session->printCalibrationReport(&info, false, false);

    // The proposed name is built from the report number and model. This session has no serial, so
    // no sn part appears; the production test below shows the name with one.
    ASSERT_EQ(prompts.count(), 1) << "only the save dialog is asked";
    EXPECT_EQ(prompts.last().kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Select File Name"));
    EXPECT_EQ(prompts.last().proposed, documentsFolder() + "R-17 QDX7800 report.pdf");
    ASSERT_TRUE(QFile::exists(path));

    // The flattened text joins each label with its value. The Serial Number row is matched with a
    // line break on each side, so it matches only when no value follows the label.
    const QString text = PdfProbe::flatText(path);
    // Title banner: a required test was not performed and one test is frequency-limited.
    EXPECT_TRUE(text.contains("Calibration Report")) << qPrintable(text);
    EXPECT_FALSE(text.contains("Production"));
    // GPS Lock is required and was not performed, which on its own sets Limited Calibration.
    EXPECT_TRUE(text.contains("QDX7800 Limited Calibration"));
    for (const char* row :
         {"Report Number R-17", "Model Number QDX7800", "\nSerial Number\nFirmware Version 0.0.0",
          "Manufacturer Veltrace", "Calibration Due Mar 9 2027",
          "Address 12 Harbor Road, Portland, ME 04101", "Operator Dana Whitlock",
          "Test Manager Veltrace Field Calibration Software Version 1.13.40",
          "Temperature 23.1 Celsius", "Humidity 41%",
          "Limitations Limited calibration up to 4400 MHz.", "ZD600 123456", "JDLT-7 42"})
        EXPECT_TRUE(text.contains(QLatin1String(row))) << row;

    // Equipment: trimmed texts and ISO dates; a passive item needing no calibration is left out.
    EXPECT_TRUE(text.contains("Signal Generator E4438C MY4321 2031-05-17"));
    EXPECT_TRUE(text.contains("Power Meter N1913A MY5511 2030-01-02"));
    EXPECT_TRUE(text.contains("Splitter 11667B SPL-77 2029-08-30"));
    EXPECT_FALSE(text.contains("ATT-12"));

    // Summary: counted tests that were performed or are required, names on one line.
    EXPECT_TRUE(text.contains("Timebase Accuracy Passed"));
    // The name is checked in its joined form, the same form it is stored in after printing.
    EXPECT_TRUE(text.contains("Amplitude Accuracy10 MHz - 4 GHz Review"));
    EXPECT_TRUE(text.contains("Displayed Average Noise Level Failed"));
    EXPECT_TRUE(text.contains("GPS Lock Not Completed"));
    EXPECT_FALSE(text.contains("Self Check Internal"));
    EXPECT_FALSE(text.contains("Spare Optional"));
    EXPECT_FALSE(text.contains("IF Output Amplitude Passed")) << "no summary row";
    // Printing changes the stored name itself, not only the printed copy.
    EXPECT_EQ(session->tests[1]->name, QStringLiteral("Amplitude Accuracy10 MHz - 4 GHz"));

    // One section per performed, not internal test, each on its own page.
    EXPECT_EQ(text.count("Test Result"), 4);
    EXPECT_EQ(text.count("Unable to measure"), 1);
    EXPECT_TRUE(text.contains("Test Result Review"));
    const QStringList pages = PdfProbe::pages(path);
    QList<int> sectionPages;
    for (const char* title : {"Report: R-17 Timebase Accuracy", "Report: R-17 Amplitude Accuracy",
                              "Report: R-17 Displayed Average", "Report: R-17 IF Output"}) {
        // found keeps the last page, counted from 1, whose text holds the title; 0 means no page
        // did. The titles are only prefixes of the section headings.
        int found = 0;
        for (int page = 0; page < pages.size(); ++page) {
            if (PdfProbe::flat(pages[page]).contains(QLatin1String(title)))
                found = page + 1;
        }
        EXPECT_GT(found, 0) << title;
        sectionPages.append(found);
    }
    // The unmeasured Noise Level test writes none of its data sections, even though its heading is
    // printed.
    EXPECT_EQ(static_cast<ReportedTest*>(session->tests[2])->sectionsWritten, 0);

    // The two sections with a chart hold one picture each, on their own page.
    EXPECT_EQ(PdfProbe::imageCount(path), 2);
    // sectionPages follows the order of the title list, so entries 0 and 3 are the Timebase and IF
    // Output pages, the two charted tests.
    EXPECT_EQ(PdfProbe::imagePages(path), QList<int>({sectionPages[0], sectionPages[3]}));
}

TEST_F(CalibrationReportPdf, ProductionModeRetitlesTheReport)
{
    makeSession(DeviceName::MZ700A, {passedTest(QStringLiteral("Timebase"))});
    // Production mode is read from the preferences, not passed to writeCalibrationReport.
    prefs.isProduction = true;
    const QString path = answerSaveWith(QStringLiteral("production.pdf"));
    FacilityInfo info = sampleInfo();
    // Called directly with model, serial and firmware, it returns whether a file was written.
    ASSERT_TRUE(writeCalibrationReport(session.get(), &info, QStringLiteral("MZ700A"),
                                       QStringLiteral("1234"), QStringLiteral("3.3.7"), false,
                                       false));
    const QString text = PdfProbe::flatText(path);
    EXPECT_TRUE(text.contains("Production Calibration Report")) << qPrintable(text);
    EXPECT_TRUE(text.contains("MZ700A No Adjustment was Required"));
    // There is no limited test and no DUT component, so neither the Limitations row nor the
    // component summary appears.
    EXPECT_FALSE(text.contains("Limitations"));
    EXPECT_FALSE(text.contains("DUT Component Summary"));
    // With a serial given, the proposed name gains an sn part.
    EXPECT_EQ(prompts.last().proposed, documentsFolder() + "R-17 MZ700A sn 1234 report.pdf");
}

TEST_F(CalibrationReportPdf, EmptyReportNumberProposesUntitled)
{
    makeSession(DeviceName::MZ700A);
    FacilityInfo info;
    // Answers the save dialog with no text and false, which the test treats as a cancelled dialog.
    prompts.answerText(QString(), false);
    EXPECT_FALSE(writeCalibrationReport(session.get(), &info, QStringLiteral("MZ700A"),
                                        QStringLiteral("1234"), QStringLiteral("1"), false, false));
    ASSERT_EQ(prompts.count(), 1) << "a cancelled dialog is all";
    // An empty report number gives untitled.pdf as the proposed name.
    EXPECT_EQ(prompts.last().proposed, documentsFolder() + "untitled.pdf");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(CalibrationReportPdf, UnwritableFileIsReportedAndNotClaimedWritten)
{
    makeSession(DeviceName::MZ700A, {passedTest(QStringLiteral("Timebase"))});
    FacilityInfo info = sampleInfo();
    // The folder in this path does not exist, so the file cannot be created.
    const QString path = folder.filePath(QStringLiteral("missing/folder/report.pdf"));
    prompts.answerText(path);
    EXPECT_FALSE(writeCalibrationReport(session.get(), &info, QStringLiteral("MZ700A"),
                                        QStringLiteral("1234"), QStringLiteral("1"), false, false));
    // The save dialog comes first, then a warning box whose text says the file could not be
    // written, and the call returns false.
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(prompts.last().icon, QMessageBox::Warning);
    EXPECT_TRUE(prompts.last().text.contains(QStringLiteral("could not be written")));
    EXPECT_FALSE(QFile::exists(path));
}
