/*
 * Reads the model's test-limits JSON array and hands each test that takes limits its entry through
 * CalTest::loadLimits. load first counts the distinct limits names needed, then reads the file
 * within largestFile, parses it and checks every entry's texts before any test is touched. After
 * that it checks the entry count and, test by test, finds the first entry of the test's name,
 * checks its numbers and passes it on. The first failure is logged and stops the loop.
 */
#include "session/TestLimitsFile.h"

#include "core/LogCategories.h"
#include "core/Paths.h"
#include "core/ReadBounds.h"
#include "session/CalTest.h"
#include "session/SessionCatalogue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtDebug>

#include <cmath>

namespace {

bool takesLimits(const CalTest* test)
{
    // Null pointers and tests with no limits are skipped both when counting and when loading, so
    // they never need an entry.
    return test != nullptr && test->nLimits > 0;
}

// The index of the first entry of that name, -1 when there is none; later entries of the same
// name are never consulted.
int firstEntryNamed(const QJsonArray& entries, const QString& name)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).toObject().value(QLatin1String("name")).toString() == name)
            return i;
    }
    return -1;
}

// Why the entry's limits cannot be taken: a limit (or the "post_rev_l" some receivers add) that
// is not a number within largestLimit of 0; empty when they can.
QString refusedLimits(const QJsonObject& entry)
{
    const auto sound = [](const QJsonValue& value) {
        // isDouble holds for any JSON number, whole ones included; a quoted "5", a boolean or null
        // fails, so the entry is refused rather than read as 0.
        return value.isDouble() && std::fabs(value.toDouble()) <= TestLimitsFile::largestLimit;
    };
    const QString name = entry.value(QLatin1String("name")).toString();
    const QString range = QStringLiteral("is not a number from -%1 to %1")
                              .arg(TestLimitsFile::largestLimit, 0, 'f', 0);
    // A missing or non-array "limits" gives an empty array, so nothing is refused here and the
    // entry goes on to loadLimits.
    const QJsonArray limits = entry.value(QLatin1String("limits")).toArray();
    for (int i = 0; i < limits.size(); ++i) {
        if (!sound(limits.at(i)))
            return QStringLiteral("\"%1\" limit %2 %3").arg(name).arg(i + 1).arg(range);
    }
    const auto postRev = entry.constFind(QLatin1String("post_rev_l"));
    // post_rev_l is optional and checked only when the key is present.
    if (postRev != entry.constEnd() && !sound(*postRev))
        return QStringLiteral("\"%1\" post_rev_l %2").arg(name, range);
    return QString();
}

// Why the entries cannot be taken at all: a "name" or "meaning" text longer than longestText;
// empty when they can.
QString refusedTexts(const QJsonArray& entries)
{
    static const char* const kTexts[] = {"name", "meaning"};
    // Every entry is checked, not only those some test will use, so one overlong text anywhere
    // refuses the whole file.
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        for (const char* key : kTexts) {
            // A missing or non-string value reads as an empty string of length 0 and passes.
            const qint64 length = entry.value(QLatin1String(key)).toString().size();
            if (length > TestLimitsFile::longestText)
                return ReadBounds::textTooLong(
                    QStringLiteral("entry %1 \"%2\"").arg(i + 1).arg(QLatin1String(key)), length,
                    TestLimitsFile::longestText);
        }
    }
    return QString();
}

void logRefusedLimitsFile(const QFile& file, const QString& reason)
{
    qWarning().noquote() << "Test limits file" << QDir::toNativeSeparators(file.fileName())
                         << "refused:" << reason;
}

} // namespace

QString TestLimitsFile::path(DeviceName kind)
{
    return Paths::testLimitsFolder() + SessionCatalogue::limitsFileName(kind);
}

int TestLimitsFile::limitedTestCount(const QList<CalTest*>& tests)
{
    // A set makes tests that share a name count once: tests named "Gain", "Gain" and "Noise" need
    // 2 entries.
    QSet<QString> names;
    for (const CalTest* test : tests) {
        if (takesLimits(test))
            names.insert(test->limitsName);
    }
    return names.size();
}

bool TestLimitsFile::load(const QList<CalTest*>& tests, DeviceName kind)
{
    const int needed = limitedTestCount(tests);
    if (needed < 1)
        return true;

    QFile file(path(kind));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSession, "Couldn't open test limits file.");
        return false;
    }
    QByteArray bytes;
    if (!ReadBounds::readAll(file, largestFile, &bytes)) {
        logRefusedLimitsFile(file,
                             ReadBounds::fileTooLarge(QStringLiteral("the file"), largestFile));
        return false;
    }
    // Not valid JSON, or not an array at the top: no entries, which the count check reports.
    const QJsonArray entries = QJsonDocument::fromJson(bytes).array();
    const QString tooLong = refusedTexts(entries);
    if (!tooLong.isEmpty()) {
        logRefusedLimitsFile(file, tooLong);
        return false;
    }
    // A quick check only: the size counts every element, including duplicates and unrelated names,
    // so passing it does not prove each name is present; the lookup below decides that.
    if (entries.size() < needed) {
        qCWarning(lcSession, "Test limits file contains too few tests.");
        return false;
    }

    for (CalTest* test : tests) {
        if (!takesLimits(test))
            continue;
        // Tests that share a name are each handed the same first entry.
        const int entry = firstEntryNamed(entries, test->limitsName);
        if (entry < 0) {
            qCWarning(lcSession, "Some test limits not found in file.");
            return false;
        }
        const QString refused = refusedLimits(entries.at(entry).toObject());
        if (!refused.isEmpty()) {
            logRefusedLimitsFile(file, refused);
            return false;
        }
        // loadLimits runs only after the entry's numbers passed refusedLimits; if it fails, tests
        // handled earlier keep their limits.
        if (!test->loadLimits(entries.at(entry).toObject())) {
            qCWarning(lcSession, "Test limits failed to load from file.");
            return false;
        }
    }
    return true;
}
