// The page ends of the two documents an operator prints: every page of a report and of a
// certificate holds something, the last one included, however long the customer's address runs.
#include "report/CalibrationReport.h"
#include "report/CertificateOfCalibration.h"
#include "report/ReportPages.h"

#include "../session/CaseName.h"
#include "PdfProbe.h"
#include "ReportFixture.h"

#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <memory>

namespace {

using Profile = ReportedTest::Profile;

// One row of the parameter table: certificate picks the document printed, addressLines is how many
// lines the customer address gets, testsPerformed sets both tests as performed (and so passed),
// and lastPageHolds is text the flattened last page must contain.
struct PagesCase
{
    const char* what;
    bool certificate;
    int addressLines;
    bool testsPerformed;
    const char* lastPageHolds;
};

// gtest calls this to show the parameter in failure output, so a failing row is named by its
// description instead of a dump of its bytes.
void PrintTo(const PagesCase& c, std::ostream* os)
{
    *os << c.what;
}

class PagesWithContent : public ReportFixture, public ::testing::WithParamInterface<PagesCase>
{
};

// passed always follows performed, so a performed test is also a passed one; the chart flag is
// chosen per test by the caller.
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
    // Timebase carries a chart and Phase Noise does not, so the document mixes pages with and
    // without pictures.
    makeSession(DeviceName::MZ700A, {test("Timebase", c.testsPerformed, true),
                                     test("Phase Noise", c.testsPerformed, false)});
    FacilityInfo info = sampleInfo();
    QStringList address;
    // Lines are numbered from 1, so addressLines 3 gives "Building 1\nBuilding 2\nBuilding 3";
    // each extra line pushes the content below it down and moves where pages end.
    for (int i = 1; i <= c.addressLines; ++i)
        address << QStringLiteral("Building %1").arg(i);
    info.customerAddress = address.join(QLatin1Char('\n'));
    // The PDF written by the print below lands at this path, which is the file every probe reads
    // afterwards.
    const QString path = answerSaveWith(QStringLiteral("pages.pdf"));
    nameUnit();
    // The certificate is printed after listAStandard, while the report is printed with both Print
    // page boxes false.
    if (c.certificate) {
        listAStandard();
        session->printCalibrationCert(&info);
    } else
        session->printCalibrationReport(&info, false, false);

    const QStringList pages = PdfProbe::pages(path);
    ASSERT_FALSE(pages.isEmpty());
    // pdftotext ends every page with a form feed: an empty last page would stand before it.
    EXPECT_EQ(PdfProbe::text(path).count(QLatin1Char('\f')), pages.size());
    // A page counts as empty only if its trimmed text is nothing or just its own number and it
    // carries no image; for example, page 3 reading "3" with no picture fails, while a chart-only
    // page passes because it is listed here.
    const QList<int> withPicture = PdfProbe::imagePages(path);
    for (int page = 1; page <= pages.size(); ++page) {
        const QString text = PdfProbe::flat(pages[page - 1]).trimmed();
        const bool onlyItsNumber = text.isEmpty() || text == QString::number(page);
        EXPECT_FALSE(onlyItsNumber && !withPicture.contains(page))
            << "page " << page << " of " << pages.size() << " holds nothing";
    }
    // Checking the last page's text also catches a document whose final section was dropped
    // instead of merely moved.
    EXPECT_TRUE(PdfProbe::flat(pages.last()).contains(QLatin1String(c.lastPageHolds)))
        << qPrintable(pages.last());
}

// Rows differ only in document, address length and whether tests ran; report rows end with the
// second test's section, the row without performed tests ends with the summary, and every
// certificate row ends with its notes.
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

