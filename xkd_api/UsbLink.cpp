/*
 * Drives one open generator over USB. openBySerial claims the serial and sets up the status
 * channel and sixteen bulk slots; sendWords fills the slots in ring order; drain and drainWithin
 * wait them out; close releases everything. The status read shares the control endpoint with
 * vendor requests, so neither may start while the other's read is pending. Every failure lands in
 * one sticky flag, which stops further sends and turns each request's result into a transfer error
 * until the next open.
 */
#include "UsbLink.h"

#include "SampleClockPlan.h"
#include "UsbEnumeration.h"

#include <UsbDevice.h>
#include <vt_os.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace xkd {
namespace {

constexpr long pageBytes = 1024;
constexpr long pageReadBytes = 8192;

} // namespace

UsbLink::UsbLink() = default;

UsbLink::~UsbLink()
{
    close();
}

bool UsbLink::openBySerial(int serial)
{
    if (m_open)
        return false;
    auto kit = std::make_unique<vtusb::UsbDevice>();
    for (int i = 0; i < kit->deviceCount(); ++i) {
        if (!kit->open(i))
            continue;
        int found = 0;
        const int type = deviceTypeOfProduct(kit->productId());
        // insertOpenSerial is tested last, so the serial is claimed only for the matching device.
        // If another link already holds it, this device is closed and the scan goes on.
        if (kit->vendorId() != vtusb::kMakerVendorId || type < 0 || !readUsbSerial(*kit, found) ||
            found != serial || !insertOpenSerial(serial)) {
            kit->close();
            continue;
        }
        m_serial = serial;
        m_type = type;
        m_device = std::move(kit);
        m_status.create(m_device->controlEndPoint());
        for (BulkSlot& slot : m_slots)
            slot.create(m_device->bulkOutEndPoint(), m_device->bulkInEndPoint());
        m_nextSlot = 0;
        m_stickyError = false;
        m_open = true;
        return true;
    }
    return false;
}

void UsbLink::close()
{
    if (!m_open)
        return;
    // The serial leaves the record first. The status channel and slots are released before the
    // device they were created from is closed.
    removeOpenSerial(m_serial);
    m_status.release();
    for (BulkSlot& slot : m_slots)
        slot.release();
    m_device->close();
    m_device.reset();
    m_open = false;
}

void UsbLink::storeStatus(const DeviceStatus& status)
{
    m_temperature = status.temperature;
    m_acknowledge = status.acknowledge;
    m_bit15 = status.bit15;
}

XkdStatus UsbLink::result() const
{
    return m_stickyError ? xkdUsbTransferError : xkdNoError;
}

void UsbLink::sendWords(const uint32_t* words, int count)
{
    if (!m_open || m_stickyError || count < 0)
        return;
    const long bytes = static_cast<long>(count) * 4;
    // Sends are always whole blocks, never fewer than one. For example, 100 words are 400 bytes
    // and go out as 32768; 8193 words are 32772 bytes and go out as 65536; zero words still send
    // one block of padding.
    const long padded = std::max(blockBytes, (bytes + blockBytes - 1) / blockBytes * blockBytes);
    if (padded > BulkSlot::bufferBytes || (count > 0 && words == nullptr)) {
        m_stickyError = true;
        return;
    }
    BulkSlot& slot = m_slots[m_nextSlot];
    if (slot.pending() && !slot.wait())
        transferFailed();
    // The status read begun at slot 0 is collected when slot 2 comes round, two transfers later. A
    // new read begins only each time the ring returns to slot 0.
    if (m_nextSlot == 2)
        finishStatus();
    if (m_nextSlot == 0 && !m_status.pending() && !m_status.begin())
        m_stickyError = true;
    uint8_t* buffer = slot.buffer();
    if (bytes > 0)
        std::memcpy(buffer, words, static_cast<std::size_t>(bytes));
    for (long at = bytes; at < padded; at += 4)
        std::memcpy(buffer + at, &paddingWord, 4);
    if (!slot.begin(padded))
        m_stickyError = true;
    m_nextSlot = (m_nextSlot + 1) % slotCount;
    ++m_sends;
    const int awaited = m_awaited.load();
    if (awaited >= 0 && !m_stickyError) {
        // The read begun with this round's first transfer left the unit before this transfer:
        // collect it, then ask again.
        finishStatus();
        if (!m_stickyError && !m_status.begin())
            m_stickyError = true;
        finishStatus();
        int expected = awaited; // a wait for another bit, begun meanwhile, stays
        // awaited is 0 or 1 here, so the wait ends when the reported acknowledge equals the
        // awaited bit.
        if (m_acknowledge.load() == (awaited == 1))
            m_awaited.compare_exchange_strong(expected, -1);
    }
}

void UsbLink::finishStatus()
{
    if (!m_status.pending())
        return;
    DeviceStatus status;
    if (m_status.finish(status))
        storeStatus(status);
    else
        m_stickyError = true;
}

void UsbLink::drain()
{
    drainSlots(-1.0);
}

void UsbLink::drainWithin(double realMs)
{
    drainSlots(std::max(realMs, 0.0));
}

