#include "report/ReportDocument.h"
#include "report/ReportFonts.h"
#include "report/ReportPages.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlockFormat>
#include <QTextFrameFormat>
#include <QTextTable>
#include <QTextTableFormat>

#include <algorithm>
#include <memory>

namespace {

const QColor green(0, 128, 0);

// Width of a full-width picture: a Letter page is 612 points wide.
constexpr double pageWidthPixels = 612.0;
constexpr int logoWidth = 244;
constexpr int lineLimit = 112;

const char* const letterheadAddress = "4100 Meridian Park Drive, Suite 210\n"
                                      "Beaverton, OR 97006, USA\n"
                                      "Tel. +1 503 555 0142\n"
                                      "service@veltrace.com\n";

// Renders the document into a PDF file in a private temporary folder and returns its bytes,
// or an empty array with the reason. The printer reports no write error of its own, so a file
// that does not end as a PDF ends counts as not written.
QByteArray renderPdf(const QTextDocument& doc, QString* reason)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *reason =
            QStringLiteral("No temporary folder could be created: %1").arg(folder.errorString());
        return {};
    }
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        // Printed from a copy laid out once in the printer's pages; a page with nothing on it
        // is taken out before printing.
        const std::unique_ptr<QTextDocument> pages = ReportPages::printLayout(doc, printer);
        ReportPages::dropEmptyPages(*pages);
        if (!ReportPages::printLaidOut(*pages, printer) ||
            printer.printerState() == QPrinter::Error) {
            *reason = QStringLiteral("The printer could not write the document.");
            return {};
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return {};
    }
    QByteArray pdf = file.readAll();
    if (!pdf.startsWith("%PDF-") || !pdf.trimmed().endsWith("%%EOF")) {
        *reason =
            QStringLiteral("The document could not be written completely (is the disk full?).");
        return {};
    }
    return pdf;
}

} // namespace

ReportDocument::ReportDocument()
    : cursor(&doc), textFormat(fontFormat(ReportFonts::sans(), 14)),
      cellFormat(fontFormat(ReportFonts::sans(), 10)),
      headerFormat(fontFormat(ReportFonts::sans(), 10, QFont::Bold))
{
    headerFormat.setBackground(green);
    headerFormat.setForeground(Qt::white);
    // Written once from top to bottom: nothing is ever undone, so keep no undo history.
    doc.setUndoRedoEnabled(false);
}

ReportDocument::~ReportDocument() = default;

bool ReportDocument::closeStrayTable(const char* operation)
{
    if (currentTable == nullptr && !pendingTable)
        return false;
    // Tables do not nest: close the open one so the new content lands after it.
    qCWarning(lcReport, "ReportDocument::%s: a table is still open; closing it first", operation);
    endTable();
    return true;
}

void ReportDocument::beginTable(const QVector<ReportColumn>& columns, bool compact,
                                bool keepFormats)
{
    closeStrayTable("beginTable");
    if (columns.isEmpty()) {
        qCWarning(lcReport, "ReportDocument::beginTable: a table needs at least one column");
        return;
    }
    if (!keepFormats) {
        cellFormat = fontFormat(ReportFonts::serif(), 10);
        headerFormat = fontFormat(ReportFonts::serif(), 10, QFont::Bold);
        headerFormat.setBackground(Qt::white);
        headerFormat.setForeground(Qt::black);
    }

    auto table = std::make_unique<PendingTable>();
    QVector<QTextLength> widths;
    widths.reserve(columns.size());
    for (const ReportColumn& column : columns) {
        widths.append(QTextLength(QTextLength::PercentageLength, column.widthPercent));
        table->cells.append(column.header);
    }
    table->format.setColumnWidthConstraints(widths);
    table->format.setAlignment(Qt::AlignCenter);
    table->format.setBorder(0);
    table->format.setCellSpacing(0);
    table->format.setCellPadding(compact ? 0 : 3);
    table->format.setHeaderRowCount(1);
    table->columns = columns.size();
    table->rows = 2;
    table->cells.resize(2 * table->columns);
    table->cursorCell = table->columns;
    pendingTable = std::move(table);
}

void ReportDocument::writePendingTable()
{
    if (!pendingTable)
        return;
    const std::unique_ptr<PendingTable> table = std::move(pendingTable);
    currentTable = cursor.insertTable(table->rows, table->columns, table->format);
    const auto cellAt = [&](int index) {
        return currentTable->cellAt(index / table->columns, index % table->columns);
    };
    // One edit for all cells, so the document settles once instead of after every cell.
    cursor.beginEditBlock();
    for (int index = 0; index < table->cells.size(); ++index) {
        const bool header = index < table->columns;
        QTextTableCell cell = cellAt(index);
        // The header cells' own format gives them their background.
        if (header)
            cell.setFormat(headerFormat);
        cell.firstCursorPosition().insertText(table->cells[index],
                                              header ? headerFormat : cellFormat);
    }
    cursor.endEditBlock();
    cursor = cellAt(table->cursorCell).lastCursorPosition();
}

