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
    return (end != text && value >= 0.0) ? value : 1.0;
}

std::atomic<double>& scaleValue()
{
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

bool threadCancelled()
{
    const CancelCheck& check = threadCancel();
    return check && check();
}

double timeScale()
{
    return scaleValue().load();
}

void setTimeScale(double scale)
{
    scaleValue().store(scale < 0.0 ? 0.0 : scale);
}

bool sleepMs(double ms)
{
    const double scaled = ms * timeScale();
    if (!threadCancel()) {
        if (scaled > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(scaled));
        return true;
    }
    // Short slices, so that a cancel is seen within a few milliseconds.
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double, std::milli>(scaled));
    constexpr std::chrono::milliseconds kSlice{5};
    while (!threadCancelled()) {
        const auto now = Clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kSlice));
    }
    return false;
}

void beep(unsigned frequencyHz, unsigned durationMs)
{
    ToneObserver o;
    {
        std::lock_guard<std::mutex> lock(observerMutex());
        o = observer();
    }
    if (o)
        o(frequencyHz, durationMs);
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
    return std::string(home != nullptr ? home : ".") + "/.local/share";
}

} // namespace vtos
