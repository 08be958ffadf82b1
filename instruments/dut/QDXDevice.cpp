/*
 * Drives a QDX receiver through qdx_api, mostly by handing the shared AnalyzerDevice sequences the
 * kQdxCalls table of qdx forwarders and adding what that table does not cover. The sweep entry
 * points enable one channel, configure the sweep through configureSweep, read one sweep into
 * trace, and return either its peak or a pointer into trace.max. I/Q captures keep four channel
 * buffers. streamedChannels records how many of them the unit fills, and zeroedLength records how
 * much of each is already zero, so that buffers nothing fills are not cleared on every call. A
 * failed channel selection survives the sweep set-up through the shared failed flag.
 */
#include "instruments/dut/QDXDevice.h"

#include "core/LogCategories.h"

#include "qdx_api.h"
#include "vt_os.h"

#include <QDebug>

#include <algorithm>

namespace {

// qdx_api's functions as the shared sequences call them.
const AnalyzerCalls kQdxCalls{
    AnalyzerFamily::QDX,
    [](int h) -> int32_t { return qdxCloseDevice(h); },
    [](int h) -> int32_t { return qdxAbort(h); },
    [](int h, int d, int v) -> int32_t { return qdxSetSweepDetector(h, d, v); },
    [](int h, int s) -> int32_t { return qdxSetSweepScale(h, s); },
    [](int h, double c, double s) -> int32_t { return qdxSetSweepCenterSpan(h, c, s); },
    [](int h, double r, double v, double t) -> int32_t { return qdxSetSweepCoupling(h, r, v, t); },
    [](int h, int w) -> int32_t { return qdxSetSweepWindow(h, w); },
    nullptr, // no spur rejection
    [](int h, double l) -> int32_t { return qdxSetSweepRefLevel(h, l); },
    nullptr, // no sweep speed
    [](int h, int) -> int32_t { return qdxInitiate(h); },
    [](int h, double* r, double* v, double* s, double* b, int* n) -> int32_t {
        // Each slot forwards the handle and its arguments to the qdx function unchanged. The
        // initiate lambda above drops its second argument, and the get-sweep lambda below fills
        // only the maximum trace.
        return qdxSweepGetParameters(h, r, v, s, b, n);
    },
    // One trace per sweep: it is read into the maximum.
    [](int h, float*, float* mx, long long*) -> int32_t { return qdxGetSweep(h, mx); },
    nullptr,
    nullptr,
    nullptr, // captures go through the four channel buffers
    [](int h, int* s) -> int32_t { return qdxGetGPSState(h, s); },
    [](int h, unsigned char e) -> int32_t { return qdxSetGPSTimebaseUpdate(h, e); },
    [](int h, int a) -> int32_t { return qdxSetSweepAtten(h, a); },
    nullptr,
    nullptr,
    qdxGetErrorString,
};

} // namespace

// The base receives the table of qdx forwarders, a namespace-scope constant shared by every
// QDXDevice.
QDXDevice::QDXDevice() : AnalyzerDevice(kQdxCalls) {}

QDXDevice::~QDXDevice() = default;

bool QDXDevice::open()
{
    int device = -1;
    // device starts at -1 and is handed, with the status, to admitOpen, which decides whether the
    // open counts.
    const int32_t status = qdxConnectDevice(&device, kHostAddress, kDeviceAddress, kPort);
    if (!admitOpen(status, device))
        return false;
    // The identity reads use handle and come only after admitOpen has accepted the open. Their
    // statuses are not used.
    qdxGetSerialNumber(handle, &serial);
    qdxGetFirmwareVersion(handle, &firmwareMajor, &firmwareMinor, &firmwareRevision);
    // An empty failure text marks the last open as having succeeded.
    setOpenFailure(QString());
    opened = true;
    return true;
}

void QDXDevice::close()
{
    // The base state is reset first, then the QDX-only state. With streamedChannels back at -1,
    // the next captureIq treats every buffer as unfilled and clears it.
    AnalyzerDevice::close();
    streamedChannels = -1;
    serial = 0;
    firmwareMajor = firmwareMinor = firmwareRevision = 0;
}

bool QDXDevice::isConnected()
{
    float voltage = 0.0f, current = 0.0f, temperature = 0.0f;
    // The three readings only serve as a probe and are discarded. Any status other than qdxNoError
    // closes the wrapper, so the unit must be opened again.
    if (qdxGetDeviceDiagnostics(handle, &voltage, &current, &temperature) != qdxNoError) {
        close();
        return false;
    }
    return true;
}

