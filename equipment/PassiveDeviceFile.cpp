/*
 * Reads, checks and writes the stored passive-equipment lists, and converts single items between
 * JSON and PassiveDevice. read runs its checks in a fixed order: the file exists, opens, fits in
 * largestFile, parses, holds an object, and every known list passes refusedLists. Only when all
 * pass does it hand back the object, so callers can take each list's members as the right types.
 * Dates are always written in the C locale's form and read in that form first. A date that reads
 * in no form survives a read and a write as its original text.
 */
#include "equipment/PassiveDeviceFile.h"

#include "core/ReadBounds.h"
#include "core/StandardType.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSet>

namespace PassiveDeviceFile {

namespace {

// Qt date format of a short weekday name, the month name, the day without a leading zero and a
// four-digit year; both the writer and the readers use it.
const QString kDateFormat = QStringLiteral("ddd MMM d yyyy");

// Why the lists cannot be taken: a list that is no array, an item that is no object, a text
// member that is no text or longer than longestText, a flag that is no flag; empty when they
// can. Members and lists of other names are not looked at.
QString refusedLists(const QJsonObject& lists)
{
    static const char* const kTexts[] = {"modelString", "serialString", "calDate"};
    // Several standard types can share one list key, and the set makes each list be checked only
    // once however many types name it.
    QSet<QString> checked;
    for (int i = kFirstPassiveStandard; i < kStandardTypeCount; ++i) {
        const QString key = standardTypeListKey(StandardType(i));
        if (checked.contains(key) || !lists.contains(key))
            continue;
        checked.insert(key);
        const QJsonValue list = lists.value(key);
        if (!list.isArray())
            return QStringLiteral("\"%1\" is not a list").arg(key);
        const QJsonArray items = list.toArray();
        for (int n = 0; n < items.size(); ++n) {
            // Items are counted from 1 in the message, so a list's first item is reported as item
            // 1.
            const QString where = QStringLiteral("\"%1\" item %2").arg(key).arg(n + 1);
            if (!items.at(n).isObject())
                return where + QStringLiteral(" is not an item");
            const QJsonObject item = items.at(n).toObject();
            for (const char* name : kTexts) {
                const auto member = item.constFind(QLatin1String(name));
                // A missing text member is allowed and later reads as empty; only a present one is
                // checked, its length counted in QString units, so 256 passes and 257 is refused.
                if (member != item.constEnd() &&
                    (!member->isString() || member->toString().size() > longestText))
                    return where + QStringLiteral(": \"%1\" is not a text of at most %2 characters")
                                       .arg(QLatin1String(name))
                                       .arg(longestText);
            }
            const auto flag = item.constFind(QLatin1String("noCalRequired"));
            if (flag != item.constEnd() && !flag->isBool())
                return where + QStringLiteral(": \"noCalRequired\" is not true or false");
        }
    }
    return QString();
}

} // namespace

QString fileName()
{
    return QStringLiteral("passiveDevices.json");
}

ReadResult read(const QString& path)
{
    ReadResult result;
    QFile file(path);
    // A missing file is not an error: callers get Absent, an empty lists object and no error text.
    if (!file.exists()) {
        result.status = ReadStatus::Absent;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ReadStatus::Unreadable;
        result.error = file.errorString();
        return result;
    }
    QByteArray bytes;
    // A file over largestFile is refused before any parsing and reported as Unreadable rather than
    // Corrupt.
    if (!ReadBounds::readAll(file, largestFile, &bytes)) {
        result.status = ReadStatus::Unreadable;
        result.error = ReadBounds::fileTooLarge(QStringLiteral("the file"), largestFile);
        return result;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.status = ReadStatus::Corrupt;
        // The offset is the position in the read bytes where the parser stopped.
        result.error = parseError.errorString() + QStringLiteral(" at offset ") +
                       QString::number(parseError.offset);
        return result;
    }
    if (!document.isObject()) {
        result.status = ReadStatus::Corrupt;
        result.error = QStringLiteral("the file holds no JSON object");
        return result;
    }
    // Only the lists named by the standard types are checked; any other member passes through
    // untouched in lists.
    const QString refused = refusedLists(document.object());
    if (!refused.isEmpty()) {
        result.status = ReadStatus::Corrupt;
        result.error = refused;
        return result;
    }
    result.status = ReadStatus::Read;
    result.lists = document.object();
    return result;
}

bool write(const QString& path, const QJsonObject& lists, QString* error)
{
    QSaveFile file(path);
    const QByteArray text = QJsonDocument(lists).toJson(QJsonDocument::Indented);
    // The checks short-circuit: a failed open or a short write skips commit, and an uncommitted
    // QSaveFile leaves the existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error != nullptr)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString dateText(const QDate& date)
{
    return date.isValid() ? QLocale::c().toString(date, kDateFormat) : QString();
}

QDate readDate(const QString& text, const QLocale& locale)
{
    // Trimming lets a date with stray spaces read; blank text is invalid in both tries.
    const QString trimmed = text.trimmed();
    const QDate english = QLocale::c().toDate(trimmed, kDateFormat);
    // Trying the C form first makes a file with English names read the same on every station; the
    // reader's locale is only a fallback.
    return english.isValid() ? english : locale.toDate(trimmed, kDateFormat);
}

PassiveDevice itemFromJson(const QJsonObject& object, const QLocale& locale)
{
    PassiveDevice item;
    item.model = object.value(QStringLiteral("modelString")).toString();
    item.serial = object.value(QStringLiteral("serialString")).toString();
    const QString date = object.value(QStringLiteral("calDate")).toString();
    item.calDate = readDate(date, locale);
    // Blank text just means no date. Other text that does not read is kept: "soon" gives an
    // invalid calDate and an unreadCalDate of "soon", which itemToJson writes back unchanged.
    if (!item.calDate.isValid() && !date.trimmed().isEmpty())
        item.unreadCalDate = date;
    item.noCalRequired = object.value(QStringLiteral("noCalRequired")).toBool(false);
    return item;
}

QJsonObject itemToJson(const PassiveDevice& item)
{
    // All four members are always written, even empty texts and false.
    QJsonObject object;
    object.insert(QStringLiteral("modelString"), item.model);
    object.insert(QStringLiteral("serialString"), item.serial);
    // An invalid date gives an empty text, or the text that could not be read.
    object.insert(QStringLiteral("calDate"),
                  item.calDate.isValid() ? dateText(item.calDate) : item.unreadCalDate);
    object.insert(QStringLiteral("noCalRequired"), item.noCalRequired);
    return object;
}

bool sameItem(const PassiveDevice& a, const PassiveDevice& b)
{
    // unreadCalDate is compared too, so two items whose dates both failed to read still differ
    // when their kept texts differ.
    return a.model == b.model && a.serial == b.serial && a.calDate == b.calDate &&
           a.noCalRequired == b.noCalRequired && a.unreadCalDate == b.unreadCalDate;
}

} // namespace PassiveDeviceFile
