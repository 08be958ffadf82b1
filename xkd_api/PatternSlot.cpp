#include "PatternSlot.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace xkd {
namespace {

// How long a start waits for the unit to acknowledge the new pattern (real time): a unit whose
// stream moves no further for a second is given up on; while blocks are computed and sent it is
// waited for up to ten seconds, what a loaded machine may need to compute the new pattern's first blocks
// when the stream runs faster than real time.
constexpr auto acknowledgeWait = std::chrono::milliseconds(1000);
constexpr auto acknowledgeWaitWhileStreaming = std::chrono::milliseconds(10000);
constexpr auto acknowledgePoll = std::chrono::milliseconds(1);
// How many I/Q blocks (1 ms of output each) a pattern keeps queued ahead of the stream before it
// submits its next block: enough that the stream never waits for one, few enough that an abort
// has little to drop.
constexpr int blocksAhead = 4;
// How long the pattern thread waits for the stream at a time before it looks whether it was
// stopped (real time).
constexpr double takenWaitMs = 1.0;

} // namespace

PatternSlot::~PatternSlot()
{
    m_active = false;
    if (m_thread.joinable())
        m_thread.join();
}

void PatternSlot::setSamples(const float* iq, int count)
{
    // Each sample written once: a pattern may hold tens of millions of them, which a resize
    // would first fill with zeros.
    const std::size_t n = static_cast<std::size_t>(count);
    m_samples.clear();
    m_samples.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        m_samples.emplace_back(iq[2 * k], iq[2 * k + 1]);
}

void PatternSlot::setCarrier()
{
    m_samples.assign(1, {1.0f, 0.0f});
}

XkdStatus PatternSlot::start(XkdGenerator& device)
{
    if (m_active.load())
        return xkdPatternActive;
    const bool bit = device.togglePatternBit();
    m_active = true;
    device.link().awaitAcknowledge(bit);
    try {
        m_thread = std::thread(&PatternSlot::run, this, &device);
    } catch (const std::system_error&) {
        device.link().endAcknowledgeWait();
        m_active = false;
        return xkdInvalidOperation;
    }
    const auto begun = std::chrono::steady_clock::now();
    auto quietUntil = begun + acknowledgeWait;
    // Progress: a block computed or a send taken.
    const auto progress = [&device] {
        return device.link().sendCount() + static_cast<unsigned long long>(device.blocksProcessed());
    };
    unsigned long long seen = progress();
    // A unit whose link has failed reports nothing more: no use waiting for it.
    while (device.link().acknowledge() != bit && !device.link().stickyError()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= quietUntil || now >= begun + acknowledgeWaitWhileStreaming)
            break;
        std::this_thread::sleep_for(acknowledgePoll);
        const unsigned long long moved = progress();
        if (moved != seen) {
            seen = moved;
            quietUntil = std::chrono::steady_clock::now() + acknowledgeWait;
        }
    }
    device.link().endAcknowledgeWait();
    return xkdNoError;
}

XkdStatus PatternSlot::stop(XkdGenerator& device)
{
    if (!m_active.load())
        return xkdWaveformInactive;
    m_active = false;
    if (m_thread.joinable())
        m_thread.join();
    device.abort();
    return static_cast<XkdStatus>(m_lastStatus.load());
}

void PatternSlot::run(XkdGenerator* device)
{
    m_lastStatus = xkdNoError;
    // Nothing may leave a thread: the status says what ended it.
    try {
        // Copies of at least 10 ms of output, each of whole copies of the pattern.
        const auto minimum =
            static_cast<std::size_t>(static_cast<int>(device->sampleRate() / 100.0));
        m_copyAt = 0;
        if (m_samples.empty())
            return;
        while (m_samples.size() < minimum) {
            const std::size_t n = m_samples.size();
            m_samples.resize(2 * n);
            std::copy_n(m_samples.begin(), n, m_samples.begin() + static_cast<std::ptrdiff_t>(n));
        }
        bool steppedBack = false;
        for (;;) {
            followTimeScale(steppedBack);
            // A failed link ends the pattern with what its next submission would report, also
            // when the pattern is stopped while it waits for the stream.
            if (device->link().stickyError()) {
                m_lastStatus = xkdUsbTransferError;
                return;
            }
            if (!m_active.load())
                return;
            // Only a few blocks ahead of the stream: what an abort drops is never computed.
            if (device->queuedBlocks() > blocksAhead) {
                device->waitForBlockTaken(takenWaitMs);
                continue;
            }
            // A copy goes in block by block, cut where the device cuts it, so that a stop never
            // waits for the rest of a copy.
            const int count = static_cast<int>(m_samples.size());
            const int n = std::min(device->blockInputs(), count - m_copyAt);
            const XkdStatus status = device->submitIq(m_samples.data() + m_copyAt, n);
            m_lastStatus = status;
            if (status != xkdNoError)
                return;
            m_copyAt = m_copyAt + n == count ? 0 : m_copyAt + n;
        }
    } catch (const std::bad_alloc&) {
        m_lastStatus = xkdMemoryError;
    } catch (...) {
        m_lastStatus = xkdInvalidOperation;
    }
}

} // namespace xkd
