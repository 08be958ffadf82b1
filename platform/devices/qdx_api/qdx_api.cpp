/*
 * Maps the QDX functions onto a shared simulated-analyzer library, as the NV file does, and adds
 * state that library does not hold: per-handle channel flags, the sweep channel, a shared
 * frequency and a signal generator. That state lives in a map keyed by handle under one mutex.
 * channelCall creates a handle's entry on its first such call and runs the body under the lock;
 * qdxCloseDevice erases the entry. The generator reaches the bench only when qdxInitiate finds it
 * enabled. qdxAbort, qdxSetChannelConfig, disabling it or closing the handle take it off again.
 * qdxInitiate puts the LO out for a sweep, and qdxAbort takes it back in.
 */
#include "qdx_api.h"

#include "SimAnalyzerLibrary.h"
#include "SimBench.h"
#include "vt_os.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using vtsim::SimAnalyzer;

// The LO offset lambda below returns this for every unit and every tuned frequency alike.
constexpr double kLoOffsetHz = 23.4375e6;

vtsim::SimAnalyzerLibrary& library()
{
    // Built once on first use, thread-safely by the language's rule for function-local statics,
    // and never deleted. The status list follows the NV list's order but ends in
    // qdxSettingClampedWarn instead of an overflow warning.
    static vtsim::SimAnalyzerLibrary* lib = [] {
        auto* made = new vtsim::SimAnalyzerLibrary(
            "QDX",
            {qdxNoError, qdxInvalidHandleErr, qdxDeviceNotFoundErr, qdxNullPtrErr,
             qdxInvalidParameterErr, qdxTimeoutErr, qdxConfigurationErr, qdxSettingClampedWarn},
            vtos::sleepMs, [](const vtsim::DutUnit&) { return 50e6; });
        // The LO stands 23.4375 MHz above the tuned frequency while a sweep acquisition runs:
        // from its start until the abort that stops it (or the close).
        made->setLoOffset([](const vtsim::DutUnit&, double) { return kLoOffsetHz; });
        return made;
    }();
    return *lib;
}

// Keeps the number unchanged, so a result outside the enum still passes through as that value.
QdxStatus status(int s)
{
    return static_cast<QdxStatus>(s);
}

// What a handle is set up for beyond the unit's sweep and stream settings: its channels and its
// generator. Every channel reads the unit's port.
struct Channels
{
    // Copied from the unit on every channelCall. This lets stopGenerator clear the bench's
    // generator by id when no SimAnalyzer is at hand, as in qdxCloseDevice.
    std::string unitId;
    // A new handle has only channel 0 enabled; qdxSetChannelConfig overwrites all four flags.
    bool enabled[4] = {true, false, false, false};
    // -1 sends qdxInitiate to the stream check and makes qdxGetSweep fail with
    // qdxConfigurationErr; 0 to 3 select a sweep.
    int sweepChannel = 0;
    // Stays at 1e9 until qdxSetSharedFreq runs. The generator takes whatever value is here when
    // qdxInitiate starts it.
    double sharedHz = 1e9;
    // -200 stands for no power. A pattern whose samples are all zero sets it back to this value.
    double patternDb = -200.0; // mean power of the generator's pattern
    // Added to patternDb to give the level sent to the bench; with both at their defaults, the
    // bench gets -400.
    double vsgLevelDbm = -200.0;
    // Set and cleared by qdxSetVSGEnabled and cleared by stopGenerator. It only arms qdxInitiate;
    // it does not start anything.
    bool vsgEnabled = false;
    // True only between startGenerator and stopGenerator, so the bench is cleared only for a
    // generator it was actually given.
    bool vsgOn = false;
};

// Guards channelsByHandle and every Channels in it. channelCall takes it inside the library's
// body. qdxCloseDevice takes it on its own and releases it before calling the library's close.
std::mutex channelsMutex;
// A closed handle's entry is erased, so a handle number that comes back later starts again from
// the struct's defaults.
std::map<int, Channels> channelsByHandle;

