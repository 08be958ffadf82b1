/*
 * Runs the KR80 sweeps and I/Q captures directly on kr_api, passing only close, abort and the
 * error text to the shared code through kKrCalls. open goes through admitOpen before reading the
 * identity. The measurement calls pass their statuses through check, which marks the running
 * measurement failed, and dropFailedTrace or zeroFailedCapture then discard its data.
 * connectAsEquipment opens without the status box and ends in the due-date check.
 */
#include "instruments/dut/KRDevice.h"

#include "instruments/lab/CTestEquipment.h"

#include "kr_api.h"

#include <algorithm>
#include <complex>

namespace {

// kr_api's functions as the shared code calls them; the KR sweeps and captures are its own.
const AnalyzerCalls kKrCalls = AnalyzerCalls::basic(
    AnalyzerFamily::KR, [](int h) -> int32_t { return krCloseDevice(h); },
    [](int h) -> int32_t { return krAbort(h); }, krGetErrorString);

// A fetch status that says the unit is gone.
bool unitGone(int32_t status)
{
    return status == krDeviceDisconnectedErr || status == krDeviceNotOpenErr;
}

} // namespace

KRDevice::KRDevice() : AnalyzerDevice(kKrCalls) {}

KRDevice::~KRDevice() = default;

void KRDevice::readIdentity()
{
    krGetSerialNumber(handle, &serial);
    krGetFirmwareVersion(handle, &firmware);
    krGetDeviceType(handle, &typeCode);
}

bool KRDevice::open()
{
    int device = -1;
    const int32_t status = krOpenDevice(&device);
    if (!admitOpen(status, device))
        return false;
    readIdentity();
    setOpenFailure(QString());
    opened = true;
    return true;
}

void KRDevice::close()
{
    AnalyzerDevice::close();
    typeCode = 0;
}

bool KRDevice::isConnected()
{
    if (!opened)
        return false;
    // Only the fetch's status is examined: a transfer timeout (-13) keeps the unit.
    sweepLength = 0;
    // Fixed probe settings, 1 GHz centre and 20 MHz span; their statuses bypass check, so the
    // probe leaves the failed and overflow flags alone.
    krConfigureAcquisition(handle, 1, 0);
    krConfigureCenterSpan(handle, 1e9, 20e6);
    krConfigureSweepCoupling(handle, 10e3, 10e3, 0.001, 1, 0);
    krConfigureLevel(handle, 20.0, -1.0);
    krConfigureGain(handle, -1);
    krInitiate(handle, 0, 0);
    int length = 0;
    double bin = 0.0, start = 0.0;
    krQueryTraceInfo(handle, &length, &bin, &start);
    shapeTrace(length, bin, start);
    if (unitGone(krFetchTrace(handle, sweepLength, trace.min.data(), trace.max.data()))) {
        close();
        return false;
    }
    return true;
}

void KRDevice::sweep(const Sweep& s, int32_t& length)
{
    // Cleared first, so that a failure in an earlier measurement does not empty this trace.
    failed = false;
    check(krConfigureAcquisition(handle, 1, s.fullScale ? 2 : 0));
    check(krConfigureCenterSpan(handle, s.centre, s.span));
    check(krConfigureSweepCoupling(handle, s.rbw, s.vbw, 0.001, s.shape ? 0 : 1, 0));
    check(krConfigureLevel(handle, s.referenceLevel, static_cast<double>(s.attenuation)));
    check(krConfigureGain(handle, s.gain));
    // The start's status is not checked, unlike the configure, query and fetch calls.
    krInitiate(handle, 0, 0);
    int points = 0;
    double bin = 0.0, start = 0.0;
    check(krQueryTraceInfo(handle, &points, &bin, &start));
    // A negative point count becomes 0, a valid size for the resize and the fetch.
    points = std::max(points, 0);
    length = points;
    trace.resize(points);
    check(krFetchTrace(handle, points, trace.min.data(), trace.max.data()));
    trace.setBinSize(bin);
    trace.setStartFrequency(start);
    dropFailedTrace();
}

std::pair<double, double> KRDevice::sweepPeak(double centre, double span, double rbw, double vbw,
                                              double referenceLevel, int gain, int attenuation,
                                              bool shape, bool fullScale)
{
    // Only sweepPeak clears the overflow flag before its sweep.
    adcOverflow = false;
    int32_t length = 0;
    sweep({centre, span, rbw, vbw, referenceLevel, gain, attenuation, shape, fullScale}, length);
    const Trace::Peak peak = trace.peak();
    return {peak.level, peak.frequency};
}

