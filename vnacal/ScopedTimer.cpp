/*
 * Starts a timer on construction; on destruction it logs the label and the elapsed milliseconds to
 * lcVnaCal.
 */
#include "vnacal/ScopedTimer.h"

#include "core/LogCategories.h"

#include <QDebug>

namespace vnacal {

ScopedTimer::ScopedTimer(QString label) : m_label(std::move(label))
{
    m_timer.start();
}

ScopedTimer::~ScopedTimer()
{
    qCDebug(lcVnaCal).noquote() << m_label << m_timer.elapsed() << "ms";
}

} // namespace vnacal
