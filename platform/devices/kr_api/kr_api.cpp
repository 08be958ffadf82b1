/*
 * Implements the KR80 analyzer library calls on the shared simulated-analyzer library, which
 * handles opening, handles, entry steps and the data paths. Each call is a thin wrapper: it passes
 * a lambda to library().call or library().output that acts on the SimAnalyzer, and it casts the
 * integer result to KrStatus. The admin calls keep timebase and tuning state in bench state under
 * the unit's id, so it survives closing the handle. updateTimebase combines added corrections and
 * the DAC setting into the bench's timebase correction. loOffsetHz gives the shared library each
 * model's LO placement.
 */
#include "kr_api.h"

#include "SimAnalyzerLibrary.h"
#include "SimBench.h"
#include "vt_os.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace {

using vtsim::SimAnalyzer;

// Declared ahead because library() registers it before its definition.
double loOffsetHz(const vtsim::DutUnit& unit, double centreHz);

vtsim::SimAnalyzerLibrary& library()
{
    // Built once on first use and kept for the life of the process. The status list hands the
    // shared analyzer code the KR codes it returns.
    static vtsim::SimAnalyzerLibrary* lib = [] {
        auto* made = new vtsim::SimAnalyzerLibrary(
            "KR",
            {krNoError, krDeviceNotOpenErr, krNoDeviceFoundErr, krNullPtrErr,
             krInvalidParameterErr, krTransferTimeoutErr, krInvalidParameterErr,
             krAdcOverflowWarn},
            vtos::sleepMs, [](const vtsim::DutUnit&) { return 40e6; });
        // Lets the shared analyzer code place the LO for each unit by its model and tuned
        // frequency.
        made->setLoOffset(loOffsetHz);
        return made;
    }();
    return *lib;
}

// Results from the shared library are already KR codes, so this only changes the type.
KrStatus status(int s)
{
    return static_cast<KrStatus>(s);
}

// The unit's timebase: corrections added through krAdminAddTimebaseCorrection, and the KR80D's
// live DAC, whose each step above nominal takes 0.25 ppb off the error. Both outlive the handle.
constexpr const char* kAddedCorrection = "krAddedCorrectionPpm";
constexpr const char* kDac = "krTimebaseDac";
constexpr const char* kTuningWritesLeft = "krTuningWritesLeft";
constexpr const char* kTuningValue = "krTuningValue";
// The DAC value that adds no correction, and the default when the unit's DAC was never set.
constexpr double kNominalDac = 32768.0;
constexpr double kPpmPerDacStep = 0.25e-3;
constexpr double kTuningWrites = 3.0;

// Rewrites the bench's timebase correction as the sum of the added corrections and the DAC term.
// For example, a DAC of 32772 with 0.5 ppm added gives 0.5 + 4 × 0.25e-3 = 0.501 ppm.
void updateTimebase(const SimAnalyzer& u)
{
    vtsim::StateStore& state = vtsim::SimBench::instance().state();
    const double dac = state.number(u.id(), kDac, kNominalDac);
    state.setNumber(u.id(), vtsim::SimBench::kTimebaseCorrection,
                    state.number(u.id(), kAddedCorrection, 0.0) +
                        (dac - kNominalDac) * kPpmPerDacStep);
}

// A unit property as a number, else the fallback.
double property(const SimAnalyzer& u, const char* key, double fallback)
{
    const auto it = u.unit().properties.find(key);
    // Unlike the other libraries' helpers, a present but non-numeric value reaches std::stod
    // without a catch.
    return it != u.unit().properties.end() ? std::stod(it->second) : fallback;
}