void QDXDevice::selectChannel(int channel, int sweepChannel)
{
    int enabled[4] = {0, 0, 0, 0};
    // A channel outside 0-3, such as -1, enables none. Channel 2 gives {0,0,1,0}.
    const bool one = channel >= 0 && channel < 4;
    if (one)
        enabled[channel] = 1;
    // Refused, the unit may stream any of its channels.
    const bool set = check(qdxSetChannelConfig(handle, enabled, sweepChannel)) >= 0;
    // A negative result from check counts as refused and leaves the count unknown (-1). Otherwise
    // one enabled channel gives 1 and none gives 0; captureIq uses this count to pick which
    // buffers the library fills.
    streamedChannels = !set ? -1 : one ? 1 : 0;
}

void QDXDevice::start(int channel, const SweepRequest& request)
{
    failed = false;
    selectChannel(channel, channel);
    // configureSweep starts from a cleared failed flag, so selectChannel's outcome is saved here
    // and ORed back afterwards.
    const bool channelFailed = failed;
    configureSweep(request); // starts afresh: the channel's failure is kept
    failed = failed || channelFailed;
}

std::pair<double, double> QDXDevice::sweepPeak(int channel, double centre, double span, double rbw,
                                               double vbw, double referenceLevel, bool abortAfter,
                                               int window, int detector, int videoUnits, int scale)
{
    // The handle is logged only when it is non-zero.
    if (handle != 0)
        qCDebug(lcInstruments).noquote() << QStringLiteral("QDX ID: %1").arg(handle);
    start(channel,
          {centre, span, rbw, vbw, referenceLevel, 0, window, detector, videoUnits, scale, 0});
    readSweep();
    // The abort happens only on request. trace is already filled, so it does not change the
    // returned peak.
    if (abortAfter)
        qdxAbort(handle);
    // The pair is the level first, then the frequency. An empty or failed trace gives (-1000,
    // start frequency).
    const Trace::Peak peak = trace.peak();
    return {peak.level, peak.frequency};
}

double* QDXDevice::sweepTrace(int channel, double centre, double span, double rbw, double vbw,
                              double referenceLevel, int window, int detector, int videoUnits,
                              int scale)
{
    start(channel,
          {centre, span, rbw, vbw, referenceLevel, 0, window, detector, videoUnits, scale, 0});
    readSweep();
    // Unlike sweepPeak, this always aborts. The pointer is into trace.max and stays valid only
    // until the next measurement.
    qdxAbort(handle);
    return trace.max.data();
}

void QDXDevice::startSweep(int channel, double centre, double span, double rbw, double vbw,
                           double referenceLevel)
{
    // These fixed values sit where sweepPeak puts its caller's arguments: window 0, detector 2,
    // video units 2, scale 0.
    start(channel, {centre, span, rbw, vbw, referenceLevel, 0, 0, 2, 2, 0, 0});
}

double* QDXDevice::fetchSweep()
{
    // Reads the sweep that startSweep began. Like sweepTrace, it returns a pointer into trace.max.
    readSweep();
    return trace.max.data();
}

