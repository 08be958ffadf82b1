// Turns the event loop until a condition holds or a bound passes; returns the condition.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#ifndef VT_TEST_HANG_FACTOR
#define VT_TEST_HANG_FACTOR 1
#endif

// A bound that only keeps a hung test from waiting for ever (never a time a test checks): it
// stretches in the sanitizer builds, which run several times slower.
constexpr int hangGuardMs(int ms)
{
    return ms * VT_TEST_HANG_FACTOR;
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
