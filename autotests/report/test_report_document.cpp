// The report document: table shape and formats, headings, key/value columns, pictures, page
// breaks, the line limit, and the PDF that reaches the disk (read back with the poppler tools).
#include "report/ReportDocument.h"
#include "report/ReportFonts.h"

#include "PdfProbe.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFontInfo>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Checks that ReportDocument builds the expected QTextDocument (table shape and formats, headings,
// key/value cells, pictures, frames, page breaks, wrapping, the line limit, file names) and that
// its PDF output and save paths behave as expected. The helpers in the anonymous namespace read
// the built document back: they find top-level tables, cell text, blocks by their text,
// first-fragment formats and the widths of stored image resources, so each test can compare
// structure rather than rendered pixels. The PDF tests share a fixture that gives each test its
// own temporary folder and a ScriptedPrompts instance; every dialog or message the report raises
// is recorded there and counted or inspected afterwards. Written files are read back through
// PdfProbe as per-page text and an image count. The failure tests make writing impossible with a
// plain file standing where a folder should be, a missing folder chain, or a process file-size
// limit.
QList<QTextTable*> tablesOf(const ReportDocument& report)
{
    QList<QTextTable*> tables;
    // Only direct children of the root frame are visited, so tables are returned in document order
    // and a table nested inside a cell would not be found.
    for (QTextFrame* frame : report.document()->rootFrame()->childFrames()) {
        // The cast skips frames that are not tables, such as the letterhead's rule frame, so
        // indexes into the result count tables only.
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables.append(table);
    }
    return tables;
}

QString cellText(QTextTable* table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    // Selecting from the cell's first to its last cursor position covers every block in the cell
    // and nothing from its neighbours.
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // selectedText marks paragraph breaks with U+2029; turning them into '\n' lets a cell of two
    // blocks, such as "Frequency" and "(MHz)", compare equal to "Frequency\n(MHz)".
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The block holding the given text.
QTextBlock blockWith(const ReportDocument& report, const QString& text)
{
    // The walk visits every block in document order, including blocks inside table cells, and
    // returns the first whose whole text matches exactly.
    for (QTextBlock block = report.document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() == text)
            return block;
    }
    // An invalid block means no match; callers assert isValid before reading formats from it.
    return {};
}

// Character format of the first fragment of a block.
QTextCharFormat firstFragmentFormat(const QTextBlock& block)
{
    // The first fragment carries the format of the block's opening characters, which is where
    // these tests expect the heading, key or cell font.
    return block.begin().fragment().charFormat();
}

// Widths of the pictures in the document, in order.
QList<int> imageWidths(const ReportDocument& report)
{
    QList<int> widths;
    const QTextDocument* doc = report.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Pictures appear as fragments with an image character format; every other fragment is
            // text and is skipped.
            if (!format.isImageFormat())
                continue;
            // The image format's name is the key under which the picture was added as a document
            // resource, so the width read here is that of the stored image.
            const QVariant picture =
                doc->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
            widths.append(picture.value<QImage>().width());
        }
    }
    return widths;
}

QImage testPicture(int width, int height)
{
    // A solid blue RGB32 picture of the requested size; only its dimensions matter to the tests.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    return picture;
}

// Each PDF test gets a fresh temporary folder, removed when the fixture is destroyed, and a fresh
// prompt recorder whose count starts at zero.
class ReportDocumentPdf : public ::testing::Test
{
protected:
    QString pdfPath(const QString& name) const { return folder.filePath(name); }
    QTemporaryDir folder;
    ScriptedPrompts prompts;
};

} // namespace

