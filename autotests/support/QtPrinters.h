// Lets GoogleTest print Qt values in failure messages and streamed notes.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>

// Quotes the text, so empty or space-padded strings are visible in failure output.
inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << '"' << s.toStdString() << '"';
}

// Each element goes through the QString overload, so a list prints as ["a", "b"].
inline std::ostream& operator<<(std::ostream& os, const QStringList& list)
{
    os << '[';
    for (int i = 0; i < list.size(); ++i)
        os << (i ? ", " : "") << list[i];
    return os << ']';
}

inline std::ostream& operator<<(std::ostream& os, const QSize& s)
{
    return os << s.width() << 'x' << s.height();
}

// GoogleTest looks up PrintTo to print these values in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s;
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << list;
}
