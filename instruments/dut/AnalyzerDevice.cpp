/*
 * Drives a spectrum-analyzer unit through a table of library calls, holding its handle, open flag,
 * last trace, IQ buffer and overflow and failure flags. A measurement runs configureSweep, then
 * readSweep or captureIq, then abort. Every status goes through check, which can mark the
 * measurement failed, note an ADC overflow or close the unit. Optional calls are tested for null,
 * so a family that lacks one skips that step. The phase-noise path feeds captured IQ samples to
 * PhaseNoiseSpectrum.
 */
#include "instruments/dut/AnalyzerDevice.h"

#include "core/PromptService.h"
#include "core/WorkerPrompts.h"
#include "instruments/lab/CTestEquipment.h"

#include "vt_os.h"

#include <algorithm>
#include <cmath>
#include <vector>

AnalyzerDevice::AnalyzerDevice(const AnalyzerCalls& calls) : calls(calls) {}

AnalyzerDevice::~AnalyzerDevice()
{
    if (opened)
        calls.closeDevice(handle);
}

// Returns to the unopened state: handle and serial go back to -1 and any overflow note is dropped,
// so a later measurement starts clean.
void AnalyzerDevice::close()
{
    if (opened)
        calls.closeDevice(handle);
    opened = false;
    handle = -1;
    serial = -1;
    adcOverflow = false;
}

// Unlike close, this tests the handle rather than the open flag, so it also frees a handle from an
// open that was then rejected; serial and the overflow note are left unchanged.
void AnalyzerDevice::releaseHandle()
{
    if (handle >= 0)
        calls.closeDevice(handle);
    handle = -1;
    opened = false;
}

// Decides whether an open call stands. On rejection, a nonnegative status means the library
// returned a handle, which is stored only so releaseHandle can close it; a negative status leaves
// the handle at -1 and nothing is closed. This method does not set opened itself.
bool AnalyzerDevice::admitOpen(int32_t status, int device)
{
    if (!acceptOpenStatus(status)) {
        handle = status >= 0 ? device : -1;
        releaseHandle();
        return false;
    }
    handle = device;
    return true;
}

// Besides testing the open flag, this sizes the trace to the default sweep, so the trace has a
// length, bin size and start frequency before the first measurement.
bool AnalyzerDevice::isConnected()
{
    if (!opened)
        return false;
    // The probe resets the unit to its default sweep; its statuses are not examined.
    calls.setCentreSpan(handle, 1e9, 20e6);
    calls.setRefLevel(handle, 20.0);
    calls.setCoupling(handle, 10e3, 10e3, 0.001);
    calls.setWindow(handle, 0);
    if (calls.setSpurReject != nullptr)
        calls.setSpurReject(handle, 0);
    calls.setDetector(handle, 0, 2);
    calls.setScale(handle, 0);
    if (calls.setSweepSpeed != nullptr)
        calls.setSweepSpeed(handle, 0);
    calls.configure(handle, 1);
    double rbw = 0.0, vbw = 0.0, start = 0.0, bin = 0.0;
    int length = 0;
    calls.getSweepParameters(handle, &rbw, &vbw, &start, &bin, &length);
    sweepLength = length;
    calls.abort(handle);
    trace.resize(sweepLength);
    trace.setBinSize(bin);
    trace.setStartFrequency(start);
    return true;
}

QString AnalyzerDevice::firmwareString() const
{
    return QStringLiteral("%1.%2.%3").arg(firmwareMajor).arg(firmwareMinor).arg(firmwareRevision);
}

// An overflow counts as the answer to the overflow query only when the sweep asked for it;
// otherwise the family's general reaction applies. Any negative status marks the measurement
// failed, and a closing reaction closes the unit, which sets the handle to -1. The status is
// returned unchanged.
int32_t AnalyzerDevice::check(int32_t status)
{
    // An overflow the sweep asked about is its answer: noted, not logged.
    const AnalyzerStatus::Reaction classified =
        AnalyzerStatus::classifyMeasurementStatus(calls.family, status);
    const AnalyzerStatus::Reaction reaction =
        overflowAsked && classified.setsOverflow
            ? classified
            : AnalyzerStatus::measurementStatus(calls.family, status);
    if (reaction.setsOverflow)
        adcOverflow = true;
    if (status < 0)
        failed = true;
    if (reaction.closes)
        close();
    return status;
}

