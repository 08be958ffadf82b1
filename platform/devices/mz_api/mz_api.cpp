/*
 * Implements the MZ library's C calls on one shared simulated analyzer library, set up on first
 * use with MZ's status codes, a converter rate for each unit type and an LO offset for each type.
 * Each call passes its handle, its name and usually a lambda that acts on the simulated unit, and
 * the int result is cast to MzStatus. Sweeps take set-up calls, mzConfigure with mode 1,
 * mzGetSweepParameters, then mzGetSweep; I/Q divides the type's converter rate by the rate code.
 * Yes-or-no hardware features are read from the unit's text properties through hasProperty, and
 * the IF output frequency is stored on the bench itself.
 */
#include "mz_api.h"

#include "SimAnalyzerLibrary.h"
#include "SimBench.h"
#include "vt_os.h"

namespace {

using vtsim::SimAnalyzer;

vtsim::SimAnalyzerLibrary& library()
{
    // Built by a lambda run at once, so the LO offset is installed before the library is first
    // returned; no MZ call can reach the library without it.
    static vtsim::SimAnalyzerLibrary* lib = [] {
        auto* made = new vtsim::SimAnalyzerLibrary(
            "MZ",
            {mzNoError, mzInvalidDeviceErr, mzDeviceNotFoundErr, mzNullPtrErr,
             mzInvalidParameterErr, mzTimeoutErr, mzConfigurationErr, mzAdcOverflowWarn},
            vtos::sleepMs,
            // The MZ700C and MZ860C (types 2 and 4) stream from a 200 MHz converter.
            [](const vtsim::DutUnit& unit) {
                // For example, a type 4 unit with rate code 4 streams at 200 MHz / 4 = 50 MHz,
                // while a type 1 unit with the same code gets 50 MHz / 4 = 12.5 MHz.
                return unit.type == 2 || unit.type == 4 ? 200e6 : 50e6;
            });
        // The LO stands above the tuned frequency by the first IF: 39 MHz on the MZ700s,
        // 39.0625 MHz on the MZ860s (types 3 and 4). It stays out of the input after a sweep
        // until the unit is tuned again or closed.
        made->setLoOffset([](const vtsim::DutUnit& unit, double) {
            // The test is type >= 3, so any type number above 4 would also take 39.0625 MHz.
            return unit.type >= 3 ? 39.0625e6 : 39e6;
        });
        return made;
    }();
    return *lib;
}

MzStatus status(int s)
{
    return static_cast<MzStatus>(s);
}

// A unit's property that is set ("1" or "true").
bool hasProperty(const SimAnalyzer& unit, const char* key)
{
    // A missing key and any other value, such as "yes", "TRUE" or "0", all count as unset; the
    // comparison is exact and case-sensitive.
    const auto it = unit.unit().properties.find(key);
    return it != unit.unit().properties.end() && (it->second == "1" || it->second == "true");
}

} // namespace

const char* mzGetAPIVersion(void)
{
    return "2.6.0-sim";
}

// Every MzStatus value has its own case; any other number falls through to the fallback text, so
// the result is never null.
const char* mzGetErrorString(int status)
{
    switch (status) {
    case mzNetworkErr:
        return "Network connection to the device failed";
    case mzUsbTransferErr:
        return "USB transfer failed";
    case mzConfigurationErr:
        return "Configuration cannot be applied";
    case mzTimeoutErr:
        return "Device did not respond in time";
    case mzInvalidParameterErr:
        return "Invalid parameter";
    case mzNullPtrErr:
        return "Null pointer argument";
    case mzDeviceNotFoundErr:
        return "No MZ device found";
    case mzInvalidDeviceErr:
        return "Invalid device handle";
    case mzUnknownErr:
        return "Unspecified error";
    case mzNoError:
        return "No error";
    case mzSettingClampedWarn:
        return "Setting limited to the device's range";
    case mzAdcOverflowWarn:
        return "ADC overflow";
    case mzNoGpsLockWarn:
        return "GPS has no fix";
    case mzUncalibratedDeviceWarn:
        return "Calibration data could not be read from the device";
    }
    return "Unrecognised status code";
}

MzStatus mzOpenDevice(int* device)
{
    return status(library().open("mzOpenDevice", {}, device));
}

MzStatus mzOpenNetworkedDevice(int* device, const char* hostAddress, const char* deviceAddress,
                               unsigned short port)
{
    // Checked before the library is touched, so a null address gives mzNullPtrErr without any
    // attempt to open. deviceAddress alone is passed on to pick the unit.
    if (hostAddress == nullptr || deviceAddress == nullptr)
        return mzNullPtrErr;
    // The addresses stay texts: the unit is the bench's unit at that address, no socket opens.
    return status(library().open("mzOpenNetworkedDevice", deviceAddress, device));
}

