// Bounds on what the program takes from files and stores it did not write itself: a file or a
// text past its bound is refused before it reaches a widget, a report or a record, so that no
// file can hold the window or fill the memory.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace ReadBounds {

// Reads what is left of an open device when it holds at most `limit` bytes. Returns false (and
// leaves `bytes` empty) when it holds more; `bytes` is what was read otherwise, which is short
// only when the device failed.
bool readAll(QIODevice& device, qint64 limit, QByteArray* bytes);

// A file's bound as messages name it: "16 MB", "512 kB", "1,000 bytes".
QString bytesText(qint64 bytes);

// The reasons a refusal gives: "<what> is larger than 16 MB" and
// "<what> holds 52,428,800 characters; at most 1,000,000 are read".
QString fileTooLarge(const QString& what, qint64 limit);
QString textTooLong(const QString& what, qint64 length, qint64 limit);

} // namespace ReadBounds