void ReportDocument::addRow(const QVector<QVariant>& values)
{
    if (pendingTable) {
        // As the row-by-row table fills: the spare row first, then the values from the cursor's
        // cell on. The cursor cannot move past the last cell, so any further values join it.
        PendingTable& table = *pendingTable;
        ++table.rows;
        table.cells.resize(table.rows * table.columns);
        const int lastCell = table.cells.size() - 1;
        for (const QVariant& value : values) {
            table.cells[table.cursorCell] += value.toString();
            table.cursorCell = std::min(table.cursorCell + 1, lastCell);
        }
        return;
    }
    if (currentTable == nullptr) {
        qCWarning(lcReport, "ReportDocument::addRow: no table is open; row dropped");
        return;
    }
    // Appending the spare row pushes a cursor that sits in the table's last cell into the new
    // row; keep it in the row being filled.
    const int position = cursor.position();
    currentTable->insertRows(currentTable->rows(), 1);
    cursor.setPosition(position);
    for (const QVariant& value : values) {
        cursor.insertText(value.toString(), cellFormat);
        cursor.movePosition(QTextCursor::NextCell);
    }
}

void ReportDocument::endTable()
{
    writePendingTable();
    if (currentTable == nullptr) {
        qCWarning(lcReport, "ReportDocument::endTable: no table is open");
        return;
    }
    cursor = currentTable->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    currentTable = nullptr;
}

void ReportDocument::addText(const QString& text)
{
    writePendingTable();
    cursor.insertText(text, textFormat);
}

void ReportDocument::addFormattedText(const QString& text, const QTextCharFormat& format)
{
    writePendingTable();
    cursor.insertText(text, format);
}

void ReportDocument::addFreeText(const QString& text, const QTextCharFormat& format)
{
    // Qt looks for the end of a word on every line that it breaks within the word: a pasted
    // code of a million characters took minutes to lay out. No word or address is this long;
    // beyond it the word wraps at most a few characters short of the margin, as it would
    // have wrapped at the margin.
    constexpr int kLongWord = 256;
    constexpr int kWrapEvery = 8;
    const QChar wrapHere(0x200B);
    int run = 0;
    const bool hasLongWord = std::any_of(text.begin(), text.end(), [&run](QChar c) {
        run = c.isSpace() ? 0 : run + 1;
        return run > kLongWord;
    });
    if (!hasLongWord) {
        addFormattedText(text, format);
        return;
    }
    QString wrappable;
    wrappable.reserve(text.size() + text.size() / kWrapEvery);
    run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongWord && run % kWrapEvery == 1)
            wrappable.append(wrapHere);
        wrappable.append(c);
    }
    addFormattedText(wrappable, format);
}

QTextTable* ReportDocument::insertOneRowTable()
{
    closeStrayTable("one-row layout");
    const QTextLength half(QTextLength::PercentageLength, 50);
    QTextTableFormat format;
    format.setColumnWidthConstraints({half, half});
    format.setAlignment(Qt::AlignCenter);
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setCellPadding(1);
    format.setHeaderRowCount(1);
    currentTable = cursor.insertTable(1, 2, format);
    return currentTable;
}

void ReportDocument::setBlockAlignment(Qt::Alignment alignment)
{
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.setBlockFormat(format);
}

void ReportDocument::addTitleBanner(const QString& leftText, const QString& rightText)
{
    QTextCharFormat banner = fontFormat(ReportFonts::sans(), 16, QFont::Bold);
    banner.setBackground(green);
    banner.setForeground(Qt::white);

    QTextTable* table = insertOneRowTable();
    table->cellAt(cursor).setFormat(banner);
    cursor.insertText(leftText, banner);
    cursor.movePosition(QTextCursor::NextCell);
    table->cellAt(cursor).setFormat(banner);
    setBlockAlignment(Qt::AlignRight);
    cursor.insertText(rightText, banner);
    cursor.movePosition(QTextCursor::NextBlock);
    currentTable = nullptr;
    cursor.insertText(QStringLiteral("\n\n"), textFormat);
}

void ReportDocument::addHeading(const QString& text, int level)
{
    writePendingTable();
    const int pointSize = level == 2 ? 14 : level == 3 ? 12 : 16;
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignCenter);
    const QTextCharFormat heading = fontFormat(ReportFonts::serif(), pointSize, QFont::Bold);

    cursor.insertBlock(block, heading);
    cursor.insertText(text, heading);
    cursor.insertText(QStringLiteral("\n\n"), textFormat);
    cursor.movePosition(QTextCursor::NextBlock);
}

