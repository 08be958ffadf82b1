/*
 * Implements the LT library's C calls on one shared simulated analyzer library, created on first
 * use and answering in LT's own status codes. Each call passes its handle, its name and usually a
 * lambda that receives the simulated unit; the int that comes back is cast to LtStatus. Sweeps
 * follow the header's order: configure, ltInitiate, ltQuerySweepInfo, then ltGetSweep_64f. The
 * timebase correction is kept in the bench's state store under the unit's id rather than the
 * handle, so it survives a close and a reopen.
 */
#include "lt_api.h"

#include "SimAnalyzerLibrary.h"
#include "SimBench.h"
#include "vt_os.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using vtsim::SimAnalyzer;

vtsim::SimAnalyzerLibrary& library()
{
    static vtsim::SimAnalyzerLibrary* lib = new vtsim::SimAnalyzerLibrary(
        "LT",
        {ltNoError, ltInvalidDeviceErr, ltDeviceNotFoundErr, ltNullPtrErr, ltInvalidParameterErr,
         ltTimeoutErr, ltInvalidModeErr, ltAdcOverflowWarn},
        vtos::sleepMs, [](const vtsim::DutUnit&) { return 0.0; }); // no I/Q
    return *lib;
}

// The library answers in plain ints, taken from the codes above or from the lambdas' returns; this
// cast keeps the number unchanged.
LtStatus status(int s)
{
    return static_cast<LtStatus>(s);
}

// The unit's stored timebase correction (a factor on every frequency it reads).
constexpr const char* kCorrection = "ltTimebaseCorrection";

// The unit's input attenuator: four settings 10 dB apart.
constexpr double kLtAttenuationStepDb = 10.0;
// Index of the highest setting: 3 × 10 dB = 30 dB, the top of the 0-3 range.
constexpr int kLtLastAttenuation = 3;

// The factor ltAdjustTimebase stored for this unit, or 1.0 if none was ever stored, so an
// untouched unit reads frequencies unscaled.
double correctionOf(const SimAnalyzer& u)
{
    return vtsim::SimBench::instance().state().number(u.id(), kCorrection, 1.0);
}

} // namespace

const char* ltGetAPIVersion(void)
{
    return "3.2.1-sim";
}

// Every LtStatus value has its own case; any other number, such as 5 or -9, falls through to the
// fallback text, so the result is never null.
const char* ltGetErrorString(int status)
{
    switch (status) {
    case ltTimeoutErr:
        return "Device did not respond in time";
    case ltUsbCommErr:
        return "USB communication error";
    case ltInvalidModeErr:
        return "Call not valid in the configured mode";
    case ltInvalidParameterErr:
        return "Invalid parameter";
    case ltNullPtrErr:
        return "Null pointer argument";
    case ltDeviceNotFoundErr:
        return "No LT device found";
    case ltInvalidDeviceErr:
        return "Invalid device handle";
    case ltUnknownErr:
        return "Unspecified error";
    case ltNoError:
        return "No error";
    case ltParameterClampedWarn:
        return "Parameter limited to the device's range";
    case ltAdcOverflowWarn:
        return "ADC overflow";
    case ltNoCalibrationWarn:
        return "No calibration data: readings are uncorrected";
    case ltTemperatureDriftWarn:
        return "Device temperature has drifted since alignment";
    }
    return "Unrecognised status code";
}

LtStatus ltOpenDevice(int* device)
{
    return status(library().open("ltOpenDevice", {}, device));
}

LtStatus ltCloseDevice(int device)
{
    return status(library().close("ltCloseDevice", device));
}

LtStatus ltGetSerialNumber(int device, int* serial)
{
    return status(library().output(device, "ltGetSerialNumber", serial, [&](SimAnalyzer& u) {
        *serial = static_cast<int>(u.unit().serial);
        return ltNoError;
    }));
}

LtStatus ltGetDeviceType(int device, int* type)
{
    return status(library().output(device, "ltGetDeviceType", type, [&](SimAnalyzer& u) {
        *type = u.unit().type;
        return ltNoError;
    }));
}

LtStatus ltGetFirmwareString(int device, char* buffer)
{
    return status(library().output(device, "ltGetFirmwareString", buffer, [&](SimAnalyzer& u) {
        const std::string& text = u.unit().firmware;
        // At most LT_FIRMWARE_STRING_SIZE - 1 = 63 bytes are copied, so the terminator always
        // fits: a 70-character text is cut to its first 63 characters with the NUL at index 63,
        // while a 10-character one ends with a NUL at index 10.
        const std::size_t length = std::min(text.size(), std::size_t{LT_FIRMWARE_STRING_SIZE - 1});
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        return ltNoError;
    }));
}