// Where the unit's LO sits above the frequency it is tuned to: the KR80D's high IF below
// 1.82 GHz and from 4.22 to 5.6 GHz, its low IF elsewhere; the KR80A's and KR80C's high IF
// below 1.9 GHz and from 3.16 to 5.12 GHz, else the low IF (lower on a KR80C of revision 2).
double loOffsetHz(const vtsim::DutUnit& unit, double centreHz)
{
    constexpr int kKr80C = 2;
    constexpr int kKr80D = 3;
    // The KR80D has its own bands, and its low IF of 1.22e9 applies at any revision. For example,
    // 3e9 Hz gives 1.22e9.
    if (unit.type == kKr80D)
        return centreHz < 1.82e9 || (centreHz >= 4.22e9 && centreHz < 5.6e9) ? 2.38e9 : 1.22e9;
    // The KR80A and KR80C bands. For example, 2e9 Hz lies in neither range and falls through to
    // the low IF.
    if (centreHz < 1.9e9 || (centreHz >= 3.16e9 && centreHz < 5.12e9))
        return 2.42e9;
    const auto revision = unit.properties.find("revision");
    const bool secondRevision = unit.type == kKr80C && revision != unit.properties.end() &&
                                std::stod(revision->second) == 2.0;
    // Only a KR80C whose revision property is exactly 2 takes 1.22e9; any other unit gets 1.26e9.
    return secondRevision ? 1.22e9 : 1.26e9;
}

// The firmware text's digits as one number ("3.2.7" and "327" give 327).
int firmwareNumber(const std::string& text)
{
    int number = 0;
    for (const char c : text) {
        // Non-digit characters are skipped rather than ending the number.
        if (std::isdigit(static_cast<unsigned char>(c)))
            number = number * 10 + (c - '0');
    }
    return number;
}

// The calls whose codes the program chooses go to the bench's command log of the unit.
void record(const SimAnalyzer& u, const std::string& text)
{
    // Logged under the unit's id, separately from the shared library's own call log.
    vtsim::SimBench::instance().recordCommand(u.id(), text);
}

} // namespace

const char* krGetAPIVersion(void)
{
    return "1.4.2-sim";
}

const char* krGetErrorString(int status)
{
    switch (status) {
    case krDeviceDisconnectedErr:
        return "Device disconnected";
    case krDeviceNotOpenErr:
        return "Device not open";
    case krTransferTimeoutErr:
        return "Data transfer timed out";
    case krNoTuningWritesLeftErr:
        return "No tuning writes left";
    case krInvalidParameterErr:
        return "Invalid parameter";
    case krNullPtrErr:
        return "Null pointer argument";
    case krNoDeviceFoundErr:
        return "No KR80 device found";
    case krMaxDevicesOpenErr:
        return "Too many devices open";
    case krUnknownErr:
        return "Unspecified error";
    case krNoError:
        return "No error";
    case krSettingClampedWarn:
        return "Setting limited to the device's range";
    case krAdcOverflowWarn:
        return "ADC overflow: input level too high";
    case krUncalibratedDeviceWarn:
        return "Calibration data could not be read from the device";
    }
    return "Unrecognised status code";
}

KrStatus krOpenDevice(int* device)
{
    return status(library().open("krOpenDevice", {}, device));
}

KrStatus krCloseDevice(int device)
{
    return status(library().close("krCloseDevice", device));
}

KrStatus krGetSerialNumber(int device, int* serial)
{
    return status(library().output(device, "krGetSerialNumber", serial, [&](SimAnalyzer& u) {
        *serial = static_cast<int>(u.unit().serial);
        return krNoError;
    }));
}

KrStatus krGetFirmwareVersion(int device, int* version)
{
    return status(library().output(device, "krGetFirmwareVersion", version, [&](SimAnalyzer& u) {
        *version = firmwareNumber(u.unit().firmware);
        return krNoError;
    }));
}

KrStatus krGetDeviceType(int device, int* type)
{
    return status(library().output(device, "krGetDeviceType", type, [&](SimAnalyzer& u) {
        *type = u.unit().type;
        return krNoError;
    }));
}

