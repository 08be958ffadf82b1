// An event that one waiter consumes: set wakes the wait (or the next one), which resets it.
#pragma once

#include <condition_variable>
#include <mutex>

namespace xkd {

class AutoResetEvent
{
public:
    void set();
    void wait();
    // False when the time-out (milliseconds of real time) passed unsignalled.
    bool waitFor(double timeoutMs);
    void reset();

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};

} // namespace xkd
