// Collects the Qt warnings (or the messages of another type) logged while it is alive (one at
// a time), from any thread; with a text given, only the messages that hold it (any case). A log
// of debug lines turns the program's debug categories on for its life.
#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <QtGlobal>

class WarningLog
{
public:
    explicit WarningLog(QtMsgType type = QtWarningMsg, const QString& holding = QString())
        : m_type(type), m_holding(holding)
    {
        current() = this;
        if (m_type == QtDebugMsg)
            QLoggingCategory::setFilterRules(QStringLiteral("vt.*.debug=true"));
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                WarningLog* log = current();
                if (log == nullptr || type != log->m_type ||
                    !text.contains(log->m_holding, Qt::CaseInsensitive))
                    return;
                QMutexLocker lock(&log->m_mutex);
                log->lines.append(text);
            });
    }
    ~WarningLog()
    {
        if (m_type == QtDebugMsg)
            QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    // The lines logged since the last call (read lines directly once the threads have ended).
    QStringList take()
    {
        QMutexLocker lock(&m_mutex);
        QStringList taken;
        taken.swap(lines);
        return taken;
    }

    QStringList lines;

private:
    static WarningLog*& current()
    {
        static WarningLog* log = nullptr;
        return log;
    }
    QtMsgType m_type;
    QString m_holding;
    QMutex m_mutex;
    QtMessageHandler m_previous;
};