bool AnalyzerDevice::acceptOpenStatus(int32_t status)
{
    if (AnalyzerStatus::acceptOpenStatus(calls.family, status))
        return true;
    // The Equipment page shows why: the library's status and its text, on one line.
    setOpenFailure(AnalyzerStatus::openErrorText(calls.family, status)
                       .replace(QLatin1Char('\n'), QStringLiteral(": ")));
    return false;
}

void AnalyzerDevice::warnRejectedIq(int32_t status)
{
    // A null text gives a warning with an empty message.
    const char* text = calls.errorString(status);
    WorkerPrompts::warning(QStringLiteral("Warning"),
                           QString::fromLatin1(text != nullptr ? text : ""));
}

// Clears the overflow and failure flags first so they describe only this sweep. Every setting is
// still sent after an earlier one fails, but the failure stays set and readSweep drops the trace.
void AnalyzerDevice::configureSweep(const SweepRequest& r)
{
    overflowAsked = r.overflowAsked;
    adcOverflow = false;
    failed = false;
    check(calls.setDetector(handle, r.detector, r.videoUnits));
    check(calls.setScale(handle, r.scale));
    check(calls.setCentreSpan(handle, r.centre, r.span));
    check(calls.setCoupling(handle, r.rbw, r.vbw, 0.001));
    check(calls.setWindow(handle, r.window));
    if (calls.setSpurReject != nullptr)
        check(calls.setSpurReject(handle, r.spurRejection));
    check(calls.setRefLevel(handle, r.referenceLevel));
    if (calls.setSweepSpeed != nullptr)
        check(calls.setSweepSpeed(handle, r.speed));
    check(calls.configure(handle, 1));
}

void AnalyzerDevice::shapeTrace(int length, double binSize, double start)
{
    // A negative length from the library becomes an empty trace.
    sweepLength = std::max(length, 0);
    trace.resize(sweepLength);
    trace.setBinSize(binSize);
    trace.setStartFrequency(start);
}

void AnalyzerDevice::dropFailedTrace()
{
    // What the failed calls left is no measurement.
    if (failed)
        trace.resize(0);
}

// Reads the parameters the configured sweep ended with, fetches min and max into the buffers,
// fills the trace, and then discards it if any call of this measurement failed.
void AnalyzerDevice::readSweep()
{
    double rbw = 0.0, vbw = 0.0, start = 0.0, bin = 0.0;
    int length = 0;
    check(calls.getSweepParameters(handle, &rbw, &vbw, &start, &bin, &length));
    sweepLength = std::max(length, 0);
    trace.setBinSize(bin);
    trace.setStartFrequency(start);
    const auto points = static_cast<std::size_t>(sweepLength);
    // The library's buffers, kept per thread and never shrunk: a run reads hundreds of sweeps of
    // a million bins, often between narrow ones, and fresh or regrown buffers of that size cost
    // more to map and clear than the sweep takes to read. A read that fails leaves no trace, so
    // what they held before is never read.
    thread_local std::vector<float> min;
    thread_local std::vector<float> max;
    // The buffers only grow, so both always hold at least sweepLength points; max is resized
    // together with min, so their sizes stay equal.
    if (min.size() < points) {
        min.resize(points);
        max.resize(points);
    }
    check(calls.getSweep(handle, min.data(), max.data(), nullptr));
    // Each bin converted once, straight into the Trace (its storage reused).
    trace.assignWidened(min.data(), max.data(), sweepLength);
    dropFailedTrace();
    overflowAsked = false; // only this sweep asked
}

std::pair<double, double> AnalyzerDevice::sweepPeak(const SweepRequest& request)
{
    configureSweep(request);
    readSweep();
    calls.abort(handle);
    const Trace::Peak peak = trace.peak();
    return {peak.level, peak.frequency};
}

double* AnalyzerDevice::sweepTrace(const SweepRequest& request)
{
    sweepLength = 0;
    configureSweep(request);
    readSweep();
    calls.abort(handle);
    // Points into this device's own trace, which the next measurement overwrites.
    return trace.max.data();
}

double AnalyzerDevice::sweepLevelAtCentre(const SweepRequest& request)
{
    sweepLength = 0;
    configureSweep(request);
    readSweep();
    calls.abort(handle);
    // An empty trace, or a bin size that is not positive (NaN included), gives kNoLevel.
    if (trace.size() == 0 || !(trace.binSize() > 0.0))
        return Trace::kNoLevel;
    // Adding 0.5 before truncation picks the nearest bin: with centre 1.000 GHz, start 0.990 GHz
    // and bin 1 MHz, the position is 10.5, so bin 10 is read; the test below also rejects NaN.
    const double position = (request.centre - trace.startFrequency()) / trace.binSize() + 0.5;
    if (!(position >= 0.0) || position >= trace.size())
        return Trace::kNoLevel;
    return trace.max[static_cast<std::size_t>(position)];
}

