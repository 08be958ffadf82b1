/*
 * Implements the ylm C calls on the simulated bench. ylmOpenDevice claims the first unit of the
 * family that is not already open and stores it under a new handle in g_devices. Every later call
 * goes through call() and enter(), which log it to the bench and apply its call faults. Setting
 * calls change only a unit's pending SweepConfig; ylmReconfigure copies it to active, and
 * ylmGetSweep or ylmBeginSweep start a SweepRun on a copy of active. A background sweep is polled
 * with ylmGetSweepStatus and must be ended with ylmFinishSweep, ylmAbortSweep or ylmCloseDevice
 * before its buffers are reused.
 */
#include "ylm_api.h"

#include "FactoryImage.h"
#include "SimBench.h"
#include "YlmSweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

using ylm::SweepConfig;
using ylm::SweepRun;

constexpr const char* kFamily = "YLM700";
constexpr int kMaxPoints = 100001;
constexpr double kMinIfbwHz = 1.0;
constexpr double kMaxIfbwHz = 500e3;
// The generator refuses attenuations outside 0 to this value, while the sweep clamps them into
// that range.
constexpr int kMaxAttenuationDb = 70;

// One open unit. Its mutex guards the settings and the running sweep, never a wait for one.
struct Device
{
    std::string unitId;
    long long serial = 0;
    std::string firmware;
    std::string port; // the unit's bench port; its connectors are <port>.port1 and .port2
    // pending collects the setting calls; active is what sweeps use, and only ylmReconfigure
    // replaces it.
    SweepConfig pending;
    SweepConfig active;
    std::mutex mutex;
    // Shared, so a blocking sweep keeps its run while another thread ends it and drops it here.
    std::shared_ptr<SweepRun> run;
};

// Guards g_devices and g_nextHandle; g_nextHandle only increases, so a closed handle is not handed
// out again.
std::mutex g_tableMutex;
std::map<int, std::shared_ptr<Device>> g_devices;
int g_nextHandle = 1;

vtsim::SimBench& bench()
{
    return vtsim::SimBench::instance();
}

// Returns a shared owner, so a call keeps its Device alive even if ylmCloseDevice erases it in the
// meantime; an unknown handle gives null.
std::shared_ptr<Device> device(int handle)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const auto it = g_devices.find(handle);
    return it != g_devices.end() ? it->second : nullptr;
}