// The handle's set-up, made at its first use by a call on the unit; the caller holds the lock.
Channels& channelsOf(int handle, const SimAnalyzer& u)
{
    // operator[] default-constructs the entry on first use, so there is no failure path. unitId is
    // refreshed on every call.
    Channels& c = channelsByHandle[handle];
    c.unitId = u.id();
    return c;
}

// The generator's output, with its own lines, is the bench's to render.
void stopGenerator(Channels& c)
{
    // Checking vsgOn keeps clearUnitVsg from being sent for a generator that never started. Both
    // flags drop either way, so another qdxInitiate needs qdxSetVSGEnabled again first.
    if (c.vsgOn)
        vtsim::SimBench::instance().clearUnitVsg(c.unitId);
    c.vsgOn = false;
    c.vsgEnabled = false;
}

void startGenerator(Channels& c, const SimAnalyzer& u)
{
    // Example: a level of -10 with a pattern of mean power 0.5 (patternDb about -3.01) puts -13.01
    // on the bench at sharedHz.
    vtsim::SimBench::instance().setUnitVsg(u.id(), c.sharedHz, c.vsgLevelDbm + c.patternDb);
    c.vsgOn = true;
}

// A call whose body also reads or changes the handle's channel set-up.
template <typename Body> int channelCall(int device, const char* function, Body&& body)
{
    // The lock is taken inside the body the library runs, so it is held only while that body runs,
    // not around the library's own work.
    return library().call(device, function, [&](SimAnalyzer& u) {
        std::lock_guard<std::mutex> lock(channelsMutex);
        return body(u, channelsOf(device, u));
    });
}

} // namespace

const char* qdxGetAPIVersion(void)
{
    return "1.8.3-sim";
}

const char* qdxGetErrorString(int status)
{
    // Each enumerator has a case and any other value gets the fallback text, so callers never
    // receive null.
    switch (status) {
    case qdxConnectionLostErr:
        return "Network connection to the device failed";
    case qdxTimeoutErr:
        return "Device did not respond in time";
    case qdxConfigurationErr:
        return "Configuration cannot be applied";
    case qdxInvalidParameterErr:
        return "Invalid parameter";
    case qdxNullPtrErr:
        return "Null pointer argument";
    case qdxDeviceNotFoundErr:
        return "No QDX device found at the address";
    case qdxInvalidHandleErr:
        return "Invalid device handle";
    case qdxUnknownErr:
        return "Unspecified error";
    case qdxNoError:
        return "No error";
    case qdxSettingClampedWarn:
        return "Setting limited to the device's range";
    case qdxSampleLossWarn:
        return "Samples were lost";
    }
    return "Unrecognised status code";
}

QdxStatus qdxConnectDevice(int* device, const char* hostAddress, const char* deviceAddress,
                           int port)
{
    // The null checks come before device is written, so on this error the caller's variable is
    // left untouched.
    if (device == nullptr || hostAddress == nullptr || deviceAddress == nullptr)
        return qdxNullPtrErr;
    *device = -1;
    // By this point device already holds -1, so a wrong port or an empty device address leaves -1
    // there. Only QDX_PORT is accepted.
    if (port != QDX_PORT || *deviceAddress == '\0')
        return qdxDeviceNotFoundErr;
    // The addresses stay texts: the unit is the bench's unit at that address, no socket opens.
    return status(library().open("qdxConnectDevice", deviceAddress, device));
}

QdxStatus qdxCloseDevice(int device)
{
    {
        // Runs before the library close, whatever that close returns, so the handle's generator is
        // cleared from the bench first.
        std::lock_guard<std::mutex> lock(channelsMutex);
        const auto it = channelsByHandle.find(device);
        if (it != channelsByHandle.end()) {
            stopGenerator(it->second);
            channelsByHandle.erase(it);
        }
    }
    return status(library().close("qdxCloseDevice", device));
}

QdxStatus qdxGetSerialNumber(int device, int* serial)
{
    return status(library().output(device, "qdxGetSerialNumber", serial, [&](SimAnalyzer& u) {
        *serial = static_cast<int>(u.unit().serial);
        return qdxNoError;
    }));
}

QdxStatus qdxGetFirmwareVersion(int device, int* major, int* minor, int* revision)
{
    return status(
        library().firmwareVersion(device, "qdxGetFirmwareVersion", major, minor, revision));
}