// iq.samples ends up pointing into iqStorage. The failure flag is cleared for the call so only
// this capture's own failure zeroes its samples, then it is combined with any earlier failure so
// the measurement still counts as failed.
void AnalyzerDevice::captureIq(int n)
{
    n = std::max(n, 0);
    iqStorage.resize(static_cast<std::size_t>(n));
    iq.setLength(n);
    iq.samples = iqStorage.data();
    long long timeStamp = 0;
    int sampleLoss = 0;
    int remaining = 0;
    const bool failedBefore = failed;
    failed = false;
    check(calls.getIq(handle, reinterpret_cast<float*>(iqStorage.data()), n, nullptr, 0, &timeStamp,
                      iq.purge ? 1 : 0, &sampleLoss, &remaining));
    zeroFailedCapture(iqStorage.data(), iqStorage.size(), timeStamp, sampleLoss, remaining);
    failed = failed || failedBefore;
    // Keeps only the low 32 bits of the time stamp.
    iq.timeFraction = static_cast<int32_t>(static_cast<uint32_t>(timeStamp & 0xffffffffLL));
    iq.samplesRemaining = remaining;
    iq.sampleLoss = sampleLoss != 0;
}

// On failure, the samples, loss flag, remaining count and time stamp are all zeroed so no leftover
// buffer content passes as data.
void AnalyzerDevice::zeroFailedCapture(std::complex<float>* samples, std::size_t count,
                                       long long& timeStamp, int& sampleLoss, int& remaining) const
{
    if (!failed)
        return;
    std::fill(samples, samples + count, std::complex<float>());
    sampleLoss = 0;
    remaining = 0;
    timeStamp = 0;
}

// Runs setUp, lets the spectrum shape the trace, captures kSettleSamples with purge set, then
// captures 1 << order samples (order 16 gives 65536) for compute. A refused preparation or a
// cancelled test returns an emptied trace.
double* AnalyzerDevice::phaseNoiseSpectrum(int order, double centre, double span,
                                           const std::function<void()>& setUp)
{
    // A new measurement: an overflow of an earlier one is not this capture's.
    adcOverflow = false;
    failed = false;
    setUp();
    if (!spectrum.prepare(order, centre, span, trace)) {
        trace.resize(0);
        return trace.max.data();
    }
    iq.purge = true;
    captureIq(PhaseNoiseSpectrum::kSettleSamples);
    if (!vtos::cancelled())
        captureIq(1 << order);
    // check may already have closed the unit, in which case there is nothing to abort.
    if (opened)
        calls.abort(handle);
    // The running test was stopped: a capture it cut short gives no spectrum.
    if (vtos::cancelled()) {
        trace.resize(0);
        return trace.max.data();
    }
    return spectrum.compute(iq.samples, trace);
}

int AnalyzerDevice::gpsState()
{
    int state = 0;
    // A missing call and a nonzero status both read as state 0.
    if (calls.getGpsState == nullptr || calls.getGpsState(handle, &state) != 0)
        return 0; // a failed read is never a fix
    return state;
}

void AnalyzerDevice::setGpsTimebaseUpdate(bool enabled)
{
    if (calls.setGpsTimebaseUpdate == nullptr)
        return;
    calls.setGpsTimebaseUpdate(handle, enabled ? 1 : 0);
}

void AnalyzerDevice::setAttenuator(int code)
{
    if (calls.setAttenuator == nullptr)
        return;
    calls.setAttenuator(handle, code);
}

uint16_t AnalyzerDevice::coarseTuneValue()
{
    // Reads 0 when the family has no coarse-tune call; the call's status is not examined.
    unsigned short value = 0;
    if (calls.getCoarseTune != nullptr)
        calls.getCoarseTune(handle, &value);
    return value;
}

void AnalyzerDevice::setCoarseTuneValue(uint16_t value)
{
    if (calls.setCoarseTune == nullptr)
        return;
    calls.setCoarseTune(handle, value);
}

bool AnalyzerDevice::acceptCalDueDate(const QString& family)
{
    // When the due date is accepted, the unit is marked as the session's lab spectrum analyzer.
    if (checkUnitCalDueDate(QString::number(serialNumber()), family, calDue)) {
        usedAsSpectrumAnalyzer = true;
        return true;
    }
    // The unit is not used: its library handle is released too.
    releaseHandle();
    return false;
}
