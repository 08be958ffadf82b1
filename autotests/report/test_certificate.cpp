// The certificate of calibration: the option suffix of the model, the condition completed as the
// tests decide it, and the PDF an operator gets, read back with the poppler tools.
#include "report/CertificateOfCalibration.h"
#include "report/ReportDocument.h"
#include "report/ReportRequests.h"

#include "../session/CaseName.h"
#include "PdfProbe.h"
#include "ReportFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <functional>

namespace {

using Profile = ReportedTest::Profile;

// Sets only name, performed and passed; required keeps its default. The certificate cases treat
// that default as required, since leaving B undone there gives Limited Calibration.
Profile test(const char* name, bool performed, bool passed)
{
    Profile profile;
    profile.name = QString::fromLatin1(name);
    profile.performed = performed;
    profile.passed = passed;
    return profile;
}

// Clears required, so leaving the test undone no longer limits the certificate.
Profile optional(Profile profile)
{
    profile.required = false;
    return profile;
}

} // namespace

struct SuffixCase
{
    const char* what;
    // Comma-separated option list.
    const char* options;
    // Expected suffix appended to the model.
    const char* suffix;
};

class OptionSuffix : public ::testing::TestWithParam<SuffixCase>
{
};

// Each comma-separated part that is a whole number from 0 to 99 becomes a hyphen and two digits,
// and anything else is skipped. For example, 1,,x,120,-2,8 keeps 1 and 8 and gives -01-08: the
// empty part and x are skipped, 120 is too large and -2 is negative.
TEST_P(OptionSuffix, KeepsNumbersFromZeroToNinetyNine)
{
    EXPECT_EQ(certificateOptionSuffix(QString::fromLatin1(GetParam().options)),
              QString::fromLatin1(GetParam().suffix));
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionSuffix,
    ::testing::Values(SuffixCase{"two options", "1,8", "-01-08"},
                      SuffixCase{"a blank part is skipped", " ,3", "-03"},
                      SuffixCase{"empty, text, too large and negative parts are skipped",
                                 "1,,x,120,-2,8", "-01-08"},
                      SuffixCase{"zero", "0", "-00"}, SuffixCase{"largest", "99", "-99"},
                      SuffixCase{"no options", "", ""}),
    caseName<SuffixCase>);

class CertificatePdf : public ReportFixture
{
protected:
    // Works on a copy, since printCalibrationCert takes a non-const pointer; the caller's info is
    // left as it was.
    QString print(const FacilityInfo& info)
    {
        listAStandard();
        const QString path = answerSaveWith(QStringLiteral("cert.pdf"));
        FacilityInfo copy = info;
        session->printCalibrationCert(&copy);
        return path;
    }
};

// The model line carries the option suffix, here QDX7800-01-08, and the flagged attenuator ATT-12
// is not among the standards used.
TEST_F(CertificatePdf, SessionPrintsCertificateWithStandardsAndNotesOnTheSecondPage)
{
    makeSession(DeviceName::QDX7800, {test("Timebase", true, true), test("Amplitude", true, true)});
    nameUnit(QStringLiteral("QDX7800"), QStringLiteral("78001"), QStringLiteral("2.0.4"));
    putEquipment(0, QStringLiteral("E4438C"), QStringLiteral("MY4321"), QDate(2031, 5, 17));
    putPassive(14, QStringLiteral("11667B"), QStringLiteral("SPL-77"), QDate(2029, 8, 30));
    putPassive(15, QStringLiteral("8491B"), QStringLiteral("ATT-12"), QDate(), true);

    const QString path = print(sampleInfo());

    ASSERT_EQ(prompts.count(), 1) << "only the save dialog is asked";
    EXPECT_EQ(prompts.last().title, QStringLiteral("Select File Name"));
    // The option suffix is not part of the proposed name.
    EXPECT_EQ(prompts.last().proposed, documentsFolder() + "R-17 QDX7800 sn 78001 cert.pdf");
    ASSERT_TRUE(QFile::exists(path));
    const QStringList pages = PdfProbe::pages(path);
    // Two pages: the certificate, then the notes on a page of their own.
    ASSERT_EQ(pages.size(), 2);
    const QString first = PdfProbe::flat(pages[0]);
    for (const char* line :
         {"Certificate of Calibration", "Certificate Number: R-17",
          "Calibration Due Date: March 9, 2027", "Condition Received: In Tolerance",
          "Condition Completed: In Tolerance", "Northfield Test Range", "Manufacturer: Veltrace",
          "Serial Number: 78001", "Model: QDX7800-01-08", "Temperature: 23.1 \u00B0C",
          "Humidity: 41% RH", "Standards Used", "Signal Generator E4438C MY4321 2031-05-17",
          "Splitter 11667B SPL-77 2029-08-30", "Field Calibration Manual.", "Dana Whitlock",
          "Metrology Technician"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(line))) << line << qPrintable(first);
    EXPECT_FALSE(first.contains("ATT-12")) << "no calibration required";
    EXPECT_FALSE(first.contains("Notes"));
    EXPECT_TRUE(PdfProbe::flat(pages[1]).contains("Notes"));
    EXPECT_TRUE(PdfProbe::flat(pages[1]).contains("Returned with the original adapter set."));
    // The only picture is the letterhead logo.
    EXPECT_EQ(PdfProbe::imageCount(path), 1) << "the letterhead logo";
}

