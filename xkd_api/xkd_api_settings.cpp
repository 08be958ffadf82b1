// The library's exports that change the output: settings (each pauses a repeating waveform and
// restarts it from its first sample) and the stream and pattern outputs.
#include "xkd_api.h"

#include "ApiCall.h"
#include "TimebaseTrim.h"

#include <algorithm>
#include <cmath>
#include <complex>

using xkd::Device;
using xkd::firstFailure;
using xkd::pausingPattern;
using xkd::withDevice;
using xkd::XkdGenerator;

namespace {

// xkdSetSampleRate accepts 12,500 through 54e6 samples/s, ends included.
constexpr double minSampleRate = 12500.0;
constexpr double maxSampleRate = 54e6;
constexpr double minLevelDbm = -120.0;
constexpr double maxLevelDbm = 10.0;
constexpr int maxIqOffset = 1024;
constexpr double minTriggerLength = 1e-7;
constexpr double maxTriggerLength = 0.1;
constexpr double maxTimebaseOffsetPpm = 2.0;
// The scale every xkdSetAtten setting hands the generator with its gain and step.
constexpr double attenuatorScale = 0.5;

// The frequency range of a model (type 1: XKD900A).
struct FrequencyRange
{
    double low;
    double high;
};
constexpr FrequencyRange xkd80Range{30e6, 6e9};
// The XKD900A range; applyFrequency uses it when the link reports device type 1 and xkd80Range for
// any other type.
constexpr FrequencyRange xkd900Range{100e3, 20e9};

// Gain index and attenuator step of an xkdSetAtten setting (dB even, -50..+20).
struct AttenSetting
{
    int gain;
    int step;
};

// Expects an even dB in -50..+20 (xkdSetAtten checks). Gain 2 covers 0..+20, gain 1 covers -2..-20
// and gain 0 covers -22..-50, each in 2 dB steps: +20 → {2, 0}, 0 → {2, 10}, -20 → {1, 10}, -22 →
// {0, 1}, -50 → {0, 15}.
AttenSetting attenSetting(int dB)
{
    if (dB >= 0)
        return {2, (20 - dB) / 2};
    if (dB >= -20)
        return {1, -dB / 2};
    return {0, (-20 - dB) / 2};
}

// A value held to a range; clamped tells whether it was moved.
template <class T> T held(T value, T low, T high, bool& clamped)
{
    const T h = std::clamp(value, low, high);
    clamped = clamped || h != value;
    return h;
}

XkdStatus adjusted(bool clamped)
{
    return clamped ? xkdSettingsAdjusted : xkdNoError;
}

// count complex samples therefore span 2 × count floats of the caller's array.
const std::complex<float>* complexSamples(const float* iq)
{
    // Interleaved I and Q floats are laid out as complex<float>.
    return reinterpret_cast<const std::complex<float>*>(iq);
}

} // namespace

namespace xkd {

XkdStatus applyFrequency(Device& d, double hz)
{
    // NaN is refused first because clamping passes NaN through unchanged.
    if (std::isnan(hz))
        return xkdInvalidParameter;
    return pausingPattern(d, [&] {
        // Chosen inside the pause, from the type the link reports.
        const FrequencyRange range =
            d.generator.link().deviceType() == 1 ? xkd900Range : xkd80Range;
        bool clamped = false;
        hz = held(hz, range.low, range.high, clamped);
        const XkdStatus status = d.generator.tune(hz);
        // A tune failure wins over the warning; otherwise 2 tells that the frequency was moved.
        return status < 0 ? status : adjusted(clamped);
    });
}

XkdStatus applySampleRate(Device& d, double rate)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also gets -4.
    if (!(rate >= minSampleRate && rate <= maxSampleRate))
        return xkdInvalidParameter;
    return pausingPattern(d, [&] {
        const XkdStatus status = d.generator.setSampleRate(rate, false);
        if (status < 0)
            return status;
        // Re-tuned at the new rate; the frequency is already within the model's range.
        return firstFailure(status, d.generator.tune(d.generator.frequency()));
    });
}

