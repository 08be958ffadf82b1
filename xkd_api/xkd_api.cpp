// The library's exports: version and texts, the device lists, open and close, whole-device
// operations and the state getters.
#include "xkd_api.h"

#include "ApiCall.h"
#include "StatusTexts.h"
#include "UsbEnumeration.h"

#include <vt_dsp.h>
#include <vt_os.h>

#include <algorithm>
#include <memory>
#include <mutex>

using xkd::ApiState;
using xkd::Device;
using xkd::guarded;
using xkd::withDevice;
using xkd::XkdGenerator;

namespace xkd {

XkdStatus stopPattern(Device& d)
{
    // Without an active pattern there is nothing to stop, and success is reported.
    return d.pattern.active() ? d.pattern.stop(d.generator) : xkdNoError;
}

// Stops the pattern, then discards queued I/Q and waits for the stream to drain.
XkdStatus abortOutput(Device& d)
{
    // The abort runs even when stopping the pattern failed.
    const XkdStatus stopped = stopPattern(d);
    return firstFailure(d.generator.abort(), stopped);
}

XkdStatus readTemperature(Device& d, float& degreesC)
{
    UsbLink& link = d.generator.link();
    // While the stream runs the unit reports its status with the transfers: take the last.
    degreesC = link.temperature();
    // readStatus sends from the caller's thread, so a fresh reading is taken only while the stream
    // is idle and the link has not failed.
    if (d.generator.isIdle() && !link.stickyError())
        link.readStatus(&degreesC);
    // The tables get the reading on either path.
    d.generator.tables().setTemperature(degreesC);
    return linkStatus(d);
}

} // namespace xkd

namespace {

// Under the table lock: the lowest free slot gets a device opened by serial.
XkdStatus openLocked(int* handle, int serial)
{
    ApiState& state = ApiState::instance();
    // The signal-processing library is initialised once, on the first open of the process.
    if (!state.signalProcessingReady) {
        vtdsp::init();
        state.signalProcessingReady = true;
    }
    // A negative slot means the handle table is full.
    const int slot = state.freeSlot();
    if (slot < 0)
        return xkdUnableToOpenDevice;
    // If open fails, the unique_ptr destroys the device; its destructor's close then does nothing
    // because it never became open.
    auto device = std::make_unique<XkdGenerator>();
    if (!device->open(serial))
        return xkdUnableToOpenDevice;
    // The table takes ownership only after a successful open, and the slot index becomes the
    // caller's handle.
    state.install(slot, device.release());
    *handle = slot;
    return xkdNoError;
}

// Under the table lock: aborts, closes the device and empties its slot.
XkdStatus closeLocked(Device& d)
{
    // Queued I/Q is dropped rather than played before the device closes.
    xkd::abortOutput(d);
    d.generator.close();
    // takeOut hands over the device so it is destroyed when this scope ends; the status is
    // xkdNoError whatever the abort or close reported.
    std::unique_ptr<XkdGenerator> device(ApiState::instance().takeOut(d.handle));
    return xkdNoError;
}

XkdStatus listDevices(int* serials, int* types, int* count)
{
    return guarded([&] {
        std::lock_guard<std::mutex> lock(ApiState::instance().tableLock());
        const std::vector<xkd::UsbDeviceEntry> found = xkd::enumerateDevices(true);
        // count is both input and output: a negative capacity counts as 0, and with 3 devices
        // found and *count 2, two entries are written and *count becomes 2.
        const int capacity = std::max(*count, 0);
        int n = 0;
        for (const xkd::UsbDeviceEntry& entry : found) {
            if (n >= capacity)
                break;
            // Null arrays are skipped but the entry is still counted.
            if (serials != nullptr)
                serials[n] = entry.serial;
            if (types != nullptr)
                types[n] = entry.type;
            ++n;
        }
        *count = n;
        return xkdNoError;
    });
}

enum class Report
{
    Success,
    LinkStatus // -5 once the device's link has failed (the value is written all the same)
};

// A getter: -3 for a null pointer, else the value and 0 (or the link status).
template <class T, class Read>
XkdStatus getValue(int handle, T* out, Read read, Report report = Report::Success)
{
    return withDevice(handle, [&](Device& d) {
        if (out == nullptr)
            return xkdNullPointer;
        *out = static_cast<T>(read(d));
        // The value is written before the link status is checked, so callers get it even with -5.
        return report == Report::LinkStatus ? xkd::linkStatus(d) : xkdNoError;
    });
}

} // namespace

const char* xkdGetAPIVersion(void)
{
    return "1.1.0";
}

const char* xkdGetErrorString(XkdStatus status)
{
    return xkd::statusText(status);
}

XkdStatus xkdGetDeviceList(int* serials, int* count)
{
    // This variant requires the serial array; xkdGetDeviceList2 accepts null arrays to query only
    // the count.
    if (serials == nullptr || count == nullptr)
        return xkdNullPointer;
    return listDevices(serials, nullptr, count);
}

XkdStatus xkdGetDeviceList2(int* serials, int* types, int* count)
{
    if (count == nullptr)
        return xkdNullPointer;
    return listDevices(serials, types, count);
}

bool xkdDeviceIsPresent(void)
{
    try {
        std::lock_guard<std::mutex> lock(ApiState::instance().tableLock());
        // Any exception, including one from taking the lock, is reported as no device present.
        return !xkd::enumerateDevices(false).empty();
    } catch (...) {
        return false;
    }
}

void xkdEnablePowerSavingCpuMode(int flag)
{
    // Only 1 turns the mode on; every other value turns it off.
    XkdGenerator::setPowerSavingCpuMode(flag == 1);
}