struct CompletedCase
{
    const char* what;
    std::vector<Profile> tests;
    const char* completed;
};

class CertificateCondition : public CertificatePdf,
                             public ::testing::WithParamInterface<CompletedCase>
{
};

// A unit whose required tests failed or were not done is not certified in tolerance.
TEST_P(CertificateCondition, CompletedConditionFollowsTheTests)
{
    // The received condition is printed as given; only the completed condition follows the tests.
    makeSession(DeviceName::MZ700B);
    nameUnit(QStringLiteral("MZ700B"));
    for (const Profile& profile : GetParam().tests)
        addTest(profile);
    FacilityInfo info = sampleInfo();
    info.conditionReceived = QStringLiteral("Out of Tolerance");
    const QString text = PdfProbe::flatText(print(info));
    EXPECT_TRUE(text.contains("Condition Received: Out of Tolerance")) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Condition Completed: ") +
                              QString::fromLatin1(GetParam().completed)))
        << qPrintable(text);
    // For cases that do not complete In Tolerance, this also makes sure no In Tolerance completed
    // line appears anywhere.
    if (QLatin1String(GetParam().completed) != QLatin1String("In Tolerance")) {
        EXPECT_FALSE(text.contains("Condition Completed: In Tolerance"));
    }
}

// A failure gives Data as Received, and a required test left undone gives Limited Calibration. An
// optional test left undone keeps In Tolerance.
INSTANTIATE_TEST_SUITE_P(
    Tests, CertificateCondition,
    ::testing::Values(CompletedCase{"every test passed",
                                    {test("A", true, true), test("B", true, true)},
                                    "In Tolerance"},
                      CompletedCase{"a failed test",
                                    {test("A", true, true), test("B", true, false)},
                                    "Data as Received"},
                      CompletedCase{"a required test not performed",
                                    {test("A", true, true), test("B", false, false)},
                                    "Limited Calibration"},
                      CompletedCase{"an optional test not performed",
                                    {test("A", true, true), optional(test("B", false, false))},
                                    "In Tolerance"}),
    caseName<CompletedCase>);

TEST_F(CertificatePdf, ChamberLineHasNoCertificate)
{
    // Each kind gets a fresh session. For these kinds none gets a save dialog, so no certificate
    // is made.
    for (DeviceName kind :
         {DeviceName::VortaForward, DeviceName::VortaReverse, DeviceName::SP6TMZ700,
          DeviceName::Agilent8769MMZ860, DeviceName::Agilent8769MMZ700, DeviceName::SP6TXKD900}) {
        makeSession(kind, {test("Line 1", true, true)});
        FacilityInfo info = sampleInfo();
        session->printCalibrationCert(&info);
    }
    EXPECT_EQ(prompts.count(), 0) << "no dialog";
}

TEST_F(CertificatePdf, LongCertificateKeepsNotesOnItsLastPage)
{
    makeSession(DeviceName::MZ700A, {test("Timebase", true, true)});
    nameUnit();
    FacilityInfo info = sampleInfo();
    QStringList lines;
    // 120 address lines push the certificate beyond one page.
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("Building %1").arg(i);
    info.customerAddress = lines.join(QLatin1Char('\n'));
    const QString path = print(info);
    const QStringList pages = PdfProbe::pages(path);
    ASSERT_GE(pages.size(), 2);
    // No break before the notes: they follow the signature on the same page.
    const QString last = PdfProbe::flat(pages.last());
    EXPECT_TRUE(last.contains("Metrology Technician")) << qPrintable(last);
    EXPECT_TRUE(last.contains("Notes"));
}