namespace {

// Lines of text, a page break, then a table over several pages and a closing line.
void writeBrokenDocument(QTextDocument& document, int lines)
{
    // The line count sets how far down the first page the forced break falls, and so where the
    // table's page ends land.
    QTextCursor cursor(&document);
    for (int i = 0; i < lines; ++i)
        cursor.insertText(QStringLiteral("Line %1\n").arg(i + 1));
    QTextBlockFormat pageBreak;
    pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    // The block inserted here carries the always-after break, and the default block after it keeps
    // that policy off the table.
    cursor.insertBlock(pageBreak);
    cursor.insertBlock(QTextBlockFormat());
    QTextTableFormat format;
    // One header row repeats the first table row at the top of every page the table spans.
    format.setHeaderRowCount(1);
    // 150 rows by 3 columns, filled with "r0c0" through "r149c2".
    QTextTable* table = cursor.insertTable(150, 3, format);
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < 3; ++column)
            table->cellAt(row, column)
                .firstCursorPosition()
                .insertText(QStringLiteral("r%1c%2").arg(row).arg(column));
    }
    // Moving to the end puts the closing line after the table, so it ends up on the last page.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("Closing line"));
}

struct PdfPrinter
{
    // Both printers in the test are built identically, so the two PDFs differ only in how their
    // pages were laid out.
    explicit PdfPrinter(const QString& path) : printer(QPrinter::HighResolution)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::Letter));
    }
    QPrinter printer;
};

// The file without the moment it was written.
QByteArray withoutDate(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 carries every byte through unchanged, NULs included.
    const QByteArray bytes = file.readAll();
    // Removes the whole /CreationDate entry up to its closing parenthesis; everything else goes
    // back to the same bytes through Latin-1.
    return QString::fromLatin1(bytes.constData(), bytes.size())
        .remove(QRegularExpression(QStringLiteral("/CreationDate \\(D:[^)]*\\)")))
        .toLatin1();
}

} // namespace

// The pages a report is printed in come from one layout that follows the cuts of its empty pages:
// the file is the one Qt's own printing makes of the cut document laid out afresh.
TEST(ReportPrinting, CutDocumentPrintsAsQtPrintsItAfresh)
{
    ScriptedPrompts prompts;
    QTemporaryDir folder;
    const QString ours = folder.filePath(QStringLiteral("ours.pdf"));
    const QString qts = folder.filePath(QStringLiteral("qt.pdf"));
    std::unique_ptr<QTextDocument> cut;
    // Tries line counts from 30 up to 119 and stops at the first whose layout has a page that
    // dropEmptyPages removes; counts that drop nothing go on to the next.
    for (int lines = 30; lines < 120 && !cut; ++lines) {
        QTextDocument document;
        writeBrokenDocument(document, lines);
        // Each attempt rebuilds the printer on the same path, so ours.pdf is overwritten until a
        // cut layout is printed.
        PdfPrinter first(ours);
        const std::unique_ptr<QTextDocument> laidOut =
            ReportPages::printLayout(document, first.printer);
        const int pagesBefore = laidOut->pageCount();
        ReportPages::dropEmptyPages(*laidOut);
        if (laidOut->pageCount() == pagesBefore)
            continue;
        ASSERT_TRUE(ReportPages::printLaidOut(*laidOut, first.printer));
        // Cloned because laidOut, and the document it came from, are destroyed at the end of this
        // iteration.
        cut.reset(laidOut->clone());
    }
    ASSERT_TRUE(cut) << "no line count left a page empty";
    // An invalid page size makes QTextDocument::print lay the clone out again for the printer's
    // own page instead of reusing the cut layout.
    cut->setPageSize(QSizeF());
    {
        // The scope ends the second printer before qt.pdf is read, so the file is complete.
        PdfPrinter second(qts);
        cut->print(&second.printer);
    }
    const QStringList pages = PdfProbe::pages(ours);
    // Equal page texts alone would not catch a difference in pictures or drawing; the byte
    // comparison below covers everything except the creation date.
    EXPECT_EQ(pages, PdfProbe::pages(qts));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Closing line")));
    EXPECT_EQ(withoutDate(ours), withoutDate(qts));
}