std::string number(double value)
{
    char text[40];
    // Ten significant digits keep the logged arguments short.
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string arguments(std::initializer_list<std::string> values)
{
    std::string out;
    for (const std::string& v : values)
        out += (out.empty() ? "" : ", ") + v;
    return out;
}

// Every call on an open unit: logged, counted for the call faults, refused when the unit is
// offline. status receives what the call returns unless it goes on.
bool enter(const std::shared_ptr<Device>& d, const char* function, const std::string& args,
           int& status)
{
    // An unknown handle is refused before anything is logged.
    if (!d) {
        status = ylmInvalidHandleErr;
        return false;
    }
    bench().recordCommand(d->unitId, std::string(function) + "(" + args + ")");
    // A bench call fault takes precedence over the offline fault, which is reported as a timeout.
    status = bench().checkCall(d->unitId, function);
    if (status == 0 && bench().hasFault("offline", d->unitId))
        status = ylmTimeoutErr;
    return status == 0;
}

int firmwareNumber(const std::string& text)
{
    // "1.4.2" reads as 10402.
    int parts[3] = {0, 0, 0};
    // Missing parts stay 0: "2" reads as 20000 and "1.4" as 10400.
    std::sscanf(text.c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

// The caller holds d.mutex. cancel() returns once the run writes nothing more; for a blocking
// sweep it only sets the flag, and the blocked call then returns ylmSweepAbortedErr.
void endSweepLocked(Device& d)
{
    if (d.run) {
        d.run->cancel();
        d.run.reset();
    }
}

// A call on an open unit: logged and let through by enter(), then the body on the unit.
template <typename Body>
int call(int handle, const char* function, const std::string& args, Body body)
{
    const auto d = device(handle);
    int status = 0;
    if (!enter(d, function, args, status))
        return status;
    // The body runs only when enter() let the call through, and d keeps the unit alive for the
    // whole body.
    return body(*d);
}

// The same, with the unit's model as the bench has it now.
template <typename Body>
int callWithModel(int handle, const char* function, const std::string& args, Body body)
{
    return call(handle, function, args, [&](Device& d) {
        const auto model = bench().vnaModel(d.unitId);
        // A unit the bench no longer has a model for answers ylmDeviceNotFoundErr.
        return model ? body(d, *model) : int(ylmDeviceNotFoundErr);
    });
}

// A sweep setting: applied to the pending configuration under the unit's lock.
template <typename Apply>
int setting(int handle, const char* function, const std::string& args, Apply apply)
{
    return call(handle, function, args, [&](Device& d) {
        std::lock_guard<std::mutex> lock(d.mutex);
        return apply(d);
    });
}

// A sweep of the applied settings into the buffers: filled on this thread (blocking), or on the
// sweep's own while the call returns (background).
int sweep(int handle, const char* function, double* const* traces, bool background)
{
    return call(handle, function, "", [&](Device& d) {
        // This is checked after enter(), so a null buffer list on an offline unit reports the
        // timeout.
        if (traces == nullptr)
            return int(ylmNullPtrErr);
        const auto model = bench().vnaModel(d.unitId);
        if (!model)
            return int(ylmDeviceNotFoundErr);
        // A connection the parser rejects falls back to a default Connection.
        const auto connection = vtsim::VnaModel::parseConnection(bench().vnaConnection(d.unitId));
        std::shared_ptr<SweepRun> run;
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            // Starting a sweep ends any earlier one first, so two runs never write into buffers at
            // the same time.
            endSweepLocked(d);
            // The sources serve the sweep now, not the continuous tone.
            bench().removeSource(d.unitId);
            // A stalled unit stops counting its background sweep's points.
            const auto stall = background ? bench().fault("sweepStall", d.unitId) : std::nullopt;
            // A negative stall value is clamped to 0, so the sweep then delivers no point at all.
            run = std::make_shared<SweepRun>(d.active, *model,
                                             connection.value_or(vtsim::VnaModel::Connection()),
                                             bench().nextNoiseKey(d.unitId, "vnaSweep"), traces,
                                             stall ? std::max(0, int(*stall)) : -1);
            d.run = run;
        }
        // In the background case the buffers go on being written after this call returns, until
        // the sweep is ended.
        if (background) {
            run->start();
            return int(ylmNoError);
        }
        // Blocks here; an abort, finish or close from another thread ends it early.
        const bool complete = run->fill();
        // The lock is taken again only after fill() returns; while fill() ran, d.mutex was free,
        // so an abort, finish or close could cancel it.
        std::lock_guard<std::mutex> lock(d.mutex);
        // Another sweep may have replaced this run in the meantime, so only this call's own run is
        // dropped.
        if (d.run == run)
            d.run.reset();
        return complete ? int(ylmNoError) : int(ylmSweepAbortedErr);
    });
}

} // namespace

const char* ylmGetAPIVersion(void)
{
    return "1.3.5-sim";
}

const char* ylmGetErrorString(int status)
{
    // Any code not listed here gets the fallback text.
    switch (status) {
    case ylmFactoryCalMissingErr:
        return "Device does not hold a factory calibration";
    case ylmBufferTooSmallErr:
        return "Buffer too small for the factory calibration";
    case ylmSweepAbortedErr:
        return "Sweep ended before it completed";
    case ylmTimeoutErr:
        return "Device did not respond in time";
    case ylmDeviceRefusedErr:
        return "Device refused the connection";
    case ylmInvalidParameterErr:
        return "Invalid parameter";
    case ylmNullPtrErr:
        return "Null pointer argument";
    case ylmDeviceNotFoundErr:
        return "No YLM700 device found";
    case ylmInvalidHandleErr:
        return "Invalid device handle";
    case ylmUnknownErr:
        return "Unspecified error";
    case ylmNoError:
        return "No error";
    case ylmSettingClampedWarn:
        return "Setting limited to the device's range";
    }
    return "Unrecognised status code";
}

int ylmOpenDevice(int* handle)
{
    if (handle == nullptr)
        return ylmNullPtrErr;
    // The table lock is held through the whole scan, so two concurrent opens cannot claim the same
    // unit.
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (const vtsim::DutUnit& unit : bench().dutUnits(kFamily)) {
        const std::string id = vtsim::dutId(unit.family, unit.serial);
        const bool taken = std::any_of(g_devices.begin(), g_devices.end(), [&](const auto& entry) {
            return entry.second->unitId == id;
        });
        if (taken)
            continue;
        // A call fault, refusal or offline fault on the first free unit ends the open; the next
        // unit is not tried.
        bench().recordCommand(id, "ylmOpenDevice()");
        if (const int status = bench().checkCall(id, "ylmOpenDevice"); status != 0)
            return status;
        if (bench().hasFault("refuse", id))
            return ylmDeviceRefusedErr;
        if (bench().hasFault("offline", id))
            return ylmTimeoutErr;
        auto d = std::make_shared<Device>();
        d->unitId = id;
        d->serial = unit.serial;
        d->firmware = unit.firmware;
        d->port = unit.port;
        *handle = g_nextHandle++;
        // The handle is consumed only on success.
        g_devices[*handle] = d;
        return ylmNoError;
    }
    return ylmDeviceNotFoundErr;
}

int ylmCloseDevice(int handle)
{
    std::shared_ptr<Device> d;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        const auto it = g_devices.find(handle);
        if (it == g_devices.end())
            return ylmInvalidHandleErr;
        // Erased before the sweep is ended, so calls arriving from now on get ylmInvalidHandleErr.
        d = it->second;
        g_devices.erase(it);
    }
    // Logged directly rather than through enter(), so closing succeeds for any open handle, even
    // one that is offline or faulted.
    bench().recordCommand(d->unitId, "ylmCloseDevice()");
    std::lock_guard<std::mutex> lock(d->mutex);
    endSweepLocked(*d);
    // Also stops a continuous tone that ylmSetGenerator left on.
    bench().removeSource(d->unitId);
    return ylmNoError;
}

