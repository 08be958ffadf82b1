// The print requests: the model, serial and firmware texts every kind of session names its
// device under test with, and what the chamber lines do differently.
#include "report/ReportDocument.h"
#include "report/ReportRequests.h"
#include "session/FacilityEntry.h"

#include "../session/CaseName.h"
#include "PdfProbe.h"
#include "ReportFixture.h"

#include <QAbstractButton>
#include <QMessageBox>

// The texts a session of that kind reports while no unit is opened; serial and firmware are
// compared as exact strings, empty included.
struct TextsCase
{
    const char* what;
    DeviceName kind;
    const char* model;
    const char* serial;
    const char* firmware;
};

class DutTextsOfSession : public ReportFixture, public ::testing::WithParamInterface<TextsCase>
{
};

// No unit has been opened on these benches: each wrapper's texts are those of a device that is
// not attached.
TEST_P(DutTextsOfSession, ComeFromTheWrapperOfTheKind)
{
    makeSession(GetParam().kind);
    // The texts are read straight from the freshly made session, with nothing connected or loaded.
    const DutTexts texts = dutTexts(*session);
    EXPECT_EQ(texts.model, QString::fromLatin1(GetParam().model));
    EXPECT_EQ(texts.serial, QString::fromLatin1(GetParam().serial));
    EXPECT_EQ(texts.firmware, QString::fromLatin1(GetParam().firmware));
}

using D = DeviceName;
// Expectations differ by kind: some name the model even with no unit, some report "No Device
// Attached"; the YLM700 row shows the same unsigned text that dutSerialText gives for -1.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, DutTextsOfSession,
    ::testing::Values(TextsCase{"KR80A", D::KR80A, "No Device Attached", "0", "0"},
                      TextsCase{"KR80C", D::KR80C, "No Device Attached", "0", "0"},
                      TextsCase{"KR80D", D::KR80D, "No Device Attached", "0", "0"},
                      TextsCase{"QDX7800", D::QDX7800, "QDX7800", "0", "0.0.0"},
                      TextsCase{"ZD600", D::ZD600, "ZD600", "0", "N/A"},
                      TextsCase{"phase noise test system", D::PhaseNoiseTestSystem,
                                "Phase Noise Test System", "0", "N/A"},
                      TextsCase{"JDLT7", D::JDLT7, "JDLT-7", "0", "N/A"},
                      TextsCase{"TWX3", D::TWX3, "TWX3", "0", "N/A"},
                      TextsCase{"TWX70", D::TWX70, "TWX70", "0", "N/A"},
                      TextsCase{"LT12A", D::LT12A, "No Device Attached", "0", ""},
                      TextsCase{"LT390B", D::LT390B, "No Device Attached", "0", ""},
                      TextsCase{"MZ700A", D::MZ700A, "No Device Attached", "0", "0.0.0"},
                      TextsCase{"MZ860C with IF output", D::MZ860COptIF, "No Device Attached", "0",
                                "0.0.0"},
                      TextsCase{"NV290", D::NV290, "NV290", "0", "0.0.0"},
                      TextsCase{"HW17A", D::HW17A, "HW17A", "0", "1"},
                      TextsCase{"HW380A", D::HW380A, "HW380A", "0", "1"},
                      TextsCase{"YLM700", D::YLM700, "YLM700", "4294967295", "-1"},
                      TextsCase{"XKD37A", D::XKD37A, "XKD37A", "0", "0"},
                      TextsCase{"XKD80A", D::XKD80A, "No Device Attached", "0", "0"},
                      TextsCase{"XKD900A", D::XKD900A, "No Device Attached", "0", "0"},
                      TextsCase{"VORTA forward", D::VortaForward, "VORTA 0 Forward", "N/A", "N/A"},
                      TextsCase{"VORTA reverse", D::VortaReverse, "VORTA 0 Reverse", "N/A", "N/A"},
                      TextsCase{"SP6T MZ700", D::SP6TMZ700, "SP6T MZ700", "N/A", "N/A"},
                      TextsCase{"SP6T MZ860", D::Agilent8769MMZ860, "SP6T MZ860", "N/A", "N/A"},
                      TextsCase{"SP6T MZ860 for MZ700s", D::Agilent8769MMZ700,
                                "SP6T MZ860 for MZ700s", "N/A", "N/A"},
                      TextsCase{"SP6T XKD900", D::SP6TXKD900, "SP6T XKD900", "N/A", "N/A"}),
    caseName<TextsCase>);

