/*
 * Runs a local QEventLoop until a single-shot timer quits it, so paints and input keep being
 * handled during the wait. The lock helper polls try_lock and uses such a wait between attempts.
 */
#include "vnacal/editors/GuiThreadWait.h"

#include "vt_os.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLockRetryMs = 20;
constexpr int kMinRealWaitMs = 2;

} // namespace

void waitTurningEvents(int ms, bool scaled)
{
    const double wait = scaled ? ms * vtos::timeScale() : double(ms);
    // Rounds the scaled wait and floors it at 2 ms; for example, 10 ms at scale 0.04 gives 0.4,
    // which rounds to 0 and becomes 2.
    const int real = std::max(kMinRealWaitMs, int(std::lround(wait)));
    QEventLoop loop;
    QTimer::singleShot(real, &loop, &QEventLoop::quit);
    loop.exec();
}

bool lockTurningEvents(std::unique_lock<std::mutex>& lock, std::mutex& mutex,
                       std::atomic<bool>& waiting, const std::function<bool()>& giveUp)
{
    lock = std::unique_lock<std::mutex>(mutex, std::defer_lock);
    waiting = true;
    while (!lock.try_lock()) {
        if (giveUp && giveUp())
            break;
        waitTurningEvents(kLockRetryMs, false);
    }
    waiting = false;
    return lock.owns_lock();
}