int ylmGetSerial(int handle, int* serial)
{
    // The long long serial is narrowed to int.
    return call(handle, "ylmGetSerial", "", [&](Device& d) {
        if (serial == nullptr)
            return int(ylmNullPtrErr);
        *serial = int(d.serial);
        return int(ylmNoError);
    });
}

int ylmGetFirmwareVersion(int handle, int* firmware)
{
    return call(handle, "ylmGetFirmwareVersion", "", [&](Device& d) {
        if (firmware == nullptr)
            return int(ylmNullPtrErr);
        *firmware = firmwareNumber(d.firmware);
        return int(ylmNoError);
    });
}

int ylmGetDiagnostics(int handle, double* voltage, double* temperature, double* current,
                      double* fan)
{
    // Only the temperature comes from the model; voltage, current and fan speed are fixed values.
    return callWithModel(handle, "ylmGetDiagnostics", "",
                         [&](Device&, const vtsim::VnaModel& model) {
                             if (voltage == nullptr || temperature == nullptr ||
                                 current == nullptr || fan == nullptr)
                                 return int(ylmNullPtrErr);
                             *voltage = 12.0;
                             *temperature = model.temperatureC;
                             *current = 1.8;
                             *fan = 2400.0;
                             return int(ylmNoError);
                         });
}

int ylmFactoryCalGetDate(int handle, bool* present, int64_t* date)
{
    // The date is 0 when the unit holds no factory calibration.
    return callWithModel(handle, "ylmFactoryCalGetDate", "",
                         [&](Device&, const vtsim::VnaModel& model) {
                             if (present == nullptr || date == nullptr)
                                 return int(ylmNullPtrErr);
                             *present = !model.factoryCalMissing;
                             *date = *present ? ylm::FactoryImage::dateSeconds : 0;
                             return int(ylmNoError);
                         });
}

