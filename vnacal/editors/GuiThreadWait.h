// Waiting on the GUI thread without freezing it: a wait that keeps the event loop turning, and
// the analyzer's sweep lock taken by trying it between turns, never by blocking on it (a worker
// that holds it may itself wait for the GUI thread).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

// Waits ms milliseconds (times the station's time scale when scaled, but at least 2 ms of real
// time, so that a scale of 0 does not spin) while the event loop runs.
void waitTurningEvents(int ms, bool scaled);

// Takes the mutex into lock, trying it every 20 ms with the event loop turning in between;
// waiting is set meanwhile. False, with nothing taken, once giveUp says so.
bool lockTurningEvents(std::unique_lock<std::mutex>& lock, std::mutex& mutex,
                       std::atomic<bool>& waiting, const std::function<bool()>& giveUp);
