#include "report/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QVector>

#include <memory>

namespace {

bool isPageBreak(const QTextBlock& block)
{
    return (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter) != 0;
}

bool holdsContent(const QTextBlock& block)
{
    // Text, or a picture (its object replacement character).
    return !block.text().trimmed().isEmpty();
}

bool isInRootFrame(const QTextDocument& document, const QTextBlock& block)
{
    return QTextCursor(block).currentFrame() == document.rootFrame();
}

void clearPageBreak(const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    QTextCursor cursor(block);
    cursor.setBlockFormat(format);
}

// Joins the empty blocks at the end of the document into the block before them, down to the last
// one with content (or the block a table or frame needs after it), and drops a page break there.
void trimEnd(QTextDocument& document)
{
    for (;;) {
        const QTextBlock last = document.lastBlock();
        const QTextBlock previous = last.previous();
        if (holdsContent(last) || !previous.isValid() || !isInRootFrame(document, last) ||
            !isInRootFrame(document, previous))
            break;
        QTextCursor cursor(previous);
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (isPageBreak(document.lastBlock()))
        clearPageBreak(document.lastBlock());
}

void layOutOn(QTextDocument& document, QPagedPaintDevice& printer, QPoint margin)
{
    document.documentLayout()->setPaintDevice(&printer);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setLeftMargin(margin.x());
    frame.setRightMargin(margin.x());
    frame.setTopMargin(margin.y());
    frame.setBottomMargin(margin.y());
    document.rootFrame()->setFrameFormat(frame);
    document.setPageSize(QSizeF(printer.width(), printer.height()));
}

// The resolution that a document's own lengths (margins, paddings, picture sizes) are given in,
// across and down: its layout on the printer scales them from it, as it scales the 2 cm margins
// that QTextDocument::print gives a document without a page size.
QPointF lengthDpi(QPagedPaintDevice& printer)
{
    constexpr int kProbeMargin = 1000;
    QTextDocument probe;
    QTextCursor(&probe).insertText(QStringLiteral("x"));
    layOutOn(probe, printer, QPoint(kProbeMargin, kProbeMargin));
    const QRectF first = probe.documentLayout()->blockBoundingRect(probe.firstBlock());
    const auto dpi = [](qreal offset, int printerDpi) {
        return offset > 0 ? printerDpi * kProbeMargin / offset : qreal(printerDpi);
    };
    return {dpi(first.left(), printer.logicalDpiX()), dpi(first.top(), printer.logicalDpiY())};
}

// QTextDocument::print's 2 cm margins, in the document's own lengths.
QPoint printMargins(QPagedPaintDevice& printer)
{
    const QPointF dpi = lengthDpi(printer);
    return {int((2 / 2.54) * qRound(dpi.x())), int((2 / 2.54) * qRound(dpi.y()))};
}

// One change that takes out an empty page: the blocks `first` to `last` (the page's empty lines
// and the break that ends it) are joined into `keep`, the last block of the page before, which
// takes the break over; what follows then starts one page earlier with the same layout. When the
// page's lines cannot be joined (a table row spilled onto it), the break is only cleared (`keep`
// -1), which moves what follows by less than a page.
struct PageCut
{
    int keep;
    int first;
    int last;
};

// The cuts that take out every page a break would leave empty, in document order; false when the
// last one could only clear its break, so that the layout after it is no longer the one walked.
bool findCuts(const QTextDocument* laidOut, QVector<PageCut>& cuts)
{
    const qreal pageHeight = laidOut->pageSize().height();
    QAbstractTextDocumentLayout* layout = laidOut->documentLayout();
    const auto pageAt = [pageHeight](qreal y) { return int(y / pageHeight); };

    QSet<int> pagesWithContent;
    QHash<int, int> firstBlockOfPage;
    int lastPage = -1;
    for (QTextBlock block = laidOut->begin(); block.isValid(); block = block.next()) {
        // A line that would cross a page end is moved to the next page within its block, so
        // the pages are those of the lines.
        const qreal top = layout->blockBoundingRect(block).top();
        const QTextLayout* lines = block.layout();
        const int count = lines->lineCount();
        const int firstPage = pageAt(count > 0 ? top + lines->lineAt(0).y() : top);
        const int endPage = pageAt(count > 0 ? top + lines->lineAt(count - 1).y() : top);
        if (firstPage > lastPage) {
            firstBlockOfPage.insert(firstPage, block.blockNumber());
            lastPage = firstPage;
        }
        if (holdsContent(block)) {
            for (int i = 0; i < count; ++i)
                pagesWithContent.insert(pageAt(top + lines->lineAt(i).y()));
        }
        if (!isPageBreak(block) || pagesWithContent.contains(endPage))
            continue;
        const int first = firstBlockOfPage.value(endPage, block.blockNumber());
        bool joinable = first > 0;
        for (int number = first - 1; joinable && number <= block.blockNumber(); ++number)
            joinable = isInRootFrame(*laidOut, laidOut->findBlockByNumber(number));
        if (!joinable) {
            cuts.append({-1, block.blockNumber(), block.blockNumber()});
            return false;
        }
        cuts.append({first - 1, first, block.blockNumber()});
    }
    return true;
}

void applyCut(QTextDocument& document, const PageCut& cut)
{
    if (cut.keep < 0) {
        clearPageBreak(document.findBlockByNumber(cut.last));
        return;
    }
    const QTextBlock keep = document.findBlockByNumber(cut.keep);
    const QTextBlock last = document.findBlockByNumber(cut.last);
    QTextCursor cursor(keep);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextBlockFormat format = document.findBlockByNumber(cut.keep).blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    QTextCursor(document.findBlockByNumber(cut.keep)).setBlockFormat(format);
}

// One page of the document and its number, painted as QTextDocument::print paints it.
void printPage(const QTextDocument& document, int page, const QRectF& body, const QPointF& numberAt,
               QPainter& painter)
{
    painter.save();
    painter.translate(body.left(), body.top() - (page - 1) * body.height());
    const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    // Black text whatever the desktop's palette says: the page is white paper.
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);

    painter.setClipping(false);
    painter.setFont(QFont(document.defaultFont()));
    const QString number = QString::number(page);
    painter.drawText(qRound(numberAt.x() - painter.fontMetrics().horizontalAdvance(number)),
                     qRound(numberAt.y() + view.top()), number);
    painter.restore();
}

} // namespace

