/*
 * Implements the EJ signal-generator library calls on the simulated bench, one unit per handle. A
 * shared UnitTable decides which bench unit each handle holds and runs every call's entry step
 * (logging, counting, faults); g_outputs keeps each handle's carrier, modulation and on flag. Each
 * setting call enters through the table, checks its arguments, and then changes the handle's
 * Output through update, which publishes the result to the bench as a source. A source appears
 * only once both a carrier frequency and a mode have been set, in either order, and ejCloseDevice
 * removes it again.
 */
#include "ej_api.h"

#include "SimBench.h"
#include "UnitTable.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <string>

namespace {

// Family name used both to list this library's units on the bench and as the prefix of each unit's
// source id.
constexpr const char* kFamily = "XKD37";
// The modulator's error vector magnitude on PSK (percent).
constexpr double kPskEvmPercent = 0.8;
// What a unit is when its bench file says nothing: the modulating tone's second harmonic on AM
// and FM (percent), and how far below the on level a pulse's off state stays (dB).
constexpr double kAmDistortionPercent = 1.0;
constexpr double kFmDistortionPercent = 0.3;
constexpr double kPulseOffDb = 80.0;

// One table per library, built on first use; "ej_api" is the holder name that other bench users
// see on a claimed unit.
vtdev::UnitTable& table()
{
    static vtdev::UnitTable t("ej_api");
    return t;
}

vtsim::SimBench& bench()
{
    return vtsim::SimBench::instance();
}

// The output of each open handle: carrier and modulation, and whether a mode is on.
struct Output
{
    // The defaults keep a handle dark: publish skips any Output whose frequency is 0 or that is
    // not on.
    double frequencyHz = 0.0;
    double amplitudeDbm = -200.0;
    bool on = false;
    vtsim::Modulation modulation;
};
// Guards g_outputs. The table's own mutex does not cover it, so every read or write of an Output
// takes this lock.
std::mutex g_outputMutex;
std::map<int, Output> g_outputs;

// A property of the unit as a number, else the fallback.
double property(const vtsim::DutUnit& unit, const char* name, double fallback)
{
    // Properties are stored as text, so a missing or non-numeric value falls back the same way.
    const auto it = unit.properties.find(name);
    if (it == unit.properties.end())
        return fallback;
    try {
        return std::stod(it->second);
    } catch (const std::exception&) {
        return fallback;
    }
}

// The unit's own imperfections on a mode: its property, or the fault that replaces it.
void addImperfections(const vtsim::DutUnit& unit, double carrierHz, vtsim::Modulation& m)
{
    // The unit's id is the key both for bench faults and for the source.
    const std::string id = vtdev::unitId(unit);
    // A bench fault replaces the unit's value, and the result is stored as a fraction. For
    // example, AM with no fault and no property gives 1.0 / 100 = 0.01. Other kinds, such as PSK,
    // get nothing here.
    if (m.kind == "AM")
        m.distortion = bench().fault("amDistortion", id, carrierHz).value_or(
                           property(unit, "amDistortionPercent", kAmDistortionPercent)) /
                       100.0;
    else if (m.kind == "FM")
        m.distortion = bench().fault("fmDistortion", id, carrierHz).value_or(
                           property(unit, "fmDistortionPercent", kFmDistortionPercent)) /
                       100.0;
    else if (m.kind == "pulse")
        m.pulseOffDb = bench().fault("pulseLeakage", id, carrierHz)
                           .value_or(property(unit, "pulseOffDb", kPulseOffDb));
}

void publish(const vtsim::DutUnit& unit, const Output& out)
{
    // Nothing is placed on the bench until the output is on and has a positive carrier. An earlier
    // source from this unit is not removed here.
    if (!out.on || out.frequencyHz <= 0.0)
        return;
    vtsim::Source s;
    s.id = vtdev::unitId(unit);
    s.port = unit.port;
    s.frequencyHz = out.frequencyHz;
    s.levelDbm = out.amplitudeDbm;
    s.modulation = out.modulation;
    // Imperfections are added to the published copy only, so the handle's stored modulation stays
    // as the caller set it.
    addImperfections(unit, out.frequencyHz, s.modulation);
    // PSK comes out at the CW level unless the unit is faulty.
    if (s.modulation.kind == "PSK")
        s.levelDbm += bench().fault("pskLevelError", s.id, out.frequencyHz).value_or(0.0);
    bench().setSource(s);
}

// Changes the handle's output and puts what it now is on the bench.
template <typename Change> int update(int handle, const vtsim::DutUnit& unit, Change change)
{
    // The Output is changed and copied under the lock, but published after the lock is released,
    // so bench calls never run while g_outputs is locked.
    Output out;
    {
        std::lock_guard<std::mutex> lock(g_outputMutex);
        // operator[] creates a default Output (off, frequency 0) for a handle not yet seen, so the
        // first setting call starts from a dark output.
        Output& o = g_outputs[handle];
        change(o);
        out = o;
    }
    publish(unit, out);
    return ejNoError;
}

// A mode on the carrier: the call's entry, its check, then the output with its modulation.
template <typename Check>
int setMode(int handle, const std::string& call, Check valid, const vtsim::Modulation& modulation)
{
    vtsim::DutUnit unit;
    // The entry comes first, so even a call with bad arguments is logged and counted, and a fault
    // or unknown handle wins over an argument check.
    if (const int status = table().enter(handle, call, ejDeviceNotFoundErr, &unit); status != 0)
        return status;
    if (!valid())
        return ejInvalidParameterErr;
    // A mode replaces the whole modulation and switches the output on, but it keeps the carrier.
    return update(handle, unit, [&](Output& o) {
        o.on = true;
        o.modulation = modulation;
    });
}

vtsim::Modulation modulation(const char* kind, double rateHz, double depth)
{
    vtsim::Modulation m;
    m.kind = kind;
    m.rateHz = rateHz;
    m.depth = depth;
    return m;
}

} // namespace

