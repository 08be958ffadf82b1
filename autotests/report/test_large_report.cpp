// A report with long result tables comes out of ReportDocument exactly as it does when every
// table is grown row by row through the cursor (the way Qt's table operations build it step by
// step): the same document and the same PDF pages, page breaks and repeated headers included.
#include "report/ReportDocument.h"
#include "report/ReportFonts.h"

#include "PdfProbe.h"
#include "ScriptedPrompts.h"

#include <QFont>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

// The reference: each table inserted with its header row and a spare row, then per row a new
// spare row appended and the values written cell by cell, moving the cursor with NextCell.
class RowByRowDocument
{
public:
    RowByRowDocument()
        : cursor(&doc), textFormat(fontFormat(ReportFonts::sans(), 14)),
          cellFormat(fontFormat(ReportFonts::sans(), 10)),
          headerFormat(fontFormat(ReportFonts::sans(), 10, QFont::Bold))
    {
        headerFormat.setBackground(QColor(0, 128, 0));
        headerFormat.setForeground(Qt::white);
    }

    void beginTable(const QVector<ReportColumn>& columns, bool compact, bool)
    {
        QVector<QTextLength> widths;
        for (const ReportColumn& column : columns)
            widths.append(QTextLength(QTextLength::PercentageLength, column.widthPercent));
        QTextTableFormat format;
        format.setColumnWidthConstraints(widths);
        format.setAlignment(Qt::AlignCenter);
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(compact ? 0 : 3);
        format.setHeaderRowCount(1);
        table = cursor.insertTable(2, columns.size(), format);
        for (const ReportColumn& column : columns) {
            table->cellAt(cursor).setFormat(headerFormat);
            cursor.insertText(column.header, headerFormat);
            cursor.movePosition(QTextCursor::NextCell);
        }
    }

    void addRow(const QVector<QVariant>& values)
    {
        const int position = cursor.position();
        table->insertRows(table->rows(), 1);
        cursor.setPosition(position);
        for (const QVariant& value : values) {
            cursor.insertText(value.toString(), cellFormat);
            cursor.movePosition(QTextCursor::NextCell);
        }
    }

    void endTable()
    {
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        table = nullptr;
    }

    void addText(const QString& text) { cursor.insertText(text, textFormat); }

    void addPageBreak()
    {
        QTextBlockFormat pageBreak;
        pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
        cursor.insertBlock(pageBreak);
        cursor.insertBlock(QTextBlockFormat());
    }

    bool printToPdf(const QString& path)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        doc.print(&printer);
        return printer.printerState() != QPrinter::Error;
    }

    const QTextDocument* document() const { return &doc; }

private:
    QTextDocument doc;
    QTextCursor cursor;
    QTextCharFormat textFormat;
    QTextCharFormat cellFormat;
    QTextCharFormat headerFormat;
    QTextTable* table = nullptr;
};

QString number(double value)
{
    return QString::asprintf("%+.2f", value);
}

// Sections as the suites write them: a 500-row table, rows shorter and longer than the table,
// text written while a table is open, multi-line cells and a page break.
template <class Writer> void writeLargeReport(Writer& out)
{
    out.addText(QStringLiteral("\nSpec +/- 2.00 dB\nTest Limit +/- 1.70 dB\n"));
    out.beginTable({{QStringLiteral("Frequency\n(MHz)"), 16},
                    {QStringLiteral("Atten 0 dB"), 21},
                    {QStringLiteral("Atten 10 dB"), 21},
                    {QStringLiteral("Atten 20 dB"), 21},
                    {QStringLiteral("Result"), 21}},
                   true, true);
    for (int r = 0; r < 500; ++r) {
        out.addRow({QString::number(10.0 + r * 91.25), number(0.01 * (r % 37) - 0.2),
                    number(-0.013 * (r % 29)) + (r % 41 == 0 ? QStringLiteral("*") : QString()),
                    number(0.007 * (r % 53)),
                    r % 41 == 0 ? QStringLiteral("Fail") : QStringLiteral("Pass")});
    }
    out.endTable();
    out.addText(QStringLiteral("* Indicates an out of specification reading\n"));

    out.beginTable({{QStringLiteral("Range"), 40},
                    {QStringLiteral("Peak"), 30},
                    {QStringLiteral("Result"), 30}},
                   false, true);
    for (int r = 0; r < 60; ++r) {
        QVector<QVariant> values;
        for (int c = 0; c <= r % 5; ++c)
            values.append(QStringLiteral("r%1c%2").arg(r).arg(c));
        out.addRow(values);
        if (r == 30)
            out.addText(QStringLiteral("written into the open table"));
    }
    out.endTable();
    out.addPageBreak();

    out.beginTable({{QStringLiteral("Offset"), 50}, {QStringLiteral("Level\n(dBc/Hz)"), 50}}, true,
                   true);
    for (int r = 0; r < 240; ++r) {
        out.addRow({QStringLiteral("%1 kHz").arg(r + 1),
                    r % 9 == 0 ? QStringLiteral("-101.20\n-99.80") : number(-100.0 - r * 0.1)});
    }
    // Values past the table's last cell join that cell, and so does text written next.
    out.addRow({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                QStringLiteral("e"), QStringLiteral("f")});
    out.addText(QStringLiteral(" and more"));
    out.endTable();
    out.addText(QStringLiteral("End of report"));
}

TEST(LargeReport, ComesOutAsTheTablesGrownRowByRow)
{
    ScriptedPrompts prompts;
    QTemporaryDir folder;
    const QString built = folder.filePath(QStringLiteral("built.pdf"));
    const QString grown = folder.filePath(QStringLiteral("grown.pdf"));

    ReportDocument report;
    writeLargeReport(report);
    RowByRowDocument reference;
    writeLargeReport(reference);

    EXPECT_EQ(report.document()->toHtml(), reference.document()->toHtml());
    ASSERT_TRUE(report.printToPdf(built));
    ASSERT_TRUE(reference.printToPdf(grown));
    const QStringList pages = PdfProbe::pages(built);
    EXPECT_EQ(pages, PdfProbe::pages(grown));
    // Long enough that tables run over many page breaks.
    EXPECT_GT(pages.size(), 10);
    EXPECT_TRUE(pages.last().contains(QStringLiteral("End of report")));
}

} // namespace
