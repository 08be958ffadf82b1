// The bounded read of a line-oriented text file (CSV tables the fixtures and switches take from
// the station's folders or the operator): the whole file and each of its lines are held to a
// bound before a single line is parsed, so that a parser never meets an oversized line.
#pragma once

#include "core/ReadBounds.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <utility>

namespace CsvLineBounds {

// The characters of the line [begin, end) of `text`, a "\r\n" end not counted. Bytes stand for
// characters until the line is over the bound; only then is it decoded, so that text in UTF-8 is
// held to its characters, not to its bytes.
inline qint64 lineCharacters(const QByteArray& text, int begin, int end, qint64 limit)
{
    if (end > begin && text.at(end - 1) == '\r')
        --end;
    if (end - begin <= limit)
        return end - begin;
    return QString::fromUtf8(text.constData() + begin, end - begin).size();
}

// Reads what is left of the open `file` into `bytes` when it holds at most `fileLimit` bytes and
// no line of more than `lineLimit` characters. Otherwise false with `bytes` empty and `reason`
// set to the ReadBounds text: "<fileWhat> is larger than ..." or "<linePrefix>line <n> holds
// ...; at most ... are read", n counting from 1.
inline bool read(QIODevice& file, qint64 fileLimit, qint64 lineLimit, const QString& fileWhat,
                 const QString& linePrefix, QByteArray* bytes, QString* reason)
{
    QByteArray text;
    bytes->clear();
    if (!ReadBounds::readAll(file, fileLimit, &text)) {
        *reason = ReadBounds::fileTooLarge(fileWhat, fileLimit);
        return false;
    }
    int line = 1;
    for (int begin = 0; begin < text.size(); ++line) {
        int end = text.indexOf('\n', begin);
        if (end < 0)
            end = text.size();
        const qint64 length = lineCharacters(text, begin, end, lineLimit);
        if (length > lineLimit) {
            *reason = ReadBounds::textTooLong(linePrefix + QStringLiteral("line %1").arg(line),
                                              length, lineLimit);
            return false;
        }
        begin = end + 1;
    }
    *bytes = std::move(text);
    return true;
}

} // namespace CsvLineBounds
