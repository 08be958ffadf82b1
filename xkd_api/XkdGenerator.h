// One open generator behind a handle: its USB link, calibration tables and settings, and the
// two worker threads that turn the caller's settings and samples into the unit's stream.
//
// Threads: the operations run on the caller's thread, one at a time. The processing thread
// (normal priority) takes commands from the to-processing queue, processes I/Q blocks from the
// input ring into the output ring, and forwards every command to the to-stream queue; the
// stream thread (time-critical) turns them into words sent over the link. The queues are the
// only locked structures. What the threads read of the settings is atomic (offsets, toggle bit,
// trigger length, clock flag, reference, RF state, digital tuning); the rate plan changes only
// while the stream is drained; the impairment vectors are replaced whole and taken by the
// stream thread once per block. The caller's thread sends words itself only while the stream
// is drained or idle.
#pragma once

#include "AutoResetEvent.h"
#include "CalTables.h"
#include "CommandQueue.h"
#include "ControlWords.h"
#include "RatePlan.h"
#include "SampleRing.h"
#include "StreamEncoder.h"
#include "UsbLink.h"
#include "xkd_api.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <thread>

namespace xkd {

// Sets the calling worker thread's priority for the time scale: behind the caller's threads
// below time scale 1 (the unit plays faster than real time), normal otherwise. steppedBack holds
// what the thread has now, starting false.
void followTimeScale(bool& steppedBack);

class XkdGenerator
{
public:
    // Ring capacity in samples: the default for devices, smaller ones for tests.
    explicit XkdGenerator(int ringCapacity = SampleRing::defaultCapacity);
    ~XkdGenerator();
    XkdGenerator(const XkdGenerator&) = delete;
    XkdGenerator& operator=(const XkdGenerator&) = delete;

    bool open(int serial);
    bool close();
    bool isOpen() const { return m_open.load(); }

    // Both queues empty, no command in hand, no stream word held back and no bulk slot pending.
    bool isIdle() const;

    // I/Q blocks queued and not yet taken by the stream thread.
    int queuedBlocks() const { return m_queuedBlocks.load(); }
    // Waits until the stream thread takes an I/Q block, at most timeoutMs of real time; false
    // when none was taken meanwhile.
    bool waitForBlockTaken(double timeoutMs) { return m_blockTaken.waitFor(timeoutMs); }
    // For diagnostics and tests: I/Q blocks the processing thread computed, and those it dropped
    // uncomputed because an abort was under way, since the device was made.
    long long blocksProcessed() const { return m_blocksProcessed.load(); }
    long long blocksSkipped() const { return m_blocksSkipped.load(); }

    XkdStatus setRfOutput(bool on);
    XkdStatus tune(double hz);
    XkdStatus setSampleRate(double rate, bool force);
    XkdStatus setLevel(double dBm);
    XkdStatus setGainAtten(int gain, int step, double scale);
    XkdStatus submitIq(const std::complex<float>* samples, int count);
    // Input samples of the blocks submitIq cuts: 1 ms of output at the current rate.
    int blockInputs() const;
    XkdStatus flush();
    XkdStatus flushAndWait();
    XkdStatus writeTimebaseDac(uint16_t word);
    // Drops the I/Q still queued (settings are still written) and waits for the stream to drain.
    XkdStatus abort();
    // The timebase selection: stored and sent in the control word after the stream drained.
    XkdStatus setTimebaseReference(int reference);
    // A trigger after the samples submitted so far.
    XkdStatus trigger();

    // Settings the exports change through these operations; the stream takes them at its next
    // command.
    void setUserOffsets(int16_t i, int16_t q);
    void setDigitalTuning(bool on) { m_digitalTuning = on; }
    void setTriggerLength(double seconds) { m_triggerLength = seconds; }
    // Flips the bit the I/Q block headers carry and returns its new value; the unit reports the
    // bit of the blocks it plays, which acknowledges a new pattern.
    bool togglePatternBit();
    void setImpairments(std::shared_ptr<const Impairments> impairments);
    std::shared_ptr<const Impairments> impairments() const;
    // The timebase offset in ppm the caller last applied; kept here, applied as a DAC word.
    void setTimebaseOffset(double ppm) { m_timebaseOffset = ppm; }

