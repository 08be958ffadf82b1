#include "core/ReadBounds.h"

#include <QIODevice>
#include <QLocale>

#include <algorithm>

namespace ReadBounds {

namespace {

// Messages read the same on every machine, whatever its language.
QString grouped(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

} // namespace

bool readAll(QIODevice& device, qint64 limit, QByteArray* bytes)
{
    bytes->clear();
    // Read until the end or one byte past the bound, whatever the device says its size is (a
    // pipe says nothing, a file may still grow); a file's own size sets the first read, so that
    // a small file takes no buffer of the bound's size.
    qint64 chunk = 64 * 1024;
    if (!device.isSequential())
        chunk = std::max<qint64>(device.size() - device.pos(), 0) + 1;
    QByteArray read;
    while (read.size() <= limit) {
        const QByteArray more = device.read(std::min(chunk, limit + 1 - read.size()));
        if (more.isEmpty())
            break;
        read.append(more);
        chunk = 1024 * 1024;
    }
    if (read.size() > limit)
        return false;
    *bytes = std::move(read);
    return true;
}

QString bytesText(qint64 bytes)
{
    constexpr qint64 kB = 1024;
    constexpr qint64 MB = 1024 * kB;
    if (bytes >= MB && bytes % MB == 0)
        return QStringLiteral("%1 MB").arg(grouped(bytes / MB));
    if (bytes >= kB && bytes % kB == 0)
        return QStringLiteral("%1 kB").arg(grouped(bytes / kB));
    return QStringLiteral("%1 bytes").arg(grouped(bytes));
}

QString fileTooLarge(const QString& what, qint64 limit)
{
    return QStringLiteral("%1 is larger than %2").arg(what, bytesText(limit));
}

QString textTooLong(const QString& what, qint64 length, qint64 limit)
{
    return QStringLiteral("%1 holds %2 characters; at most %3 are read")
        .arg(what, grouped(length), grouped(limit));
}

} // namespace ReadBounds
