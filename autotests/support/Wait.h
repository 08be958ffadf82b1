// Turns the event loop until a condition holds or a bound passes; returns the condition.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "vt_os.h"

#include <chrono>
#include <functional>
#include <thread>

// How many times slower this build runs the tests: 10 in the sanitizer builds, else 1.
int testSlowdown();

// A bound that only keeps a hung test from waiting for ever (never a time a test checks): it
// stretches in the sanitizer builds.
inline int hangGuardMs(int ms)
{
    return ms * testSlowdown();
}

// A time a test checks ("ends within a second"): in the sanitizer builds the first pass through
// the event loop and Qt's text machinery alone can take a second on a busy machine, so the bound
// stretches there too, by less: a call that waits for its full time still exceeds it.
inline int timeBoundMs(int ms)
{
    return testSlowdown() > 1 ? ms * 5 : ms;
}

// Checks done every pollMs (real time, without the event loop, for conditions that worker threads
// or the simulated units make true) until it holds. The limit only keeps a hung test from
// waiting for ever: it stretches in the sanitizer builds.
inline bool pollUntil(const std::function<bool()>& done, double limitS, int pollMs)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
            limitS * testSlowdown())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

// Runs every wait at the given time scale for the life of the object and puts the scale it found
// back at its end.
class TimeScaleScope
{
public:
    explicit TimeScaleScope(double scale) : m_saved(vtos::timeScale())
    {
        vtos::setTimeScale(scale);
    }
    ~TimeScaleScope() { vtos::setTimeScale(m_saved); }
    TimeScaleScope(const TimeScaleScope&) = delete;
    TimeScaleScope& operator=(const TimeScaleScope&) = delete;

private:
    const double m_saved;
};

// Real time (time scale 1). A test that times a wait at full scale makes one once its bench stands
// and after the objects it runs, so that the set-up before the timed part and the closing after
// it keep the test's own scale.
class RealTimeScope : public TimeScaleScope
{
public:
    RealTimeScope() : TimeScaleScope(1.0) {}
};

template <typename Predicate> bool waitUntil(Predicate condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
