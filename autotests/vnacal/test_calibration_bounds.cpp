// Calibration files past their bounds, read as the factory calibration reads them: refused with
// the field (or file) and the bound named, and the record left as it was.
#include "FixtureListing.h"
#include "WarningLog.h"

#include "vnacal/Calibration.h"
#include "vnacal/IniSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vnacal;

namespace {

QByteArray fixtureBytes(const QString& name)
{
    QFile file(fixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `bytes` with its line `key=...` given a value of `length` characters.
QByteArray withText(QByteArray bytes, const QByteArray& key, int length)
{
    // The match includes the preceding newline, so the key must start a line and end at "="; the
    // +1 steps past that newline. For "\nCalKitName=Bench\n", start lands on the C and end on the
    // next newline, so the line becomes CalKitName= followed by `length` x's.
    const int start = bytes.indexOf("\n" + key + "=") + 1;
    const int end = bytes.indexOf('\n', start);
    bytes.replace(start, end - start, key + "=" + QByteArray(length, 'x'));
    return bytes;
}

// `bytes` grown to `size` bytes by a group the reader never looks at.
QByteArray paddedTo(QByteArray bytes, qint64 size)
{
    // The group header takes 13 bytes and one byte is kept back for the closing newline, so the
    // result is exactly `size` long. A 100-byte input padded to 200 gets 86 p's.
    bytes += "\n[Padding]\nx=";
    bytes += QByteArray(int(size - bytes.size() - 1), 'p');
    bytes += '\n';
    return bytes;
}

// The outcome of one load: whether the record took the file, and the message it gave when it did
// not.
struct Loaded
{
    bool ok = false;
    QString error;
};

// As FactoryCalibration::load reads its file.
Loaded load(Calibration& calibration, const QString& path)
{
    // The settings reader gets the record's own byte cap, and any refusal message comes back
    // through the pointer into `result.error`.
    IniSettings settings(path, Calibration::maxFileBytes);
    Loaded result;
    result.ok = calibration.load(settings, &result.error);
    return result;
}

const QByteArray kCalKitName = "CalKitName";
const QByteArray kKitDescription = "CalKit\\Description";
const QByteArray kStandardDescription = "CalKit\\Standards\\1\\Description";
const QByteArray kDataFileName = "CalKit\\Standards\\5\\DataFileName";

TEST(CalibrationFileBounds, AFileOrTextPastItsBoundIsRefusedAndChangesNothing)
{
    const QByteArray solt = fixtureBytes(QStringLiteral("solt.cal.ini"));
    ASSERT_FALSE(solt.isEmpty());
    // Each bounded text is set to exactly its limit. Padding comes last because every edit above
    // changes the file's length, so the file ends up at the size cap and every field at its limit.
    QByteArray atBounds = solt;
    atBounds = withText(atBounds, kCalKitName, Calibration::maxKitNameLength);
    atBounds = withText(atBounds, kKitDescription, CalKit::maxDescriptionLength);
    atBounds = withText(atBounds, kStandardDescription, CalKit::maxDescriptionLength);
    atBounds = withText(atBounds, kDataFileName, CalKit::maxFileNameLength);
    atBounds = paddedTo(atBounds, Calibration::maxFileBytes);

    // A file of its own per case: the store keeps what it read of a file by name.
    QTemporaryDir dir;
    int files = 0;
    // Each call gives a new name (1.cal.ini, 2.cal.ini and so on), so no case reads what the store
    // kept from an earlier file.
    const auto nextPath = [&] { return dir.filePath(QStringLiteral("%1.cal.ini").arg(++files)); };
    // %1 is the field's path with slashes, and %2 and %3 are the counts as the message writes
    // them, with thousands separators.
    const QString inNotes = QStringLiteral("Invalid value: Calibration/%1 holds %2 characters; at "
                                           "most %3 are read");
    const struct
    {
        const char* what;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"a file one byte past its bound", atBounds + '\n',
         QStringLiteral("Calibration file <file> is larger than 64 MB")},
        {"the kit's name", withText(solt, kCalKitName, Calibration::maxKitNameLength + 1),
         inNotes.arg("CalKitName", "4,097", "4,096")},
        {"the kit's description", withText(solt, kKitDescription, CalKit::maxDescriptionLength + 1),
         inNotes.arg("CalKit/Description", "65,537", "65,536")},
        {"a standard's description",
         withText(solt, kStandardDescription, CalKit::maxDescriptionLength + 1),
         inNotes.arg("CalKit/Standards/1/Description", "65,537", "65,536")},
        {"a data standard's file name",
         withText(solt, kDataFileName, CalKit::maxFileNameLength + 1),
         inNotes.arg("CalKit/Standards/5/DataFileName", "4,097", "4,096")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Calibration calibration;
        // A different fixture is loaded first, so the record holds content whose survival of the
        // failed load can be checked.
        ASSERT_TRUE(load(calibration, fixturePath(QStringLiteral("sol.cal.ini"))).ok);
        const Listing before = listRecord(calibration, true, QString());

        const QString path = nextPath();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        WarningLog log;
        const Loaded result = load(calibration, path);
        EXPECT_FALSE(result.ok);
        // The message names the file with the platform's separators, so the placeholder is
        // replaced with the native form of the path.
        EXPECT_EQ(result.error, QString(c.error).replace(QStringLiteral("<file>"),
                                                         QDir::toNativeSeparators(path)));
        // An empty list of differences means the refused file left the record as the earlier load
        // made it.
        EXPECT_EQ(listingDifferences(before, listRecord(calibration, true, QString())),
                  QStringList());
    }

    // Everything at its bound is read.
    const QString path = nextPath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(atBounds), Calibration::maxFileBytes);
    file.close();
    Calibration calibration;
    const Loaded result = load(calibration, path);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(calibration.calKit.name.size(), Calibration::maxKitNameLength);
    EXPECT_EQ(calibration.calKit.Description.size(), CalKit::maxDescriptionLength);
    // Indices 0 and 4 are the keys Standards\1 and Standards\5, because the keys count from one.
    ASSERT_EQ(calibration.calKit.standards.size(), 7);
    EXPECT_EQ(calibration.calKit.standards[0].Description.size(), CalKit::maxDescriptionLength);
    EXPECT_EQ(calibration.calKit.standards[4].DataFileName.size(), CalKit::maxFileNameLength);
    EXPECT_EQ(calibration.stimulus.SweepPoints, 201);
}

} // namespace
