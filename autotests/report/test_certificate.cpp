// The certificate of calibration: the option suffix of the model, the condition completed as the
// tests decide it, and the PDF an operator gets, read back with the poppler tools.
#include "report/CertificateOfCalibration.h"
#include "report/ReportDocument.h"

#include "../session/CaseName.h"
#include "PdfProbe.h"
#include "ReportFixture.h"

#include <QDir>
#include <QFile>

namespace {

using Profile = ReportedTest::Profile;

Profile test(const char* name, bool performed, bool passed)
{
    Profile profile;
    profile.name = QString::fromLatin1(name);
    profile.performed = performed;
    profile.passed = passed;
    return profile;
}

Profile optional(Profile profile)
{
    profile.required = false;
    return profile;
}

} // namespace

struct SuffixCase
{
    const char* what;
    const char* options;
    const char* suffix;
};

class OptionSuffix : public ::testing::TestWithParam<SuffixCase>
{
};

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
    QString print(const FacilityInfo& info)
    {
        const QString path = answerSaveWith(QStringLiteral("cert.pdf"));
        FacilityInfo copy = info;
        session->printCalibrationCert(&copy);
        return path;
    }
};

TEST_F(CertificatePdf, SessionPrintsCertificateWithStandardsAndNotesOnTheSecondPage)
{
    makeSession(DeviceName::QDX7800, {test("Timebase", true, true), test("Amplitude", true, true)});
    putEquipment(0, QStringLiteral("E4438C"), QStringLiteral("MY4321"), QDate(2031, 5, 17));
    putPassive(14, QStringLiteral("11667B"), QStringLiteral("SPL-77"), QDate(2029, 8, 30));
    putPassive(15, QStringLiteral("8491B"), QStringLiteral("ATT-12"), QDate(), true);

    const QString path = print(sampleInfo());

    ASSERT_EQ(prompts.count(), 1) << "only the save dialog is asked";
    EXPECT_EQ(prompts.last().title, QStringLiteral("Select File Name"));
    // The option suffix is not part of the proposed name.
    EXPECT_EQ(prompts.last().proposed, documentsFolder() + "R-17 QDX7800 sn 0 cert.pdf");
    ASSERT_TRUE(QFile::exists(path));
    const QStringList pages = PdfProbe::pages(path);
    ASSERT_EQ(pages.size(), 2);
    const QString first = PdfProbe::flat(pages[0]);
    for (const char* line :
         {"Certificate of Calibration", "Certificate Number: R-17",
          "Calibration Due Date: March 9, 2027", "Condition Received: In Tolerance",
          "Condition Completed: In Tolerance", "Northfield Test Range", "Manufacturer: Veltrace",
          "Serial Number: 0", "Model: QDX7800-01-08", "Temperature: 23.1 \u00B0C",
          "Humidity: 41% RH", "Standards Used", "Signal Generator E4438C MY4321 2031-05-17",
          "Splitter 11667B SPL-77 2029-08-30", "Field Calibration Manual.", "Dana Whitlock",
          "Metrology Technician"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(line))) << line << qPrintable(first);
    EXPECT_FALSE(first.contains("ATT-12")) << "no calibration required";
    EXPECT_FALSE(first.contains("Notes"));
    EXPECT_TRUE(PdfProbe::flat(pages[1]).contains("Notes"));
    EXPECT_TRUE(PdfProbe::flat(pages[1]).contains("Returned with the original adapter set."));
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
    makeSession(DeviceName::MZ700B);
    for (const Profile& profile : GetParam().tests)
        addTest(profile);
    FacilityInfo info = sampleInfo();
    info.conditionReceived = QStringLiteral("Out of Tolerance");
    const QString text = PdfProbe::flatText(print(info));
    EXPECT_TRUE(text.contains("Condition Received: Out of Tolerance")) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Condition Completed: ") +
                              QString::fromLatin1(GetParam().completed)))
        << qPrintable(text);
    if (QLatin1String(GetParam().completed) != QLatin1String("In Tolerance")) {
        EXPECT_FALSE(text.contains("Condition Completed: In Tolerance"));
    }
}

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
    makeSession(DeviceName::MZ700A);
    FacilityInfo info = sampleInfo();
    QStringList lines;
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
    info.deviceOptions = QStringLiteral("1");
    prompts.answerText(QString(), false);
    EXPECT_FALSE(
        writeCertificate(session.get(), &info, QStringLiteral("MZ700B"), QStringLiteral("1234")));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().proposed, documentsFolder() + "untitled.pdf");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}