// Page ends and wraps are laid out for these faces: a station that resolves them to another face
// prints other documents, so this names the cause instead of a dozen text mismatches later.
TEST(ReportFontsOnThisStation, ResolveToTheFacesTheDocumentsAreLaidOutFor)
{
    for (const QString& family : {ReportFonts::sans(), ReportFonts::serif()}) {
        // QFontInfo reports the family the font system actually matched, not the requested one, so
        // a fallback face shows up as a different name.
        const QFontInfo resolved{QFont(family, 10)};
        EXPECT_EQ(resolved.family(), family)
            << "The report typeface \"" << family.toStdString() << "\" resolves to \""
            << resolved.family().toStdString()
            << "\" here: install the package fonts-liberation2 (tools/debian-packages.txt).";
    }
}

TEST(ReportTable, EndsInOneEmptyRowAfterTheFilledRows)
{
    // Zero filled rows is included to show the spare row exists even when addRow is never called.
    for (int filled : {0, 1, 3}) {
        ReportDocument report;
        report.beginTable({{QStringLiteral("Frequency"), 40}, {QStringLiteral("Result"), 60}}, true,
                          true);
        for (int r = 0; r < filled; ++r)
            report.addRow({QString::number(r), QStringLiteral("Pass")});
        report.endTable();

        const auto tables = tablesOf(report);
        ASSERT_EQ(tables.size(), 1);
        QTextTable* table = tables.first();
        // Rows are the header, one per addRow, and one empty spare: with 3 filled rows the table
        // has 5.
        EXPECT_EQ(table->rows(), filled + 2) << filled << " rows";
        EXPECT_EQ(table->columns(), 2);
        EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("Frequency"));
        EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("Result"));
        for (int r = 0; r < filled; ++r) {
            EXPECT_EQ(cellText(table, r + 1, 0), QString::number(r));
            EXPECT_EQ(cellText(table, r + 1, 1), QStringLiteral("Pass"));
        }
        EXPECT_TRUE(cellText(table, filled + 1, 0).isEmpty());
        EXPECT_TRUE(cellText(table, filled + 1, 1).isEmpty());
    }
}

TEST(ReportTable, ValuesAreWrittenAsTheirTextInCursorOrder)
{
    ReportDocument report;
    // Three 25 percent columns; the compact flag is false and the third flag is true.
    report.beginTable(
        {{QStringLiteral("A"), 25}, {QStringLiteral("B"), 25}, {QStringLiteral("C"), 25}}, false,
        true);
    // Each value is written as its text: the date becomes "2024-03-07", the invalid date an empty
    // cell and 2.5 the string "2.5".
    report.addRow({QDate(2024, 3, 7), QDate(), 2.5});
    // A short row leaves the cursor inside it; the next row's values continue from there.
    report.addRow({QStringLiteral("x")});
    // Trace: the first row fills row 1 and leaves the cursor at row 2 column 0; "x" fills that
    // cell, and "y" and "z" continue into columns 1 and 2 of the same row.
    report.addRow({QStringLiteral("y"), QStringLiteral("z")});
    report.endTable();
    report.addText(QStringLiteral("after"));

    QTextTable* table = tablesOf(report).first();
    // Three addRow calls each append a row to the two that beginTable made, giving 5 even though
    // rows 3 and 4 stay empty.
    EXPECT_EQ(table->rows(), 5);
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("2024-03-07"));
    EXPECT_TRUE(cellText(table, 1, 1).isEmpty());
    EXPECT_EQ(cellText(table, 1, 2), QStringLiteral("2.5"));
    EXPECT_EQ(cellText(table, 2, 0), QStringLiteral("x"));
    EXPECT_EQ(cellText(table, 2, 1), QStringLiteral("y"));
    EXPECT_EQ(cellText(table, 2, 2), QStringLiteral("z"));
    // Text after the table lands after it, not in a cell.
    EXPECT_EQ(report.document()->lastBlock().text(), QStringLiteral("after"));
    // The block right after the table's last position proves the text was written into the root
    // frame, not into a cell.
    EXPECT_EQ(report.document()->lastBlock().position(), table->lastPosition() + 1);
}