TEST(DutModelText, FollowsTheLibraryDeviceType)
{
    const QString none = QStringLiteral("No Device Attached");
    // Each pair is a library code and the expected model, with nullptr marking the fallback; codes
    // 0, 4 and -1 fall back to "No Device Attached".
    const std::vector<std::pair<int, const char*>> kr = {{0, nullptr}, {1, "KR80A"}, {2, "KR80C"},
                                                         {3, "KR80D"}, {4, nullptr}, {-1, nullptr}};
    for (const auto& [code, model] : kr)
        EXPECT_EQ(kr80ModelName(code), model ? QString::fromLatin1(model) : none) << code;
    // The first LT12 has no revision letter.
    const std::vector<std::pair<int, const char*>> lt = {
        {0, nullptr}, {1, "LT12"}, {2, "LT12B"}, {3, "LT390A"}, {4, "LT390B"}, {5, nullptr}};
    // Here codes 0 and 5 fall outside the mapped range and take the fallback.
    for (const auto& [code, model] : lt)
        EXPECT_EQ(ltModelName(code), model ? QString::fromLatin1(model) : none) << code;
}

TEST(DutSerialText, IsTheUnsignedDecimalOfTheStoredNumber)
{
    EXPECT_EQ(dutSerialText(0), QStringLiteral("0"));
    EXPECT_EQ(dutSerialText(22104123), QStringLiteral("22104123"));
    // The stored number is read as an unsigned 32-bit value: -1 gives 4294967295 and INT32_MIN
    // gives 2147483648.
    EXPECT_EQ(dutSerialText(-1), QStringLiteral("4294967295"));
    EXPECT_EQ(dutSerialText(INT32_MIN), QStringLiteral("2147483648"));
}

TEST(ChamberLine, IsEverySessionFromTheVortaLinesOn)
{
    // Walks every DeviceName value below kDeviceNameCount: those from 27 up must be chamber lines
    // and all those below must not.
    for (int kind = 0; kind < kDeviceNameCount; ++kind)
        EXPECT_EQ(isChamberLine(static_cast<DeviceName>(kind)), kind >= 27) << kind;
}

class ReportRequest : public ReportFixture
{
protected:
    // Prints the report of a one-test session of that kind through the session's request, with
    // the Print page's two boxes; the PDF's text.
    QString printReport(DeviceName kind, bool newDevice, bool unitAdjusted)
    {
        // The profile leaves performed at its default, so the report holds one Timebase section.
        ReportedTest::Profile profile;
        profile.name = QStringLiteral("Timebase");
        makeSession(kind, {profile});
        FacilityInfo info = sampleInfo();
        const QString path = answerSaveWith(QStringLiteral("report.pdf"));
        session->printCalibrationReport(&info, newDevice, unitAdjusted);
        // Only the save dialog may appear, which also checks that no warning is raised on the way.
        EXPECT_EQ(prompts.count(), 1) << "only the save dialog is asked";
        return PdfProbe::flatText(path);
    }
};

