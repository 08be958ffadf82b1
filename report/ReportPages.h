// Printing a report as QTextDocument::print prints a document without a page size (2 cm margins,
// page numbers at the bottom right), but from one layout, and without a page that holds nothing:
// a page break or the end of the document must never leave an empty page.
#pragma once

#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace ReportPages {

// A copy of the document laid out in the pages that `printer` makes of it.
std::unique_ptr<QTextDocument> printLayout(const QTextDocument& document,
                                           QPagedPaintDevice& printer);

// Removes the empty lines that end a document laid out by printLayout and the page breaks that
// would print a page holding nothing (the break of the last section, or one pushed onto a page of
// its own by the lines before it).
void dropEmptyPages(QTextDocument& laidOut);

// Paints every page of a document laid out by printLayout, with its number. False when the
// printer could not start or add a page.
bool printLaidOut(const QTextDocument& laidOut, QPagedPaintDevice& printer);

} // namespace ReportPages
