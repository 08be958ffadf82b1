// Turns the event loop until a condition holds or a bound passes; returns the condition.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#ifndef VT_TEST_SLOWDOWN
#define VT_TEST_SLOWDOWN 1
#endif

// A bound that only keeps a hung test from waiting for ever (never a time a test checks): it
// stretches in the sanitizer builds, which run several times slower.
constexpr int hangGuardMs(int ms)
{
    return ms * VT_TEST_SLOWDOWN;
}

// A time a test checks ("ends within a second"): in the sanitizer builds the first pass through
// the event loop and Qt's text machinery alone can take a second on a busy machine, so the bound
// stretches there too, by less: a call that waits for its full time still exceeds it.
constexpr int timeBoundMs(int ms)
{
    return VT_TEST_SLOWDOWN > 1 ? ms * 5 : ms;
}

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
