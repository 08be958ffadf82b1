/*
 * Checks the bounded reads and their messages. A device is read whole only when it holds no more
 * than the bound, and each message states the bound in readable units.
 */
#include "core/ReadBounds.h"

#include <QBuffer>
#include <gtest/gtest.h>

TEST(ReadBounds, ReadsUpToTheBoundAndRefusesOneByteMore)
{
    struct Case
    {
        int size;
        bool read;
    } cases[] = {{0, true}, {99, true}, {100, true}, {101, false}, {5000, false}};
    for (const Case& c : cases) {
        QByteArray content(c.size, 'x');
        QBuffer buffer(&content);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        QByteArray bytes("left over");
        // A refused read leaves bytes empty rather than holding the earlier "left over" or a
        // partial read. Exactly 100 bytes at a 100-byte bound still read.
        EXPECT_EQ(ReadBounds::readAll(buffer, 100, &bytes), c.read) << c.size;
        EXPECT_EQ(bytes, c.read ? content : QByteArray()) << c.size;
    }
}

TEST(ReadBounds, MessagesNameTheBound)
{
    EXPECT_EQ(ReadBounds::bytesText(16 * 1024 * 1024), QStringLiteral("16 MB"));
    EXPECT_EQ(ReadBounds::bytesText(512 * 1024), QStringLiteral("512 kB"));
    EXPECT_EQ(ReadBounds::bytesText(1000), QStringLiteral("1,000 bytes"));
    EXPECT_EQ(ReadBounds::fileTooLarge(QStringLiteral("the file"), 64 * 1024 * 1024),
              QStringLiteral("the file is larger than 64 MB"));
    EXPECT_EQ(ReadBounds::textTooLong(QStringLiteral("facility.notes"), 52428800, 1000000),
              QStringLiteral("facility.notes holds 52,428,800 characters; at most 1,000,000 are "
                             "read"));
}