bool UsbLink::anySlotPending() const
{
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [](const BulkSlot& slot) { return slot.pending(); });
}

void UsbLink::drainSlots(double realMs)
{
    if (!m_open)
        return;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < slotCount; ++k) {
        // Slots are visited from m_nextSlot onward, which is the oldest transfer in ring order
        // when all sixteen are in use.
        BulkSlot& slot = m_slots[(m_nextSlot + k) % slotCount];
        if (!slot.pending())
            continue;
        bool ok = true;
        if (realMs < 0.0) {
            ok = slot.wait();
        } else {
            const std::chrono::duration<double, std::milli> spent =
                std::chrono::steady_clock::now() - start;
            // Each wait gets what is left of the shared budget. With 100 ms given and 70 spent,
            // the next slot waits 30 ms; once the budget is used up, each wait gets zero.
            ok = slot.wait(std::max(realMs - spent.count(), 0.0));
        }
        if (!ok)
            transferFailed();
    }
    finishStatus();
    // Resetting to slot 0 makes the next send begin a fresh status read, since one is begun only
    // at slot 0.
    m_nextSlot = 0;
}

void UsbLink::transferFailed()
{
    // The unit is gone or stalled: the transfers behind the failed one would each wait out
    // their own time-out for nothing, and nothing is sent after a failure anyway.
    m_stickyError = true;
    abortTransfers();
}

void UsbLink::abortTransfers()
{
    if (!m_open)
        return;
    for (BulkSlot& slot : m_slots)
        slot.abort();
}

XkdStatus UsbLink::readStatus(float* temperature)
{
    if (!m_open)
        return xkdUsbTransferError;
    if (m_status.pending())
        return xkdInvalidOperation;
    DeviceStatus status;
    if (m_status.begin() && m_status.finish(status))
        storeStatus(status);
    else
        m_stickyError = true;
    if (temperature != nullptr)
        *temperature = m_temperature.load();
    return xkdNoError;
}

bool UsbLink::request(uint8_t code, uint16_t value, bool in, uint8_t* data, long length)
{
    if (!m_open || m_status.pending()) {
        // The control endpoint is busy with the status read: the request is not sent.
        m_stickyError = true;
        return false;
    }
    const vtusb::VendorRequest r{in ? vtusb::UsbDirection::In : vtusb::UsbDirection::Out, code,
                                 value};
    long n = length;
    // n comes back as the byte count moved, so a short transfer also counts as a failure.
    if (!m_device->controlEndPoint()->transfer(r, data, n) || n != length) {
        m_stickyError = true;
        return false;
    }
    return true;
}

XkdStatus UsbLink::writeRegister(uint16_t address, uint16_t value)
{
    uint8_t data[4] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                       static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    request(0xB2, 0, false, data, sizeof data);
    vtos::sleepMs(10);
    return result();
}

XkdStatus UsbLink::setSpiMode(bool on)
{
    request(0xB4, on ? 1 : 0, false, nullptr, 0);
    vtos::sleepMs(2000);
    return result();
}

XkdStatus UsbLink::writeFlashPage(int page, const uint8_t* data)
{
    if (data == nullptr)
        return xkdNullPointer;
    uint8_t copy[pageBytes];
    // The data is copied because request takes a writable pointer; exactly pageBytes are read from
    // data.
    std::memcpy(copy, data, pageBytes);
    request(0xC2, static_cast<uint16_t>(page), false, copy, pageBytes);
    vtos::sleepMs(50);
    return result();
}

XkdStatus UsbLink::eraseSector(int sector)
{
    // The sector goes in the high byte: sector 3 gives 768, and sector 300 wraps to 44, giving
    // 11264.
    request(0xC4, static_cast<uint16_t>((sector % 256) * 256), false, nullptr, 0);
    vtos::sleepMs(3000);
    return result();
}

XkdStatus UsbLink::resetDevice()
{
    request(0xE0, 0, false, nullptr, 0);
    return result();
}

XkdStatus UsbLink::readFirmwareVersion(uint32_t& version)
{
    uint8_t data[8] = {};
    version = 0;
    if (!m_stickyError && request(0xB7, 0, true, data, sizeof data))
        version = uint32_t{data[6]} * 256 + data[7];
    return result();
}

XkdStatus UsbLink::readFlashPage(int page, uint8_t* out)
{
    if (out == nullptr)
        return xkdNullPointer;
    if (m_stickyError || !request(0xC3, static_cast<uint16_t>(page), false, nullptr, 0))
        return xkdUsbTransferError;
    alignas(32) static thread_local uint8_t buffer[pageReadBytes];
    long n = pageReadBytes;
    // All 8192 bytes must arrive, though only the first pageBytes reach out.
    if (!m_device->bulkInEndPoint()->read(buffer, n) || n != pageReadBytes)
        return xkdUsbTransferError;
    std::memcpy(out, buffer, pageBytes);
    return result();
}

void UsbLink::setSampleClock(double hz)
{
    // A failed write does not stop the loop; it shows in the sticky error. Each write also costs
    // its 10 ms wait.
    for (const RegisterWrite& w : planSampleClock(hz).writes)
        writeRegister(w.address, w.value);
}

} // namespace xkd