void ReportDocument::addKeyValueColumns(const KeyValueList& left, const KeyValueList& right)
{
    const QTextCharFormat cell = fontFormat(ReportFonts::serif(), 10);
    const QTextCharFormat key = fontFormat(ReportFonts::serif(), 10, QFont::Bold);
    const QTextCharFormat value = fontFormat(ReportFonts::serif(), 10);
    const auto writePairs = [&](const KeyValueList& pairs) {
        for (const auto& pair : pairs) {
            cursor.insertText(pair.first + QStringLiteral(": "), key);
            cursor.insertText(pair.second + QLatin1Char('\n'), value);
        }
    };

    QTextTable* table = insertOneRowTable();
    table->cellAt(cursor).setFormat(cell);
    writePairs(left);
    cursor.movePosition(QTextCursor::NextCell);
    setBlockAlignment(Qt::AlignRight);
    table->cellAt(cursor).setFormat(cell);
    writePairs(right);
    cursor.movePosition(QTextCursor::NextBlock);
    currentTable = nullptr;
}

void ReportDocument::addLetterhead()
{
    const QTextCharFormat cell = fontFormat(ReportFonts::serif(), 9);

    QTextTable* table = insertOneRowTable();
    table->cellAt(cursor).setFormat(cell);
    const QImage logo(QStringLiteral(":/vt-logo.png"));
    if (logo.isNull())
        qCWarning(lcReport, "ReportDocument::addLetterhead: the logo picture is missing");
    else
        cursor.insertImage(logo.scaledToWidth(logoWidth, Qt::SmoothTransformation));
    cursor.movePosition(QTextCursor::NextCell);
    setBlockAlignment(Qt::AlignRight);
    table->cellAt(cursor).setFormat(cell);
    cursor.insertText(QString::fromUtf8(letterheadAddress), cell);
    cursor.movePosition(QTextCursor::NextBlock);
    currentTable = nullptr;

    // The black rule under the letterhead.
    QTextFrameFormat rule;
    rule.setBorder(1);
    rule.setMargin(0);
    rule.setPadding(0);
    rule.setHeight(QTextLength(QTextLength::FixedLength, 10));
    rule.setBackground(Qt::black);
    cursor.insertFrame(rule);
    cursor.insertText(QStringLiteral("\n\n"), textFormat);
    cursor.movePosition(QTextCursor::NextBlock);
}

void ReportDocument::addImage(const QImage& image, double fraction)
{
    writePendingTable();
    const int width = static_cast<int>(fraction * pageWidthPixels);
    if (image.isNull() || width <= 0) {
        qCWarning(lcReport, "ReportDocument::addImage: empty picture or width; nothing inserted");
        return;
    }
    cursor.insertImage(image.scaledToWidth(width, Qt::SmoothTransformation));
}

void ReportDocument::addPageBreak()
{
    writePendingTable();
    QTextBlockFormat pageBreak;
    pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    cursor.insertBlock(pageBreak);
    cursor.insertBlock(QTextBlockFormat());
}

void ReportDocument::setAlignment(Qt::Alignment alignment)
{
    writePendingTable();
    setBlockAlignment(alignment);
}

bool ReportDocument::exceedsLineLimit()
{
    writePendingTable();
    return doc.lineCount() > lineLimit;
}

bool ReportDocument::printToPdf(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;

    writePendingTable();
    QString reason;
    // Printing lays out and draws a copy of the document. An edit held open meanwhile keeps the
    // copying from laying out the original as well, which is never drawn.
    cursor.beginEditBlock();
    const QByteArray pdf = renderPdf(doc, &reason);
    cursor.endEditBlock();
    if (!pdf.isEmpty()) {
        // Written beside the target and renamed over it, so a failed write never leaves half a
        // file or destroys an earlier report of the same name.
        QSaveFile file(fileName);
        if (file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.commit())
            return true;
        reason = file.errorString();
    }
    prompts().warning(nullptr, QStringLiteral("Error"),
                      QStringLiteral("The PDF file could not be written:\n%1\n\n%2")
                          .arg(QDir::toNativeSeparators(fileName), reason));
    return false;
}

bool ReportDocument::saveWithDialog(const QString& baseName)
{
    const QString proposed = documentsFolder() + baseName + QStringLiteral(".pdf");
    const QString fileName = prompts().getSaveFileName(
        nullptr, QStringLiteral("Select File Name"), proposed, QStringLiteral("PDF File (*.pdf)"));
    return printToPdf(fileName);
}

QString ReportDocument::pdfBaseName(const QString& reportNumber, const QString& model,
                                    const QString& serial, const QString& kind)
{
    if (reportNumber.isEmpty())
        return QStringLiteral("untitled");
    // A unit without a known serial has no "sn" part.
    QString name = reportNumber + QLatin1Char(' ') + model +
                   (serial.isEmpty() ? QString() : QStringLiteral(" sn ") + serial) +
                   QLatin1Char(' ') + kind;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return name;
}

QTextCharFormat fontFormat(const QString& family, int pointSize, int weight)
{
    QTextCharFormat format;
    format.setFontFamily(family);
    format.setFontPointSize(pointSize);
    if (weight >= 0)
        format.setFontWeight(weight);
    return format;
}

QString documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkdir(folder);
    return folder + QLatin1Char('/');
}