MzStatus mzCloseDevice(int device)
{
    return status(library().close("mzCloseDevice", device));
}

MzStatus mzAbort(int device)
{
    return status(library().call(device, "mzAbort", [](SimAnalyzer& u) {
        u.abort();
        return mzNoError;
    }));
}

MzStatus mzGetDeviceInfo(int device, int* type, int* serial)
{
    // The library's output helper is given only type, so serial's null check is done here and
    // first: a null serial gives mzNullPtrErr even for a closed handle.
    if (serial == nullptr)
        return mzNullPtrErr;
    return status(library().output(device, "mzGetDeviceInfo", type, [&](SimAnalyzer& u) {
        *type = u.unit().type;
        *serial = static_cast<int>(u.unit().serial);
        return mzNoError;
    }));
}

MzStatus mzGetFirmwareVersion(int device, int* major, int* minor, int* revision)
{
    return status(
        library().firmwareVersion(device, "mzGetFirmwareVersion", major, minor, revision));
}

// Set to 1 only when the unit's "ifOutput" property reads "1" or "true".
MzStatus mzHasIFOutput(int device, int* hasIfOutput)
{
    return status(library().output(device, "mzHasIFOutput", hasIfOutput, [&](SimAnalyzer& u) {
        *hasIfOutput = hasProperty(u, "ifOutput") ? 1 : 0;
        return mzNoError;
    }));
}

MzStatus mzSetSweepDetector(int device, int detector, int videoUnits)
{
    return status(library().call(device, "mzSetSweepDetector", [&](SimAnalyzer& u) {
        u.setDetector(detector);
        return mzNoError;
    }));
}

// Like mzSetSweepWindow, mzSetSweepSpurReject and mzSetReference, the lambda leaves the unit
// unchanged, so only the library's treatment of the handle decides the result.
MzStatus mzSetSweepScale(int device, int scale)
{
    return status(
        library().call(device, "mzSetSweepScale", [](SimAnalyzer&) { return mzNoError; }));
}

MzStatus mzSetSweepCenterSpan(int device, double centre, double span)
{
    return status(library().call(device, "mzSetSweepCenterSpan", [&](SimAnalyzer& u) {
        u.setCentreSpan(centre, span);
        return mzNoError;
    }));
}

MzStatus mzSetSweepCoupling(int device, double rbw, double vbw, double sweepTime)
{
    return status(library().call(device, "mzSetSweepCoupling", [&](SimAnalyzer& u) {
        u.setCoupling(rbw, vbw);
        return mzNoError;
    }));
}

MzStatus mzSetSweepWindow(int device, int window)
{
    return status(
        library().call(device, "mzSetSweepWindow", [](SimAnalyzer&) { return mzNoError; }));
}

MzStatus mzSetSweepSpurReject(int device, int spurReject)
{
    return status(
        library().call(device, "mzSetSweepSpurReject", [](SimAnalyzer&) { return mzNoError; }));
}

MzStatus mzSetRefLevel(int device, double referenceLevel)
{
    return status(library().call(device, "mzSetRefLevel", [&](SimAnalyzer& u) {
        u.setReferenceLevel(referenceLevel);
        return mzNoError;
    }));
}

MzStatus mzSetSweepSpeed(int device, int speed)
{
    return status(library().call(device, "mzSetSweepSpeed", [&](SimAnalyzer& u) {
        u.setSweepSpeed(speed);
        return mzNoError;
    }));
}

MzStatus mzConfigure(int device, int mode)
{
    // The mode goes straight to the library's configure, with no check of its value here.
    return status(library().configure(device, "mzConfigure", mode));
}

MzStatus mzGetSweepParameters(int device, double* actualRbw, double* actualVbw, double* start,
                              double* binSize, int* sweepLength)
{
    // MZ's argument order matches the library's, so every output passes straight through, the
    // actual RBW and VBW included.
    return status(library().sweepParameters(device, "mzGetSweepParameters", actualRbw, actualVbw,
                                            start, binSize, sweepLength));
}

MzStatus mzGetSweep(int device, float* min, float* max, long long* timeStamp)
{
    return status(library().sweep(device, "mzGetSweep", min, max, timeStamp));
}