TEST(ReportTable, FormatFollowsTheColumnsAndCompactFlag)
{
    for (bool compact : {false, true}) {
        ReportDocument report;
        report.beginTable({{QStringLiteral("Test"), 70}, {QStringLiteral("Status"), 30}}, compact,
                          true);
        report.endTable();
        const QTextTableFormat format = tablesOf(report).first()->format();
        // Compact tables have no cell padding; others have 3.
        EXPECT_EQ(format.cellPadding(), compact ? 0.0 : 3.0);
        EXPECT_EQ(format.border(), 0.0);
        EXPECT_EQ(format.cellSpacing(), 0.0);
        EXPECT_EQ(format.headerRowCount(), 1);
        EXPECT_EQ(format.alignment(), Qt::AlignCenter);
        const auto widths = format.columnWidthConstraints();
        ASSERT_EQ(widths.size(), 2);
        // Column widths are kept as percentage constraints, in the order the columns were given.
        EXPECT_EQ(widths[0], QTextLength(QTextLength::PercentageLength, 70));
        EXPECT_EQ(widths[1], QTextLength(QTextLength::PercentageLength, 30));
    }
}

TEST(ReportTable, PlainFormatsStayOnceATableAsksForThem)
{
    ReportDocument report;
    const auto header = [&](int index) {
        QTextTable* table = tablesOf(report).at(index);
        return table->cellAt(0, 0).format();
    };
    const QVector<ReportColumn> columns{{QStringLiteral("Description"), 100}};

    // The third argument true gives the green header with white bold sans text for this first
    // table.
    report.beginTable(columns, false, true);
    report.addRow({QStringLiteral("cell")});
    report.endTable();
    QTextCharFormat first = header(0);
    EXPECT_EQ(first.fontFamily(), ReportFonts::sans());
    EXPECT_EQ(first.fontPointSize(), 10.0);
    EXPECT_EQ(first.fontWeight(), QFont::Bold);
    EXPECT_EQ(first.background().color(), QColor(0, 128, 0));
    EXPECT_EQ(first.foreground().color(), QColor(Qt::white));
    const QTextCharFormat arialCell =
        firstFragmentFormat(tablesOf(report).at(0)->cellAt(1, 0).firstCursorPosition().block());
    EXPECT_EQ(arialCell.fontFamily(), ReportFonts::sans());

    // Passing false for the third argument switches to plain headers: serif bold black on white.
    report.beginTable(columns, true, false);
    report.endTable();
    report.beginTable(columns, true, true);
    report.addRow({QStringLiteral("cell")});
    report.endTable();
    // Table 2 was begun with true again, yet its header stays plain like table 1's, so the switch
    // holds for the rest of the document.
    for (int index : {1, 2}) {
        const QTextCharFormat plain = header(index);
        EXPECT_EQ(plain.fontFamily(), ReportFonts::serif()) << index;
        EXPECT_EQ(plain.fontPointSize(), 10.0);
        EXPECT_EQ(plain.fontWeight(), QFont::Bold);
        EXPECT_EQ(plain.background().color(), QColor(Qt::white));
        EXPECT_EQ(plain.foreground().color(), QColor(Qt::black));
    }
    const QTextCharFormat timesCell =
        firstFragmentFormat(tablesOf(report).at(2)->cellAt(1, 0).firstCursorPosition().block());
    EXPECT_EQ(timesCell.fontFamily(), ReportFonts::serif());
    // Body cells of a plain table use the serif family without bold.
    EXPECT_NE(timesCell.fontWeight(), QFont::Bold);
}

