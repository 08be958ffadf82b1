// The stored passive-equipment lists, "passiveDevices.json" in the application-data folder: one
// JSON object whose members are the lists, each an array of items.
#pragma once

#include "instruments/PassiveDevice.h"

#include <QJsonObject>
#include <QLocale>
#include <QString>

namespace PassiveDeviceFile {

QString fileName();

enum class ReadStatus
{
    Read,       // the file parsed; lists holds its top-level object
    Absent,     // no file yet
    Unreadable, // the file is there but cannot be opened, or is larger than largestFile
    Corrupt,    // the file is not a JSON object, or a list in it cannot be taken
};

// The longest model, serial or date text an item may hold.
constexpr int longestText = 256;
// The largest file read. A station writes some 130 bytes an item, and at most some 2.4 kB with
// every text at longestText: a megabyte holds some 8,000 usual items or 400 of the longest, far
// more than any lab keeps, and even 45,000 of the shortest are read and listed in a third of a
// second.
constexpr qint64 largestFile = 1024 * 1024;

struct ReadResult
{
    ReadStatus status = ReadStatus::Absent;
    QJsonObject lists;
    QString error; // what went wrong, for Unreadable and Corrupt
};

ReadResult read(const QString& path);
// Writes the object indented, replacing the file only once the whole text is on disk; false
// with the reason when the file could not be written.
bool write(const QString& path, const QJsonObject& lists, QString* error);

// The due date as every station writes it, whatever the operator's language: the form an English
// station has always written ("Mon Mar 4 2030"); empty for an invalid date.
QString dateText(const QDate& date);
// Reads that form first, then the form `locale` writes (older files hold the date in the
// language of the station that wrote them); an invalid date when neither reads.
QDate readDate(const QString& text, const QLocale& locale = QLocale());

// One item of a list; a missing member reads as empty text, an invalid date or false. A due
// date that does not read is kept as text in unreadCalDate and written back as it was.
PassiveDevice itemFromJson(const QJsonObject& object, const QLocale& locale = QLocale());
QJsonObject itemToJson(const PassiveDevice& item);

// The same item in all its fields.
bool sameItem(const PassiveDevice& a, const PassiveDevice& b);

} // namespace PassiveDeviceFile