const char* ejGetAPIVersion(void)
{
    return "1.2.4-sim";
}

const char* ejGetStatusString(int status)
{
    switch (status) {
    case ejDeviceRefusedErr:
        return "Device refused the connection";
    case ejInvalidParameterErr:
        return "Invalid parameter";
    case ejDeviceRemovedErr:
        return "Device removed";
    case ejTimeoutErr:
        return "Device did not respond in time";
    case ejUsbErr:
        return "USB transfer failed";
    case ejDeviceNotFoundErr:
        return "No XKD37 device found";
    case ejBusyErr:
        return "Device busy";
    case ejUnknownErr:
        return "Unspecified error";
    case ejNoError:
        return "No error";
    case ejSettingClampedWarn:
        return "Setting limited to the device's range";
    }
    return "Unrecognised status code";
}

int ejOpenDevice(int* handle)
{
    if (handle == nullptr)
        return ejInvalidParameterErr;
    // Tries each present unit in bench order with a fresh handle. A busy unit moves on to the next
    // one.
    for (const vtsim::DutUnit& unit : bench().dutUnits(kFamily)) {
        const int h = table().nextHandle();
        const int status = table().open(unit, h, "ejOpenDevice()", ejDeviceRefusedErr, ejBusyErr);
        if (status == ejBusyErr)
            continue;
        // A warning (positive) status still opens the unit and hands out the handle. A negative
        // status stops the search without a handle.
        if (status >= 0)
            *handle = h;
        return status;
    }
    return ejDeviceNotFoundErr;
}

int ejCloseDevice(int handle)
{
    vtsim::DutUnit unit;
    // The entry's status is kept but does not stop the close, so a faulted unit is still released,
    // its output forgotten and its source removed, and the caller gets the fault's status.
    const int status = table().enter(handle, "ejCloseDevice()", ejDeviceNotFoundErr, &unit);
    // When the handle held nothing, unit is still default and the call ends before any bench
    // source is touched.
    if (!table().close(handle))
        return ejDeviceNotFoundErr;
    {
        std::lock_guard<std::mutex> lock(g_outputMutex);
        g_outputs.erase(handle);
    }
    bench().removeSource(vtdev::unitId(unit));
    return status;
}

