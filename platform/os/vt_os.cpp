/*
 * Keeps process-wide state in function-local statics: the time scale as an atomic, the tick source
 * and the tone observer each under its own mutex, and one cancel check per thread. sleepMs ties
 * these together: it checks the cancel, scales the wait, and sleeps in 5 ms slices only when the
 * thread has a cancel. beep copies the observer out under its lock, calls it without the lock,
 * then waits out the tone through sleepMs.
 */
#include "vt_os.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vtos {
namespace {

double scaleFromEnvironment()
{
    const char* text = std::getenv("VT_TIME_SCALE");
    if (text == nullptr || *text == '\0')
        return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // strtod must consume at least one character and yield a non-negative value, otherwise real
    // time is used: "0.5" gives 0.5, while "abc" or "-2" gives 1.
    return (end != text && value >= 0.0) ? value : 1.0;
}

std::atomic<double>& scaleValue()
{
    // Read from the environment once, on first use; each setTimeScale store replaces that value.
    static std::atomic<double> value{scaleFromEnvironment()};
    return value;
}

std::mutex& observerMutex()
{
    static std::mutex m;
    return m;
}

ToneObserver& observer()
{
    static ToneObserver o;
    return o;
}

} // namespace

double timeScale()
{
    return scaleValue().load();
}

void setTimeScale(double scale)
{
    // A negative scale is clamped to 0, which makes every later sleep return at once.
    scaleValue().store(scale < 0.0 ? 0.0 : scale);
}

namespace {

CancelCheck& threadCancel()
{
    thread_local CancelCheck check;
    return check;
}

} // namespace

void setThreadCancel(CancelCheck check)
{
    threadCancel() = std::move(check);
}

bool cancelled()
{
    const CancelCheck& check = threadCancel();
    return check && check();
}

bool sleepMs(double ms)
{
    using Clock = std::chrono::steady_clock;
    // A scale of 0.01 turns a 1000 ms request into a 10 ms wait.
    const double scaled = ms * timeScale();
    if (cancelled())
        return false;
    // A scaled wait of zero or less returns true without sleeping, though only after the cancel
    // check above.
    if (scaled <= 0.0)
        return true;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double, std::milli>(scaled));
    // With no cancel registered there is nothing to poll, so the thread sleeps once until the
    // deadline.
    if (!threadCancel()) {
        std::this_thread::sleep_until(end);
        return true;
    }
    // Short slices, so that a cancel is seen within a few milliseconds.
    constexpr std::chrono::milliseconds kSlice{5};
    for (;;) {
        const auto now = Clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kSlice));
        if (cancelled())
            return false;
    }
}

namespace {

std::mutex& tickMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

namespace {

std::function<uint32_t()>& tickSource()
{
    static std::function<uint32_t()> source;
    return source;
}

} // namespace

uint32_t tickMs()
{
    {
        std::lock_guard<std::mutex> lock(tickMutex());
        // The source is called while tickMutex is held, so it must not call tickMs or
        // setTickSource itself.
        if (tickSource())
            return tickSource()();
    }
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The steady_clock count is cut to its low 32 bits, so the value wraps modulo 2^32 ms.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void setTickSource(std::function<uint32_t()> source)
{
    std::lock_guard<std::mutex> lock(tickMutex());
    tickSource() = std::move(source);
}

void beep(unsigned frequencyHz, unsigned durationMs)
{
    ToneObserver o;
    {
        std::lock_guard<std::mutex> lock(observerMutex());
        // The observer is copied so that it runs outside the lock and may itself call
        // setToneObserver.
        o = observer();
    }
    if (o)
        o(frequencyHz, durationMs);
    // The sleep is scaled and ends early on cancel; beep discards the result of sleepMs.
    sleepMs(durationMs);
}

void setToneObserver(ToneObserver o)
{
    std::lock_guard<std::mutex> lock(observerMutex());
    observer() = std::move(o);
}

std::string programDataFolder()
{
    if (const char* p = std::getenv("VT_PROGRAMDATA"); p != nullptr && *p != '\0')
        return p;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x != nullptr && *x != '\0')
        return x;
    const char* home = std::getenv("HOME");
    // With HOME unset, the result is "./.local/share".
    return std::string(home != nullptr ? home : ".") + "/.local/share";
}

} // namespace vtos
