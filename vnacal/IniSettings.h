// The settings store on one INI file, with the encodings the network analyzer's files give
// vectors and lists: complex vectors as little-endian float pairs, real vectors as little-endian
// doubles, int lists as arrays keyed by the element index.
#pragma once

#include "vnacal/Trace.h"

#include <QDateTime>
#include <QList>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVector>

#include <limits>

namespace vnacal {

class IniSettings
{
public:
    // An array that claims more entries than this is corrupt and reads as empty: its count must
    // not drive unbounded reading.
    static constexpr int maxArrayEntries = 65536;

    // A write lock left empty beside the file (see removeAbandonedLock) is removed first.
    explicit IniSettings(const QString& fileName);
    // A store on a file from outside, which the store would parse whole as it opens: a file of
    // more than maxFileBytes is not parsed. The store then holds nothing, writes nowhere, and
    // its first refusal is "<file> is larger than <bound>".
    IniSettings(const QString& fileName, qint64 maxFileBytes);
    ~IniSettings();
    IniSettings(const IniSettings&) = delete;
    IniSettings& operator=(const IniSettings&) = delete;

    // The file name without its folder and without everything from its first '.'.
    QString baseName() const;
    QString fileName() const { return m_fileRefused ? m_refusedFileName : m_settings.fileName(); }

    void beginGroup(const QString& prefix) { m_settings.beginGroup(prefix); }
    void endGroup() { m_settings.endGroup(); }
    // The array's count; 0, refused, for a count that is no whole number, negative or above
    // maxArrayEntries.
    int beginReadArray(const QString& prefix);
    void beginWriteArray(const QString& prefix, int size = -1)
    {
        m_settings.beginWriteArray(prefix, size);
    }
    void setArrayIndex(int i) { m_settings.setArrayIndex(i); }
    void endArray() { m_settings.endArray(); }
    void clear() { m_settings.clear(); }
    void sync();
    QSettings::Status status() const { return m_settings.status(); }

    bool contains(const QString& key) const { return m_settings.contains(key); }
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const
    {
        return m_settings.value(key, defaultValue);
    }
    void setValue(const QString& key, const QVariant& value) { m_settings.setValue(key, value); }

    // Scalar readers: a missing key keeps `value`; a present value that does not convert gives
    // false, an empty text or a null date-time. A number that is not finite, or an int that is
    // no whole number or outside [lowest, highest], is refused and keeps `value`.
    void readDouble(const QString& key, double& value);
    void readInt(const QString& key, int& value, int lowest = std::numeric_limits<int>::min(),
                 int highest = std::numeric_limits<int>::max());
    void readBool(const QString& key, bool& value) const;
    // A text of more than maxLength characters is refused and keeps `value`.
    void readString(const QString& key, QString& value,
                    int maxLength = std::numeric_limits<int>::max());
    // Takes the store's own date-time notation and ISO 8601 text.
    void readDateTime(const QString& key, QDateTime& value) const;

    // Vector readers: a missing or empty value keeps `v`; otherwise `v` becomes the whole 8-byte
    // values the byte array holds (a shorter tail is ignored). A value that is not finite
    // refuses the vector, which keeps `v`.
    void readDoubleVector(const QString& key, QVector<double>& v);
    void readComplexVector(const QString& key, Trace& v);
    // Replaces `list` by the array `key`, element i under the key "i"; an element that is no
    // whole number, or a refused count, refuses the list, which keeps `list`.
    void readIntList(const QString& key, QList<int>& list);

    // What the readers refused: their count, and the first as "<group>/<key> <why>" (empty
    // while none was). A file with a refused value is a damaged file: its readers report it.
    int refusalCount() const { return m_refusals; }
    QString firstRefusal() const { return m_firstRefusal; }
    // Refuses the key of the current group for the reason given ("is not a known type").
    void refuse(const QString& key, const QString& why);
    // The refusals for a bound (the file's size, a text's length), counted among the others
    // too: a reader changes nothing at all for a file with one of these.
    bool fileRefused() const { return m_fileRefused; }
    int boundRefusalCount() const { return m_boundRefusals; }

    void writeDoubleVector(const QString& key, const QVector<double>& v);
    // Values are rounded to single precision.
    void writeComplexVector(const QString& key, const Trace& v);
    void writeIntList(const QString& key, const QList<int>& list);

    // The store guards each write with "<file>.lock" holding the writer's process id. A writer
    // killed between creating the lock and writing its id leaves the lock empty, and the next
    // write would wait 30 s for it. An empty lock older than abandonedLockMs is removed (one
    // younger is waited for until it is that old, unless its writer fills or removes it first);
    // true when one was removed. A lock that names a process no longer running the store takes
    // over by itself.
    static constexpr int abandonedLockMs = 1000;
    static bool removeAbandonedLock(const QString& fileName);

private:
    // "<group>/<key>" of the current group.
    QString keyPath(const QString& key) const;
    void noteRefusal(const QString& text);

    // Set before the store is made: a refused file is never handed to it.
    bool m_fileRefused = false;
    QString m_refusedFileName;
    QSettings m_settings;
    int m_refusals = 0;
    int m_boundRefusals = 0;
    QString m_firstRefusal;
};

// True for a one-port Touchstone file name: suffix "s1p" in any case.
bool isOnePortFile(const QString& path);

} // namespace vnacal