KrStatus krConfigureAcquisition(int device, int detector, int scale)
{
    return status(library().call(device, "krConfigureAcquisition", [&](SimAnalyzer& u) {
        // The codes are logged as given, while only the detector reaches the analyzer.
        record(u,
               "krConfigureAcquisition " + std::to_string(detector) + " " + std::to_string(scale));
        u.setDetector(detector);
        return krNoError;
    }));
}

KrStatus krConfigureCenterSpan(int device, double centre, double span)
{
    return status(library().call(device, "krConfigureCenterSpan", [&](SimAnalyzer& u) {
        u.setCentreSpan(centre, span);
        // The IQ centre follows the sweep centre, so an IQ capture after this call tunes to the
        // same frequency.
        u.setIqCentre(centre);
        return krNoError;
    }));
}

KrStatus krConfigureSweepCoupling(int device, double rbw, double vbw, double sweepTime, int shape,
                                  int rejection)
{
    return status(library().call(device, "krConfigureSweepCoupling", [&](SimAnalyzer& u) {
        record(u, "krConfigureSweepCoupling " + std::to_string(shape) + " " +
                      std::to_string(rejection));
        u.setCoupling(rbw, vbw);
        return krNoError;
    }));
}

KrStatus krConfigureLevel(int device, double referenceLevel, double attenuation)
{
    return status(library().call(device, "krConfigureLevel", [&](SimAnalyzer& u) {
        u.setReferenceLevel(referenceLevel);
        // In dB (0, 10, 20, 30); -1: automatic.
        u.setAttenuationDb(attenuation);
        return krNoError;
    }));
}

KrStatus krConfigureGain(int device, int gain)
{
    // Accepted after the entry step with no change to the analyzer.
    return status(
        library().call(device, "krConfigureGain", [](SimAnalyzer&) { return krNoError; }));
}

KrStatus krConfigureIQ(int device, int rateCode, double bandwidth)
{
    return status(library().call(device, "krConfigureIQ", [&](SimAnalyzer& u) {
        // An unknown rate code fails before the bandwidth is touched. The final check then tests
        // the rate and bandwidth together.
        if (!u.setIqRateCode(rateCode))
            return krInvalidParameterErr;
        u.setIqBandwidth(bandwidth);
        return u.iqSetUpValid() ? krNoError : krInvalidParameterErr;
    }));
}

KrStatus krInitiate(int device, int mode, int flag)
{
    return status(library().call(device, "krInitiate", [&](SimAnalyzer& u) {
        // Mode 0 starts a sweep and needs a geometry with points. Mode 4 starts IQ streaming and
        // needs a valid IQ setup. Any other mode is rejected.
        if (mode == 0)
            return u.sweepGeometry().points > 0 ? krNoError : krInvalidParameterErr;
        if (mode == 4)
            return u.iqSetUpValid() ? krNoError : krInvalidParameterErr;
        return krInvalidParameterErr;
    }));
}

KrStatus krAbort(int device)
{
    return status(library().call(device, "krAbort", [](SimAnalyzer& u) {
        record(u, "krAbort");
        u.abort();
        return krNoError;
    }));
}

KrStatus krQueryTraceInfo(int device, int* traceLength, double* binSize, double* start)
{
    // The shared call also reports rbw and vbw; this API does not return them, so they go to
    // locals.
    double rbw = 0.0, vbw = 0.0;
    return status(library().sweepParameters(device, "krQueryTraceInfo", &rbw, &vbw, start, binSize,
                                            traceLength));
}

KrStatus krFetchTrace(int device, int traceLength, double* min, double* max)
{
    // A unit that left the bench is gone for good: its handle is dead.
    const int result =
        library().sweep64(device, "krFetchTrace", min, max, std::max(traceLength, 0));
    // Only the shared library's "no device" result is remapped, to krDeviceDisconnectedErr. A
    // negative traceLength is passed on as 0.
    return status(result == krNoDeviceFoundErr ? krDeviceDisconnectedErr : result);
}

