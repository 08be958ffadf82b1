#include "equipment/PassiveDeviceFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace PassiveDeviceFile {

namespace {

const QString kDateFormat = QStringLiteral("ddd MMM d yyyy");

} // namespace

QString fileName()
{
    return QStringLiteral("passiveDevices.json");
}

ReadResult read(const QString& path)
{
    ReadResult result;
    QFile file(path);
    if (!file.exists()) {
        result.status = ReadStatus::Absent;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ReadStatus::Unreadable;
        result.error = file.errorString();
        return result;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.status = ReadStatus::Corrupt;
        result.error = parseError.errorString() + QStringLiteral(" at offset ") +
                       QString::number(parseError.offset);
        return result;
    }
    if (!document.isObject()) {
        result.status = ReadStatus::Corrupt;
        result.error = QStringLiteral("the file holds no JSON object");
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
    const QString trimmed = text.trimmed();
    const QDate english = QLocale::c().toDate(trimmed, kDateFormat);
    return english.isValid() ? english : locale.toDate(trimmed, kDateFormat);
}

PassiveDevice itemFromJson(const QJsonObject& object, const QLocale& locale)
{
    PassiveDevice item;
    item.model = object.value(QStringLiteral("modelString")).toString();
    item.serial = object.value(QStringLiteral("serialString")).toString();
    const QString date = object.value(QStringLiteral("calDate")).toString();
    item.calDate = readDate(date, locale);
    if (!item.calDate.isValid() && !date.trimmed().isEmpty())
        item.unreadCalDate = date;
    item.noCalRequired = object.value(QStringLiteral("noCalRequired")).toBool(false);
    return item;
}

QJsonObject itemToJson(const PassiveDevice& item)
{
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
    return a.model == b.model && a.serial == b.serial && a.calDate == b.calDate &&
           a.noCalRequired == b.noCalRequired && a.unreadCalDate == b.unreadCalDate;
}

} // namespace PassiveDeviceFile