int ylmFactoryCalRead(int handle, unsigned char* buffer, int64_t size)
{
    // The size is logged through number(), so a size longer than ten digits appears in exponent
    // form.
    return callWithModel(handle, "ylmFactoryCalRead", number(double(size)),
                         [&](Device&, const vtsim::VnaModel& model) {
                             if (buffer == nullptr)
                                 return int(ylmNullPtrErr);
                             if (model.factoryCalMissing)
                                 return int(ylmFactoryCalMissingErr);
                             const std::vector<unsigned char> image =
                                 ylm::FactoryImage::image(model);
                             if (image.empty())
                                 return int(ylmUnknownErr);
                             // A negative size is rejected before the unsigned cast, which would
                             // otherwise make it huge; the whole image must fit, since there is no
                             // partial read.
                             if (size < 0 || std::uint64_t(size) < image.size())
                                 return int(ylmBufferTooSmallErr);
                             std::memcpy(buffer, image.data(), image.size());
                             return int(ylmNoError);
                         });
}

int ylmSetGenerator(int handle, int port, double frequencyHz, int attenuationDb)
{
    const std::string args =
        arguments({std::to_string(port), number(frequencyHz), std::to_string(attenuationDb)});
    return callWithModel(
        handle, "ylmSetGenerator", args, [&](Device& d, const vtsim::VnaModel& model) {
            // !(frequencyHz > 0.0) also rejects NaN; an attenuation outside 0-70 is refused here,
            // while ylmSweepSetAtten clamps it.
            if ((port != 0 && port != 1) || !(frequencyHz > 0.0) || !std::isfinite(frequencyHz) ||
                attenuationDb < 0 || attenuationDb > kMaxAttenuationDb)
                return int(ylmInvalidParameterErr);
            std::lock_guard<std::mutex> lock(d.mutex);
            // The sources serve either a sweep or the tone, so setting the generator ends a
            // running sweep.
            endSweepLocked(d);
            vtsim::Source source;
            source.id = d.unitId;
            source.port = vtsim::portName(d.port, port == 0 ? "port1" : "port2");
            source.frequencyHz = frequencyHz;
            // The level comes from the model's nominal table; the harmonics and a spur at
            // kSpurOffsetHz follow the model and its spur fault at this frequency.
            source.levelDbm = model.nominalSourceLevelDbm(frequencyHz, double(attenuationDb));
            for (const vtsim::VnaModel::SourceProduct& p : model.generatorProducts(frequencyHz))
                source.harmonics.push_back({p.multiple, p.dbc});
            if (const auto spur = vtsim::VnaModel::faultAt(model.spurDbc, frequencyHz))
                source.spurs.push_back({vtsim::VnaModel::kSpurOffsetHz, *spur});
            bench().setSource(source);
            return int(ylmNoError);
        });
}

int ylmEstimatePowerFromAtten(int handle, int port, double frequencyHz, int attenuationDb,
                              float* powerDbm)
{
    const std::string args =
        arguments({std::to_string(port), number(frequencyHz), std::to_string(attenuationDb)});
    return callWithModel(
        handle, "ylmEstimatePowerFromAtten", args, [&](Device&, const vtsim::VnaModel& model) {
            if (powerDbm == nullptr)
                return int(ylmNullPtrErr);
            // Unlike in ylmSetGenerator, the frequency may be zero or negative and the attenuation
            // is not range-checked.
            if ((port != 0 && port != 1) || !std::isfinite(frequencyHz))
                return int(ylmInvalidParameterErr);
            // The unit's own table, not what a faulty source puts out.
            *powerDbm = float(model.nominalSourceLevelDbm(frequencyHz, double(attenuationDb)));
            return int(ylmNoError);
        });
}

int ylmSetDataType(int handle, int dataType)
{
    return setting(handle, "ylmSetDataType", std::to_string(dataType), [&](Device& dev) {
        SweepConfig& c = dev.pending;
        if (dataType != 0 && dataType != 1)
            return int(ylmInvalidParameterErr);
        c.dataType = dataType;
        return int(ylmNoError);
    });
}

