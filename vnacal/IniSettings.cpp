/*
 * Wraps a QSettings INI store so that each reader checks a value before it overwrites the caller's
 * variable, and keeps the caller's value when the key is missing or the value is refused. Every
 * refusal is counted, and the first one is kept as text. Vectors are packed as 8-byte
 * little-endian records in one byte array: a whole double, or a complex point as two floats. The
 * bounded constructor measures the file before m_settings is built, which relies on m_fileRefused
 * and m_refusedFileName being declared ahead of m_settings. On a file that was not refused,
 * opening, sync and destruction each first clear an empty lock file left beside it.
 */
#include "vnacal/IniSettings.h"

#include "core/ReadBounds.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vnacal {

namespace {

// Each stored vector element takes 8 bytes, so a record's offset is its index times 8.
constexpr int kValueBytes = 8;

// Reads a little-endian 32-bit word and copies its bits into a float, so the result is the same on
// any host byte order.
float floatAt(const char* bytes)
{
    const quint32 word = qFromLittleEndian<quint32>(bytes);
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The inverse of floatAt: a float's bits are written as a little-endian word.
void putFloat(char* bytes, float value)
{
    quint32 word = 0;
    std::memcpy(&word, &value, sizeof word);
    qToLittleEndian(word, bytes);
}

const QString kNotFinite = QStringLiteral("is not a finite number");

// QFileInfo gives size 0 for a file that does not exist, so a missing file passes any non-negative
// bound and opens as an empty store.
bool iniFileLargerThan(const QString& fileName, qint64 maxFileBytes)
{
    return QFileInfo(fileName).size() > maxFileBytes;
}

} // namespace

IniSettings::IniSettings(const QString& fileName) : m_settings(fileName, QSettings::IniFormat)
{
    removeAbandonedLock(fileName);
}

// A store on no file at all reads as empty and fails its writes.
IniSettings::IniSettings(const QString& fileName, qint64 maxFileBytes)
    : m_fileRefused(iniFileLargerThan(fileName, maxFileBytes)),
      m_refusedFileName(m_fileRefused ? QFileInfo(fileName).absoluteFilePath() : QString()),
      m_settings(m_fileRefused ? QString() : fileName, QSettings::IniFormat)
{
    // m_settings was built on an empty name, so it holds nothing. The refusal is counted both as a
    // bound refusal and among all refusals: refusalCount() becomes 1 and firstRefusal() names the
    // file.
    if (m_fileRefused) {
        ++m_boundRefusals;
        noteRefusal(
            ReadBounds::fileTooLarge(QDir::toNativeSeparators(m_refusedFileName), maxFileBytes));
        // Returns before the lock step, so a refused file is never touched.
        return;
    }
    removeAbandonedLock(fileName);
}

// The destructor body runs before the member m_settings is destroyed and writes its pending
// changes, so the lock is cleared just ahead of that write.
IniSettings::~IniSettings()
{
    // The store writes what is left unsaved when it is destroyed.
    if (!m_fileRefused)
        removeAbandonedLock(m_settings.fileName());
}

void IniSettings::sync()
{
    // The lock is cleared before m_settings.sync() so that the write does not wait on an empty
    // lock.
    if (!m_fileRefused)
        removeAbandonedLock(m_settings.fileName());
    m_settings.sync();
}

// Polls until the lock is gone, filled by its writer, or old enough to remove. It returns false at
// once when there is no lock or the lock has content, so a live writer's lock is never deleted.
// The call can block its caller for about abandonedLockMs.
bool IniSettings::removeAbandonedLock(const QString& fileName)
{
    const QString lockName = fileName + QStringLiteral(".lock");
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QFileInfo lock(lockName);
        if (!lock.exists() || lock.size() != 0)
            return false;
        // A lock dated ahead of the clock is as old as the time waited for it.
        const qint64 age =
            std::max(lock.lastModified().msecsTo(QDateTime::currentDateTime()), waited.elapsed());
        if (age >= abandonedLockMs)
            return QFile::remove(lockName);
        // Sleeps for the time still missing, clamped to 10-100 ms. For example, age 200 sleeps 100
        // ms (800 clamped), age 950 sleeps 50 ms, and age 995 sleeps 10 ms.
        QThread::msleep(std::clamp<unsigned long>(abandonedLockMs - age, 10, 100));
    }
}