void QDXDevice::captureIq(int n)
{
    // A negative count becomes 0, so every buffer is resized to empty.
    n = std::max(n, 0);
    const auto count = static_cast<std::size_t>(n);
    const auto streamed = [this](std::size_t i) {
        // With streamedChannels at 1, only buffer 0 counts as filled by the library. At 0 or -1
        // none does, so all four must read zero.
        return streamedChannels >= 0 && i < static_cast<std::size_t>(streamedChannels);
    };
    for (std::size_t i = 0; i < channelBuffers.size(); ++i) {
        IqStorage& buffer = channelBuffers[i];
        // A buffer no streamed channel fills reads zero; while the streamed channels are not
        // known, every buffer is cleared first. One that must grow into storage that reads zero
        // when fresh takes new storage instead of clearing it (its samples are not kept).
        const bool zeroed = !streamed(i);
        // Example: a zeroed buffer of capacity 1000 is asked for 4096. If fresh storage of 4096
        // reads zero, the old storage is dropped and the new one counts as zero throughout, which
        // skips the fill below.
        if (zeroed && zeroedLength[i] < count && count > buffer.capacity() &&
            IqStorage::allocator_type::readsZeroWhenFresh(count)) {
            IqStorage().swap(buffer);
            buffer.resize(count);
            zeroedLength[i] = count;
        }
        const std::complex<float>* before = buffer.data();
        const std::size_t kept = buffer.size();
        // Grown storage is not cleared; moved, it keeps only the elements it held.
        buffer.resize(count);
        // After a move, the zero prefix is capped at the old size. A prefix of 1000 with 600
        // elements kept becomes 600.
        if (buffer.data() != before)
            zeroedLength[i] = std::min(zeroedLength[i], kept);
        channelPointers[i] = reinterpret_cast<float*>(buffer.data());
        // Only the part past the known zero prefix is written. With a prefix of 600 and a count of
        // 1000, elements 600-999 are cleared, and then all 1000 count as zero.
        if (zeroed && zeroedLength[i] < count) {
            std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(zeroedLength[i]), buffer.end(),
                      std::complex<float>());
            zeroedLength[i] = count;
        }
    }
    long long timeStamp = -1;
    int sampleLoss = 0;
    int remaining = -1;
    // failed is cleared around the receive so that it reflects only this receive's check. The
    // earlier state is ORed back afterwards.
    const bool failedBefore = failed;
    failed = false;
    check(qdxStreamRecv(handle, channelPointers.data(), n, &timeStamp, 1, &sampleLoss, &remaining,
                        nullptr, 0));
    for (std::size_t i = 0; i < channelBuffers.size(); ++i) {
        // Buffers the library may have written lose their zero prefix: the streamed ones, or all
        // four while the count is unknown.
        if (streamedChannels < 0 || streamed(i))
            zeroedLength[i] = 0;
        zeroFailedCapture(channelBuffers[i].data(), count, timeStamp, sampleLoss, remaining);
    }
    failed = failed || failedBefore;
    iq.setLength(n);
    iq.samples = channelBuffers[0].data();
    // Only the low 32 bits of the timestamp are kept, read as signed. 0x100000005 gives 5.
    iq.timeFraction = static_cast<int32_t>(static_cast<uint32_t>(timeStamp & 0xffffffffLL));
    iq.samplesRemaining = remaining;
    iq.sampleLoss = sampleLoss != 0;
}

double* QDXDevice::phaseNoiseSpectrum(int channel, double centre, double referenceLevel, int order,
                                      int rateCode, double bandwidth, double span)
{
    // The streaming set-up is passed to the base's phase-noise sequence as a callback.
    // selectChannel with -1 gives sweeps no channel, and every step's status goes through check.
    return AnalyzerDevice::phaseNoiseSpectrum(order, centre, span, [&] {
        selectChannel(channel, -1);
        check(qdxSetChannelShared(handle, channel, 1));
        check(qdxSetSharedFreq(handle, centre));
        check(qdxSetStreamDataType(handle, 1));
        check(qdxSetStreamRefLevel(handle, referenceLevel));
        check(qdxSetStreamAtten(handle, -1));
        check(qdxSetStreamSampleRate(handle, rateCode));
        check(qdxSetStreamBandwidth(handle, bandwidth));
        check(qdxInitiate(handle));
    });
}

void QDXDevice::startGeneratorOutput(double frequency, double level)
{
    qdxSetSharedFreq(handle, frequency);
    // A carrier at the shared frequency: a constant pattern.
    float pattern[32];
    // Sixteen interleaved I/Q pairs, each set to (1, 0).
    for (int i = 0; i < 16; ++i) {
        pattern[2 * i] = 1.0f;
        pattern[2 * i + 1] = 0.0f;
    }
    qdxSetVSGPattern(handle, pattern, 16, 1);
    qdxSetVSGLevel(handle, level);
    qdxSetVSGEnabled(handle, 1);
    // The generator steps' statuses are not checked. The wait gives the output kSettleMs (10 ms)
    // before returning.
    qdxInitiate(handle);
    vtos::sleepMs(kSettleMs);
}

void QDXDevice::setAttenuation(int code)
{
    // Unlike abort, this passes its status through check.
    check(qdxSetSweepAtten(handle, code));
}

int32_t QDXDevice::abort()
{
    return qdxAbort(handle);
}

void QDXDevice::abortIfOpen()
{
    // Skipped while closed, so a closed wrapper's handle never reaches the library.
    if (opened)
        qdxAbort(handle);
}