int ylmSweepSetPorts(int handle, bool port1, bool port2)
{
    return setting(handle, "ylmSweepSetPorts",
                   arguments({std::to_string(port1), std::to_string(port2)}), [&](Device& dev) {
                       SweepConfig& c = dev.pending;
                       // Both flags are stored as given; with data type 1 and both ports on, the
                       // sweep drives port 1.
                       c.port1 = port1;
                       c.port2 = port2;
                       return int(ylmNoError);
                   });
}

int ylmSweepSetFreqLinear(int handle, int linear)
{
    // Stores nothing; only the value 1 is accepted.
    return setting(handle, "ylmSweepSetFreqLinear", std::to_string(linear), [&](Device&) {
        // The unit sweeps linearly only.
        return linear == 1 ? int(ylmNoError) : int(ylmInvalidParameterErr);
    });
}

int ylmSweepSetPoints(int handle, int points)
{
    return setting(handle, "ylmSweepSetPoints", std::to_string(points), [&](Device& dev) {
        SweepConfig& c = dev.pending;
        // Allows 1 to 100001 points; with one point the whole sweep sits at startHz.
        if (points < 1 || points > kMaxPoints)
            return int(ylmInvalidParameterErr);
        c.points = points;
        return int(ylmNoError);
    });
}

int ylmSweepGetPoints(int handle, int* points)
{
    return call(handle, "ylmSweepGetPoints", "", [&](Device& d) {
        if (points == nullptr)
            return int(ylmNullPtrErr);
        // Reads active, so after ylmSweepSetPoints(401) without ylmReconfigure it still reports
        // the old count.
        std::lock_guard<std::mutex> lock(d.mutex);
        *points = d.active.points;
        return int(ylmNoError);
    });
}

int ylmSweepSetStartStop(int handle, double startHz, double stopHz)
{
    return setting(handle, "ylmSweepSetStartStop", arguments({number(startHz), number(stopHz)}),
                   [&](Device& dev) {
                       SweepConfig& c = dev.pending;
                       // A stop equal to the start is allowed and sweeps a single frequency.
                       if (!std::isfinite(startHz) || !std::isfinite(stopHz) || startHz <= 0.0 ||
                           stopHz < startHz)
                           return int(ylmInvalidParameterErr);
                       c.startHz = startHz;
                       c.stopHz = stopHz;
                       return int(ylmNoError);
                   });
}

int ylmSweepSetIFBandwidth(int handle, double ifbwHz)
{
    return setting(handle, "ylmSweepSetIFBandwidth", number(ifbwHz), [&](Device& dev) {
        SweepConfig& c = dev.pending;
        if (!std::isfinite(ifbwHz) || ifbwHz <= 0.0)
            return int(ylmInvalidParameterErr);
        // Out-of-range values are stored clamped: 1e6 Hz becomes 500e3 with ylmSettingClampedWarn,
        // and 0.5 becomes 1.
        c.ifbwHz = std::clamp(ifbwHz, kMinIfbwHz, kMaxIfbwHz);
        return c.ifbwHz == ifbwHz ? int(ylmNoError) : int(ylmSettingClampedWarn);
    });
}

int ylmSweepSetRFEnabled(int handle, bool enabled)
{
    return setting(handle, "ylmSweepSetRFEnabled", std::to_string(enabled), [&](Device& dev) {
        SweepConfig& c = dev.pending;
        c.rfEnabled = enabled;
        return int(ylmNoError);
    });
}

int ylmSweepSetLevel(int handle, double levelDbm)
{
    return setting(handle, "ylmSweepSetLevel", number(levelDbm), [&](Device& dev) {
        SweepConfig& c = dev.pending;
        if (!std::isfinite(levelDbm))
            return int(ylmInvalidParameterErr);
        // Selects level mode, which ylmSweepSetAtten switches back; any finite level is taken.
        c.levelMode = true;
        c.levelDbm = levelDbm;
        return int(ylmNoError);
    });
}

