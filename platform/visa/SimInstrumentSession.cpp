/*
 * Passes each written message to the simulated instrument and queues any reply it gives, under the
 * session's mutex. Reads drain the oldest queued reply. A read that finds nothing queued sleeps
 * for the session's timeout outside the lock, then fails with a time-out.
 */
#include "SimInstrumentSession.h"

#include "SimBench.h"
#include "vt_os.h"

SimInstrumentSession::SimInstrumentSession(vtsim::LabInstrument instrument)
    : m_instrument(std::move(instrument))
{
}

ViStatus SimInstrumentSession::write(const unsigned char* data, size_t count, ViUInt32* written)
{
    auto& bench = vtsim::SimBench::instance();
    const std::string& address = m_instrument.record().address;
    if (written != nullptr)
        *written = 0;
    // An offline instrument hears nothing, so the command is neither recorded nor run.
    if (bench.hasFault("offline", address))
        return VI_ERROR_NLISTENERS;

    const std::string message(reinterpret_cast<const char*>(data), count);
    bench.recordCommand(address, message);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Under a "silent" fault the command still runs and changes the instrument's state, but its
    // reply is dropped.
    if (auto reply = m_instrument.handle(message); reply && !bench.hasFault("silent", address))
        m_replies.push_back(std::move(*reply));
    if (written != nullptr)
        *written = static_cast<ViUInt32>(count);
    return VI_SUCCESS;
}

ViStatus SimInstrumentSession::read(unsigned char* buffer, size_t count, ViUInt32* got)
{
    ViUInt32 taken = 0;
    if (got == nullptr)
        got = &taken;
    *got = 0;
    const std::string& address = m_instrument.record().address;
    const bool mute = vtsim::SimBench::instance().hasFault("silent", address) ||
                      vtsim::SimBench::instance().hasFault("offline", address);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Replies already queued are discarded while muted, so they are lost even after the fault
        // is lifted.
        if (mute)
            m_replies.clear();
        if (!m_replies.empty()) {
            if (count == 0)
                return VI_SUCCESS_MAX_CNT;
            // The front reply is popped only once all of its bytes are taken, so a reply longer
            // than count is spread over several reads.
            const auto status = take(m_replies.front(), buffer, count, got);
            if (m_replies.front().empty())
                m_replies.pop_front();
            return status.value_or(VI_SUCCESS);
        }
    }
    // Nothing will come: the bus waits out the timeout (an infinite one as a long device wait).
    const ViUInt32 timeout = timeoutMs();
    // The sleep runs outside the lock, so writes from other threads are not held up. An infinite
    // timeout is capped at 60000 ms.
    vtos::sleepMs(timeout == VI_TMO_INFINITE ? 60000.0 : static_cast<double>(timeout));
    return VI_ERROR_TMO;
}

ViStatus SimInstrumentSession::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Queued replies and the instrument's error queue go together.
    m_replies.clear();
    m_instrument.clear();
    return VI_SUCCESS;
}