QdxStatus qdxGetDeviceDiagnostics(int device, float* voltage, float* current, float* temperature)
{
    // current and temperature are checked here; voltage is handed to output() as the call's output
    // pointer.
    if (current == nullptr || temperature == nullptr)
        return qdxNullPtrErr;
    // The readings are fixed, 12.0, 1.8 and 41.0, for every unit and every call.
    return status(library().output(device, "qdxGetDeviceDiagnostics", voltage, [&](SimAnalyzer&) {
        *voltage = 12.0f;
        *current = 1.8f;
        *temperature = 41.0f;
        return qdxNoError;
    }));
}

QdxStatus qdxSetChannelConfig(int device, const int* enabled, int sweepChannel)
{
    if (enabled == nullptr)
        return qdxNullPtrErr;
    // This is checked before the handle, so a bad sweep channel gives qdxInvalidParameterErr even
    // for a closed handle.
    if (sweepChannel < -1 || sweepChannel > 3)
        return qdxInvalidParameterErr;
    return status(channelCall(device, "qdxSetChannelConfig", [&](SimAnalyzer&, Channels& c) {
        // A new set-up ends the generator.
        stopGenerator(c);
        // Exactly four ints are read from enabled; any nonzero value enables its channel.
        for (int i = 0; i < 4; ++i)
            c.enabled[i] = enabled[i] != 0;
        c.sweepChannel = sweepChannel;
        return qdxNoError;
    }));
}

QdxStatus qdxSetChannelShared(int device, int channel, int shared)
{
    // Only the channel's range is checked. shared changes no state, so every channel keeps reading
    // the unit's port.
    if (channel < 0 || channel > 3)
        return qdxInvalidParameterErr;
    return status(
        library().call(device, "qdxSetChannelShared", [](SimAnalyzer&) { return qdxNoError; }));
}

QdxStatus qdxSetSharedFreq(int device, double frequency)
{
    return status(channelCall(device, "qdxSetSharedFreq", [&](SimAnalyzer& u, Channels& c) {
        // The generator frequency and the stream centre move together. A running generator keeps
        // its old frequency on the bench until the next qdxInitiate.
        c.sharedHz = frequency;
        u.setIqCentre(frequency);
        return qdxNoError;
    }));
}

QdxStatus qdxSetSweepDetector(int device, int detector, int videoUnits)
{
    return status(library().call(device, "qdxSetSweepDetector", [&](SimAnalyzer& u) {
        u.setDetector(detector);
        return qdxNoError;
    }));
}

QdxStatus qdxSetSweepScale(int device, int scale)
{
    // Accepted without changing the unit.
    return status(
        library().call(device, "qdxSetSweepScale", [](SimAnalyzer&) { return qdxNoError; }));
}

QdxStatus qdxSetSweepCenterSpan(int device, double centre, double span)
{
    return status(library().call(device, "qdxSetSweepCenterSpan", [&](SimAnalyzer& u) {
        u.setCentreSpan(centre, span);
        return qdxNoError;
    }));
}

QdxStatus qdxSetSweepCoupling(int device, double rbw, double vbw, double sweepTime)
{
    return status(library().call(device, "qdxSetSweepCoupling", [&](SimAnalyzer& u) {
        u.setCoupling(rbw, vbw);
        return qdxNoError;
    }));
}

QdxStatus qdxSetSweepWindow(int device, int window)
{
    return status(
        library().call(device, "qdxSetSweepWindow", [](SimAnalyzer&) { return qdxNoError; }));
}

QdxStatus qdxSetSweepRefLevel(int device, double level)
{
    return status(library().call(device, "qdxSetSweepRefLevel", [&](SimAnalyzer& u) {
        // qdxSetStreamRefLevel writes the same unit setting, so whichever of the two runs last is
        // in force.
        u.setReferenceLevel(level);
        return qdxNoError;
    }));
}

QdxStatus qdxSetSweepAtten(int device, int attenuation)
{
    return status(library().call(device, "qdxSetSweepAtten", [&](SimAnalyzer& u) {
        // qdxSetStreamAtten writes the same unit attenuator, so whichever of the two runs last is
        // in force.
        u.setAttenuator(attenuation);
        return qdxNoError;
    }));
}

