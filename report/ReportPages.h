// Page ends of a report as the printer will cut it: a page break or the end of the document must
// never leave a page with nothing on it.
#pragma once

class QPagedPaintDevice;
class QTextDocument;

namespace ReportPages {

// Removes the empty lines that end the document and the page breaks that would print a page
// holding nothing (the break of the last section, or one pushed onto a page of its own by the
// lines before it), judging by the pages that `printer` makes of the document when
// QTextDocument::print lays it out (its page size and 2 cm margins).
void dropEmptyPages(QTextDocument& document, QPagedPaintDevice& printer);

} // namespace ReportPages