namespace ReportPages {

std::unique_ptr<QTextDocument> printLayout(const QTextDocument& document,
                                           QPagedPaintDevice& printer)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setUndoRedoEnabled(false);
    layOutOn(*copy, printer, printMargins(printer));
    return copy;
}

void dropEmptyPages(QTextDocument& laidOut)
{
    trimEnd(laidOut);
    // One walk finds every empty page as long as each cut keeps the layout after it; a cleared
    // break does not, and the document is walked again from the top. The layout follows each
    // change by itself.
    constexpr int kMaxWalks = 16;
    for (int walk = 0; walk < kMaxWalks; ++walk) {
        QVector<PageCut> cuts;
        const bool complete = findCuts(&laidOut, cuts);
        // From the end, so that the block numbers of the cuts before stay valid.
        for (auto cut = cuts.crbegin(); cut != cuts.crend(); ++cut)
            applyCut(laidOut, *cut);
        if (complete)
            return;
    }
}

bool printLaidOut(const QTextDocument& laidOut, QPagedPaintDevice& printer)
{
    QPainter painter(&printer);
    if (!painter.isActive())
        return false;
    const QPoint margin = printMargins(printer);
    const QPointF dpi = lengthDpi(printer);
    const qreal scaleX = qreal(printer.logicalDpiX()) / qRound(dpi.x());
    const qreal scaleY = qreal(printer.logicalDpiY()) / qRound(dpi.y());
    const QRectF body(0, 0, printer.width(), printer.height());
    // The page number stands at the bottom right, below the text, as QTextDocument::print
    // places it.
    const QPointF numberAt(body.width() - margin.x() * scaleX,
                           body.height() - margin.y() * scaleY +
                               QFontMetrics(laidOut.defaultFont(), &printer).ascent() +
                               5 * printer.logicalDpiY() / 72.0);
    const int pages = laidOut.pageCount();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1 && !printer.newPage())
            return false;
        printPage(laidOut, page, body, numberAt, painter);
    }
    return true;
}

} // namespace ReportPages
