/*
 * Turns the processing thread's commands into the unit's 32-bit stream words and hands them to the
 * sink in batches. Retunes and level changes become a control group between start and end words;
 * I/Q blocks become a header word plus packed sample words. Between commands it keeps the
 * calibrated offsets, the output samples still to drop after a change, the trigger's countdown and
 * gate, the impairment positions and the last toggle bit.
 */
#include "StreamEncoder.h"

#include "ControlWords.h"
#include "LoSynthWords.h"
#include "SampleWords.h"

#include <algorithm>
#include <cmath>

namespace xkd {
namespace {

constexpr uint32_t groupStart = 0x29;
constexpr uint32_t groupEnd = 0x19;
constexpr uint32_t headerOpcode = 0x0B;
constexpr uint32_t gateBit = 1u << 5;
constexpr uint32_t toggleBit = 1u << 4;

uint32_t waitWord(double cycles)
{
    // The count field holds the cycle count, truncated, less 9: at a 64 MHz sample clock the
    // retune wait of 2e-4 s is 12,800 cycles, written as 12,791.
    return (static_cast<uint32_t>(static_cast<int>(cycles) - 9) << 16) | 0x09u;
}

uint32_t idleWord(double cycles)
{
    return (static_cast<uint32_t>(static_cast<int>(cycles)) << 16) | 0x1Fu;
}

uint32_t dcOffsetWord(int i, int q)
{
    i = std::clamp(i, -2048, 2047);
    q = std::clamp(q, -2048, 2047);
    return ((static_cast<uint32_t>(i) & 0xFFFu) << 8) |
           ((static_cast<uint32_t>(q) & 0xFFFu) << 20) | 0x3Fu;
}

FrontEndState frontEnd(const DeviceCommand& command, const StreamSettings& settings, bool rfOff)
{
    FrontEndState state;
    state.lowClock = settings.lowClock;
    state.attenuatorStep = command.attenuatorStep;
    state.reference = settings.reference;
    state.frequencyHz = command.frequency;
    state.gainIndex = command.gainIndex;
    state.rfOff = rfOff;
    return state;
}

} // namespace

StreamEncoder::StreamEncoder(StreamSink& sink, bool toggleBit)
    : m_sink(sink), m_buffer(new uint32_t[bufferWords]), m_lastToggle(toggleBit)
{
}

int StreamEncoder::freeSpace() const
{
    // Once bounded, only what is left of the current block counts as room, so each send ends on a
    // block boundary. With the count on a boundary there is no room, and the I/Q loop sends first.
    if (m_blockBounded)
        return (blockWords - m_count % blockWords) % blockWords;
    return bufferWords - m_count;
}

void StreamEncoder::send()
{
    m_sink.send(m_buffer.get(), m_count);
    m_count = 0;
    m_blockBounded = false;
    m_retuneCount = 0;
}

void StreamEncoder::idle()
{
    if (m_count > 0)
        send();
}

void StreamEncoder::append(const uint32_t* words, int n)
{
    // The words do not fit in what is left, so what is buffered goes first; a group is thus never
    // split between two sends.
    if (n > freeSpace() && m_count > 0)
        send();
    std::copy(words, words + n, m_buffer.get() + m_count);
    m_count += n;
}

int16_t StreamEncoder::offsetI(const StreamSettings& settings) const
{
    return saturatingAdd16(settings.userOffsetI, m_calibrated.i);
}

int16_t StreamEncoder::offsetQ(const StreamSettings& settings) const
{
    return saturatingAdd16(settings.userOffsetQ, m_calibrated.q);
}

void StreamEncoder::encode(const DeviceCommand& command, const StreamSettings& settings)
{
    const double sampleClock = settings.sampleClock();
    if (m_firstCommand) {
        // The unit's stream restarts after a drain: give it time before the first change.
        for (int k = 0; k < 2 && freeSpace() > 0; ++k)
            m_buffer[m_count++] = idleWord(sampleClock * 0.0005);
        m_firstCommand = false;
    }
    // Output samples to drop after a change, counted from the next I/Q block: the chain's group
    // delay plus discardAfterDelay.
    const int dropAfterChange = settings.filterDelay + discardAfterDelay;
    switch (command.type) {
    case commandRetune:
        // Stored before the group is built: its DC offset word uses the new calibrated offsets, as
        // do the sample words packed after it.
        m_calibrated = {command.calibratedI, command.calibratedQ};
        appendGroup(command, settings, true);
        m_discardCount = dropAfterChange;
        if (++m_retuneCount >= retunesBeforeBounding)
            m_blockBounded = true;
        break;
    case commandReconfigure:
        m_discardCount = dropAfterChange;
        break;
    case commandLevel:
        appendGroup(command, settings, false);
        m_discardCount = dropAfterChange;
        break;
    case commandIqBlock:
        iqBlock(command, settings);
        break;
    case commandTrigger:
        m_trigger.pending = true;
        m_trigger.gateLeft = 0;
        // The gate starts as many output samples after the trigger as a change would drop, in step
        // with the chain's delay.
        m_trigger.countdown = dropAfterChange;
        break;
    case commandDrain:
        if (m_count > 0)
            send();
        m_sink.drain();
        m_firstCommand = true;
        m_discardCount = dropAfterChange;
        break;
    default:
        break;
    }
}

void StreamEncoder::appendGroup(const DeviceCommand& command, const StreamSettings& settings,
                                bool retune)
{
    constexpr int maxWords = 3 + 2 * maxControlWords + maxLoSynthWords + 3;
    uint32_t words[maxWords];
    int n = 0;
    const double sampleClock = settings.sampleClock();
    words[n++] = groupStart;
    if (retune) {
        words[n++] = waitWord(sampleClock * 2e-4);
        words[n++] = 0x0040001F;
        // The front end is first set with RF off, then the LO synthesizer is written, and after an
        // idle the front end gets its actual RF state.
        appendControlWords(n, words, frontEnd(command, settings, true), settings.xkd900);
        double mhz = command.frequency / 1e6;
        loSynthWords(n, words, mhz, settings.digitalTuning, settings.xkd900);
        words[n++] = idleWord(sampleClock * 1.3e-4);
        appendControlWords(n, words, frontEnd(command, settings, !settings.rfOn), settings.xkd900);
        words[n++] = dcOffsetWord(int{settings.userOffsetI} + m_calibrated.i,
                                  int{settings.userOffsetQ} + m_calibrated.q);
    } else {
        // A level change waits 250 µs of sample clock on an xkd900 unit and 10 µs on others.
        words[n++] = waitWord(sampleClock * (settings.xkd900 ? 2.5e-4 : 1e-5));
        appendControlWords(n, words, frontEnd(command, settings, !settings.rfOn), settings.xkd900);
    }
    words[n++] = groupEnd;
    append(words, n);
}

void StreamEncoder::applyImpairments(std::complex<float>* samples, int n,
                                     const Impairments& impairments)
{
    const auto apply = [&](const std::vector<std::complex<float>>& vector, std::size_t& at,
                           bool multiply) {
        if (vector.empty())
            return;
        for (int k = 0; k < n; ++k) {
            if (at >= vector.size())
                at = 0;
            samples[k] = multiply ? samples[k] * vector[at] : samples[k] + vector[at];
            ++at;
        }
    };
    apply(impairments.multiplicative, m_multiplicativeAt, true);
    apply(impairments.additive, m_additiveAt, false);
}

void StreamEncoder::skipImpairments(int n, const Impairments& impairments)
{
    // Applying restarts a position at or past the end before each element and steps it after:
    // after n >= 1 elements from a it stands at ((a' + n - 1) mod size) + 1, a' being a
    // restarted.
    const auto skip = [n](const std::vector<std::complex<float>>& vector, std::size_t& at) {
        if (vector.empty() || n <= 0)
            return;
        const std::size_t size = vector.size();
        const std::size_t from = at >= size ? 0 : at;
        // With a size of 5, a of 3 and n = 4, applying uses elements 3, 4, 0 and 1, and (3 + 4 -
        // 1) mod 5 + 1 = 2 matches.
        at = (from + static_cast<std::size_t>(n) - 1) % size + 1;
    };
    skip(impairments.multiplicative, m_multiplicativeAt);
    skip(impairments.additive, m_additiveAt);
}

void StreamEncoder::iqBlock(const DeviceCommand& command, const StreamSettings& settings)
{
    std::complex<float>* samples = command.output;
    int remaining = samples != nullptr ? command.outputCount : 0;
    if (settings.impairments != m_impairments) {
        // New vectors start from their first element.
        m_impairments = settings.impairments;
        m_multiplicativeAt = 0;
        m_additiveAt = 0;
    }
    if (settings.aborting) {
        // Nothing of the block is written (the processing thread did not even compute it), but
        // the impairment vectors run on as if it had been.
        if (m_impairments && remaining > 0)
            skipImpairments(remaining, *m_impairments);
        return;
    }
    if (m_impairments && remaining > 0)
        applyImpairments(samples, remaining, *m_impairments);
    const int16_t offI = offsetI(settings);
    const int16_t offQ = offsetQ(settings);
    while (remaining > 0) {
        long long c = std::min(remaining, maxBlockSamples);
        // Chunks end where the trigger countdown or gate ends, so the gate bit covers exactly its
        // samples. With 1,000 samples left and a countdown of 300, the first chunk is 300.
        if (m_trigger.countdown > 0)
            c = std::min(c, m_trigger.countdown);
        if (m_trigger.gateLeft > 0)
            c = std::min(c, m_trigger.gateLeft);
        const int room = freeSpace();
        // One word of room is kept for the header; with none left, the buffer is sent and the
        // chunk is sized again.
        c = std::min<long long>(c, room > 1 ? room - 1 : 0);
        if (c == 0) {
            send();
            continue;
        }
        if (m_discardCount > 0) {
            c = std::min<long long>(c, m_discardCount);
        } else {
            const int count = static_cast<int>(c);
            uint32_t header = (static_cast<uint32_t>(count) << 16) | headerOpcode;
            if (m_trigger.pending && m_trigger.gateLeft > 0)
                header |= gateBit;
            if (settings.toggleBit)
                header |= toggleBit;
            m_buffer[m_count++] = header;
            packSampleWords(samples, m_buffer.get() + m_count, count, offI, offQ);
            m_count += count;
            const bool newPattern = settings.toggleBit != m_lastToggle;
            m_lastToggle = settings.toggleBit;
            // The buffer is sent at once when no header and sample fit any more, or when this
            // block carries a toggle bit unlike the last one.
            if (freeSpace() <= 1 || newPattern)
                send();
        }
        samples += c;
        remaining -= static_cast<int>(c);
        advance(static_cast<int>(c), settings);
    }
}

void StreamEncoder::advance(int count, const StreamSettings& settings)
{
    // The trigger counts every output sample, dropped ones too: its gate stays at the same
    // distance from the trigger whether or not a change drops samples between.
    if (m_trigger.pending) {
        if (m_trigger.countdown > 0) {
            m_trigger.countdown -= count;
            if (m_trigger.countdown <= 0) {
                m_trigger.countdown = 0;
                // The gate's length in output samples: at a 40 MHz stream clock, a trigger length
                // of 1e-6 s gives 40. A length that rounds to 0 ends the trigger at once.
                m_trigger.gateLeft = std::llround(settings.streamClock * settings.triggerLength);
                if (m_trigger.gateLeft <= 0)
                    m_trigger.pending = false;
            }
        } else {
            m_trigger.gateLeft = std::max(0LL, m_trigger.gateLeft - count);
            if (m_trigger.gateLeft == 0)
                m_trigger.pending = false;
        }
    }
    // The discard count falls with every chunk, so the first packed samples after a change follow
    // exactly dropAfterChange dropped ones.
    if (m_discardCount > 0)
        m_discardCount = std::max(0, m_discardCount - count);
}

} // namespace xkd
