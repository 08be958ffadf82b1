// How every export runs: the handle check, no exception leaving the library, and what the auto
// pattern does around a call (paused and restarted, or stopped). Plus the calls that several
// exports share.
#pragma once

#include "ApiState.h"
#include "xkd_api.h"

#include <new>

namespace xkd {

// The open device behind a handle and its auto pattern.
struct Device
{
    XkdGenerator& generator;
    PatternSlot& pattern;
    int handle;
};

// Runs an export's body: an allocation that fails reports -999, any other exception -11.
template <class Body> XkdStatus guarded(Body body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return xkdMemoryError;
    } catch (...) {
        return xkdInvalidOperation;
    }
}

// Runs the body on the handle's device: -2 (nothing done) when the handle names no open device.
template <class Body> XkdStatus withDevice(int handle, Body body) noexcept
{
    return guarded([&] {
        ApiState& state = ApiState::instance();
        XkdGenerator* generator = state.device(handle);
        if (generator == nullptr)
            return xkdInvalidDeviceIndex;
        Device device{*generator, state.pattern(handle), handle};
        return body(device);
    });
}

// -5 once the device's link has failed, else 0.
inline XkdStatus linkStatus(const Device& d)
{
    return d.generator.link().stickyError() ? xkdUsbTransferError : xkdNoError;
}

// Stops an active pattern without restarting it: the status of its last submission, or 0.
XkdStatus stopPattern(Device& d);

// Stops an active pattern, runs op, and starts the pattern again unless op failed (or in every
// case with restartAlways). A restart that fails is reported in place of op's status.
template <class Op> XkdStatus pausingPattern(Device& d, Op op, bool restartAlways = false)
{
    const bool wasActive = d.pattern.active();
    if (wasActive)
        d.pattern.stop(d.generator);
    const XkdStatus status = op();
    if (wasActive && (restartAlways || status >= 0)) {
        const XkdStatus restart = d.pattern.start(d.generator);
        if (restart < 0)
            return restart;
    }
    return status;
}

// The first negative of two statuses, else the first.
inline XkdStatus firstFailure(XkdStatus a, XkdStatus b)
{
    return a < 0 ? a : (b < 0 ? b : a);
}

// Calls shared by several exports (xkdRecal re-applies the settings through them).
XkdStatus abortOutput(Device& d);
XkdStatus readTemperature(Device& d, float& degreesC);
XkdStatus applySampleRate(Device& d, double rate);
XkdStatus applyFrequency(Device& d, double hz);
XkdStatus applyLevel(Device& d, double dBm);

} // namespace xkd
