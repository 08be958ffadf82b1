// Our stand-in for the operating-system calls the program and the generator library make:
// sleeps (with a time scale so that tests need not wait in real time), the alert tone and the
// machine-wide program-data folder.
#pragma once

#include <functional>
#include <string>

namespace vtos {

// Factor applied to every sleep and tone: 1 is real time. Read once from VT_TIME_SCALE.
double timeScale();
void setTimeScale(double scale);

// Sleeps for the given milliseconds times the time scale; ends early once the calling thread's
// cancel check answers true, and then returns false.
bool sleepMs(double ms);

// The calling thread's cancel check (a test's worker registers its abort); empty: none.
using CancelCheck = std::function<bool()>;
void setThreadCancel(CancelCheck check);
bool threadCancelled();

// Sounds a tone and returns when it has ended (duration times the time scale). There is no
// speaker here: the observer, when set, hears each tone at its start.
using ToneObserver = std::function<void(unsigned frequencyHz, unsigned durationMs)>;
void beep(unsigned frequencyHz, unsigned durationMs);
void setToneObserver(ToneObserver observer);

// The machine-wide program-data folder, without a trailing separator: VT_PROGRAMDATA when set,
// else the user's data folder ($XDG_DATA_HOME, else $HOME/.local/share).
std::string programDataFolder();

} // namespace vtos