int ejGetSerialNumber(int handle, int* serial)
{
    vtsim::DutUnit unit;
    if (const int status = table().enter(handle, "ejGetSerialNumber()", ejDeviceNotFoundErr, &unit);
        status != 0)
        return status;
    // A null output is checked only after the entry, so the call is still logged and counted.
    if (serial == nullptr)
        return ejInvalidParameterErr;
    *serial = int(unit.serial);
    return ejNoError;
}

int ejSetFrequencyAmplitude(int handle, double frequencyHz, double amplitudeDbm)
{
    vtsim::DutUnit unit;
    if (const int status = table().enter(
            handle, vtdev::callText("ejSetFrequencyAmplitude", {frequencyHz, amplitudeDbm}),
            ejDeviceNotFoundErr, &unit);
        status != 0)
        return status;
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(frequencyHz > 0.0))
        return ejInvalidParameterErr;
    // Only the carrier changes. If no mode has been set yet, publish still puts nothing on the
    // bench.
    return update(handle, unit, [&](Output& o) {
        o.frequencyHz = frequencyHz;
        o.amplitudeDbm = amplitudeDbm;
    });
}

int ejSetCW(int handle)
{
    // No argument can be wrong, and the empty Modulation replaces any earlier AM, FM, pulse or PSK
    // setting.
    return setMode(
        handle, "ejSetCW()", [] { return true; }, vtsim::Modulation{});
}

int ejSetAM(int handle, double rateHz, double depthPercent, int waveform)
{
    // Depth is given in percent and stored as a fraction, so 50 becomes 0.5. The waveform only
    // appears in the logged call text.
    return setMode(
        handle, vtdev::callText("ejSetAM", {rateHz, depthPercent, double(waveform)}),
        [&] { return rateHz > 0.0 && depthPercent >= 0.0 && depthPercent <= 100.0; },
        modulation("AM", rateHz, depthPercent / 100.0));
}

int ejSetFM(int handle, double rateHz, double deviationHz, int waveform)
{
    return setMode(
        handle, vtdev::callText("ejSetFM", {rateHz, deviationHz, double(waveform)}),
        [&] { return rateHz > 0.0 && deviationHz >= 0.0; }, modulation("FM", rateHz, deviationHz));
}

int ejSetPulse(int handle, double periodS, double widthS)
{
    // Checked before the modulation is built so that a zero period is never divided by. For
    // example, a 1e-3 s period with a 1e-4 s width gives a 1000 Hz rate and a depth of 0.1.
    const bool valid = periodS > 0.0 && widthS > 0.0 && widthS < periodS;
    return setMode(
        handle, vtdev::callText("ejSetPulse", {periodS, widthS}), [&] { return valid; },
        modulation("pulse", valid ? 1.0 / periodS : 0.0, valid ? widthS / periodS : 0.0));
}

int ejSetPSK(int handle, double symbolRateHz, int points, int filter, double rollOff,
             const int* pattern, int length)
{
    std::string call = vtdev::callText(
        "ejSetPSK", {symbolRateHz, double(points), double(filter), rollOff, double(length)});
    // The pattern as its digits, so that what was played can be read back from the log.
    call.insert(call.size() - 1, ", ");
    for (int i = 0; pattern != nullptr && i < length; ++i)
        call.insert(call.size() - 1, std::to_string(pattern[i]));
    // Every bit of the pattern must be 0 or 1, and a null pattern or a non-positive length fails
    // before all_of reads it.
    const auto valid = [&] {
        return symbolRateHz > 0.0 && (points == 2 || points == 4 || points == 8) &&
               (filter == 0 || filter == 1) && rollOff >= 0.0 && rollOff <= 1.0 &&
               pattern != nullptr && length > 0 &&
               std::all_of(pattern, pattern + length, [](int b) { return b == 0 || b == 1; });
    };
    vtsim::Modulation m;
    m.kind = "PSK";
    m.order = points;
    m.symbolRateHz = symbolRateHz;
    m.evmPercent = kPskEvmPercent;
    return setMode(handle, call, valid, m);
}