KrStatus krGetIQ(int device, KrIqPacket* packet)
{
    // Checked here because the packet's fields are dereferenced before the shared library can
    // check anything.
    if (packet == nullptr)
        return krNullPtrErr;
    int loss = 0;
    int remaining = 0;
    long long stamp = 0;
    const int result = library().captureIq(device, "krGetIQ", packet->iqData, packet->count,
                                           packet->triggerCount, &stamp, &loss, &remaining);
    // Packet fields are written only on success or a warning, so an error leaves them as the
    // caller had them.
    if (result >= 0) {
        packet->samplesRemaining = remaining;
        packet->sampleLoss = loss;
        // The stamp packs whole seconds in its upper 32 bits and the sub-second count in its lower
        // 32.
        packet->timeSeconds = static_cast<int>(stamp >> 32);
        packet->timeSubSeconds = static_cast<int>(stamp & 0xffffffffLL);
    }
    return status(result);
}

KrStatus krAdminAddTimebaseCorrection(int device, double ppm)
{
    return status(library().call(device, "krAdminAddTimebaseCorrection", [&](SimAnalyzer& u) {
        if (!std::isfinite(ppm))
            return krInvalidParameterErr;
        // Corrections accumulate: two calls of 0.1 ppm give 0.2 ppm, which stays in bench state
        // across handles.
        vtsim::SimBench::instance().state().add(u.id(), kAddedCorrection, ppm);
        updateTimebase(u);
        return krNoError;
    }));
}

KrStatus krAdmin80DGetTimebase(int device, unsigned short* value)
{
    return status(library().output(device, "krAdmin80DGetTimebase", value, [&](SimAnalyzer& u) {
        *value = static_cast<unsigned short>(
            vtsim::SimBench::instance().state().number(u.id(), kDac, kNominalDac));
        return krNoError;
    }));
}

KrStatus krAdmin80DSetTimebase(int device, unsigned short value)
{
    return status(library().call(device, "krAdmin80DSetTimebase", [&](SimAnalyzer& u) {
        // Any unsigned short is accepted, and the correction is recomputed from it at once.
        vtsim::SimBench::instance().state().setNumber(u.id(), kDac, value);
        updateTimebase(u);
        return krNoError;
    }));
}

KrStatus krAdminGetAvailableTuningWrites(int device, int* count)
{
    return status(
        library().output(device, "krAdminGetAvailableTuningWrites", count, [&](SimAnalyzer& u) {
            *count = static_cast<int>(vtsim::SimBench::instance().state().number(
                u.id(), kTuningWritesLeft, property(u, "tuningWrites", kTuningWrites)));
            return krNoError;
        }));
}

KrStatus krAdminWriteNewTuningValue(int device, unsigned short value)
{
    return status(library().call(device, "krAdminWriteNewTuningValue", [&](SimAnalyzer& u) {
        vtsim::StateStore& state = vtsim::SimBench::instance().state();
        const double left =
            state.number(u.id(), kTuningWritesLeft, property(u, "tuningWrites", kTuningWrites));
        // With 3 writes left, a write stores the value and leaves 2. Once the counter is below 1,
        // writes fail and nothing is stored.
        if (left < 1.0)
            return krNoTuningWritesLeftErr;
        state.setNumber(u.id(), kTuningWritesLeft, left - 1.0);
        state.setNumber(u.id(), kTuningValue, value);
        return krNoError;
    }));
}

KrStatus krAdminGetKR80CRev(int device, int* revision)
{
    return status(library().output(device, "krAdminGetKR80CRev", revision, [&](SimAnalyzer& u) {
        *revision = static_cast<int>(property(u, "revision", 3.0));
        return krNoError;
    }));
}

int krSimOpenHandleCount(void)
{
    // Reports the shared library's count of open handles. It is not part of the KR API.
    return library().openCount();
}