    // Process-wide: the processing threads spin instead of sleeping when idle.
    static void setPowerSavingCpuMode(bool on);
    static bool powerSavingCpuMode();

    UsbLink& link() { return m_link; }
    CalTables& tables() { return m_tables; }
    uint32_t firmwareVersion() const { return m_firmware; }
    bool rfOn() const { return m_rfOn.load(); }
    double frequency() const { return m_frequency; }
    double sampleRate() const { return m_sampleRate; }
    double level() const { return m_level; }
    int gainIndex() const { return m_gainIndex; }
    int attenuatorStep() const { return m_attenuatorStep; }
    double digitalScale() const { return m_scale; }
    int reference() const { return m_reference.load(); }
    uint16_t timebaseDac() const { return m_timebaseDac; }
    double timebaseOffset() const { return m_timebaseOffset; }
    double triggerLength() const { return m_triggerLength.load(); }
    bool digitalTuning() const { return m_digitalTuning.load(); }
    int16_t userOffsetI() const { return static_cast<int16_t>(m_userOffsetI.load()); }
    int16_t userOffsetQ() const { return static_cast<int16_t>(m_userOffsetQ.load()); }
    const RatePlan& ratePlan() const { return m_plan; }
    int pendingRetunes() const { return m_pendingRetunes.load(); }
    bool flushed() const { return m_flushed; }

private:
    class LinkSink;
    void streamThreadMain();
    void dspThreadMain();
    void queue(const DeviceCommand& command);
    // An I/Q block command with n input and n x interpolation output samples reserved in the
    // rings; false when a ring cannot hold them.
    bool reserveIqBlock(int n, DeviceCommand& command);
    StreamSettings streamSettings() const;
    FrontEndState frontEnd(bool rfOff, bool lowClock) const;
    // Sends words from the caller's thread and drains the link; only while drained or idle.
    void sendNow(const uint32_t* words, int count);
    void sendControlWords(bool rfOff, bool lowClock);
    XkdStatus linkStatus() const;
    void stopThreads();
    // Every event back to unset, for the next open's threads.
    void resetEvents();
    // A worker thread could not be started: ends the other and closes the link.
    void abandonOpen();
    XkdStatus setGainAtten(int gain, int step, double scale, bool manual);

    std::atomic<bool> m_open{false};
    std::thread m_streamThread;
    std::thread m_dspThread;
    AutoResetEvent m_workEvent;
    AutoResetEvent m_streamEvent;
    AutoResetEvent m_drainDone;
    AutoResetEvent m_streamEnded;
    UsbLink m_link;
    CalTables m_tables;
    CommandQueue m_toProcessing;
    CommandQueue m_toStream;
    SampleRing m_inputRing;
    SampleRing m_outputRing;
    // Commands queued and not yet handled by the stream thread, and whether its buffer holds
    // words not yet sent: the idle check reads both.
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_queuedBlocks{0};
    AutoResetEvent m_blockTaken;
    std::atomic<long long> m_blocksProcessed{0};
    std::atomic<long long> m_blocksSkipped{0};
    std::atomic<bool> m_streamHolding{false};
    bool m_xkd900 = false;
    uint32_t m_firmware = 0;
    std::atomic<bool> m_rfOn{true};
    int m_manualLevel = 0;
    std::atomic<int> m_reference{0};
    double m_frequency = 1e9;
    double m_sampleRate = 50e6;
    double m_level = -100.0;
    int m_attenuatorStep = 8;
    int m_gainIndex = 2;
    std::atomic<double> m_triggerLength{1e-5};
    double m_scale = 0.5;
    uint16_t m_timebaseDac = 43254;
    double m_timebaseOffset = 0.0;
    RatePlan m_plan;
    bool m_flushed = true;
    std::atomic<bool> m_digitalTuning{true};
    std::atomic<int> m_userOffsetI{0};
    std::atomic<int> m_userOffsetQ{0};
    std::atomic<int> m_pendingRetunes{0};
    std::atomic<bool> m_abort{false};
    AutoResetEvent m_abortDone;
    std::atomic<bool> m_toggleBit{false};
    std::shared_ptr<const Impairments> m_impairments; // std::atomic_load / atomic_store only
};

} // namespace xkd
