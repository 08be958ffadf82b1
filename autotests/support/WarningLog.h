// Collects the Qt warnings (or the messages of another type) logged while it is alive (one at
// a time). A log of debug lines turns the program's debug categories on for its life.
#pragma once

#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

class WarningLog
{
public:
    explicit WarningLog(QtMsgType type = QtWarningMsg) : m_type(type)
    {
        current() = this;
        if (m_type == QtDebugMsg)
            QLoggingCategory::setFilterRules(QStringLiteral("vt.*.debug=true"));
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (current() != nullptr && type == current()->m_type)
                    current()->lines.append(text);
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

    QStringList lines;

private:
    static WarningLog*& current()
    {
        static WarningLog* log = nullptr;
        return log;
    }
    QtMsgType m_type;
    QtMessageHandler m_previous;
};
