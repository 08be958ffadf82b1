// Reads a written PDF back through the poppler command-line tools, so tests see what an operator
// would see in the file.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace PdfProbe {

// The file's text in reading order; pages are separated by form feeds.
QString text(const QString& path);
// The same with every run of blanks collapsed to one, so that a table row reads as one line.
QString flatText(const QString& path);
QString flat(const QString& text);
// The text of each page.
QStringList pages(const QString& path);
// How many distinct pictures the file holds (0 when it cannot be read).
int imageCount(const QString& path);
// The 1-based page number of every drawing of a picture, in file order.
QList<int> imagePages(const QString& path);

} // namespace PdfProbe