TEST_F(CertificatePdf, UnwritableFileIsReportedAndNotClaimedWritten)
{
    makeSession(DeviceName::MZ700A);
    FacilityInfo info = sampleInfo();
    const QString path = folder.filePath(QStringLiteral("missing/cert.pdf"));
    prompts.answerText(path);
    // Returns false; the second prompt is the warning, and no file is left behind.
    EXPECT_FALSE(
        writeCertificate(session.get(), &info, QStringLiteral("MZ700A"), QStringLiteral("1234")));
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(prompts.last().icon, QMessageBox::Warning);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CertificatePdf, EmptyReportNumberProposesUntitledAndCancelWritesNothing)
{
    makeSession(DeviceName::MZ700A);
    FacilityInfo info;
    // Options are set, but the proposed name never carries them.
    info.deviceOptions = QStringLiteral("1");
    prompts.answerText(QString(), false);
    EXPECT_FALSE(
        writeCertificate(session.get(), &info, QStringLiteral("MZ700B"), QStringLiteral("1234")));
    ASSERT_EQ(prompts.count(), 1);
    // An empty report number gives untitled.pdf.
    EXPECT_EQ(prompts.last().proposed, documentsFolder() + "untitled.pdf");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// --- A certificate without ground asks first ----------------------------------------------------

namespace {

// What the question showed: its text and its buttons' texts without their mnemonics, sorted.
struct Question
{
    QString text;
    QStringList buttons;
};

// Answers the question by pressing the button of that text, noting what it showed.
std::function<int(QDialog*)> press(const QString& text, Question* seen)
{
    // Anything that is not a message box is rejected without recording anything.
    return [text, seen](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr)
            return int(QDialog::Rejected);
        seen->text = box->text();
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            // Mnemonic ampersands are removed before comparing, so a button with an accelerator
            // still matches its plain text.
            seen->buttons << button->text().remove(QLatin1Char('&'));
            if (seen->buttons.last() == text)
                pressed = button;
        }
        // Sorting happens after matching, so the check does not depend on the order in which the
        // box holds its buttons.
        seen->buttons.sort();
        // With no match, nothing is clicked and the dialog keeps whatever result it already had;
        // the last test below counts on that reading as a cancel.
        if (pressed != nullptr)
            pressed->click();
        // The click sets the box's result, which is handed back in place of the result of a real
        // exec.
        return dialog->result();
    };
}

} // namespace

struct GapCase
{
    const char* what;
    // Changes one thing in an otherwise complete session or Information page.
    std::function<void(CalibrationSession&, FacilityInfo&)> spoil;
    const char* line; // the line of the question that names what is missing
};

// A std::function cannot be printed, so a case is printed by its label.
void PrintTo(const GapCase& c, std::ostream* os)
{
    *os << c.what;
}

class IncompleteCertificate : public CertificatePdf, public ::testing::WithParamInterface<GapCase>
{
protected:
    // A complete certificate's session and Information page, then spoilt as the case says.
    FacilityInfo spoilt()
    {
        makeSession(DeviceName::MZ700A, {test("Timebase", true, true)});
        nameUnit();
        // The only standard on the bench, so clearing slot 0 empties the Standards Used table.
        putEquipment(0, QStringLiteral("N5183A"), QStringLiteral("MY48180415"), QDate(2030, 1, 1));
        FacilityInfo info = sampleInfo();
        GetParam().spoil(*session, info);
        return info;
    }

    // The question must come first, name exactly one gap on a line starting with a line break and
    // a dash, and offer only Cancel and Print anyway.
    void expectQuestion(const Question& seen)
    {
        ASSERT_GE(prompts.count(), 1);
        EXPECT_EQ(prompts.asked().front().kind, ScriptedPrompts::Kind::Dialog);
        EXPECT_EQ(prompts.asked().front().title, QStringLiteral("Incomplete Certificate"));
        EXPECT_TRUE(seen.text.startsWith(QStringLiteral("This certificate is incomplete:")))
            << qPrintable(seen.text);
        EXPECT_TRUE(seen.text.contains(QStringLiteral("\n- ") + QString::fromUtf8(GetParam().line)))
            << qPrintable(seen.text);
        EXPECT_EQ(seen.text.count(QStringLiteral("\n- ")), 1) << "only what is missing";
        EXPECT_EQ(seen.buttons, QStringList({"Cancel", "Print anyway"}));
    }
};

