// The page ends of the two documents an operator prints: every page of a report and of a
// certificate holds something, the last one included, however long the customer's address runs.
#include "report/CalibrationReport.h"
#include "report/CertificateOfCalibration.h"

#include "../session/CaseName.h"
#include "PdfProbe.h"
#include "ReportFixture.h"

#include <QStringList>

namespace {

using Profile = ReportedTest::Profile;

struct PagesCase
{
    const char* what;
    bool certificate;
    int addressLines;
    bool testsPerformed;
    const char* lastPageHolds;
};

void PrintTo(const PagesCase& c, std::ostream* os)
{
    *os << c.what;
}

class PagesWithContent : public ReportFixture, public ::testing::WithParamInterface<PagesCase>
{
};

Profile test(const char* name, bool performed, bool chart)
{
    Profile profile;
    profile.name = QString::fromLatin1(name);
    profile.performed = performed;
    profile.passed = performed;
    profile.chart = chart;
    return profile;
}

} // namespace

TEST_P(PagesWithContent, NoPageHoldsNothingButItsNumber)
{
    const PagesCase& c = GetParam();
    makeSession(DeviceName::MZ700A, {test("Timebase", c.testsPerformed, true),
                                     test("Phase Noise", c.testsPerformed, false)});
    FacilityInfo info = sampleInfo();
    QStringList address;
    for (int i = 1; i <= c.addressLines; ++i)
        address << QStringLiteral("Building %1").arg(i);
    info.customerAddress = address.join(QLatin1Char('\n'));
    const QString path = answerSaveWith(QStringLiteral("pages.pdf"));
    if (c.certificate)
        session->printCalibrationCert(&info);
    else
        session->printCalibrationReport(&info, false, false);

    const QStringList pages = PdfProbe::pages(path);
    ASSERT_FALSE(pages.isEmpty());
    // pdftotext ends every page with a form feed: an empty last page would stand before it.
    EXPECT_EQ(PdfProbe::text(path).count(QLatin1Char('\f')), pages.size());
    const QList<int> withPicture = PdfProbe::imagePages(path);
    for (int page = 1; page <= pages.size(); ++page) {
        const QString text = PdfProbe::flat(pages[page - 1]).trimmed();
        const bool onlyItsNumber = text.isEmpty() || text == QString::number(page);
        EXPECT_FALSE(onlyItsNumber && !withPicture.contains(page))
            << "page " << page << " of " << pages.size() << " holds nothing";
    }
    EXPECT_TRUE(PdfProbe::flat(pages.last()).contains(QLatin1String(c.lastPageHolds)))
        << qPrintable(pages.last());
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PagesWithContent,
    ::testing::Values(
        PagesCase{"report ending with its last section", false, 1, true, "Phase Noise"},
        PagesCase{"report without a performed test ending with its summary", false, 1, false,
                  "Test Summary"},
        PagesCase{"report with an eight line address", false, 8, true, "Phase Noise"},
        PagesCase{"report with an eleven line address", false, 11, true, "Phase Noise"},
        PagesCase{"report with a forty line address", false, 40, true, "Phase Noise"},
        PagesCase{"report with a sixty three line address", false, 63, true, "Phase Noise"},
        PagesCase{"report with a hundred and twenty line address", false, 120, true, "Phase Noise"},
        PagesCase{"certificate with a one line address", true, 1, true, "Notes"},
        PagesCase{"certificate with a thirteen line address", true, 13, true, "Notes"},
        PagesCase{"certificate with a fourteen line address", true, 14, true, "Notes"},
        PagesCase{"certificate with a forty line address", true, 40, true, "Notes"},
        PagesCase{"certificate with a hundred and twenty line address", true, 120, true, "Notes"}),
    caseName<PagesCase>);