TEST(ReportTable, MisplacedCallsNeitherCrashNorNestTables)
{
    ReportDocument report;
    // A row and an end with no open table are ignored: "lost" never reaches the document.
    report.addRow({QStringLiteral("lost")});
    report.endTable();
    report.beginTable({{QStringLiteral("First"), 100}}, true, true);
    report.addRow({QStringLiteral("one")});
    // A second table while one is open closes the first one.
    report.beginTable({{QStringLiteral("Second"), 100}}, true, true);
    report.addRow({QStringLiteral("two")});
    report.endTable();

    const auto tables = tablesOf(report);
    ASSERT_EQ(tables.size(), 2);
    // The first table was closed by the second beginTable with its usual shape: header, "one" and
    // the spare row.
    EXPECT_EQ(tables[0]->rows(), 3);
    EXPECT_EQ(cellText(tables[0], 1, 0), QStringLiteral("one"));
    EXPECT_EQ(cellText(tables[1], 1, 0), QStringLiteral("two"));
    EXPECT_FALSE(report.document()->toPlainText().contains(QStringLiteral("lost")));
}

TEST(ReportHeading, SizeFollowsTheLevelAndTextAfterItStaysCentred)
{
    const struct
    {
        int level;
        double points;
    } cases[] = {{1, 16}, {2, 14}, {3, 12}, {0, 16}, {4, 16}, {-1, 16}};
    for (const auto& c : cases) {
        ReportDocument report;
        report.addHeading(QStringLiteral("Heading"), c.level);
        report.addText(QStringLiteral("centred"));
        const QTextBlock heading = blockWith(report, QStringLiteral("Heading"));
        ASSERT_TRUE(heading.isValid());
        const QTextCharFormat format = firstFragmentFormat(heading);
        EXPECT_EQ(format.fontPointSize(), c.points) << "level " << c.level;
        EXPECT_EQ(format.fontFamily(), ReportFonts::serif());
        EXPECT_EQ(format.fontWeight(), QFont::Bold);
        EXPECT_EQ(heading.blockFormat().alignment(), Qt::AlignCenter);
        // The heading's centred alignment carries over to text added after it until setAlignment
        // changes it.
        EXPECT_EQ(blockWith(report, QStringLiteral("centred")).blockFormat().alignment(),
                  Qt::AlignCenter);
    }

    ReportDocument report;
    report.addHeading(QStringLiteral("Notes"), 2);
    // After setAlignment, following text takes the new alignment instead of the heading's
    // centring.
    report.setAlignment(Qt::AlignLeft);
    report.addText(QStringLiteral("left"));
    EXPECT_EQ(blockWith(report, QStringLiteral("left")).blockFormat().alignment(), Qt::AlignLeft);
}

TEST(ReportKeyValues, LinesOfKeyAndValueInTwoColumns)
{
    ReportDocument report;
    // The first list fills the left column and the second the right column of a single row.
    report.addKeyValueColumns(
        {{QStringLiteral("Certificate Number"), QStringLiteral("R-17\n")},
         {QStringLiteral("Condition Completed"), QStringLiteral("In Tolerance")}},
        {{QStringLiteral("Serial Number"), QStringLiteral("1234")}});
    report.addText(QStringLiteral("after"));

    const auto tables = tablesOf(report);
    ASSERT_EQ(tables.size(), 1);
    QTextTable* table = tables.first();
    // All pairs share one row; each pair becomes a "key: value" line followed by a line break in
    // its column's cell.
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->format().cellPadding(), 1.0);
    // A value ending in a line break leaves an empty line after it.
    EXPECT_EQ(cellText(table, 0, 0),
              QStringLiteral("Certificate Number: R-17\n\nCondition Completed: In Tolerance\n"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("Serial Number: 1234\n"));
    // The right column is right-aligned so its values line up with the page's right edge.
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().blockFormat().alignment(), Qt::AlignRight);
    const QTextBlock keyBlock = table->cellAt(0, 0).firstCursorPosition().block();
    const QTextCharFormat key = firstFragmentFormat(keyBlock);
    // Keys are written bold in the serif family.
    EXPECT_EQ(key.fontFamily(), ReportFonts::serif());
    EXPECT_EQ(key.fontWeight(), QFont::Bold);
    EXPECT_EQ(report.document()->lastBlock().text(), QStringLiteral("after"));
}

