/*
 * A transfer record guarded by one mutex: begin arms it with an end time, a byte count and a
 * device, wait sleeps until that end or a timeout, abort wakes waiters and tells the device, and
 * finish returns the bytes and clears the record for reuse.
 */
#include "UsbTransfer.h"

#include <SimXkdGenerator.h>

#include <algorithm>

namespace vtusb {

void UsbTransfer::begin(std::optional<Clock::time_point> end, long bytes,
                        std::shared_ptr<vtsim::SimXkdGenerator> device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_active = true;
    m_aborted = false;
    m_end = end;
    m_bytes = bytes;
    m_device = std::move(device);
}

bool UsbTransfer::endedLocked() const
{
    // Ended means armed, not aborted, and with an end time that has been reached; with no end time
    // it never ends.
    return m_active && !m_aborted && m_end && Clock::now() >= *m_end;
}

bool UsbTransfer::wait(double timeoutMs)
{
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double, std::milli>(std::max(timeoutMs, 0.0)));
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        if (!m_active || m_aborted)
            return false;
        if (endedLocked())
            return true;
        // Sleeps until the earlier of the end and the deadline; the loop checks again after an
        // abort or a spurious wake.
        const Clock::time_point until = m_end ? std::min(*m_end, deadline) : deadline;
        if (Clock::now() >= deadline)
            return false;
        m_event.wait_until(lock, until);
    }
}

void UsbTransfer::abort()
{
    std::shared_ptr<vtsim::SimXkdGenerator> device;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_active || m_aborted || endedLocked())
            return;
        m_aborted = true;
        device = m_device;
    }
    m_event.notify_all();
    if (device)
        device->transferFailed();
}

long UsbTransfer::finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bytes count only if the transfer ended without an abort.
    const long bytes = endedLocked() ? m_bytes : 0;
    m_active = false;
    m_aborted = false;
    m_end.reset();
    m_bytes = 0;
    m_device.reset();
    return bytes;
}

} // namespace vtusb
