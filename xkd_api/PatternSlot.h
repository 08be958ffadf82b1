// The auto pattern of one handle: a waveform (or the one-sample carrier) that a pattern thread of
// its own submits again and again, without gaps, until it is stopped.
//
// Threads: the caller's thread sets the samples, starts and stops; the pattern thread reads the
// samples and the device's sample rate, and submits. The samples are touched by the caller only
// while no pattern thread runs (stop joins it). The active flag and the last status are atomic.
#pragma once

#include "XkdGenerator.h"
#include "xkd_api.h"

#include <atomic>
#include <complex>
#include <thread>
#include <vector>

namespace xkd {

class PatternSlot
{
public:
    PatternSlot() = default;
    // Ends a pattern thread still running (the device must outlive the slot's pattern).
    ~PatternSlot();
    PatternSlot(const PatternSlot&) = delete;
    PatternSlot& operator=(const PatternSlot&) = delete;

    // Replaces the samples (interleaved I and Q floats); only while not active.
    void setSamples(const float* iq, int count);
    // The unmodulated carrier: the single sample 1 + 0j.
    void setCarrier();

    // -10 when already active; -11 when the pattern thread cannot be started. Flips the device's
    // pattern bit, starts the thread, and waits up to 1 s (without an error) for the unit to
    // report the new bit from the blocks it plays.
    XkdStatus start(XkdGenerator& device);
    // -9 when not active. Ends the pattern thread, aborts the stream, and returns the status of
    // the pattern thread's last submission.
    XkdStatus stop(XkdGenerator& device);

    bool active() const { return m_active.load(); }
    // The samples as the pattern plays them (doubled up to 10 ms at its start); only while no
    // pattern thread runs.
    std::size_t sampleCount() const { return m_samples.size(); }

private:
    void run(XkdGenerator* device);

    std::vector<std::complex<float>> m_samples;
    std::atomic<bool> m_active{false};
    std::atomic<int> m_lastStatus{xkdNoError};
    int m_copyAt = 0; // where in the samples the pattern thread submits next
    std::thread m_thread;
};

} // namespace xkd