MzStatus mzSetIQCenterFreq(int device, double centre)
{
    return status(library().call(device, "mzSetIQCenterFreq", [&](SimAnalyzer& u) {
        u.setIqCentre(centre);
        return mzNoError;
    }));
}

MzStatus mzSetIQSampleRate(int device, int rateCode)
{
    return status(library().call(device, "mzSetIQSampleRate", [&](SimAnalyzer& u) {
        // The unit decides which rate codes it takes; a refused code is reported as
        // mzInvalidParameterErr.
        return u.setIqRateCode(rateCode) ? mzNoError : mzInvalidParameterErr;
    }));
}

MzStatus mzSetIQBandwidth(int device, int softwareFilter, double bandwidth)
{
    return status(library().call(device, "mzSetIQBandwidth", [&](SimAnalyzer& u) {
        u.setIqBandwidth(bandwidth);
        return mzNoError;
    }));
}

MzStatus mzGetIQ(int device, float* iq, int count, double* triggers, int triggerCount,
                 long long* timeStamp, int purge, int* sampleLoss, int* samplesRemaining)
{
    // The buffer, count and triggerCount go to the library's capture together with the time stamp,
    // sample-loss and samples-remaining outputs.
    return status(library().captureIq(device, "mzGetIQ", iq, count, triggerCount, timeStamp,
                                      sampleLoss, samplesRemaining));
}

MzStatus mzGetGPSState(int device, int* state)
{
    return status(library().gpsState(device, "mzGetGPSState", state));
}

MzStatus mzSetGPSTimebaseUpdate(int device, unsigned char enabled)
{
    return status(
        library().call(device, "mzSetGPSTimebaseUpdate", [&](SimAnalyzer& u) {
            // Any non-zero byte enables it: 1 and 255 both turn the update on.
            u.setGpsTimebaseUpdate(enabled != 0);
            return mzNoError;
        }));
}

MzStatus mzSetAttenuator(int device, int attenuator)
{
    return status(library().call(device, "mzSetAttenuator", [&](SimAnalyzer& u) {
        u.setAttenuator(attenuator);
        return mzNoError;
    }));
}

MzStatus mzSetReference(int device, unsigned char reference)
{
    return status(library().call(device, "mzSetReference", [](SimAnalyzer&) { return mzNoError; }));
}

MzStatus mzSetPreselector(int device, unsigned char enabled)
{
    return status(library().call(device, "mzSetPreselector", [&](SimAnalyzer& u) {
        // As with the GPS update, any non-zero byte turns the preselector on.
        u.setPreselector(enabled != 0);
        return mzNoError;
    }));
}

MzStatus mzSetIFOutput(int device, double frequency)
{
    return status(library().call(device, "mzSetIFOutput", [&](SimAnalyzer& u) {
        // The frequency is stored on the bench under the unit's id, not on the analyzer object.
        vtsim::SimBench::instance().setUnitIfOutput(u.id(), frequency);
        return mzNoError;
    }));
}

MzStatus mzAdminGetCoarseTuneVal(int device, unsigned short* value)
{
    return status(library().coarseTune(device, "mzAdminGetCoarseTuneVal", value));
}

MzStatus mzAdminSetCoarseTuneVal(int device, unsigned short value)
{
    return status(library().call(device, "mzAdminSetCoarseTuneVal", [&](SimAnalyzer& u) {
        u.setCoarseTune(value);
        return mzNoError;
    }));
}

MzStatus mzAdminLoadFlashTimebaseCal(int device)
{
    return status(library().call(device, "mzAdminLoadFlashTimebaseCal", [](SimAnalyzer& u) {
        u.loadFlashTimebase();
        return mzNoError;
    }));
}

MzStatus mzAdminWriteNewTimebaseCal(int device, unsigned short value)
{
    return status(library().call(device, "mzAdminWriteNewTimebaseCal", [&](SimAnalyzer& u) {
        u.writeFlashTimebase(value);
        return mzNoError;
    }));
}

MzStatus mzAdmin700GetUsesHMC862(int device, unsigned char* uses)
{
    // Set to 1 only when the unit's "hmc862" property reads "1" or "true".
    return status(library().output(device, "mzAdmin700GetUsesHMC862", uses, [&](SimAnalyzer& u) {
        *uses = hasProperty(u, "hmc862") ? 1 : 0;
        return mzNoError;
    }));
}

MzStatus mzAdminFullDDRMemoryCheck(int device, int* passed)
{
    return status(library().memoryCheck(device, "mzAdminFullDDRMemoryCheck", passed));
}

int mzSimOpenHandleCount(void)
{
    return library().openCount();
}
