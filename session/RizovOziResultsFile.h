// The raw results file of one session: the whole record, rewritten after each test. The name is
// made at the first write and every later write of the session replaces that same file; it is
// never handed to another unit or another session.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class RizovOziResultsFile
{
public:
    // Roots of the results folders; empty roots mean the program's own (the data folder beside
    // the program and the Documents fallback).
    explicit RizovOziResultsFile(QString dataRoot = QString(), QString fallbackRoot = QString());

    // Writes `data` as the session's results file for this unit in `folder` below the data root,
    // or below the fallback root when the data folder cannot be created. Returns false with a
    // reason in `errorText` when nothing could be written; the previous file then stays as it was.
    bool writeResultsTableFile(quint32 serial, const QByteArray& data, const QString& folder,
                               const QString& extension, QString* errorText = nullptr);

    // The name made at the first write, empty before.
    QString fileName() const { return m_fileName; }

    void setRoots(const QString& dataRoot, const QString& fallbackRoot);
    // The time the file name is stamped with; the local clock unless replaced.
    void setClock(std::function<QDateTime()> clock);

private:
    QString folderFor(const QString& folder, QString* errorText) const;
    QString newFileName(const QString& folderPath, quint32 serial, const QString& extension) const;

    QString m_dataRoot;
    QString m_fallbackRoot;
    QString m_fileName;
    quint32 m_serial = 0;
    std::function<QDateTime()> m_clock;
};