QString IniSettings::baseName() const
{
    return QFileInfo(fileName()).baseName();
}

void IniSettings::noteRefusal(const QString& text)
{
    // The post-increment is 0 only on the first refusal, so later texts never replace the first
    // one.
    if (m_refusals++ == 0)
        m_firstRefusal = text;
}

// For example, group "Stimulus" with key "IFBW" gives "Stimulus/IFBW"; outside any group the key
// stands alone.
QString IniSettings::keyPath(const QString& key) const
{
    const QString group = m_settings.group();
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
}

void IniSettings::refuse(const QString& key, const QString& why)
{
    noteRefusal(keyPath(key) + QLatin1Char(' ') + why);
}

int IniSettings::beginReadArray(const QString& prefix)
{
    // The store reads a count that is no int as 0: it is looked at here first.
    const QString sizeKey = prefix + QStringLiteral("/size");
    bool whole = true;
    const qlonglong stored =
        m_settings.contains(sizeKey) ? m_settings.value(sizeKey).toLongLong(&whole) : 0;
    const int count = m_settings.beginReadArray(prefix);
    // The array is entered even when the count is refused, so callers must still call endArray().
    // For example, a size of "-3" or "abc" is refused and returns 0, and a missing size is stored
    // as 0 and not refused.
    if (!whole || stored < 0 || stored > maxArrayEntries) {
        refuse(QStringLiteral("size"),
               QStringLiteral("is not a count from 0 to %1").arg(maxArrayEntries));
        return 0;
    }
    return count;
}

void IniSettings::readDouble(const QString& key, double& value)
{
    if (!m_settings.contains(key))
        return;
    bool ok = false;
    const double read = m_settings.value(key).toDouble(&ok);
    // The text "nan" or "inf" may convert without error, so finiteness is checked separately from
    // ok.
    if (!ok || !std::isfinite(read)) {
        refuse(key, kNotFinite);
        return;
    }
    value = read;
}

void IniSettings::readInt(const QString& key, int& value, int lowest, int highest)
{
    if (!m_settings.contains(key))
        return;
    bool ok = false;
    const int read = m_settings.value(key).toInt(&ok);
    // For example, SweepPoints read with bounds 1 and 100001 and stored as 0 is refused as "not a
    // whole number from 1 to 100001". Only the full int range drops the bounds from the message.
    if (!ok || read < lowest || read > highest) {
        const bool anyInt =
            lowest == std::numeric_limits<int>::min() && highest == std::numeric_limits<int>::max();
        refuse(
            key,
            anyInt
                ? QStringLiteral("is not a whole number")
                : QStringLiteral("is not a whole number from %1 to %2").arg(lowest).arg(highest));
        return;
    }
    value = read;
}

// Nothing is refused here: QVariant::toBool decides any stored text.
void IniSettings::readBool(const QString& key, bool& value) const
{
    if (m_settings.contains(key))
        value = m_settings.value(key).toBool();
}

void IniSettings::readString(const QString& key, QString& value, int maxLength)
{
    if (!m_settings.contains(key))
        return;
    const QVariant read = m_settings.value(key);
    // A value that does not convert to text reads as an empty string.
    QString text = read.canConvert<QString>() ? read.toString() : QString();
    // A text that is too long is a bound refusal and is also counted among all refusals.
    if (text.size() > maxLength) {
        ++m_boundRefusals;
        noteRefusal(ReadBounds::textTooLong(keyPath(key), text.size(), maxLength));
        return;
    }
    value = std::move(text);
}

void IniSettings::readDateTime(const QString& key, QDateTime& value) const
{
    if (!m_settings.contains(key))
        return;
    const QVariant read = m_settings.value(key);
    // Nothing is refused here: text that does not parse gives a null date-time, and that null
    // replaces value.
    if (read.type() == QVariant::DateTime)
        value = read.toDateTime();
    else if (read.canConvert<QString>())
        value = QDateTime::fromString(read.toString(), Qt::ISODateWithMs);
    else
        value = QDateTime();
}

