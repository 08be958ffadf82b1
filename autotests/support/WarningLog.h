// Collects the Qt warnings (or the messages of another type) logged while it is alive (one at
// a time).
#pragma once

#include <QStringList>
#include <QtGlobal>

class WarningLog
{
public:
    explicit WarningLog(QtMsgType type = QtWarningMsg) : m_type(type)
    {
        current() = this;
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (current() != nullptr && type == current()->m_type)
                    current()->lines.append(text);
            });
    }
    ~WarningLog()
    {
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