XkdStatus applyLevel(Device& d, double dBm)
{
    if (std::isnan(dBm))
        return xkdInvalidParameter;
    return pausingPattern(d, [&] {
        // Held to the range silently: callers take the level as applied.
        return d.generator.setLevel(std::clamp(dBm, minLevelDbm, maxLevelDbm));
    });
}

} // namespace xkd

XkdStatus xkdSetFrequency(int handle, double hz)
{
    return withDevice(handle, [&](Device& d) { return xkd::applyFrequency(d, hz); });
}

XkdStatus xkdSetSampleRate(int handle, double samplesPerSecond)
{
    return withDevice(handle, [&](Device& d) { return xkd::applySampleRate(d, samplesPerSecond); });
}

XkdStatus xkdSetLevel(int handle, double dBm)
{
    return withDevice(handle, [&](Device& d) { return xkd::applyLevel(d, dBm); });
}

XkdStatus xkdSetAtten(int handle, int dB)
{
    return withDevice(handle, [&](Device& d) {
        // C++ % keeps the sign, so -21 % 2 is -1 and odd negatives are refused too.
        if (dB % 2 != 0 || dB < -50 || dB > 20)
            return xkdInvalidParameter;
        return pausingPattern(d, [&] {
            const AttenSetting s = attenSetting(dB);
            return d.generator.setGainAtten(s.gain, s.step, attenuatorScale);
        });
    });
}

XkdStatus xkdSetIQOffset(int handle, short i, short q)
{
    return withDevice(handle, [&](Device& d) {
        return pausingPattern(
            d,
            [&] {
                XkdGenerator& g = d.generator;
                // The unclamped request is compared with the stored offsets, so asking for 2000
                // never matches a stored 1024 and repeats the drain, the re-tune and status 2.
                if (i == g.userOffsetI() && q == g.userOffsetQ())
                    return xkdNoError;
                bool clamped = false;
                const auto heldI = held<int>(i, -maxIqOffset, maxIqOffset, clamped);
                const auto heldQ = held<int>(q, -maxIqOffset, maxIqOffset, clamped);
                // The drain comes before the offsets change, so samples already queued are sent
                // before the new offsets take effect.
                XkdStatus status = g.flushAndWait();
                g.setUserOffsets(static_cast<int16_t>(heldI), static_cast<int16_t>(heldQ));
                // The offsets take effect through a re-tune at the current frequency, followed by
                // a second drain.
                status = firstFailure(status, g.tune(g.frequency()));
                status = firstFailure(status, g.flushAndWait());
                return status < 0 ? status : adjusted(clamped);
            },
            true);
    });
}

XkdStatus xkdSetDigitalTuning(int handle, int on)
{
    return withDevice(handle, [&](Device& d) {
        if (on != 0 && on != 1)
            return xkdInvalidParameter;
        return pausingPattern(
            d,
            [&] {
                XkdGenerator& g = d.generator;
                // An unchanged setting returns 0 without draining or re-tuning.
                if ((on == 1) == g.digitalTuning())
                    return xkdNoError;
                const XkdStatus drained = g.flushAndWait();
                g.setDigitalTuning(on == 1);
                return firstFailure(drained, g.tune(g.frequency()));
            },
            true);
    });
}

XkdStatus xkdSetTriggerLength(int handle, double seconds)
{
    return withDevice(handle, [&](Device& d) {
        if (std::isnan(seconds))
            return xkdInvalidParameter;
        bool clamped = false;
        // Stored without pausing the pattern or touching the device; only the clamp status is
        // returned.
        d.generator.setTriggerLength(held(seconds, minTriggerLength, maxTriggerLength, clamped));
        return adjusted(clamped);
    });
}

XkdStatus xkdSetRFOutputState(int handle, int on)
{
    return withDevice(handle, [&](Device& d) {
        if (on != 0 && on != 1)
            return xkdInvalidParameter;
        // The output is stopped before the RF state changes, whether it is being switched on or
        // off.
        xkd::abortOutput(d);
        return d.generator.setRfOutput(on == 1);
    });
}

