/*
 * Implements the event with a mutex-guarded flag and a condition variable.
 */
#include "AutoResetEvent.h"

#include <chrono>

namespace xkd {

void AutoResetEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    // Notifying after the lock is released means the woken waiter does not block again on the
    // mutex straight away.
    m_condition.notify_one();
}

void AutoResetEvent::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate makes a set that came before the wait count, and it discards spurious
    // wake-ups.
    m_condition.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
}

bool AutoResetEvent::waitFor(double timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto timeout = std::chrono::duration<double, std::milli>(timeoutMs);
    // With a predicate, wait_for still returns true when the flag was set just as the time ran
    // out.
    if (!m_condition.wait_for(lock, timeout, [this] { return m_signalled; }))
        return false;
    m_signalled = false;
    return true;
}

void AutoResetEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

} // namespace xkd
