/*
 * Answers each NV function through one shared simulated-analyzer library object that is made on
 * first use and kept for the rest of the process. Setters give the library a lambda that takes the
 * handle's SimAnalyzer and returns a code. Reads go through output() or through library methods
 * such as sweep(), captureIq() and firmwareVersion(). Each library result comes back as an int,
 * and status() turns it back into NvStatus. The sweep order the header lays out (set-up calls,
 * nvConfigure, nvGetSweepParameters, nvGetSweep) works on the same per-handle unit state.
 */
#include "nv_api.h"

#include "SimAnalyzerLibrary.h"
#include "vt_os.h"

namespace {

using vtsim::SimAnalyzer;

vtsim::SimAnalyzerLibrary& library()
{
    // The lambda runs once, on the first call, and the language makes that first initialisation
    // thread-safe. The object is heap-allocated and never deleted, so no destructor runs for it at
    // exit.
    static vtsim::SimAnalyzerLibrary* lib = [] {
        // The status list gives this API's codes for success, bad handle, no device, null pointer,
        // bad parameter, timeout, configuration and a final warning. The order matches the QDX
        // file's list, whose last entry differs. The last lambda returns 50e6 for every unit.
        auto* made = new vtsim::SimAnalyzerLibrary(
            "NV",
            {nvNoError, nvInvalidDeviceErr, nvDeviceNotFoundErr, nvNullPtrErr,
             nvInvalidParameterErr, nvTimeoutErr, nvConfigurationErr, nvAdcOverflowWarn},
            vtos::sleepMs, [](const vtsim::DutUnit&) { return 50e6; });
        // The LO stands 23.04 MHz above the tuned frequency, out of the input after a sweep
        // until the unit is tuned again or closed.
        made->setLoOffset([](const vtsim::DutUnit&, double) { return 23.04e6; });
        return made;
    }();
    return *lib;
}

NvStatus status(int s)
{
    // The cast keeps the number: -2 becomes nvInvalidDeviceErr, and an int with no enumerator
    // passes through as that same number.
    return static_cast<NvStatus>(s);
}

} // namespace

const char* nvGetAPIVersion(void)
{
    return "1.0.9-sim";
}

const char* nvGetErrorString(int status)
{
    // Every enumerator has a case. Any other int, such as 4 or 5, falls out of the switch to the
    // fallback text, so the result is never null.
    switch (status) {
    case nvUsbTransferErr:
        return "USB transfer failed";
    case nvConfigurationErr:
        return "Configuration cannot be applied";
    case nvTimeoutErr:
        return "Device did not respond in time";
    case nvInvalidParameterErr:
        return "Invalid parameter";
    case nvNullPtrErr:
        return "Null pointer argument";
    case nvDeviceNotFoundErr:
        return "No NV290 device found";
    case nvInvalidDeviceErr:
        return "Invalid device handle";
    case nvUnknownErr:
        return "Unspecified error";
    case nvNoError:
        return "No error";
    case nvSettingClampedWarn:
        return "Setting limited to the device's range";
    case nvNoGpsLockWarn:
        return "GPS has no fix";
    case nvAdcOverflowWarn:
        return "ADC overflow";
    case nvFirmwareUnsupportedWarn:
        return "Device firmware is not supported by this library version";
    }
    return "Unrecognised status code";
}

NvStatus nvOpenDevice(int* device)
{
    // Unlike the QDX connect, no device address is passed: the open gets an empty argument and
    // writes the new handle into device.
    return status(library().open("nvOpenDevice", {}, device));
}

NvStatus nvGetSerialNumber(int device, int* serial)
{
    // The unit's serial is narrowed to int by the cast. The same pointer is also given to
    // output(), next to the body that writes it.
    return status(library().output(device, "nvGetSerialNumber", serial, [&](SimAnalyzer& u) {
        *serial = static_cast<int>(u.unit().serial);
        return nvNoError;
    }));
}

NvStatus nvSetIQBandwidth(int device, double bandwidth)
{
    return status(library().call(device, "nvSetIQBandwidth", [&](SimAnalyzer& u) {
        u.setIqBandwidth(bandwidth);
        return nvNoError;
    }));
}

NvStatus nvCloseDevice(int device)
{
    return status(library().close("nvCloseDevice", device));
}

NvStatus nvAbort(int device)
{
    // Only the unit is aborted. Unlike qdxAbort, this takes no LO in and records nothing on the
    // bench.
    return status(library().call(device, "nvAbort", [](SimAnalyzer& u) {
        u.abort();
        return nvNoError;
    }));
}