TEST(ReportImage, WidthIsTheTruncatedFractionOfThePageKeepingTheAspect)
{
    ReportDocument report;
    // Trace of widths: 612 times 1.0 is 612, times 0.5 is 306, and times 0.9999 is 611.94,
    // truncated to 611; the aspect ratio sets the height.
    report.addImage(testPicture(640, 480), 1.0);
    report.addImage(testPicture(640, 480), 0.5);
    report.addImage(testPicture(100, 10), 0.9999);
    // A null image and a zero fraction add nothing, which is why only three widths are expected.
    report.addImage(QImage(), 1.0);
    report.addImage(testPicture(10, 10), 0.0);
    EXPECT_EQ(imageWidths(report), (QList<int>{612, 306, 611}));
}

TEST(ReportLetterhead, LogoAddressAndRuleThenTextBelow)
{
    const QImage logo(QStringLiteral(":/vt-logo.png"));
    // The logo is loaded from the application's resources; its size is checked so a changed file
    // is reported here rather than as a width mismatch.
    EXPECT_EQ(logo.size(), QSize(937, 159));

    ReportDocument report;
    report.addLetterhead();
    report.addText(QStringLiteral("after"));

    // The logo is the only picture the letterhead adds, stored 244 pixels wide.
    EXPECT_EQ(imageWidths(report), QList<int>{244});
    const auto tables = tablesOf(report);
    ASSERT_EQ(tables.size(), 1);
    const QString address = cellText(tables[0], 0, 1);
    // The address cell holds four line breaks and ends with one, so the text after the letterhead
    // starts on its own line.
    EXPECT_EQ(address.count(QLatin1Char('\n')), 4);
    EXPECT_TRUE(address.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(tables[0]->cellAt(0, 1).firstCursorPosition().blockFormat().alignment(),
              Qt::AlignRight);

    // The rule is a black frame of fixed height; text written next lands below it.
    const auto frames = report.document()->rootFrame()->childFrames();
    // The letterhead adds two top-level frames: the logo and address table, then the rule.
    ASSERT_EQ(frames.size(), 2);
    const QTextFrameFormat rule = frames[1]->frameFormat();
    EXPECT_EQ(rule.border(), 1.0);
    EXPECT_EQ(rule.height(), QTextLength(QTextLength::FixedLength, 10));
    EXPECT_EQ(rule.background().color(), QColor(Qt::black));
    const QTextBlock after = report.document()->lastBlock();
    EXPECT_EQ(after.text(), QStringLiteral("after"));
    // The cursor position of "after" lies in the root frame, showing the rule frame was left
    // before writing continued.
    EXPECT_EQ(QTextCursor(after).currentFrame(), report.document()->rootFrame());
}

TEST(ReportPageBreak, BreakBlockThenAPlainBlock)
{
    ReportDocument report;
    report.addHeading(QStringLiteral("Centred"), 1);
    // A page break inserts a block whose format breaks the page after it, then a fresh block with
    // a default format.
    report.addPageBreak();
    report.addText(QStringLiteral("next page"));
    const QTextBlock after = blockWith(report, QStringLiteral("next page"));
    ASSERT_TRUE(after.isValid());
    // The fresh block drops the heading's centring and has left alignment.
    EXPECT_EQ(after.blockFormat().alignment(), Qt::AlignLeft);
    EXPECT_EQ(after.previous().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysAfter);
    // Only the inserted break block carries the break; the text block after it uses the automatic
    // policy, so no second page break follows.
    EXPECT_EQ(after.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
}

// A word longer than the page is wide wraps within the margins and keeps every character; the
// places it may wrap at are invisible.
TEST(ReportFreeText, AWordLongerThanALineWrapsWithinThePageAndStaysWhole)
{
    QString word;
    for (int i = 0; i < 3000; ++i)
        word.append(QLatin1Char("0123456789abcdef"[i % 16]));
    const QString note = QStringLiteral("Checksum: ") + word + QStringLiteral(" ends.\nNext line");
    ReportDocument report;
    report.addFreeText(note, QTextCharFormat());
    // Removing the zero-width spaces (U+200B) gives back the note exactly, so the only change made
    // is invisible break points.
    EXPECT_EQ(report.document()->toPlainText().remove(QChar(0x200B)), note);
    // The expected count is (3000 - 257) / 8 + 1 = 342 + 1 = 343 break points in the word.
    EXPECT_EQ(report.document()->toPlainText().count(QChar(0x200B)), (3000 - 257) / 8 + 1);

    // Laid out on a letter page as the printer lays it out.
    std::unique_ptr<QTextDocument> page(report.document()->clone());
    // 612 by 792 points is a letter page; documentSize() forces the layout to run before lines are
    // read.
    page->setPageSize(QSizeF(612, 792));
    page->documentLayout()->documentSize();
    const QTextBlock block = page->begin();
    ASSERT_TRUE(block.text().startsWith(QStringLiteral("Checksum")));
    const QTextLayout* layout = block.layout();
    ASSERT_GT(layout->lineCount(), 3);
    for (int i = 0; i < layout->lineCount(); ++i)
        EXPECT_LE(layout->lineAt(i).naturalTextWidth(), page->textWidth()) << "line " << i;

    // Ordinary text is written as it stands.
    ReportDocument plain;
    plain.addFreeText(QStringLiteral("Unit received with a loose connector."), QTextCharFormat());
    // Text with no overlong word gets no zero-width spaces.
    EXPECT_EQ(plain.document()->toPlainText(), QStringLiteral("Unit received with a loose connector."));
}

TEST(ReportLineLimit, MoreThan112Lines)
{
    ReportDocument report;
    // Lines are added one at a time until the count reaches 112 exactly.
    while (report.document()->lineCount() < 112)
        report.addText(QStringLiteral("line\n"));
    EXPECT_EQ(report.document()->lineCount(), 112);
    // The limit is inclusive: 112 lines do not exceed it, and one more line does.
    EXPECT_FALSE(report.exceedsLineLimit());
    report.addText(QStringLiteral("\n"));
    EXPECT_TRUE(report.exceedsLineLimit());
}

TEST(ReportFileName, UntitledWithoutAReportNumber)
{
    // The base name is number, model, "sn" and serial, then the kind of document, separated by
    // spaces.
    EXPECT_EQ(ReportDocument::pdfBaseName(QStringLiteral("R-17"), QStringLiteral("MZ700A"),
                                          QStringLiteral("1234"), QStringLiteral("report")),
              QStringLiteral("R-17 MZ700A sn 1234 report"));
    EXPECT_EQ(ReportDocument::pdfBaseName(QStringLiteral("R-17"), QStringLiteral("MZ700B"),
                                          QStringLiteral("99"), QStringLiteral("cert")),
              QStringLiteral("R-17 MZ700B sn 99 cert"));
    // An empty report number yields "untitled", whatever the other parts are.
    EXPECT_EQ(ReportDocument::pdfBaseName({}, QStringLiteral("MZ700A"), QStringLiteral("1234"),
                                          QStringLiteral("report")),
              QStringLiteral("untitled"));
    // Folder separators would send the proposed file into a folder that does not exist.
    EXPECT_EQ(ReportDocument::pdfBaseName(QStringLiteral("2024/117"),
                                          QStringLiteral("VORTA 3 Forward"), QStringLiteral("N/A"),
                                          QStringLiteral("report")),
              QStringLiteral("2024-117 VORTA 3 Forward sn N-A report"));
    EXPECT_EQ(ReportDocument::pdfBaseName(QStringLiteral("R\\5"), QStringLiteral("ZD600"),
                                          QStringLiteral("7"), QStringLiteral("cert")),
              QStringLiteral("R-5 ZD600 sn 7 cert"));
}

TEST(ReportFolder, DocumentsFolderIsCreatedUnderTheHome)
{
    const QString expected = TestEnvironment::current().home() + QStringLiteral("/Documents/");
    // The folder is removed first, so the check below proves documentsFolder creates it, and the
    // returned path ends with a separator.
    QDir(expected).removeRecursively();
    EXPECT_EQ(documentsFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST_F(ReportDocumentPdf, TextOfEveryKindLandsInTheFile)
{
    ReportDocument report;
    // Every kind of content goes on the first page; the page break then moves "Second page" onto
    // page two.
    report.addLetterhead();
    report.addHeading(QStringLiteral("Certificate of Calibration"), 1);
    report.setAlignment(Qt::AlignLeft);
    report.addKeyValueColumns({{QStringLiteral("Certificate Number"), QStringLiteral("R-17")}},
                              {{QStringLiteral("Customer"), QStringLiteral("Acme Labs")}});
    report.addTitleBanner(QStringLiteral("Calibration Report\nMZ700A"),
                          QStringLiteral("Test Summary\n"));
    report.beginTable({{QStringLiteral("Test"), 70}, {QStringLiteral("Status"), 30}}, false, true);
    report.addRow({QStringLiteral("Frequency Accuracy"), QStringLiteral("Passed")});
    report.addRow({QStringLiteral("Phase Noise"), QStringLiteral("Review")});
    report.endTable();
    report.addText(QStringLiteral("End of first page"));
    report.addPageBreak();
    QTextCharFormat bold;
    bold.setFontFamily(ReportFonts::sans());
    bold.setFontPointSize(14);
    bold.setFontWeight(QFont::Bold);
    report.addFormattedText(QStringLiteral("Second page"), bold);

    const QString path = pdfPath(QStringLiteral("text.pdf"));
    ASSERT_TRUE(report.printToPdf(path));
    // A successful write raises no prompt at all.
    EXPECT_EQ(prompts.count(), 0) << "no message on success";

    const QStringList pages = PdfProbe::pages(path);
    // Exactly two pages show that the first page's content fits on one page and that the page
    // break is honoured.
    ASSERT_EQ(pages.size(), 2);
    const QString& first = pages[0];
    for (const char* expected :
         {"4100 Meridian Park Drive, Suite 210", "service@veltrace.com",
          "Certificate of Calibration", "Certificate Number: R-17", "Customer: Acme Labs",
          "Calibration Report", "MZ700A", "Test Summary", "Frequency Accuracy", "Passed",
          "Phase Noise", "Review", "End of first page"}) {
        EXPECT_TRUE(first.contains(QString::fromUtf8(expected))) << expected;
    }
    EXPECT_FALSE(first.contains(QStringLiteral("Second page")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Second page")));
    // The letterhead's logo is the only picture.
    EXPECT_EQ(PdfProbe::imageCount(path), 1);
}

TEST_F(ReportDocumentPdf, LongTablesRunOnOverPagesAndPicturesAreEmbedded)
{
    ReportDocument report;
    report.beginTable({{QStringLiteral("Row"), 50}, {QStringLiteral("Value"), 50}}, true, true);
    for (int r = 0; r < 150; ++r)
        report.addRow(
            {QStringLiteral("row %1").arg(r), QStringLiteral("%1").arg(r * 0.5, 0, 'f', 2)});
    report.endTable();
    report.addImage(testPicture(640, 480), 1.0);
    report.addImage(testPicture(320, 240), 0.5);

    const QString path = pdfPath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(report.printToPdf(path));
    const QStringList pages = PdfProbe::pages(path);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("row 149")));
    // The header row repeats at the top of the next page.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Row")));
    // Both pictures are embedded in the PDF, one per addImage call.
    EXPECT_EQ(PdfProbe::imageCount(path), 2);
}

TEST_F(ReportDocumentPdf, SaveDialogProposesTheDocumentsFolderAndACancelWritesNothing)
{
    ReportDocument report;
    report.addText(QStringLiteral("cancelled"));
    // The scripted answer cancels the save dialog, so saveWithDialog must return false without
    // writing.
    prompts.answerText({}, false);
    EXPECT_FALSE(report.saveWithDialog(QStringLiteral("untitled")));
    ASSERT_EQ(prompts.count(), 1) << "no message after a cancelled dialog";
    const auto& asked = prompts.last();
    EXPECT_EQ(asked.kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(asked.title, QStringLiteral("Select File Name"));
    // The proposed path is the documents folder, the base name given and ".pdf".
    EXPECT_EQ(asked.proposed, documentsFolder() + QStringLiteral("untitled.pdf"));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    // A cancel writes nothing, neither in the test folder nor at the proposed path.
    EXPECT_FALSE(QFileInfo::exists(documentsFolder() + QStringLiteral("untitled.pdf")));

    const QString chosen = pdfPath(QStringLiteral("chosen.pdf"));
    // Answering with a path makes the report save there and return true.
    prompts.answerText(chosen);
    EXPECT_TRUE(report.saveWithDialog(QStringLiteral("R-17 MZ700A sn 1234 report")));
    EXPECT_EQ(prompts.last().proposed,
              documentsFolder() + QStringLiteral("R-17 MZ700A sn 1234 report.pdf"));
    EXPECT_TRUE(PdfProbe::text(chosen).contains(QStringLiteral("cancelled")));
}

TEST_F(ReportDocumentPdf, AnUnwritableFolderIsReportedAndNothingClaimsSuccess)
{
    // A plain file where the folder should be: not writable even for the superuser.
    QFile blocker(pdfPath(QStringLiteral("not-a-folder")));
    // An empty file is created where the target's folder should be, so no file can be created
    // beneath it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString targets[] = {pdfPath(QStringLiteral("not-a-folder/report.pdf")),
                               pdfPath(QStringLiteral("missing/folder/report.pdf"))};

    for (const QString& target : targets) {
        // The prompt recorder is cleared per target so each case must raise exactly one message of
        // its own.
        prompts.clear();
        ReportDocument report;
        report.addText(QStringLiteral("lost?"));
        // Writing fails and no file is left at the target.
        EXPECT_FALSE(report.printToPdf(target));
        EXPECT_FALSE(QFileInfo::exists(target));
        ASSERT_EQ(prompts.count(), 1) << qPrintable(target);
        EXPECT_EQ(prompts.last().icon, QMessageBox::Warning);
        EXPECT_EQ(prompts.last().title, QStringLiteral("Error"));
        EXPECT_TRUE(prompts.last().text.contains(QStringLiteral("could not be written")));
        // The warning names the target in native separators so the user sees which file failed.
        EXPECT_TRUE(prompts.last().text.contains(QDir::toNativeSeparators(target)));
    }
}

TEST_F(ReportDocumentPdf, AFullDiskIsReportedAndTheEarlierFileIsKept)
{
    const QString target = pdfPath(QStringLiteral("kept.pdf"));
    {
        ReportDocument earlier;
        earlier.addText(QStringLiteral("earlier report"));
        // A first successful write leaves a file whose bytes are kept to compare after the failed
        // write.
        ASSERT_TRUE(earlier.printToPdf(target));
    }
    const QByteArray before = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    ReportDocument report;
    // Two hundred lines make the PDF larger than the 2048-byte limit set below.
    for (int i = 0; i < 200; ++i)
        report.addText(
            QStringLiteral("A line that makes the file larger than the limit %1\n").arg(i));

    // A file-size limit makes every write past it fail as a full disk would.
    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file-size limit raises SIGXFSZ, which would end the process; ignoring it makes
    // the write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = report.printToPdf(target);
    // The limit and signal handler are restored right after the write, before any expectation, so
    // later checks and tests write normally.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Error"));
    QFile after(target);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The earlier file's bytes are unchanged, so a failed write does not replace or truncate an
    // existing report.
    EXPECT_EQ(after.readAll(), before);
}