XkdStatus xkdSetTimebase(int handle, int timebase)
{
    return withDevice(handle, [&](Device& d) {
        if (timebase != 0 && timebase != 1)
            return xkdInvalidParameter;
        return pausingPattern(
            d,
            [&] {
                // An unchanged reference still reports the link's status, such as -5 after a
                // failed transfer.
                if (timebase == d.generator.reference())
                    return xkd::linkStatus(d);
                return d.generator.setTimebaseReference(timebase);
            },
            true);
    });
}

XkdStatus xkdSetTimebaseOffset(int handle, double ppm)
{
    return withDevice(handle, [&](Device& d) {
        if (std::isnan(ppm))
            return xkdInvalidParameter;
        return pausingPattern(d, [&] {
            XkdGenerator& g = d.generator;
            // Compared before clamping, as in xkdSetIQOffset.
            if (ppm == g.timebaseOffset())
                return xkdNoError;
            bool clamped = false;
            ppm = held(ppm, -maxTimebaseOffsetPpm, maxTimebaseOffsetPpm, clamped);
            // From the calibrated word, not from the word last written.
            const xkd::TrimWord trim = xkd::trimWordForOffset(g.tables().currentTimebaseDac(),
                                                              g.tables().dacStepsPerPpm(), ppm);
            const XkdStatus status = g.writeTimebaseDac(trim.word);
            // The offset is stored even when the DAC write failed, so xkdGetTimebaseOffset reports
            // the request.
            g.setTimebaseOffset(ppm);
            return status != xkdNoError ? status : adjusted(clamped || trim.clamped);
        });
    });
}

XkdStatus xkdSubmitIQ(int handle, const float* samples, int count)
{
    return withDevice(handle, [&](Device& d) {
        if (samples == nullptr)
            return xkdNullPointer;
        // Any pattern is stopped even when nothing is queued; a count below 1 then only reports
        // the link's status.
        xkd::stopPattern(d);
        if (count < 1)
            return xkd::linkStatus(d);
        return d.generator.submitIq(complexSamples(samples), count);
    });
}

XkdStatus xkdSubmitTrigger(int handle)
{
    return withDevice(handle, [](Device& d) {
        xkd::stopPattern(d);
        return d.generator.trigger();
    });
}

XkdStatus xkdFlush(int handle)
{
    return withDevice(handle, [](Device& d) {
        // A repeating pattern is left running and -10 returned rather than flushing it.
        return d.pattern.active() ? xkdPatternActive : d.generator.flush();
    });
}

XkdStatus xkdFlushAndWait(int handle)
{
    return withDevice(handle, [](Device& d) {
        return d.pattern.active() ? xkdPatternActive : d.generator.flushAndWait();
    });
}

XkdStatus xkdOutputWaveform(int handle, const float* samples, int count)
{
    return withDevice(handle, [&](Device& d) {
        if (samples == nullptr)
            return xkdNullPointer;
        xkd::stopPattern(d);
        // A count of 0 or less queues nothing and only flushes and waits.
        if (count > 0) {
            const XkdStatus submitted = d.generator.submitIq(complexSamples(samples), count);
            if (submitted < 0)
                return submitted;
        }
        return d.generator.flushAndWait();
    });
}

namespace {

// Replaces the handle's pattern (stopped first) and starts it.
template <class Fill> XkdStatus repeatPattern(Device& d, Fill fill)
{
    xkd::stopPattern(d);
    fill(d.pattern);
    const XkdStatus started = d.pattern.start(d.generator);
    // A failed start returns its own status; otherwise the link's status is returned.
    return started < 0 ? started : xkd::linkStatus(d);
}

} // namespace

XkdStatus xkdRepeatWaveform(int handle, const float* samples, int count)
{
    return withDevice(handle, [&](Device& d) {
        if (samples == nullptr)
            return xkdNullPointer;
        // Unlike xkdSubmitIQ, an empty waveform is refused with -4, since no pattern could repeat
        // it.
        if (count < 1)
            return xkdInvalidParameter;
        return repeatPattern(d, [&](xkd::PatternSlot& p) { p.setSamples(samples, count); });
    });
}

XkdStatus xkdOutputCW(int handle)
{
    return withDevice(handle, [](Device& d) {
        return repeatPattern(d, [](xkd::PatternSlot& p) { p.setCarrier(); });
    });
}