// A chamber line is always reported as an adjusted unit that is not new, whatever the boxes say.
TEST_F(ReportRequest, ChamberLineIgnoresThePrintPageBoxes)
{
    // The boxes are set opposite to what a chamber line reports, so the condition text shows they
    // were overridden.
    const QString text = printReport(DeviceName::VortaForward, true, false);
    EXPECT_TRUE(text.contains("VORTA 0 Forward Data as Completed")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Serial Number N/A"));
    EXPECT_TRUE(text.contains("Firmware Version N/A"));
    // The proposed name uses the model and "sn N-A": the serial text "N/A" appears with its slash
    // as a dash.
    EXPECT_EQ(prompts.last().proposed,
              documentsFolder() + "R-17 VORTA 0 Forward sn N-A report.pdf");
}

// Any other session passes the boxes through: New Device leaves the condition empty.
TEST_F(ReportRequest, OtherSessionsPassTheBoxesThrough)
{
    // Both boxes are set, and with New Device set neither condition phrase may appear, even though
    // Unit Adjusted is also set.
    const QString text = printReport(DeviceName::HW17A, true, true);
    EXPECT_FALSE(text.contains("Data as Completed")) << qPrintable(text);
    EXPECT_FALSE(text.contains("No Adjustment was Required"));
    EXPECT_TRUE(text.contains("Firmware Version 1"));
    // No unit connected: no serial, never a serial 0.
    EXPECT_TRUE(text.contains("\nSerial Number\nFirmware Version 1")) << qPrintable(text);
    // With no serial the proposed name has no "sn" part at all.
    EXPECT_EQ(prompts.last().proposed, documentsFolder() + "R-17 HW17A report.pdf");
}

// A session saved after its tests ran on a unit, reloaded on a fresh page and printed before
// Connect: both documents name the unit the results were measured on.
TEST_F(ReportRequest, AReloadedSessionPrintedBeforeConnectNamesItsUnit)
{
    ReportedTest::Profile timebase;
    timebase.name = QStringLiteral("Timebase");
    timebase.performed = true;
    timebase.passed = true;
    makeSession(DeviceName::MZ700A, {timebase});
    // The first session runs its test on a named unit and saves, so the file records this model,
    // serial and firmware.
    nameUnit(QStringLiteral("MZ700A"), QStringLiteral("70342"), QStringLiteral("5.3.0"));
    FacilityEntry facility;
    const QString file = folder.filePath(QStringLiteral("session.json"));
    ASSERT_TRUE(session->saveSessionFile(&facility, file));

    ReportedTest::Profile notRun;
    notRun.name = QStringLiteral("Timebase");
    // A fresh session of the same kind whose test has not run stands in for a new page before
    // loading.
    makeSession(DeviceName::MZ700A, {notRun});
    ASSERT_EQ(dutTexts(*session).model, QStringLiteral("No Device Attached"));
    // Loading must restore the performed state and ask nothing.
    ASSERT_TRUE(session->loadSessionFile(&facility, file));
    ASSERT_EQ(prompts.count(), 0);
    ASSERT_TRUE(session->tests[0]->testPerformed);

    FacilityInfo info = sampleInfo();
    const QString report = answerSaveWith(QStringLiteral("report.pdf"));
    session->printCalibrationReport(&info, false, false);
    // The proposed name and the report text both come from the loaded unit, not from the
    // disconnected bench.
    EXPECT_EQ(prompts.last().proposed, documentsFolder() + "R-17 MZ700A sn 70342 report.pdf");
    const QString text = PdfProbe::flatText(report);
    for (const char* line :
         {"Model Number MZ700A", "Serial Number 70342", "Firmware Version 5.3.0"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << qPrintable(text);
    EXPECT_FALSE(text.contains("No Device Attached"));

    // The session file keeps no equipment: with none connected the certificate would list no
    // standards, and asks about that alone.
    prompts.clear();
    QString question;
    // The answerer records the message box text and clicks "Print anyway" when that button exists;
    // any other dialog leaves question empty and is returned unanswered.
    prompts.answerDialog([&question](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        question = box != nullptr ? box->text() : QString();
        for (QAbstractButton* button : box != nullptr ? box->buttons() : QList<QAbstractButton*>())
            if (button->text() == QLatin1String("Print anyway"))
                button->click();
        return dialog->result();
    });
    const QString certificate = answerSaveWith(QStringLiteral("cert.pdf"));
    session->printCalibrationCert(&info);
    // Two prompts are expected: the incomplete-certificate question first, then the save dialog.
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(prompts.asked().front().title, QStringLiteral("Incomplete Certificate"));
    // Exactly one "\n- " item, so the missing standards are the only complaint listed.
    EXPECT_EQ(question.count(QStringLiteral("\n- ")), 1) << qPrintable(question);
    EXPECT_TRUE(question.contains(QStringLiteral("\n- No standards:"))) << qPrintable(question);
    const QString certText = PdfProbe::flatText(certificate);
    // The certificate writes its labels with a colon, unlike the report's "Serial Number 70342".
    EXPECT_TRUE(certText.contains("Serial Number: 70342")) << qPrintable(certText);
    EXPECT_TRUE(certText.contains("Model: MZ700A-01-08")) << qPrintable(certText);
}

// A humidity the Information page refuses is no measurement: the report leaves it blank.
TEST_F(ReportRequest, AnEnvironmentValueTheInformationPageRefusesIsLeftBlank)
{
    ReportedTest::Profile profile;
    profile.name = QStringLiteral("Timebase");
    makeSession(DeviceName::HW17A, {profile});
    FacilityInfo info = sampleInfo();
    // Temperature stays at the sampleInfo value while humidity is set to 150.
    info.relativeHumidity = QStringLiteral("150");
    const QString path = answerSaveWith(QStringLiteral("report.pdf"));
    session->printCalibrationReport(&info, false, false);
    const QString text = PdfProbe::flatText(path);
    EXPECT_TRUE(text.contains("Temperature 23.1 Celsius")) << qPrintable(text);
    // "Humidity %" with nothing between the label and the unit shows the field was left blank
    // rather than dropped.
    EXPECT_TRUE(text.contains("Humidity %")) << qPrintable(text);
    EXPECT_FALSE(text.contains("150%")) << qPrintable(text);
}
