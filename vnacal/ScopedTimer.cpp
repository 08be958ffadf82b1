#include "vnacal/ScopedTimer.h"

#include <QDebug>

namespace vnacal {

ScopedTimer::ScopedTimer(QString label) : m_label(std::move(label))
{
    m_timer.start();
}

ScopedTimer::~ScopedTimer()
{
    qDebug().noquote() << m_label << m_timer.elapsed() << "ms";
}

} // namespace vnacal