QdxStatus qdxInitiate(int device)
{
    // The branches are tried in a fixed order: an enabled generator wins even when a sweep channel
    // is set, then the sweep, then the stream check.
    return status(channelCall(device, "qdxInitiate", [&](SimAnalyzer& u, Channels& c) {
        if (c.vsgEnabled) {
            startGenerator(c, u);
            return qdxNoError;
        }
        if (c.sweepChannel >= 0) {
            // A sweep needs at least one point in the unit's current geometry; with none, nothing
            // is started.
            if (u.sweepGeometry().points <= 0)
                return qdxConfigurationErr;
            // Only this branch puts the LO out; the generator and stream branches leave it where
            // it was.
            library().putLoOut(u);
            return qdxNoError;
        }
        // With sweepChannel -1, only the stream set-up's validity is checked; nothing further
        // starts here.
        return u.iqSetUpValid() ? qdxNoError : qdxConfigurationErr;
    }));
}

QdxStatus qdxAbort(int device)
{
    return status(channelCall(device, "qdxAbort", [&](SimAnalyzer& u, Channels& c) {
        // Logged: whether a sweep was left running is the caller's choice.
        vtsim::SimBench::instance().recordCommand(u.id(), "qdxAbort");
        // Generator off, then the unit, then the LO back in, so one abort undoes everything
        // qdxInitiate can start.
        stopGenerator(c);
        u.abort();
        library().takeLoIn(u);
        return qdxNoError;
    }));
}

QdxStatus qdxSweepGetParameters(int device, double* actualRbw, double* actualVbw, double* start,
                                double* binSize, int* sweepLength)
{
    return status(library().sweepParameters(device, "qdxSweepGetParameters", actualRbw, actualVbw,
                                            start, binSize, sweepLength));
}

QdxStatus qdxGetSweep(int device, float* sweep)
{
    if (sweep == nullptr)
        return qdxNullPtrErr;
    return status(channelCall(device, "qdxGetSweep", [&](SimAnalyzer& u, Channels& c) {
        // -1 means streaming, so a sweep read is refused before the unit is touched.
        if (c.sweepChannel < 0)
            return qdxConfigurationErr;
        // The unit's minimum trace is not handed out; its buffer is kept per thread.
        thread_local std::vector<float> min;
        // A negative point count becomes an empty buffer instead of a huge size_t. The buffer is
        // reused on the thread and resized to the current sweep length on each call.
        min.resize(static_cast<std::size_t>(std::max(u.sweepGeometry().points, 0)));
        // A false result from the unit is reported as qdxConnectionLostErr.
        if (!u.sweep(min.data(), sweep, nullptr))
            return qdxConnectionLostErr;
        return qdxNoError;
    }));
}

QdxStatus qdxSetStreamDataType(int device, int type)
{
    return status(library().call(device, "qdxSetStreamDataType", [&](SimAnalyzer&) {
        // Only type 1 is accepted, and the unit is left as it was either way.
        return type == 1 ? qdxNoError : qdxInvalidParameterErr;
    }));
}

QdxStatus qdxSetStreamRefLevel(int device, double level)
{
    return status(library().call(device, "qdxSetStreamRefLevel", [&](SimAnalyzer& u) {
        u.setReferenceLevel(level);
        return qdxNoError;
    }));
}

QdxStatus qdxSetStreamAtten(int device, int attenuation)
{
    return status(library().call(device, "qdxSetStreamAtten", [&](SimAnalyzer& u) {
        u.setAttenuator(attenuation);
        return qdxNoError;
    }));
}

QdxStatus qdxSetStreamSampleRate(int device, int rateCode)
{
    return status(library().call(device, "qdxSetStreamSampleRate", [&](SimAnalyzer& u) {
        // Rejected codes give qdxInvalidParameterErr; for example, code 2 gives 50 MHz / 2 = 25
        // MHz.
        return u.setIqRateCode(rateCode) ? qdxNoError : qdxInvalidParameterErr;
    }));
}

