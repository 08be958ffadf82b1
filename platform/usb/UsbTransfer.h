// One asynchronous USB transfer in flight: the kit's overlapped record with its own event. An
// endpoint begins it; one thread waits for it and finishes it; any thread may abort it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace vtsim {
class SimXkdGenerator;
}

namespace vtusb {

class UsbTransfer
{
public:
    UsbTransfer() = default;
    UsbTransfer(const UsbTransfer&) = delete;
    UsbTransfer& operator=(const UsbTransfer&) = delete;

    // Waits up to the time-out (milliseconds of real time) for the transfer to end; false on a
    // time-out, an abort or when nothing was begun.
    bool wait(double timeoutMs);
    // Ends the transfer at once, from any thread: a wait returns false and the transfer failed.
    void abort();
    // The byte count the transfer moved (0 when it failed or has not ended); the record is then
    // free for the next transfer.
    long finish();

private:
    friend class UsbBulkEndPoint;
    friend class UsbControlEndPoint;
    using Clock = std::chrono::steady_clock;
    // A transfer that ends at end (never when none), moving bytes; a bulk-out transfer names its
    // device, which hears of an abort.
    void begin(std::optional<Clock::time_point> end, long bytes,
               std::shared_ptr<vtsim::SimXkdGenerator> device);
    bool endedLocked() const;

    std::mutex m_mutex;
    std::condition_variable m_event;
    bool m_active = false;
    bool m_aborted = false;
    std::optional<Clock::time_point> m_end;
    long m_bytes = 0;
    std::shared_ptr<vtsim::SimXkdGenerator> m_device;
};

} // namespace vtusb
