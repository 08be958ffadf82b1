// The USB side of one open generator: opens it by serial, keeps its serial in the process-wide
// record of open serials, sends stream words through a ring of 16 bulk-out transfers of whole
// 32 KB blocks, reads the device status with a read that rides on the bulk traffic (begun with
// every transfer through slot 0, collected two transfers later; after every transfer while a
// pattern start awaits its acknowledge), and performs the vendor requests for registers, flash
// and reset.
//
// Threads: the stream thread calls sendWords and drain while the stream runs; the caller's
// thread calls the requests, sendWords and drain only while the stream is drained or idle. The
// sticky error may be read from any thread.
#pragma once

#include "BulkSlot.h"
#include "StatusChannel.h"
#include "xkd_api.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace vtusb {
class UsbDevice;
}

namespace xkd {

class UsbLink
{
public:
    static constexpr int slotCount = 16;
    static constexpr long blockBytes = 32768;
    static constexpr uint32_t paddingWord = 0x0000001F;

    UsbLink();
    ~UsbLink();
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    // False when this link is open already, the serial is open in this process, or no attached
    // generator has it.
    bool openBySerial(int serial);
    // Transfers must have been drained before.
    void close();

    bool isOpen() const { return m_open; }
    int serialNumber() const { return m_serial; }
    int deviceType() const { return m_type; }
    // Set by any failed transfer or request; cleared only by a new open.
    bool stickyError() const { return m_stickyError.load(); }

    // Sends count words (at most a slot's 1 MB), padded with 0x0000001F to whole 32 KB blocks;
    // nothing when the sticky error is set. A count beyond a slot is refused as a failure.
    void sendWords(const uint32_t* words, int count);
    // Waits for every pending slot and collects a pending status read; the next send uses
    // slot 0.
    void drain();
    // The same, but waiting at most realMs in all (milliseconds of real time) before the
    // transfers still in flight are aborted as failed: for closing, which must not wait out a
    // stalled unit's time-outs.
    void drainWithin(double realMs);
    // Whether a bulk transfer has been begun and not yet waited for; safe from any thread.
    bool anySlotPending() const;
    // Ends every bulk transfer in flight at once, from any thread while the link is open: the
    // thread that waits for one sees it fail. Used by close, which cannot wait for a stalled
    // unit.
    void abortTransfers();

    // Reads the status now: -11 while a status read is pending, else 0 (a failure only sets the
    // sticky error). The temperature is written when the pointer is not null.
    XkdStatus readStatus(float* temperature);
    // The last status the unit reported; the stream thread stores it, any thread may read it.
    float temperature() const { return m_temperature.load(); }
    bool acknowledge() const { return m_acknowledge.load(); }
    bool statusBit15() const { return m_bit15.load(); }

    // A pattern start waits for the unit to report its new pattern bit: until that bit comes
    // (or the wait is ended), every send is followed by a status read of its own, instead of
    // one per round of the slots. Any thread.
    void awaitAcknowledge(bool bit) { m_awaited = bit ? 1 : 0; }
    // How many sends have gone out since the link opened: a start sees from it that the unit
    // still takes the stream while it waits for the acknowledge.
    unsigned long long sendCount() const { return m_sends.load(); }
    void endAcknowledgeWait() { m_awaited = -1; }

    // Vendor requests, each followed by its wait on the time scale; -5 when the sticky error is
    // set afterwards, else 0.
    XkdStatus writeRegister(uint16_t address, uint16_t value); // 0xB2, 10 ms
    XkdStatus setSpiMode(bool on);                             // 0xB4, 2000 ms
    XkdStatus writeFlashPage(int page, const uint8_t* data);   // 0xC2, 1024 bytes, 50 ms
    XkdStatus eraseSector(int sector);                         // 0xC4, 3000 ms
    XkdStatus resetDevice();                                   // 0xE0
    // 0xB7: the firmware version, byte 6 x 256 + byte 7; a failed read gives version 0.
    XkdStatus readFirmwareVersion(uint32_t& version);
    // 0xC3 then 8192 bytes from the bulk-in endpoint, the first 1024 of which are the page; -5
    // for a short or failed bulk read without setting the sticky error.
    XkdStatus readFlashPage(int page, uint8_t* out);
    // The sample-clock synthesizer's register writes for a clock in Hz.
    void setSampleClock(double hz);

    // For diagnostics and tests: the slot the next send uses, and the status read's state.
    int nextSlot() const { return m_nextSlot; }
    bool statusPending() const { return m_status.pending(); }

private:
    // A vendor request on the control endpoint; refused (not sent, sticky error) while the
    // status read is pending, and a failure sets the sticky error.
    bool request(uint8_t code, uint16_t value, bool in, uint8_t* data, long length);
    void storeStatus(const DeviceStatus& status);
    // Waits for every pending slot (realMs < 0: each with the transfer time-out; else all within
    // realMs) and collects a pending status read.
    void drainSlots(double realMs);
    // A bulk transfer failed: sets the sticky error and aborts the others in flight.
    void transferFailed();
    XkdStatus result() const;
    // Collects a pending status read; a failure sets the sticky error.
    void finishStatus();

    bool m_open = false;
    int m_serial = 0;
    int m_type = 0;
    std::unique_ptr<vtusb::UsbDevice> m_device;
    std::array<BulkSlot, slotCount> m_slots;
    StatusChannel m_status;
    int m_nextSlot = 0;
    std::atomic<bool> m_stickyError{false};
    std::atomic<float> m_temperature{0.0f};
    std::atomic<bool> m_acknowledge{false};
    std::atomic<bool> m_bit15{false};
    std::atomic<int> m_awaited{-1}; // the pattern bit a start waits for, or -1
    std::atomic<unsigned long long> m_sends{0};
};

} // namespace xkd