QdxStatus qdxSetStreamBandwidth(int device, double bandwidth)
{
    return status(library().call(device, "qdxSetStreamBandwidth", [&](SimAnalyzer& u) {
        u.setIqBandwidth(bandwidth);
        return qdxNoError;
    }));
}

QdxStatus qdxStreamRecv(int device, float* const* buffers, int count, long long* timeStamp,
                        int purge, int* sampleLoss, int* samplesRemaining, double* triggers,
                        int triggerCount)
{
    // Only the pointer array is checked here. Each entry that gets used is checked inside the
    // loop.
    if (buffers == nullptr)
        return qdxNullPtrErr;
    if (count < 0 || triggerCount < 0)
        return qdxInvalidParameterErr;
    return status(channelCall(device, "qdxStreamRecv", [&](SimAnalyzer& u, Channels& c) {
        // next counts enabled channels only. With channels 0 and 2 enabled, channel 0 fills
        // buffers[0] and channel 2 fills buffers[1].
        int next = 0;
        for (int channel = 0; channel < 4; ++channel) {
            if (!c.enabled[channel])
                continue;
            float* out = buffers[next++];
            // A null entry stops the call, but the buffers of earlier channels are already filled.
            if (out == nullptr)
                return qdxNullPtrErr;
            // Each enabled channel takes its own capture of count complex samples, written as
            // interleaved floats, so every buffer needs 2 * count floats.
            if (!u.captureIq(reinterpret_cast<std::complex<float>*>(out),
                             static_cast<std::size_t>(count), nullptr, library().sleep()))
                return qdxConnectionLostErr;
        }
        // The timestamp, loss count and remaining count are written as zero whenever their
        // pointers are given.
        if (timeStamp != nullptr)
            *timeStamp = 0;
        if (sampleLoss != nullptr)
            *sampleLoss = 0;
        if (samplesRemaining != nullptr)
            *samplesRemaining = 0;
        return qdxNoError;
    }));
}

QdxStatus qdxSetVSGPattern(int device, const float* pattern, int count, int type)
{
    if (pattern == nullptr)
        return qdxNullPtrErr;
    // These are checked before the handle, so a bad count or type fails even for a closed handle.
    if (count <= 0 || type != 1)
        return qdxInvalidParameterErr;
    return status(channelCall(device, "qdxSetVSGPattern", [&](SimAnalyzer&, Channels& c) {
        double power = 0.0;
        for (int i = 0; i < 2 * count; ++i)
            power += static_cast<double>(pattern[i]) * pattern[i];
        power /= count;
        // An all-zero pattern has no logarithm, so it gets the -200 floor. A running generator
        // keeps its old level until the next qdxInitiate.
        c.patternDb = power > 0.0 ? 10.0 * std::log10(power) : -200.0;
        return qdxNoError;
    }));
}

QdxStatus qdxSetVSGLevel(int device, double level)
{
    return status(channelCall(device, "qdxSetVSGLevel", [&](SimAnalyzer&, Channels& c) {
        // Only stored here; the bench sees it at the next qdxInitiate that finds the generator
        // enabled.
        c.vsgLevelDbm = level;
        return qdxNoError;
    }));
}

QdxStatus qdxSetVSGEnabled(int device, int enabled)
{
    return status(channelCall(device, "qdxSetVSGEnabled", [&](SimAnalyzer&, Channels& c) {
        // Enabling only arms qdxInitiate; disabling also takes a running generator off the bench.
        c.vsgEnabled = enabled != 0;
        if (!c.vsgEnabled)
            stopGenerator(c);
        return qdxNoError;
    }));
}

QdxStatus qdxGetGPSState(int device, int* state)
{
    return status(library().gpsState(device, "qdxGetGPSState", state));
}

QdxStatus qdxSetGPSTimebaseUpdate(int device, unsigned char enabled)
{
    return status(
        library().call(device, "qdxSetGPSTimebaseUpdate", [&](SimAnalyzer& u) {
            // Any nonzero byte enables the update.
            u.setGpsTimebaseUpdate(enabled != 0);
            return qdxNoError;
        }));
}

int qdxSimOpenHandleCount(void)
{
    return library().openCount();
}
