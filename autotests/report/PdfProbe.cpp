#include "PdfProbe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

namespace PdfProbe {

QString text(const QString& path)
{
    QString all =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // pdftotext hands back the typeface's ligatures as single characters; unfold them so the text
    // reads as it was written.
    static const char* const unfolded[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    for (int i = 0; i < 7; ++i)
        all.replace(QChar(0xFB00 + i), QLatin1String(unfolded[i]));
    return all;
}

QString flat(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return QString(text).replace(blanks, QStringLiteral(" "));
}

QString flatText(const QString& path)
{
    return flat(text(path));
}

QStringList pages(const QString& path)
{
    QStringList all = text(path).split(QLatin1Char('\f'));
    // pdftotext ends the last page with a form feed too.
    if (!all.isEmpty() && all.last().trimmed().isEmpty())
        all.removeLast();
    return all;
}

namespace {

// Two header lines, then one line per drawing of a picture, split into its fields (page first,
// object number eleventh).
QList<QStringList> imageLines(const QString& path)
{
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<QStringList> drawings;
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].simplified().split(QLatin1Char(' '));
        if (fields.size() > 10)
            drawings.append(fields);
    }
    return drawings;
}

} // namespace

int imageCount(const QString& path)
{
    // A picture drawn on two pages (cut by a page break) keeps its object number.
    QSet<QString> objects;
    for (const QStringList& fields : imageLines(path))
        objects.insert(fields[10]);
    return objects.size();
}

QList<int> imagePages(const QString& path)
{
    QList<int> pages;
    for (const QStringList& fields : imageLines(path))
        pages.append(fields[0].toInt());
    return pages;
}

} // namespace PdfProbe
