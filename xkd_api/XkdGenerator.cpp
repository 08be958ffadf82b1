/*
 * Drives one open generator from the caller's thread. open loads calibration, initialises the
 * clock synthesiser, starts the processing and stream threads and applies the stored rate,
 * frequency and level; close stops the threads and turns RF off when the link still works.
 * Settings and samples become DeviceCommands that queue() pushes to the processing queue while
 * counting them in m_inFlight, m_queuedBlocks and m_pendingRetunes, which the stream thread counts
 * down as it handles each one. Operations that send words directly first call flushAndWait, whose
 * drain command blocks the caller until the stream thread has taken everything queued before it.
 */
#include "XkdGenerator.h"

#include "CalImageLoader.h"
#include "ControlWords.h"
#include "OpenSequence.h"

#include <vt_os.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

namespace xkd {
namespace {

// tune waits only while more than this many retunes are pending, so with exactly 511 pending it
// proceeds and a 512th is queued.
constexpr int maxPendingRetunes = 511;
// How long tune polls the pending count, in 1 ms sleeps, before giving up with
// xkdInvalidOperation.
constexpr double retuneQueueWaitMs = 999.0;
// How long close lets a working unit finish the transfers in flight (at most 16 MB, well under
// 0.2 s of stream at any clock) before it treats the unit as stalled.
constexpr double closeGraceMs = 250.0;

RatePlan startPlan()
{
    return *makeRatePlan(50e6);
}

} // namespace

// Both rings get the same capacity, but a block of n inputs needs n times the interpolation factor
// in the output ring; with factor 4, the output ring fills four times as fast.
XkdGenerator::XkdGenerator(int ringCapacity)
    : m_inputRing(ringCapacity), m_outputRing(ringCapacity), m_plan(startPlan())
{
}

XkdGenerator::~XkdGenerator()
{
    // close returns at once when the device was never opened or is already closed.
    close();
}

XkdStatus XkdGenerator::linkStatus() const
{
    // The link's error is sticky, so once any transfer has failed, every later status here reports
    // xkdUsbTransferError.
    return m_link.stickyError() ? xkdUsbTransferError : xkdNoError;
}

// Snapshot of the front-end settings for appendControlWords; rfOff and lowClock come from the
// caller because open, close and setSampleRate send states that differ from the stored ones.
FrontEndState XkdGenerator::frontEnd(bool rfOff, bool lowClock) const
{
    FrontEndState state;
    state.lowClock = lowClock;
    state.attenuatorStep = m_attenuatorStep;
    state.reference = m_reference.load();
    state.frequencyHz = m_frequency;
    state.gainIndex = m_gainIndex;
    state.rfOff = rfOff;
    return state;
}

// The drain makes the words reach the unit before the caller goes on.
void XkdGenerator::sendNow(const uint32_t* words, int count)
{
    m_link.sendWords(words, count);
    m_link.drain();
}

void XkdGenerator::sendControlWords(bool rfOff, bool lowClock)
{
    uint32_t words[maxControlWords];
    int n = 0;
    appendControlWords(n, words, frontEnd(rfOff, lowClock), m_xkd900);
    sendNow(words, n);
}

// The counters rise before the push so that isIdle can never see empty queues with a zero
// m_inFlight while this command is on its way; the stream thread lowers them after handling it.
void XkdGenerator::queue(const DeviceCommand& command)
{
    ++m_inFlight;
    if (command.type == commandIqBlock)
        ++m_queuedBlocks;
    m_toProcessing.push(command);
    m_workEvent.set();
}

bool XkdGenerator::open(int serial)
{
    // Refuses a second open on the same object, and any serial the link cannot open.
    if (m_open || !m_link.openBySerial(serial))
        return false;
    m_xkd900 = m_link.deviceType() == 1;
    m_link.readFirmwareVersion(m_firmware);
    // SPI mode stays on only while the calibration image loads.
    m_link.setSpiMode(true);
    m_tables.setDeviceType(m_link.deviceType());
    CalImageLoader::load(m_link, m_tables, serial);
    m_link.setSpiMode(false);
    // Stops at the first register write that fails; the remaining table entries are skipped and
    // open still continues.
    for (const RegisterWrite& w : clockSynthInitTable) {
        if (m_link.writeRegister(w.address, w.value) != xkdNoError)
            break;
        vtos::sleepMs(10); // with the request's own 10 ms: 20 ms apart
    }
    vtos::sleepMs(50);
    uint32_t words[openStreamWords.size() + maxControlWords];
    int n = 0;
    for (uint32_t w : openStreamWords)
        words[n++] = w;
    // Only on this device type does the opening burst carry control words.
    if (m_xkd900)
        appendControlWords(n, words, frontEnd(!m_rfOn, m_plan.lowClock), true);
    sendNow(words, n);

    // Set before the threads start because both loops run only while m_open is true.
    m_open = true;
    try {
        m_streamThread = std::thread(&XkdGenerator::streamThreadMain, this);
        m_dspThread = std::thread(&XkdGenerator::dspThreadMain, this);
    } catch (const std::system_error&) {
        // Joins whichever thread did start and closes the link, leaving the object ready for
        // another open.
        abandonOpen();
        return false;
    }

    // The temperature selects the calibration used by the timebase DAC word and later table
    // lookups.
    float temperature = 0.0f;
    m_link.readStatus(&temperature);
    m_tables.setTemperature(temperature);
    writeTimebaseDac(m_tables.currentTimebaseDac());
    // force makes the rate plan and the reconfigure command with its correction taps be sent even
    // though m_sampleRate still holds the default, so the processing thread has filters before any
    // samples.
    setSampleRate(m_sampleRate, true);
    tune(m_frequency);
    setLevel(m_level);
    // Returns only after the stream thread has taken every setting queued above.
    flushAndWait();
    return true;
}

void XkdGenerator::stopThreads()
{
    // Both events are set so that a thread waiting on either wakes, sees m_open false and leaves
    // its loop.
    m_open = false;
    m_workEvent.set();
    m_streamEvent.set();
    // A stream thread waiting on a stalled unit would sit out its time-outs: end its transfers.
    if (!m_streamEnded.waitFor(closeGraceMs))
        m_link.abortTransfers();
    m_streamThread.join();
    m_dspThread.join();
    // With the threads joined, nothing else touches the queues, rings or counters; clearing them
    // lets the next open start from an empty, flushed state.
    m_toProcessing.clear();
    m_toStream.clear();
    m_inputRing.reset();
    m_outputRing.reset();
    m_inFlight = 0;
    m_queuedBlocks = 0;
    m_streamHolding = false;
    m_pendingRetunes = 0;
    m_abort = false;
    m_flushed = true;
    // Otherwise a signal left over from this session could release a wait of the next one at once.
    resetEvents();
}

void XkdGenerator::resetEvents()
{
    // AutoResetEvent::reset is called on every event, whether set or not.
    for (AutoResetEvent* e :
         {&m_workEvent, &m_streamEvent, &m_drainDone, &m_abortDone, &m_streamEnded, &m_blockTaken})
        e->reset();
}

void XkdGenerator::abandonOpen()
{
    m_open = false;
    m_workEvent.set();
    m_streamEvent.set();
    // Only threads that actually started can be joined; the other is skipped.
    for (std::thread* t : {&m_streamThread, &m_dspThread}) {
        if (t->joinable())
            t->join();
    }
    resetEvents();
    m_link.close();
}

bool XkdGenerator::close()
{
    if (!m_open)
        return false;
    stopThreads();
    // Lets the unit finish its transfers in flight for at most closeGraceMs before the RF-off
    // words are sent.
    m_link.drainWithin(closeGraceMs);
    m_rfOn = false;
    // Sending over a failed link is skipped.
    if (!m_link.stickyError())
        sendControlWords(true, m_plan.lowClock);
    m_link.close();
    return true;
}

bool XkdGenerator::isIdle() const
{
    // All five conditions are needed: a command can be held by a thread, sitting in the encoder's
    // buffer or still in a bulk slot after both queues are empty.
    return m_toProcessing.count() == 0 && m_toStream.count() == 0 && m_inFlight.load() == 0 &&
           !m_streamHolding.load() && !m_link.anySlotPending();
}

XkdStatus XkdGenerator::setRfOutput(bool on)
{
    // The control words go out from the caller's thread, which is allowed only while idle, so a
    // busy stream refuses rather than waits.
    if (!isIdle())
        return xkdInvalidOperation;
    // Same state as stored: nothing is sent and no link status is checked.
    if (on == m_rfOn.load())
        return xkdNoError;
    m_rfOn = on;
    sendControlWords(!on, m_plan.lowClock);
    return linkStatus();
}

XkdStatus XkdGenerator::setTimebaseReference(int reference)
{
    // The stream must be drained before the caller's thread may send words; streamSettings also
    // reads the reference for later blocks.
    flushAndWait();
    m_reference = reference;
    sendControlWords(!m_rfOn, m_plan.lowClock);
    return linkStatus();
}

XkdStatus XkdGenerator::tune(double hz)
{
    // Closes the samples submitted so far with their interpolation tail before the frequency
    // changes.
    if (!m_flushed)
        flush();
    if (m_pendingRetunes.load() > maxPendingRetunes) {
        const auto start = std::chrono::steady_clock::now();
        while (m_pendingRetunes.load() > maxPendingRetunes) {
            const std::chrono::duration<double, std::milli> waited =
                std::chrono::steady_clock::now() - start;
            if (waited.count() > retuneQueueWaitMs)
                return xkdInvalidOperation;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    m_tables.setFrequency(hz);
    const DcOffsets offsets = m_tables.calibratedDcOffsets();
    // After setGainAtten set a manual level, a retune keeps the manual gain, attenuator and scale
    // instead of looking them up again.
    if (m_manualLevel == 0) {
        const LevelSetting setting = m_tables.lookupLevel(m_level);
        m_scale = setting.scale;
        m_gainIndex = setting.gainIndex;
        m_attenuatorStep = setting.attenuatorStep;
    }
    DeviceCommand command;
    command.type = commandRetune;
    command.frequency = hz;
    command.calibratedI = offsets.i;
    command.calibratedQ = offsets.q;
    command.scale = m_scale;
    command.attenuatorStep = m_attenuatorStep;
    command.gainIndex = m_gainIndex;
    // The correction filters depend on the frequency just set in the tables and on the current
    // stream clock.
    m_tables.designCorrectionFilters(command.taps1, command.taps2, m_plan.streamClock);
    // Counted before queueing; the stream thread counts it down when it encodes the retune.
    ++m_pendingRetunes;
    queue(command);
    m_frequency = hz;
    return xkdNoError;
}

XkdStatus XkdGenerator::setSampleRate(double rate, bool force)
{
    // An unchanged rate is skipped unless forced; open relies on force to send the default.
    if (!force && rate == m_sampleRate)
        return xkdNoError;
    const std::optional<RatePlan> plan = makeRatePlan(rate);
    // A rate with no plan leaves every setting as it was.
    if (!plan)
        return xkdInvalidParameter;
    m_sampleRate = rate;
    flushAndWait();
    // RF is turned off under the old clock mode before the sample clock changes, then restored
    // after a 50 ms settle with the new plan's mode.
    sendControlWords(true, m_plan.lowClock);
    // The stream is drained: the threads read the plan again only with the next command.
    m_plan = *plan;
    m_link.setSampleClock(m_plan.sampleClock());
    vtos::sleepMs(50);
    sendControlWords(!m_rfOn, m_plan.lowClock);
    DeviceCommand command;
    command.type = commandReconfigure;
    m_tables.designCorrectionFilters(command.taps1, command.taps2, m_plan.streamClock);
    queue(command);
    // Waits until the processing thread has rebuilt its chain for the new plan.
    return flushAndWait();
}

XkdStatus XkdGenerator::setLevel(double dBm)
{
    // Out-of-range levels are clamped rather than refused: 15 dBm becomes 10, -130 becomes -120.
    dBm = std::clamp(dBm, -120.0, 10.0);
    // Clears the manual flag so later retunes look the level up again.
    m_manualLevel = 0;
    if (!m_flushed)
        flush();
    const LevelSetting setting = m_tables.lookupLevel(dBm);
    m_level = dBm;
    return setGainAtten(setting.gainIndex, setting.attenuatorStep, setting.scale, false);
}

// The public overload marks the setting manual, so tune keeps it instead of recomputing it from
// the level.
XkdStatus XkdGenerator::setGainAtten(int gain, int step, double scale)
{
    return setGainAtten(gain, step, scale, true);
}

XkdStatus XkdGenerator::setGainAtten(int gain, int step, double scale, bool manual)
{
    DeviceCommand command;
    command.type = commandLevel;
    command.frequency = m_frequency;
    command.scale = scale;
    command.attenuatorStep = step;
    command.gainIndex = gain;
    // The command is ordered after any samples already queued, so the change takes effect at that
    // point in the stream.
    queue(command);
    m_scale = scale;
    m_gainIndex = gain;
    m_attenuatorStep = step;
    if (manual)
        m_manualLevel = 1;
    return xkdNoError;
}

bool XkdGenerator::reserveIqBlock(int n, DeviceCommand& command)
{
    const int factor = m_plan.interpolation();
    const SampleRing::Block in = m_inputRing.reserve(n);
    if (in.samples == nullptr)
        return false; // a block larger than the ring
    const SampleRing::Block out = m_outputRing.reserve(n * factor);
    if (out.samples == nullptr) {
        // Gives back the input reservation so a failed output reservation leaves the input ring as
        // it was.
        m_inputRing.release(in.release);
        return false;
    }
    command.type = commandIqBlock;
    command.inputCount = n;
    command.outputCount = n * factor;
    command.input = in.samples;
    command.inputRelease = in.release;
    command.output = out.samples;
    command.outputRelease = out.release;
    return true;
}

int XkdGenerator::blockInputs() const
{
    // Whole input samples in 1 ms of stream: a 100e6 stream clock with interpolation 4 gives
    // floor(100000 / 4) = 25000.
    return static_cast<int>(std::floor(m_plan.streamClock / 1000.0 / m_plan.interpolation()));
}

XkdStatus XkdGenerator::submitIq(const std::complex<float>* samples, int count)
{
    if (count > 0 && samples == nullptr)
        return xkdNullPointer;
    const int block = blockInputs();
    // Cut into blocks of at most blockInputs: 60000 samples with blocks of 25000 go as 25000,
    // 25000 and 10000; if a reservation fails, the earlier blocks stay queued.
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, block);
        DeviceCommand command;
        if (!reserveIqBlock(n, command))
            return xkdMemoryError;
        std::copy(samples + done, samples + done + n, command.input);
        queue(command);
        done += n;
    }
    m_flushed = false;
    return linkStatus();
}

XkdStatus XkdGenerator::flush()
{
    if (m_flushed)
        return xkdNoPendingOperations;
    const int factor = m_plan.interpolation();
    const int delay = m_plan.filterDelay + StreamEncoder::discardAfterDelay;
    // Rounds up to whole input samples: a delay of 37 with factor 4 needs 10 zero inputs, 40
    // output samples reserved and only 37 played.
    const int n = (delay + factor - 1) / factor;
    DeviceCommand command;
    if (!reserveIqBlock(n, command))
        return xkdMemoryError;
    std::fill(command.input, command.input + n, std::complex<float>{});
    command.outputCount = delay; // only the interpolation tail of the earlier samples is played
    queue(command);
    m_flushed = true;
    return xkdNoError;
}

XkdStatus XkdGenerator::flushAndWait()
{
    // Without the threads nobody would signal m_drainDone, so the wait is not entered.
    if (!m_open)
        return xkdUsbTransferError;
    // flush's own status is ignored; xkdNoPendingOperations only means there was no tail to add.
    flush();
    // A default-constructed command is the drain; the stream thread signals m_drainDone when it
    // reaches it.
    queue(DeviceCommand{});
    m_drainDone.wait();
    // The stream thread having taken the drain does not mean the link sent everything; this waits
    // for the link too.
    m_link.drain();
    return linkStatus();
}

XkdStatus XkdGenerator::abort()
{
    if (!m_open)
        return xkdUsbTransferError;
    // Raised before the drain is queued, so that the drain cannot pass as a plain one.
    m_abort = true;
    queue(DeviceCommand{});
    // The stream thread clears m_abort and sets this event when it takes the drain queued just
    // above.
    m_abortDone.wait();
    return linkStatus();
}

XkdStatus XkdGenerator::writeTimebaseDac(uint16_t word)
{
    // The trim words are sent from the caller's thread, so the stream is drained first.
    flushAndWait();
    const std::array<uint32_t, 2> words = timebaseTrimWords(word);
    sendNow(words.data(), static_cast<int>(words.size()));
    m_timebaseDac = word;
    return linkStatus();
}

XkdStatus XkdGenerator::trigger()
{
    DeviceCommand command;
    command.type = commandTrigger;
    // Queued behind the samples already submitted, so the trigger falls after them in the stream.
    queue(command);
    return linkStatus();
}

void XkdGenerator::setUserOffsets(int16_t i, int16_t q)
{
    m_userOffsetI = i;
    m_userOffsetQ = q;
}

bool XkdGenerator::togglePatternBit()
{
    // Only the caller's thread writes the bit, so the separate load and store cannot interleave
    // with another flip.
    const bool bit = !m_toggleBit.load();
    m_toggleBit = bit;
    return bit;
}

void XkdGenerator::setImpairments(std::shared_ptr<const Impairments> impairments)
{
    // The stream thread picks up the new vectors with std::atomic_load at its next block.
    std::atomic_store(&m_impairments, std::move(impairments));
}

std::shared_ptr<const Impairments> XkdGenerator::impairments() const
{
    return std::atomic_load(&m_impairments);
}

} // namespace xkd