double* KRDevice::sweepTrace(double centre, double span, double rbw, double vbw,
                             double referenceLevel, int gain, int attenuation, bool shape,
                             bool fullScale)
{
    // The overflow flag of an earlier sweep stays until the next sweepPeak or close.
    sweepLength = 0;
    sweep({centre, span, rbw, vbw, referenceLevel, gain, attenuation, shape, fullScale},
          sweepLength);
    return trace.max.data();
}

void KRDevice::configureIq(double centre, double span, double referenceLevel, int rateCode,
                           double bandwidth, int gain, int attenuation)
{
    // failed is not cleared here, so a failed set-up stays marked after the next captureIq, which
    // zeroes its samples only for its own transfer failure.
    check(krConfigureCenterSpan(handle, centre, span));
    check(krConfigureLevel(handle, referenceLevel, static_cast<double>(attenuation)));
    check(krConfigureGain(handle, gain));
    check(krConfigureIQ(handle, rateCode, bandwidth));
    krInitiate(handle, 4, 16);
}

void KRDevice::captureIq(int n)
{
    // A negative n is clamped to 0, so the storage is never sized from a negative count.
    n = std::max(n, 0);
    iqStorage.resize(static_cast<std::size_t>(n));
    iq.setLength(n);
    iq.samples = iqStorage.data();
    KrIqPacket packet{};
    packet.iqData = reinterpret_cast<float*>(iq.samples);
    packet.count = iq.count;
    packet.triggers = static_cast<double*>(iq.triggers);
    packet.triggerCount = iq.triggerCount;
    packet.purge = iq.purge ? 1 : 0;
    // The earlier flag is set aside so that only this transfer's status decides the zeroing, and
    // it is merged back afterwards.
    const bool failedBefore = failed;
    // The status rule does not apply to the transfer, but failed data are never kept.
    failed = krGetIQ(handle, &packet) < 0;
    // Seconds go into the upper 32 bits and the sub-seconds into the lower, so that one value can
    // be zeroed; for example, 5 and 7 give (5 << 32) | 7, which is split back below.
    long long stamp = static_cast<long long>(packet.timeSeconds) << 32 |
                      static_cast<uint32_t>(packet.timeSubSeconds);
    zeroFailedCapture(iqStorage.data(), iqStorage.size(), stamp, packet.sampleLoss,
                      packet.samplesRemaining);
    failed = failed || failedBefore;
    iq.samplesRemaining = packet.samplesRemaining;
    iq.sampleLoss = packet.sampleLoss != 0;
    iq.timeSeconds = static_cast<int32_t>(stamp >> 32);
    iq.timeFraction = static_cast<int32_t>(stamp & 0xffffffffLL);
}

int32_t KRDevice::abort()
{
    return krAbort(handle);
}

bool KRDevice::addTimebaseCorrection(double ppm)
{
    return krAdminAddTimebaseCorrection(handle, ppm) == krNoError;
}

uint16_t KRDevice::timebaseDac()
{
    unsigned short value = 0;
    krAdmin80DGetTimebase(handle, &value);
    return value;
}

int32_t KRDevice::setTimebaseDac(int value)
{
    // Never wrapped to 16 bits: a value outside the DAC's range would steer the wrong way.
    if (value < 0 || value > 0xffff)
        return krInvalidParameterErr;
    return krAdmin80DSetTimebase(handle, static_cast<unsigned short>(value));
}

int KRDevice::availableTuningWrites()
{
    int count = 0;
    krAdminGetAvailableTuningWrites(handle, &count);
    return count;
}

bool KRDevice::writeTuningValue(uint16_t value)
{
    return krAdminWriteNewTuningValue(handle, value) == krNoError;
}

int KRDevice::hardwareRevision()
{
    if (!opened)
        return 0;
    int revision = 0;
    krAdminGetKR80CRev(handle, &revision);
    return revision;
}

bool KRDevice::connectAsEquipment()
{
    int device = -1;
    // Only a negative status refuses here; a positive warning is accepted with no box, unlike
    // open's admitOpen.
    if (krOpenDevice(&device) < 0)
        return false;
    handle = device;
    readIdentity();
    opened = true;
    return acceptCalDueDate(QStringLiteral("KR80"));
}

void KRDevice::changeCalDueDate()
{
    // The serial goes to the dialog as decimal text.
    calDue = askNewCalDueDate(QStringLiteral("KR80"), calDue, QString::number(serialNumber()));
}
