#include "equipment/PassiveDeviceFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace PassiveDeviceFile {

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

PassiveDevice itemFromJson(const QJsonObject& object)
{
    PassiveDevice item;
    item.model = object.value(QStringLiteral("modelString")).toString();
    item.serial = object.value(QStringLiteral("serialString")).toString();
    item.calDate =
        QDate::fromString(object.value(QStringLiteral("calDate")).toString(), Qt::TextDate);
    item.noCalRequired = object.value(QStringLiteral("noCalRequired")).toBool(false);
    return item;
}

QJsonObject itemToJson(const PassiveDevice& item)
{
    QJsonObject object;
    object.insert(QStringLiteral("modelString"), item.model);
    object.insert(QStringLiteral("serialString"), item.serial);
    // An invalid date gives an empty text.
    object.insert(QStringLiteral("calDate"), item.calDate.toString(Qt::TextDate));
    object.insert(QStringLiteral("noCalRequired"), item.noCalRequired);
    return object;
}

bool sameItem(const PassiveDevice& a, const PassiveDevice& b)
{
    return a.model == b.model && a.serial == b.serial && a.calDate == b.calDate &&
           a.noCalRequired == b.noCalRequired;
}

} // namespace PassiveDeviceFile
