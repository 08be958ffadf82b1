/*
 * Wraps nv_api for the NV290. kNvCalls hands AnalyzerDevice the library's functions, with null in
 * the two slots the NV has no call for: spur rejection and sweep speed. open reads the serial and
 * firmware version, stops any acquisition, and refuses and releases a unit whose firmware is older
 * than kMinFirmware. The sweep methods fill the base class settings with 0 for those two absent
 * controls. phaseNoiseSpectrum gives the base class a callback that sets the reference level and
 * the I/Q stream.
 */
#include "instruments/dut/NVDevice.h"

#include "core/PromptService.h"

#include "nv_api.h"

#include <QApplication>

#include <tuple>

namespace {

// nv_api's functions as the shared sequences call them.
const AnalyzerCalls kNvCalls{
    AnalyzerFamily::NV,
    [](int h) -> int32_t { return nvCloseDevice(h); },
    [](int h) -> int32_t { return nvAbort(h); },
    [](int h, int d, int v) -> int32_t { return nvSetSweepDetector(h, d, v); },
    [](int h, int s) -> int32_t { return nvSetSweepScale(h, s); },
    [](int h, double c, double s) -> int32_t { return nvSetSweepCenterSpan(h, c, s); },
    [](int h, double r, double v, double t) -> int32_t { return nvSetSweepCoupling(h, r, v, t); },
    [](int h, int w) -> int32_t { return nvSetSweepWindow(h, w); },
    nullptr, // no spur rejection
    [](int h, double l) -> int32_t { return nvSetRefLevel(h, l); },
    nullptr, // no sweep speed
    [](int h, int m) -> int32_t { return nvConfigure(h, m); },
    [](int h, double* r, double* v, double* s, double* b, int* n) -> int32_t {
        // Forwards the pointers unchanged; the library writes the sweep's parameters through them.
        return nvGetSweepParameters(h, r, v, s, b, n);
    },
    [](int h, float* mn, float* mx, long long* t) -> int32_t { return nvGetSweep(h, mn, mx, t); },
    [](int h, double c) -> int32_t { return nvSetIQCenterFreq(h, c); },
    [](int h, int r) -> int32_t { return nvSetIQSampleRate(h, r); },
    [](int h, float* s, int n, double* tr, int tn, long long* t, int p, int* l, int* r) -> int32_t {
        // Passes all nine arguments through in the library's order.
        return nvGetIQ(h, s, n, tr, tn, t, p, l, r);
    },
    [](int h, int* s) -> int32_t { return nvGetGPSState(h, s); },
    [](int h, unsigned char e) -> int32_t { return nvSetGPSTimebaseUpdate(h, e); },
    [](int h, int a) -> int32_t { return nvSetAttenuator(h, a); },
    [](int h, unsigned short* v) -> int32_t { return nvAdminGetCoarseTuneVal(h, v); },
    [](int h, unsigned short v) -> int32_t { return nvAdminSetCoarseTuneVal(h, v); },
    nvGetErrorString,
};

} // namespace

NVDevice::NVDevice() : AnalyzerDevice(kNvCalls) {}

NVDevice::~NVDevice() = default;

bool NVDevice::open()
{
    int device = -1;
    const int32_t status = nvOpenDevice(&device);
    if (!admitOpen(status, device))
        return false;
    nvGetSerialNumber(handle, &serial);
    nvGetFirmwareVersion(handle, &firmwareMajor, &firmwareMinor, &firmwareRevision);
    // Stops any acquisition before the firmware test, which may release the unit.
    nvAbort(handle);
    // Compared as a triple, in order: 3.3.6 is refused, while 3.3.7, 3.4.0 and 4.0.0 pass.
    if (std::tie(firmwareMajor, firmwareMinor, firmwareRevision) <
        std::make_tuple(kMinFirmware[0], kMinFirmware[1], kMinFirmware[2])) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("NV290 Firmware Error"),
                          QStringLiteral("Firmware %1.%2.%3 is outdated. Must be at least 3.3.7.")
                              .arg(firmwareMajor)
                              .arg(firmwareMinor)
                              .arg(firmwareRevision));
        // The program cannot work with the unit: it is released as well.
        releaseHandle();
        // The same version text is kept as the open failure reason, after the operator has seen
        // the prompt.
        setOpenFailure(QStringLiteral("firmware %1.%2.%3 is older than 3.3.7")
                           .arg(firmwareMajor)
                           .arg(firmwareMinor)
                           .arg(firmwareRevision));
        // opened stays false, so the session treats the unit as not connected.
        return false;
    }
    setOpenFailure(QString());
    opened = true;
    return true;
}

std::pair<double, double> NVDevice::sweepPeak(double centre, double span, double rbw, double vbw,
                                              double referenceLevel, int window, int detector,
                                              int videoUnits, int scale)
{
    // The speed and spur-rejection slots take 0, matching the null entries in kNvCalls.
    return AnalyzerDevice::sweepPeak(
        {centre, span, rbw, vbw, referenceLevel, 0, window, detector, videoUnits, scale, 0});
}

double* NVDevice::sweepTrace(double centre, double span, double rbw, double vbw,
                             double referenceLevel, int window, int detector, int videoUnits,
                             int scale)
{
    // The same layout as sweepPeak; the order in the braces must match the settings struct.
    return AnalyzerDevice::sweepTrace(
        {centre, span, rbw, vbw, referenceLevel, 0, window, detector, videoUnits, scale, 0});
}

void NVDevice::configureIq(double centre, int rateCode, double bandwidth)
{
    check(nvSetIQCenterFreq(handle, centre));
    check(nvSetIQSampleRate(handle, rateCode));
    // Unlike the MZ call, the NV bandwidth call takes no software-filter argument.
    check(nvSetIQBandwidth(handle, bandwidth));
    // The status of configure mode 3 skips check; any non-zero value goes to warnRejectedIq.
    const int32_t status = nvConfigure(handle, 3);
    if (status != 0)
        warnRejectedIq(status);
}

double* NVDevice::phaseNoiseSpectrum(double centre, double referenceLevel, int order, int rateCode,
                                     double bandwidth, double span)
{
    // The rate code is passed unchanged, with no per-type scaling as on the MZ.
    return AnalyzerDevice::phaseNoiseSpectrum(order, centre, span, [&] {
        check(nvSetRefLevel(handle, referenceLevel));
        configureIq(centre, rateCode, bandwidth);
    });
}