NvStatus nvGetFirmwareVersion(int device, int* major, int* minor, int* revision)
{
    return status(
        library().firmwareVersion(device, "nvGetFirmwareVersion", major, minor, revision));
}

NvStatus nvSetSweepDetector(int device, int detector, int videoUnits)
{
    return status(library().call(device, "nvSetSweepDetector", [&](SimAnalyzer& u) {
        u.setDetector(detector);
        return nvNoError;
    }));
}

NvStatus nvSetSweepScale(int device, int scale)
{
    // The body changes nothing, so the result depends only on how the library handles the handle.
    return status(
        library().call(device, "nvSetSweepScale", [](SimAnalyzer&) { return nvNoError; }));
}

NvStatus nvSetSweepCenterSpan(int device, double centre, double span)
{
    return status(library().call(device, "nvSetSweepCenterSpan", [&](SimAnalyzer& u) {
        u.setCentreSpan(centre, span);
        return nvNoError;
    }));
}

NvStatus nvSetSweepCoupling(int device, double rbw, double vbw, double sweepTime)
{
    return status(library().call(device, "nvSetSweepCoupling", [&](SimAnalyzer& u) {
        u.setCoupling(rbw, vbw);
        return nvNoError;
    }));
}

NvStatus nvSetSweepWindow(int device, int window)
{
    return status(
        library().call(device, "nvSetSweepWindow", [](SimAnalyzer&) { return nvNoError; }));
}

NvStatus nvSetRefLevel(int device, double referenceLevel)
{
    return status(library().call(device, "nvSetRefLevel", [&](SimAnalyzer& u) {
        u.setReferenceLevel(referenceLevel);
        return nvNoError;
    }));
}

NvStatus nvConfigure(int device, int mode)
{
    // The mode is not checked here; the library's configure() decides whether 1, 3 or any other
    // value is accepted.
    return status(library().configure(device, "nvConfigure", mode));
}

NvStatus nvGetSweepParameters(int device, double* actualRbw, double* actualVbw, double* start,
                              double* binSize, int* sweepLength)
{
    return status(library().sweepParameters(device, "nvGetSweepParameters", actualRbw, actualVbw,
                                            start, binSize, sweepLength));
}

NvStatus nvGetSweep(int device, float* min, float* max, long long* timeStamp)
{
    return status(library().sweep(device, "nvGetSweep", min, max, timeStamp));
}

NvStatus nvSetIQCenterFreq(int device, double centre)
{
    return status(library().call(device, "nvSetIQCenterFreq", [&](SimAnalyzer& u) {
        u.setIqCentre(centre);
        return nvNoError;
    }));
}

NvStatus nvSetIQSampleRate(int device, int rateCode)
{
    return status(library().call(device, "nvSetIQSampleRate", [&](SimAnalyzer& u) {
        // A rejected code becomes nvInvalidParameterErr. Following the header's rule, code 4 gives
        // 50 MHz / 4 = 12.5 MHz.
        return u.setIqRateCode(rateCode) ? nvNoError : nvInvalidParameterErr;
    }));
}

NvStatus nvGetIQ(int device, float* iq, int count, double* triggers, int triggerCount,
                 long long* timeStamp, int purge, int* sampleLoss, int* samplesRemaining)
{
    return status(library().captureIq(device, "nvGetIQ", iq, count, triggerCount, timeStamp,
                                      sampleLoss, samplesRemaining));
}

NvStatus nvGetGPSState(int device, int* state)
{
    return status(library().gpsState(device, "nvGetGPSState", state));
}

NvStatus nvSetGPSTimebaseUpdate(int device, unsigned char enabled)
{
    return status(
        library().call(device, "nvSetGPSTimebaseUpdate", [&](SimAnalyzer& u) {
            // Any nonzero byte enables the update, so 1 and 255 behave alike.
            u.setGpsTimebaseUpdate(enabled != 0);
            return nvNoError;
        }));
}

NvStatus nvSetAttenuator(int device, int attenuator)
{
    return status(library().call(device, "nvSetAttenuator", [&](SimAnalyzer& u) {
        u.setAttenuator(attenuator);
        return nvNoError;
    }));
}

NvStatus nvAdminGetCoarseTuneVal(int device, unsigned short* value)
{
    return status(library().coarseTune(device, "nvAdminGetCoarseTuneVal", value));
}

NvStatus nvAdminSetCoarseTuneVal(int device, unsigned short value)
{
    return status(library().call(device, "nvAdminSetCoarseTuneVal", [&](SimAnalyzer& u) {
        u.setCoarseTune(value);
        return nvNoError;
    }));
}

int nvSimOpenHandleCount(void)
{
    return library().openCount();
}
