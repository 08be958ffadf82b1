// Our stand-in for the operating-system calls the program and the generator library make:
// sleeps (with a time scale so that tests need not wait in real time), the alert tone and the
// machine-wide program-data folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vtos {

// Factor applied to every sleep and tone: 1 is real time. Read once from VT_TIME_SCALE.
double timeScale();
void setTimeScale(double scale);

// Sleeps for the given milliseconds times the time scale. Ends early when the calling thread's
// cancel says stop; false then, true when it slept the whole time.
bool sleepMs(double ms);

// The calling thread's cancel: a test's worker registers one so that every wait it makes (sleeps,
// instrument reads) ends soon after the test is aborted or its page closes. Empty: none.
using CancelCheck = std::function<bool()>;
void setThreadCancel(CancelCheck check);
// Whether the calling thread's cancel says stop now.
bool cancelled();

// Registers a cancel for the calling thread for the life of the object.
class ThreadCancelScope
{
public:
    explicit ThreadCancelScope(CancelCheck check) { setThreadCancel(std::move(check)); }
    ~ThreadCancelScope() { setThreadCancel({}); }
    ThreadCancelScope(const ThreadCancelScope&) = delete;
    ThreadCancelScope& operator=(const ThreadCancelScope&) = delete;
};

// The system's millisecond tick count: 32 bits, so it wraps after about 49.7 days. Tests put a
// clock of their own in its place (empty: the system's again).
uint32_t tickMs();
void setTickSource(std::function<uint32_t()> source);

// Sounds a tone and returns when it has ended (duration times the time scale). There is no
// speaker here: the observer, when set, hears each tone at its start.
using ToneObserver = std::function<void(unsigned frequencyHz, unsigned durationMs)>;
void beep(unsigned frequencyHz, unsigned durationMs);
void setToneObserver(ToneObserver observer);

// The machine-wide program-data folder, without a trailing separator: VT_PROGRAMDATA when set,
// else the user's data folder ($XDG_DATA_HOME, else $HOME/.local/share).
std::string programDataFolder();

} // namespace vtos