void xkdIsPowerSavingCpuModeEnabled(int* flag)
{
    if (flag != nullptr)
        *flag = XkdGenerator::powerSavingCpuMode() ? 1 : 0;
}

XkdStatus xkdOpenDevice(int* handle)
{
    if (handle == nullptr)
        return xkdNullPointer;
    return guarded([&] {
        std::lock_guard<std::mutex> lock(ApiState::instance().tableLock());
        const std::vector<xkd::UsbDeviceEntry> found = xkd::enumerateDevices(true);
        if (found.empty())
            return xkdUnableToOpenDevice;
        // Opens the first device in the enumeration order.
        return openLocked(handle, found.front().serial);
    });
}

XkdStatus xkdOpenDeviceBySerial(int* handle, int serial)
{
    if (handle == nullptr)
        return xkdNullPointer;
    return guarded([&] {
        std::lock_guard<std::mutex> lock(ApiState::instance().tableLock());
        return openLocked(handle, serial);
    });
}

XkdStatus xkdCloseDevice(int handle)
{
    return guarded([&] {
        std::lock_guard<std::mutex> lock(ApiState::instance().tableLock());
        return withDevice(handle, closeLocked);
    });
}

XkdStatus xkdPreset(int handle)
{
    const XkdStatus status = guarded([&] {
        std::lock_guard<std::mutex> lock(ApiState::instance().tableLock());
        return withDevice(handle, [](Device& d) {
            xkd::abortOutput(d);
            // A failed reset sets the link's sticky error; the close goes on regardless.
            if (!d.generator.link().stickyError())
                d.generator.link().resetDevice();
            return closeLocked(d);
        });
    });
    // The 3 s wait runs after the table lock is released, and only when the preset succeeded.
    if (status == xkdNoError)
        vtos::sleepMs(3000); // the unit restarts
    return status;
}

XkdStatus xkdAbort(int handle)
{
    // Runs without the table lock.
    return withDevice(handle, xkd::abortOutput);
}

XkdStatus xkdRecal(int handle)
{
    return withDevice(handle, [](Device& d) {
        xkd::abortOutput(d);
        float degreesC = 0.0f;
        // Refreshes the temperature in the tables so the rate, frequency and level applied next
        // use the calibration for it.
        xkd::readTemperature(d, degreesC);
        // Their statuses are not the recalibration's: each reports on its own call.
        xkd::applySampleRate(d, d.generator.sampleRate());
        xkd::applyFrequency(d, d.generator.frequency());
        xkd::applyLevel(d, d.generator.level());
        // Reports success regardless of the abort and the reapplied settings.
        return xkdNoError;
    });
}

XkdStatus xkdGetUSBStatus(int handle)
{
    return withDevice(handle, [](Device& d) { return xkd::linkStatus(d); });
}

XkdStatus xkdGetSerialNumber(int handle, int* serial)
{
    return getValue(handle, serial, [](Device& d) { return d.generator.link().serialNumber(); });
}

XkdStatus xkdGetDeviceType(int handle, int* type)
{
    return getValue(handle, type, [](Device& d) { return d.generator.link().deviceType(); });
}

XkdStatus xkdGetFirmwareVersion(int handle, int* version)
{
    return getValue(handle, version, [](Device& d) { return d.generator.firmwareVersion(); });
}

XkdStatus xkdGetRFOutputState(int handle, int* on)
{
    return getValue(
        handle, on, [](Device& d) { return d.generator.rfOn() ? 1 : 0; }, Report::LinkStatus);
}

XkdStatus xkdGetTimebase(int handle, int* timebase)
{
    return getValue(handle, timebase, [](Device& d) { return d.generator.reference(); });
}

XkdStatus xkdGetTimebaseOffset(int handle, double* ppm)
{
    return getValue(
        handle, ppm, [](Device& d) { return d.generator.timebaseOffset(); }, Report::LinkStatus);
}

XkdStatus xkdGetFrequency(int handle, double* hz)
{
    return getValue(handle, hz, [](Device& d) { return d.generator.frequency(); });
}

XkdStatus xkdGetSampleRate(int handle, double* samplesPerSecond)
{
    return getValue(handle, samplesPerSecond, [](Device& d) { return d.generator.sampleRate(); });
}

XkdStatus xkdGetLevel(int handle, double* dBm)
{
    return getValue(handle, dBm, [](Device& d) { return d.generator.level(); });
}

XkdStatus xkdGetIQScale(int handle, double* scale)
{
    return getValue(handle, scale, [](Device& d) { return d.generator.digitalScale(); });
}

XkdStatus xkdGetIQOffset(int handle, short* i, short* q)
{
    return withDevice(handle, [&](Device& d) {
        // Both pointers are checked before either value is written.
        if (i == nullptr || q == nullptr)
            return xkdNullPointer;
        *i = d.generator.userOffsetI();
        *q = d.generator.userOffsetQ();
        return xkdNoError;
    });
}

XkdStatus xkdGetDigitalTuning(int handle, int* on)
{
    return getValue(handle, on, [](Device& d) { return d.generator.digitalTuning() ? 1 : 0; });
}

XkdStatus xkdGetTriggerLength(int handle, double* seconds)
{
    return getValue(handle, seconds, [](Device& d) { return d.generator.triggerLength(); });
}

XkdStatus xkdIsWaveformActive(int handle, int* active)
{
    return getValue(handle, active, [](Device& d) { return d.pattern.active() ? 1 : 0; });
}

XkdStatus xkdReadTemperature(int handle, float* degreesC)
{
    return withDevice(handle, [&](Device& d) {
        if (degreesC == nullptr)
            return xkdNullPointer;
        // The result is the link status, which readTemperature reports even after the reading.
        return xkd::readTemperature(d, *degreesC);
    });
}
