#include "vnacal/IniSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace vnacal {

namespace {

constexpr int kValueBytes = 8;

float floatAt(const char* bytes)
{
    const quint32 word = qFromLittleEndian<quint32>(bytes);
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void putFloat(char* bytes, float value)
{
    quint32 word = 0;
    std::memcpy(&word, &value, sizeof word);
    qToLittleEndian(word, bytes);
}

// A missing key keeps `value`; a value that does not convert gives 0.
template <typename T>
void readNumber(const QSettings& settings, const QString& key, T& value,
                T (QVariant::*convert)(bool*) const)
{
    if (!settings.contains(key))
        return;
    bool ok = false;
    const T read = (settings.value(key).*convert)(&ok);
    value = ok ? read : T();
}

} // namespace

IniSettings::IniSettings(const QString& fileName) : m_settings(fileName, QSettings::IniFormat)
{
    removeAbandonedLock(fileName);
}

IniSettings::~IniSettings()
{
    // The store writes what is left unsaved when it is destroyed.
    removeAbandonedLock(m_settings.fileName());
}

void IniSettings::sync()
{
    removeAbandonedLock(m_settings.fileName());
    m_settings.sync();
}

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
        QThread::msleep(std::clamp<unsigned long>(abandonedLockMs - age, 10, 100));
    }
}

QString IniSettings::baseName() const
{
    return QFileInfo(m_settings.fileName()).baseName();
}

int IniSettings::beginReadArray(const QString& prefix)
{
    const int count = m_settings.beginReadArray(prefix);
    if (count < 0 || count > maxArrayEntries)
        return 0;
    return count;
}

void IniSettings::readDouble(const QString& key, double& value) const
{
    readNumber(m_settings, key, value, &QVariant::toDouble);
}

void IniSettings::readInt(const QString& key, int& value) const
{
    readNumber(m_settings, key, value, &QVariant::toInt);
}

void IniSettings::readBool(const QString& key, bool& value) const
{
    if (m_settings.contains(key))
        value = m_settings.value(key).toBool();
}

void IniSettings::readString(const QString& key, QString& value) const
{
    if (!m_settings.contains(key))
        return;
    const QVariant read = m_settings.value(key);
    value = read.canConvert<QString>() ? read.toString() : QString();
}

void IniSettings::readDateTime(const QString& key, QDateTime& value) const
{
    if (!m_settings.contains(key))
        return;
    const QVariant read = m_settings.value(key);
    if (read.type() == QVariant::DateTime)
        value = read.toDateTime();
    else if (read.canConvert<QString>())
        value = QDateTime::fromString(read.toString(), Qt::ISODateWithMs);
    else
        value = QDateTime();
}

void IniSettings::readDoubleVector(const QString& key, QVector<double>& v) const
{
    if (!m_settings.contains(key))
        return;
    const QByteArray bytes = m_settings.value(key).toByteArray();
    if (bytes.isEmpty())
        return;
    const int n = bytes.size() / kValueBytes;
    v.resize(n);
    for (int i = 0; i < n; ++i) {
        const quint64 word = qFromLittleEndian<quint64>(bytes.constData() + i * kValueBytes);
        std::memcpy(&v[i], &word, sizeof word);
    }
}

void IniSettings::readComplexVector(const QString& key, Trace& v) const
{
    if (!m_settings.contains(key))
        return;
    const QByteArray bytes = m_settings.value(key).toByteArray();
    if (bytes.isEmpty())
        return;
    const int n = bytes.size() / kValueBytes;
    v.resize(n);
    for (int i = 0; i < n; ++i) {
        const char* point = bytes.constData() + i * kValueBytes;
        v[i] = std::complex<double>(floatAt(point), floatAt(point + 4));
    }
}

void IniSettings::readIntList(const QString& key, QList<int>& list)
{
    list.clear();
    const int count = beginReadArray(key);
    for (int i = 0; i < count; ++i) {
        m_settings.setArrayIndex(i);
        list.append(m_settings.value(QString::number(i)).toInt());
    }
    m_settings.endArray();
}

void IniSettings::writeDoubleVector(const QString& key, const QVector<double>& v)
{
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
    m_settings.beginWriteArray(key);
    for (int i = 0; i < list.size(); ++i) {
        m_settings.setArrayIndex(i);
        m_settings.setValue(QString::number(i), list.at(i));
    }
    m_settings.endArray();
}

bool isOnePortFile(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("s1p");
}

} // namespace vnacal
