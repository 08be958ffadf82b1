// Collects the Qt warnings logged while it is alive (one at a time).
#pragma once

#include <QStringList>
#include <QtGlobal>

class WarningLog
{
public:
    WarningLog()
    {
        current() = this;
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg && current() != nullptr)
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
    QtMessageHandler m_previous;
};
