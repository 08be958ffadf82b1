/*
 * Wraps lt_api for the LT analyzers, with the close and abort calls handed to AnalyzerDevice
 * through kLtCalls. open reads the serial, firmware text and type code once a session is admitted,
 * and isConnected runs a probe sweep at fixed settings. sweepPeak and sweepTrace both run
 * configure, start a sweep, then fetch, which sizes the shared trace from the sweep info and fills
 * its min and max arrays. configure clears failed, then each library status goes through check.
 * adjustTimebase reads the unit's correction, scales it and writes it back. Every call after open
 * uses handle, so open must succeed first.
 */
#include "instruments/dut/LTDevice.h"

#include "core/LogCategories.h"

#include "lt_api.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// lt_api's functions as the shared code calls them; the LT sweeps are its own.
const AnalyzerCalls kLtCalls = AnalyzerCalls::basic(
    AnalyzerFamily::LT, [](int h) -> int32_t { return ltCloseDevice(h); },
    [](int h) -> int32_t { return ltAbort(h); }, ltGetErrorString);

} // namespace

LTDevice::LTDevice() : AnalyzerDevice(kLtCalls) {}

LTDevice::~LTDevice() = default;

bool LTDevice::open()
{
    int device = -1;
    const int32_t status = ltOpenDevice(&device);
    if (!admitOpen(status, device))
        return false;
    ltGetSerialNumber(handle, &serial);
    // Zero-filled, so the text is terminated even where the library writes fewer characters.
    char text[LT_FIRMWARE_STRING_SIZE] = {};
    ltGetFirmwareString(handle, text);
    text[LT_FIRMWARE_STRING_SIZE - 1] = '\0'; // never read past the buffer
    firmware = QString::fromLatin1(text);
    ltGetDeviceType(handle, &typeCode);
    setOpenFailure(QString());
    opened = true;
    return true;
}

void LTDevice::close()
{
    AnalyzerDevice::close();
    // deviceType then reads 0, as it does before any open.
    typeCode = 0;
}

bool LTDevice::isConnected()
{
    if (!opened)
        return false;
    // The probe leaves sweepLength at 0; only sweepTrace's fetch sets it.
    sweepLength = 0;
    // Fixed probe settings: 1 GHz centre, 20 MHz span, 10 kHz RBW and VBW. Their statuses are
    // ignored; only the fetch status decides the result.
    ltConfigAcquisition(handle, 1, 0);
    ltConfigCenterSpan(handle, 1e9, 20e6);
    ltConfigSweepCoupling(handle, 10e3, 10e3, 0);
    ltConfigLevel(handle, 20.0);
    ltInitiate(handle, 0, 0);
    int length = 0;
    double start = 0.0, bin = 0.0;
    ltQuerySweepInfo(handle, &length, &start, &bin);
    shapeTrace(length, bin, start);
    // A failed fetch closes the session, so the caller must open again before any sweep.
    if (ltGetSweep_64f(handle, trace.min.data(), trace.max.data()) != ltNoError) {
        close();
        return false;
    }
    return true;
}

void LTDevice::logStatus(int32_t status) const
{
    if (status != ltNoError)
        qCDebug(lcInstruments).noquote()
            << QStringLiteral("Warning ") + QString::fromLatin1(ltGetErrorString(status));
}

void LTDevice::configure(double centre, double span, double rbw, double vbw, double referenceLevel,
                         int gain, int attenuation, bool fullScale, int rejection)
{
    // Cleared first, so that only this sweep's calls through check count.
    failed = false;
    // fullScale picks 2 rather than 0 as the acquisition's second argument.
    check(ltConfigAcquisition(handle, 1, fullScale ? 2 : 0));
    check(ltConfigCenterSpan(handle, centre, span));
    // rejection is 0 from sweepPeak and 1 from sweepTrace.
    check(ltConfigSweepCoupling(handle, rbw, vbw, rejection));
    check(ltConfigLevel(handle, referenceLevel));
    // The library takes attenuation before gain, the reverse of this method's parameter order.
    check(ltConfigGainAtten(handle, attenuation, gain, 0));
}

void LTDevice::fetch(int32_t& length)
{
    int points = 0;
    double start = 0.0, bin = 0.0;
    check(ltQuerySweepInfo(handle, &points, &start, &bin));
    // A negative point count becomes 0, so resize never gets a negative size; for example, -1
    // gives an empty trace.
    length = std::max(points, 0);
    trace.resize(length);
    trace.setBinSize(bin);
    trace.setStartFrequency(start);
    check(ltGetSweep_64f(handle, trace.min.data(), trace.max.data()));
    // Runs after both the query and the fetch, so it sees the statuses of both.
    dropFailedTrace();
}

std::pair<double, double> LTDevice::sweepPeak(double centre, double span, double rbw, double vbw,
                                              double referenceLevel, int gain, int attenuation,
                                              bool /*shape*/, bool fullScale)
{
    // Cleared here so that an overflow from an earlier sweep is not reported for this one.
    adcOverflow = false;
    configure(centre, span, rbw, vbw, referenceLevel, gain, attenuation, fullScale, 0);
    // A sweep that did not start has no bins of its own: its peak reads -1000 dBm.
    check(ltInitiate(handle, 0, 0));
    int32_t length = 0;
    // The length goes to a local and is dropped; sweepLength keeps its old value.
    fetch(length);
    const Trace::Peak peak = trace.peak();
    return {peak.level, peak.frequency};
}

double* LTDevice::sweepTrace(double centre, double span, double rbw, double vbw,
                             double referenceLevel, int gain, int attenuation, bool /*shape*/,
                             bool fullScale)
{
    sweepLength = 0;
    // Stops any sweep still running before it is reconfigured. Its status is not checked.
    ltAbort(handle);
    configure(centre, span, rbw, vbw, referenceLevel, gain, attenuation, fullScale, 1);
    check(ltConfigProcUnits(handle, 0));
    const int32_t started = ltInitiate(handle, 0, 0);
    // On a failed start sweepLength stays 0 from above, and nothing is fetched.
    if (started != ltNoError) {
        logStatus(started);
        return nullptr;
    }
    // fetch writes the point count straight into sweepLength.
    fetch(sweepLength);
    return trace.max.data();
}

bool LTDevice::adjustTimebase(double nominalHz, double errorHz)
{
    double current = 0.0;
    if (ltGetTimebaseCorrection(handle, &current) < 0)
        return false;
    // A correction of 0 or less would stop the unit's frequency readings: never written.
    if (!std::isfinite(current) || current <= 0.0)
        return false;
    // The same as current * nominal / (nominal + error). For example, nominal 10e6, error 10,
    // current 1.0 gives 10e6 / 10000010 = 0.999999. A sum of 0 gives a non-finite or non-positive
    // value, which the check below rejects.
    const double corrected = nominalHz / ((nominalHz + errorHz) / current);
    if (!std::isfinite(corrected) || corrected <= 0.0)
        return false;
    if (ltAdjustTimebase(handle, corrected) != ltNoError)
        return false;
    // Restarts a sweep under the new correction. Its status is ignored, and true is returned once
    // the write succeeds.
    ltInitiate(handle, 0, 0);
    return true;
}
