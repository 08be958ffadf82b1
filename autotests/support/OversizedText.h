// Texts at and past a reader's bounds, made in the test rather than kept as files: a line of an
// exact length, and a text brought to an exact size with filler lines.
#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>

namespace OversizedText {

// "<head><spaces><tail>" of exactly `characters` characters: the spaces are what a reader trims.
inline QByteArray paddedLine(const QByteArray& head, const QByteArray& tail, int characters)
{
    return head + QByteArray(characters - head.size() - tail.size(), ' ') + tail;
}

// `text` with its line `index` (from 0) replaced by `line`.
inline QByteArray withLine(const QByteArray& text, int index, const QByteArray& line)
{
    QList<QByteArray> lines = text.split('\n');
    lines[index] = line;
    return lines.join('\n');
}

// `text` followed by lines of 'x' (no comma: no reading) up to exactly `bytes` bytes.
inline QByteArray paddedTo(QByteArray text, int bytes)
{
    text.reserve(bytes);
    while (text.size() < bytes) {
        const int room = bytes - text.size();
        text += QByteArray(std::min(room, 1000) - 1, 'x') + '\n';
    }
    return text;
}

} // namespace OversizedText
