// Logs how long a block took, on every way out of it.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace vnacal {

class ScopedTimer
{
public:
    explicit ScopedTimer(QString label);
    ~ScopedTimer();
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

private:
    QString m_label;
    QElapsedTimer m_timer;
};

} // namespace vnacal
