// The two worker threads of an open generator.
#include "NcoFraction.h"
#include "SignalChain.h"
#include "XkdGenerator.h"

#include <vt_os.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace xkd {
namespace {

std::atomic<bool> powerSaving{false};
std::atomic<unsigned> spinCounter{0};

constexpr double streamIdleMs = 16.0;
constexpr int spinAdditions = 5000;

// The highest priority of the normal scheduling class; refused (no right to it) is ignored.
void raiseToTimeCritical()
{
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, tid, -20);
}

// Below the caller's threads while the unit plays faster than real time (a time scale below 1:
// the simulated bench, never a unit in the lab), normal otherwise. There the stream has no
// deadline to keep and would take every cycle it is given, at time scale 0 without end, from
// the caller that measures it.
constexpr int steppedBackNice = 10;

} // namespace

void followTimeScale(bool& steppedBack)
{
    const bool behind = vtos::timeScale() < 1.0;
    if (behind == steppedBack)
        return;
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, tid, behind ? steppedBackNice : 0);
    steppedBack = behind;
}

void XkdGenerator::setPowerSavingCpuMode(bool on)
{
    powerSaving = on;
}

bool XkdGenerator::powerSavingCpuMode()
{
    return powerSaving.load();
}

class XkdGenerator::LinkSink : public StreamSink
{
public:
    explicit LinkSink(UsbLink& link) : m_link(link) {}
    void send(const uint32_t* words, int count) override { m_link.sendWords(words, count); }
    void drain() override { m_link.drain(); }

private:
    UsbLink& m_link;
};

StreamSettings XkdGenerator::streamSettings() const
{
    StreamSettings s;
    s.xkd900 = m_xkd900;
    s.streamClock = m_plan.streamClock;
    s.lowClock = m_plan.lowClock;
    s.filterDelay = m_plan.filterDelay;
    s.reference = m_reference.load();
    s.rfOn = m_rfOn.load();
    s.digitalTuning = m_digitalTuning.load();
    s.userOffsetI = static_cast<int16_t>(m_userOffsetI.load());
    s.userOffsetQ = static_cast<int16_t>(m_userOffsetQ.load());
    s.toggleBit = m_toggleBit.load();
    s.triggerLength = m_triggerLength.load();
    s.aborting = m_abort.load();
    s.impairments = std::atomic_load(&m_impairments);
    return s;
}

void XkdGenerator::streamThreadMain()
{
    raiseToTimeCritical();
    LinkSink sink(m_link);
    StreamEncoder encoder(sink, m_toggleBit.load());
    while (m_open) {
        DeviceCommand command;
        if (!m_toStream.pop(command)) {
            if (!m_streamEvent.waitFor(streamIdleMs)) {
                encoder.idle();
                m_streamHolding = encoder.wordCount() > 0;
            }
            continue;
        }
        encoder.encode(command, streamSettings());
        m_streamHolding = encoder.wordCount() > 0;
        if (command.type == commandRetune)
            --m_pendingRetunes;
        if (command.type == commandIqBlock) {
            m_inputRing.release(command.inputRelease);
            m_outputRing.release(command.outputRelease);
            --m_queuedBlocks;
            m_blockTaken.set();
        }
        --m_inFlight;
        if (command.type == commandDrain) {
            if (m_abort.exchange(false))
                m_abortDone.set();
            else
                m_drainDone.set();
        }
    }
    m_streamEnded.set();
}

void XkdGenerator::dspThreadMain()
{
    // The correction taps come with the reconfigure and retune that open queues before samples.
    const CorrectionTaps none{};
    SignalChain chain(m_plan, none, none);
    bool steppedBack = false;
    while (m_open) {
        followTimeScale(steppedBack);
        DeviceCommand command;
        if (!m_toProcessing.pop(command)) {
            if (powerSavingCpuMode()) {
                for (int k = 0; k < spinAdditions; ++k)
                    spinCounter.fetch_add(1, std::memory_order_relaxed);
            } else {
                m_workEvent.wait();
            }
            continue;
        }
        switch (command.type) {
        case commandRetune:
            chain.retune(command.scale, command.taps1, command.taps2,
                         ncoFraction(command.frequency, m_plan.streamClock, m_xkd900,
                                     m_digitalTuning.load()));
            break;
        case commandReconfigure:
            chain.reconfigure(m_plan, command.taps1, command.taps2);
            break;
        case commandLevel:
            chain.setScale(command.scale);
            break;
        case commandIqBlock:
            // A block queued before an abort is dropped unsent: computing it is wasted work, and
            // the abort waits for it. The abort flag stays raised until the stream thread takes
            // the abort's drain, which comes after every such block, so the stream drops them.
            if (m_abort.load()) {
                chain.skip(command.inputCount, command.outputCount);
                ++m_blocksSkipped;
            } else {
                chain.process(command.input, command.inputCount, command.output,
                              command.outputCount);
                ++m_blocksProcessed;
            }
            break;
        default:
            break;
        }
        m_toStream.push(command);
        m_streamEvent.set();
    }
}

} // namespace xkd