TEST_P(IncompleteCertificate, CancelPrintsNothing)
{
    FacilityInfo info = spoilt();
    Question seen;
    prompts.answerDialog(press(QStringLiteral("Cancel"), &seen));
    // requestCalibrationCert returns false when the question is cancelled, and no save dialog
    // follows.
    EXPECT_FALSE(requestCalibrationCert(*session, &info));
    expectQuestion(seen);
    EXPECT_EQ(prompts.count(), 1) << "no save dialog";
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_P(IncompleteCertificate, PrintAnywayPrints)
{
    FacilityInfo info = spoilt();
    Question seen;
    prompts.answerDialog(press(QStringLiteral("Print anyway"), &seen));
    const QString path = answerSaveWith(QStringLiteral("cert.pdf"));
    // After Print anyway, the usual save dialog comes and the certificate is written.
    EXPECT_TRUE(requestCalibrationCert(*session, &info));
    expectQuestion(seen);
    ASSERT_TRUE(QFile::exists(path));
    const QString text = PdfProbe::flatText(path);
    EXPECT_TRUE(text.contains("Certificate of Calibration")) << qPrintable(text);
    // A value the Information page refuses is no measurement: it is left blank.
    EXPECT_FALSE(text.contains("150%")) << qPrintable(text);
    EXPECT_FALSE(text.contains("about 22")) << qPrintable(text);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, IncompleteCertificate,
    ::testing::Values(
        GapCase{"no unit", [](CalibrationSession& s, FacilityInfo&) { s.measuredUnit = {}; },
                "No unit serial number"},
        GapCase{"a unit of serial zero",
                [](CalibrationSession& s, FacilityInfo&) {
                    // A serial of 0 counts the same as no unit.
                    s.measuredUnit.serial = QStringLiteral("0");
                },
                "No unit serial number"},
        GapCase{"no certificate number",
                [](CalibrationSession&, FacilityInfo& i) { i.reportNumber.clear(); },
                "No certificate number"},
        GapCase{"a blank certificate number",
                [](CalibrationSession&, FacilityInfo& i) { i.reportNumber = QStringLiteral(" "); },
                "No certificate number"},
        GapCase{"no performed test",
                [](CalibrationSession& s, FacilityInfo&) {
                    // Clearing both flags makes the only test read as never run.
                    s.tests[0]->testPerformed = false;
                    s.tests[0]->passed = false;
                },
                "No test has been performed."},
        // The certificate says it was made "using the listed standards".
        GapCase{"no standards",
                [](CalibrationSession& s, FacilityInfo&) { s.bench.equipment[0] = nullptr; },
                "No standards: the Standards Used table is empty"},
        GapCase{"humidity beyond 100",
                [](CalibrationSession&, FacilityInfo& i) {
                    // Humidity must be a number from 0 to 100; when printed anyway, the value is
                    // left blank.
                    i.relativeHumidity = QStringLiteral("150");
                },
                "Relative Humidity (%) takes a number from 0 to 100"},
        GapCase{"a temperature that is no number",
                [](CalibrationSession&, FacilityInfo& i) {
                    // Temperature must be a number from -100 to 100; text is refused in the same
                    // way.
                    i.temperature = QStringLiteral("about 22");
                },
                "Temperature (C) takes a number from -100 to 100"}),
    caseName<GapCase>);

TEST_F(CertificatePdf, ACompleteCertificateAsksNothingAndAnEmptyPageListsEveryGap)
{
    // A KR80C with one passed test and only a passive splitter. The splitter is enough to fill the
    // Standards Used table, so no question is asked.
    makeSession(DeviceName::KR80C, {test("Timebase", true, true)});
    nameUnit(QStringLiteral("KR80C"), QStringLiteral("80110"), QStringLiteral("327"));
    putPassive(14, QStringLiteral("11667B"), QStringLiteral("MY55410001"), QDate(2030, 1, 1));
    FacilityInfo info = sampleInfo();
    answerSaveWith(QStringLiteral("complete.pdf"));
    EXPECT_TRUE(requestCalibrationCert(*session, &info));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().kind, ScriptedPrompts::Kind::SaveFile);

    // A KR80C page printed with nothing connected, nothing run and nothing filled in but a
    // humidity of 150; unanswered, the question cancels.
    prompts.clear();
    // A fresh session with no unit and a test that was not run.
    makeSession(DeviceName::KR80C, {test("Timebase", false, false)});
    // Expected gap lines: no serial, no certificate number, no performed test, no standards and
    // the humidity of 150, five in all. The temperature left at its default adds no line.
    FacilityInfo empty;
    empty.relativeHumidity = QStringLiteral("150");
    Question seen;
    // No button has empty text, so nothing is pressed and the question ends unanswered, which
    // cancels.
    prompts.answerDialog(press(QString(), &seen));
    EXPECT_FALSE(requestCalibrationCert(*session, &empty));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Incomplete Certificate"));
    EXPECT_EQ(seen.text.count(QStringLiteral("\n- ")), 5) << qPrintable(seen.text);
    // The first certificate is still the only file in the folder.
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("complete.pdf"))));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}