LtStatus ltConfigAcquisition(int device, int detector, int scale)
{
    return status(library().call(device, "ltConfigAcquisition", [&](SimAnalyzer& u) {
        u.setDetector(detector);
        return ltNoError;
    }));
}

LtStatus ltConfigCenterSpan(int device, double centre, double span)
{
    return status(library().call(device, "ltConfigCenterSpan", [&](SimAnalyzer& u) {
        u.setCentreSpan(centre, span);
        return ltNoError;
    }));
}

LtStatus ltConfigSweepCoupling(int device, double rbw, double vbw, int rejection)
{
    return status(library().call(device, "ltConfigSweepCoupling", [&](SimAnalyzer& u) {
        u.setCoupling(rbw, vbw);
        return ltNoError;
    }));
}

LtStatus ltConfigLevel(int device, double referenceLevel)
{
    return status(library().call(device, "ltConfigLevel", [&](SimAnalyzer& u) {
        u.setReferenceLevel(referenceLevel);
        return ltNoError;
    }));
}

LtStatus ltConfigGainAtten(int device, int attenuation, int gain, int preamp)
{
    return status(library().call(device, "ltConfigGainAtten", [&](SimAnalyzer& u) {
        // -1: automatic, chosen as the KR80's is; settings 0-3 are 0, 10, 20 and 30 dB.
        if (attenuation < 0)
            u.setAttenuationDb(-1.0);
        else
            u.setAttenuator(attenuation, kLtAttenuationStepDb, kLtLastAttenuation);
        return ltNoError;
    }));
}

// The lambda leaves the unit unchanged, so the result depends only on how the library's call
// treats the handle.
LtStatus ltConfigProcUnits(int device, int units)
{
    return status(
        library().call(device, "ltConfigProcUnits", [](SimAnalyzer&) { return ltNoError; }));
}

LtStatus ltInitiate(int device, int mode, int flag)
{
    return status(library().call(device, "ltInitiate", [&](SimAnalyzer& u) {
        // Only sweep mode 0 is accepted, and only once the unit's sweep geometry has at least one
        // point; either failure gives ltInvalidModeErr. Nothing else is done to the unit here.
        if (mode != 0)
            return ltInvalidModeErr;
        return u.sweepGeometry().points > 0 ? ltNoError : ltInvalidModeErr;
    }));
}

LtStatus ltAbort(int device)
{
    return status(library().call(device, "ltAbort", [](SimAnalyzer& u) {
        u.abort();
        return ltNoError;
    }));
}

LtStatus ltQuerySweepInfo(int device, int* sweepLength, double* start, double* binSize)
{
    // The library also reports the actual RBW and VBW, for which LT's call has no outputs; they
    // land in these locals and are dropped. LT's argument order (length, start, bin) is rearranged
    // into the library's (start, bin, length).
    double rbw = 0.0, vbw = 0.0;
    return status(library().sweepParameters(device, "ltQuerySweepInfo", &rbw, &vbw, start, binSize,
                                            sweepLength));
}

LtStatus ltGetSweep_64f(int device, double* min, double* max)
{
    const int result = library().sweep64(device, "ltGetSweep_64f", min, max);
    // A not-found code from the library during a sweep read is reported as ltUsbCommErr, so a
    // caller holding a handle sees a transfer failure; every other code passes through unchanged.
    return status(result == ltDeviceNotFoundErr ? ltUsbCommErr : result);
}

LtStatus ltGetTimebaseCorrection(int device, double* correction)
{
    return status(
        library().output(device, "ltGetTimebaseCorrection", correction, [&](SimAnalyzer& u) {
            *correction = correctionOf(u);
            return ltNoError;
        }));
}

LtStatus ltAdjustTimebase(int device, double correction)
{
    return status(library().call(device, "ltAdjustTimebase", [&](SimAnalyzer& u) {
        // Checked before any state is written, so a refused value such as 0, -1 or NaN leaves the
        // stored correction as it was.
        if (!std::isfinite(correction) || correction <= 0.0)
            return ltInvalidParameterErr;
        vtsim::StateStore& state = vtsim::SimBench::instance().state();
        // Both values go under the unit's id: the factor itself for ltGetTimebaseCorrection, then
        // its ppm form for the bench. For example, c = 1.000002 stores (1 - 1.000002) × 1e6 = -2
        // ppm.
        state.setNumber(u.id(), kCorrection, correction);
        // A reading f (1 + e) c: to first order the error less (1 - c) in ppm.
        state.setNumber(u.id(), vtsim::SimBench::kTimebaseCorrection, (1.0 - correction) * 1e6);
        return ltNoError;
    }));
}

int ltSimOpenHandleCount(void)
{
    return library().openCount();
}
