/*
 * Writes one unit's raw results record to a timestamped file, in a folder under the data root or,
 * when that folder cannot be made, under the fallback root. The first write, or a write for
 * another serial, makes a fresh name that no existing file uses. Later writes for the same serial
 * rewrite that name through QSaveFile. An empty root falls back to the program's own paths at each
 * call, so setRoots takes effect on the next write.
 */
#include "session/RizovOziResultsFile.h"

#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

RizovOziResultsFile::RizovOziResultsFile(QString dataRoot, QString fallbackRoot)
    : m_dataRoot(std::move(dataRoot)), m_fallbackRoot(std::move(fallbackRoot))
{
}

void RizovOziResultsFile::setRoots(const QString& dataRoot, const QString& fallbackRoot)
{
    m_dataRoot = dataRoot;
    m_fallbackRoot = fallbackRoot;
}

void RizovOziResultsFile::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QString RizovOziResultsFile::folderFor(const QString& folder, QString* errorText) const
{
    // The data root is tried first. The fallback is tried only when mkpath fails there.
    const QString dataRoot = m_dataRoot.isEmpty() ? Paths::rawDataRoot() : m_dataRoot;
    QString dataFolder = QDir::cleanPath(dataRoot + QLatin1Char('/') + folder);
    if (QDir().mkpath(dataFolder))
        return dataFolder;

    const QString fallbackRoot =
        m_fallbackRoot.isEmpty() ? Paths::documentsFallback() : m_fallbackRoot;
    QString fallbackFolder = QDir::cleanPath(fallbackRoot + QLatin1Char('/') + folder);
    if (QDir().mkpath(fallbackFolder))
        return fallbackFolder;

    // When both folders fail, the error names both paths, and the empty result makes
    // writeResultsTableFile return false before any name is made.
    if (errorText) {
        *errorText = QStringLiteral("Results file not written: neither \"%1\" nor \"%2\" could be "
                                    "created.")
                         .arg(QDir::toNativeSeparators(dataFolder),
                              QDir::toNativeSeparators(fallbackFolder));
    }
    return QString();
}

QString RizovOziResultsFile::newFileName(const QString& folderPath, quint32 serial,
                                         const QString& extension) const
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QString stem = folderPath + QStringLiteral("/SN") + QString::number(serial) +
                         QLatin1Char('_') + now.toString(QStringLiteral("yyyy-MM-dd_hh'.'mm'.'ss"));
    // A file of the same unit and second belongs to another session: never overwrite it.
    QString name = stem + QLatin1Char('.') + extension;
    // With a stem like SN42_<date>_<time>, a taken ".ext" name moves on to "_2.ext", then
    // "_3.ext", until no file has it.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + extension;
    return name;
}

bool RizovOziResultsFile::writeResultsTableFile(quint32 serial, const QByteArray& data,
                                                const QString& folder, const QString& extension,
                                                QString* errorText)
{
    const QString folderPath = folderFor(folder, errorText);
    if (folderPath.isEmpty())
        return false;

    // The name stays for the session, but another unit never writes over this unit's file.
    if (m_fileName.isEmpty() || serial != m_serial) {
        // Only a first write or a new serial reaches here. The same serial keeps its name even
        // across calls with another folder or extension.
        m_fileName = newFileName(folderPath, serial, extension);
        m_serial = serial;
    }

    // Written aside and renamed, so a failed write leaves the previous file whole.
    QSaveFile file(m_fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;

    if (errorText) {
        *errorText = QStringLiteral("Results file \"%1\" not written: %2")
                         .arg(QDir::toNativeSeparators(m_fileName), file.errorString());
    }
    // cancelWriting discards the temporary file, so the file on disk keeps its last committed
    // content.
    file.cancelWriting();
    return false;
}