int ylmSweepSetAtten(int handle, int attenuationDb)
{
    return setting(handle, "ylmSweepSetAtten", std::to_string(attenuationDb), [&](Device& dev) {
        SweepConfig& c = dev.pending;
        c.levelMode = false;
        // 80 stores 70 and -5 stores 0, both with the warning.
        c.attenuationDb = std::clamp(attenuationDb, 0, kMaxAttenuationDb);
        return c.attenuationDb == attenuationDb ? int(ylmNoError) : int(ylmSettingClampedWarn);
    });
}

int ylmSweepSetHDR(int handle, bool port1, bool port2)
{
    return setting(handle, "ylmSweepSetHDR",
                   arguments({std::to_string(port1), std::to_string(port2)}), [&](Device& dev) {
                       SweepConfig& c = dev.pending;
                       c.hdr1 = port1;
                       c.hdr2 = port2;
                       return int(ylmNoError);
                   });
}

int ylmSweepSetSOLRModel(int handle, bool enabled)
{
    return setting(handle, "ylmSweepSetSOLRModel", std::to_string(enabled), [&](Device& dev) {
        SweepConfig& c = dev.pending;
        c.solrModel = enabled;
        return int(ylmNoError);
    });
}

int ylmReconfigure(int handle)
{
    return setting(handle, "ylmReconfigure", "", [&](Device& dev) {
        // A running sweep keeps its own copy of the old settings, so this affects only the next
        // sweep.
        dev.active = dev.pending;
        return int(ylmNoError);
    });
}

int ylmGetSweep(int handle, double* const* traces)
{
    return sweep(handle, "ylmGetSweep", traces, false);
}

int ylmBeginSweep(int handle, double* const* traces)
{
    return sweep(handle, "ylmBeginSweep", traces, true);
}

int ylmGetSweepStatus(int handle, int* done1, int* done2, double* percent)
{
    return call(handle, "ylmGetSweepStatus", "", [&](Device& d) {
        if (done1 == nullptr || done2 == nullptr || percent == nullptr)
            return int(ylmNullPtrErr);
        std::lock_guard<std::mutex> lock(d.mutex);
        const SweepConfig& c = d.active;
        // Once a sweep is ended its run is dropped and the counts read 0. With data type 1 and
        // both ports on, done2 stays 0; with 201 points and 50 done, percent is about 24.9.
        const int done = d.run ? d.run->done() : 0;
        // Data type 1 sweeps one port: port 1 when both are enabled.
        const bool drives2 = c.dataType == 1 ? !c.port1 && c.port2 : c.port2;
        *done1 = c.port1 ? done : 0;
        *done2 = drives2 ? done : 0;
        *percent = c.points > 0 ? 100.0 * done / c.points : 0.0;
        return int(ylmNoError);
    });
}

int ylmFinishSweep(int handle)
{
    const auto d = device(handle);
    // Ends the sweep whatever the unit answers: the buffers are the caller's again.
    bool complete = true;
    if (d) {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Completion is read before the run is cancelled, because ending it also drops it.
        complete = !d->run || d->run->complete();
        // The sweep is ended before enter(), so even a faulted or offline call frees the buffers;
        // the fault's status is then returned instead.
        endSweepLocked(*d);
    }
    int status = 0;
    // Without a run, finishing reports ylmNoError.
    if (!enter(d, "ylmFinishSweep", "", status))
        return status;
    return complete ? ylmNoError : ylmSweepAbortedErr;
}

int ylmAbortSweep(int handle)
{
    const auto d = device(handle);
    // Stops the sweep even when the unit no longer answers: the buffers are the caller's.
    if (d) {
        std::lock_guard<std::mutex> lock(d->mutex);
        endSweepLocked(*d);
    }
    int status = 0;
    // enter()'s status is the result: 0 when the unit answers, the fault or timeout otherwise, and
    // ylmInvalidHandleErr for an unknown handle.
    enter(d, "ylmAbortSweep", "", status);
    return status;
}
