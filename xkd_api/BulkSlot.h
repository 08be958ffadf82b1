// One of the USB link's 16 bulk-out transfers: the device's bulk endpoints, a 1 MB buffer, the
// transfer record and whether a transfer is in flight with its length.
//
// Threads: the stream thread (or the caller's thread while the stream is drained) uses a slot;
// abort may come from any thread.
#pragma once

#include <UsbTransfer.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vtusb {
class UsbBulkEndPoint;
}

namespace xkd {

class BulkSlot
{
public:
    static constexpr long bufferBytes = 1048576;

    void create(vtusb::UsbBulkEndPoint* bulkOut, vtusb::UsbBulkEndPoint* bulkIn);
    void release();

    uint8_t* buffer() { return m_buffer.get(); }
    // Read from any thread (the caller's idle check), changed by the slot's user.
    bool pending() const { return m_pending.load(); }
    long length() const { return m_length; }

    // Begins sending the first length bytes of the buffer; the slot is then pending. False when
    // the transfer could not begin (it is then not pending).
    bool begin(long length);
    // Waits for the transfer in flight (2 s, then an abort and 2 s more, both on the time
    // scale) and finishes it; false when it timed out, was aborted or moved another count. The
    // slot is no longer pending either way.
    bool wait();
    // The same with its own time-out (milliseconds of real time) for the first wait.
    bool wait(double timeoutMs);
    // Ends a transfer in flight at once, from any thread: its wait fails.
    void abort() { m_transfer.abort(); }

private:
    vtusb::UsbBulkEndPoint* m_bulkOut = nullptr;
    vtusb::UsbBulkEndPoint* m_bulkIn = nullptr;
    std::unique_ptr<uint8_t[]> m_buffer;
    vtusb::UsbTransfer m_transfer;
    std::atomic<bool> m_pending{false};
    long m_length = 0;
};

// Time-out of a transfer or status read, and of the abort that follows one, on the time scale.
double transferTimeoutMs();

} // namespace xkd