void IniSettings::readDoubleVector(const QString& key, QVector<double>& v)
{
    if (!m_settings.contains(key))
        return;
    const QByteArray bytes = m_settings.value(key).toByteArray();
    if (bytes.isEmpty())
        return;
    // The division drops a partial tail; for example, 20 bytes give 2 values and the last 4 bytes
    // are ignored.
    QVector<double> read(bytes.size() / kValueBytes);
    for (int i = 0; i < read.size(); ++i) {
        const quint64 word = qFromLittleEndian<quint64>(bytes.constData() + i * kValueBytes);
        std::memcpy(&read[i], &word, sizeof word);
        if (!std::isfinite(read[i])) {
            refuse(key, QStringLiteral("holds a value that is not a finite number"));
            return;
        }
    }
    // v is assigned only after every element has been checked, so one non-finite value leaves the
    // whole vector unchanged.
    v = std::move(read);
}

void IniSettings::readComplexVector(const QString& key, Trace& v)
{
    if (!m_settings.contains(key))
        return;
    const QByteArray bytes = m_settings.value(key).toByteArray();
    if (bytes.isEmpty())
        return;
    Trace read(bytes.size() / kValueBytes);
    for (int i = 0; i < read.size(); ++i) {
        const char* point = bytes.constData() + i * kValueBytes;
        const float re = floatAt(point);
        const float im = floatAt(point + 4);
        if (!std::isfinite(re) || !std::isfinite(im)) {
            refuse(key, QStringLiteral("holds a value that is not a finite number"));
            return;
        }
        // The two floats are widened to double; they keep the single precision that
        // writeComplexVector rounded them to.
        read[i] = std::complex<double>(re, im);
    }
    v = std::move(read);
}

void IniSettings::readIntList(const QString& key, QList<int>& list)
{
    QList<int> read;
    // Any refusal during the read, whether of the count or of any element, moves m_refusals, and
    // then list is left unchanged.
    const int refusedBefore = m_refusals;
    const int count = beginReadArray(key);
    for (int i = 0; i < count; ++i) {
        m_settings.setArrayIndex(i);
        // An element whose key is missing stays 0 rather than taking the previous element's value.
        int element = 0;
        readInt(QString::number(i), element);
        read.append(element);
    }
    m_settings.endArray();
    if (m_refusals == refusedBefore)
        list = std::move(read);
}

void IniSettings::writeDoubleVector(const QString& key, const QVector<double>& v)
{
    // Qt::Uninitialized is enough because the loop writes all 8 bytes of every record.
    QByteArray bytes(v.size() * kValueBytes, Qt::Uninitialized);
    for (int i = 0; i < v.size(); ++i) {
        quint64 word = 0;
        std::memcpy(&word, &v[i], sizeof word);
        qToLittleEndian(word, bytes.data() + i * kValueBytes);
    }
    m_settings.setValue(key, bytes);
}

void IniSettings::writeComplexVector(const QString& key, const Trace& v)
{
    QByteArray bytes(v.size() * kValueBytes, Qt::Uninitialized);
    for (int i = 0; i < v.size(); ++i) {
        char* point = bytes.data() + i * kValueBytes;
        putFloat(point, float(v[i].real()));
        putFloat(point + 4, float(v[i].imag()));
    }
    m_settings.setValue(key, bytes);
}

void IniSettings::writeIntList(const QString& key, const QList<int>& list)
{
    // With no size given, QSettings writes the array size from the highest index written plus one.
    m_settings.beginWriteArray(key);
    for (int i = 0; i < list.size(); ++i) {
        m_settings.setArrayIndex(i);
        m_settings.setValue(QString::number(i), list.at(i));
    }
    m_settings.endArray();
}

bool isOnePortFile(const QString& path)
{
    // suffix() is the text after the last '.', so "a.S1P" matches and "a.s1p.bak" does not.
    return QFileInfo(path).suffix().toLower() == QLatin1String("s1p");
}

} // namespace vnacal
