/*
 * Reads the device's status word with an asynchronous vendor request that begin starts and finish
 * collects, then decodes it into temperature and flags.
 */
#include "StatusChannel.h"

#include "BulkSlot.h"

#include <UsbControlEndPoint.h>

namespace xkd {

DeviceStatus decodeStatusWord(uint16_t word)
{
    DeviceStatus s;
    const float magnitude = static_cast<float>(word & 0x0FFF) * 0.0625f;
    // The temperature is sign and magnitude, not two's complement: word 0x1010 gives 16 x 0.0625 =
    // 1.0, negated to -1.0 degree.
    s.temperature = (word & 0x1000) ? -magnitude : magnitude;
    s.acknowledge = (word & 0x4000) != 0;
    s.bit15 = (word & 0x8000) != 0;
    return s;
}

void StatusChannel::create(vtusb::UsbControlEndPoint* control)
{
    m_control = control;
    m_pending = false;
}

void StatusChannel::release()
{
    if (m_pending)
        m_transfer.abort();
    m_transfer.finish();
    m_pending = false;
    m_control = nullptr;
}

bool StatusChannel::begin()
{
    if (m_control == nullptr)
        return false;
    const vtusb::VendorRequest request{vtusb::UsbDirection::In, 0xB1, 0};
    m_buffer[0] = m_buffer[1] = 0;
    if (!m_control->beginRead(request, m_buffer, sizeof m_buffer, m_transfer)) {
        m_transfer.finish();
        return false;
    }
    m_pending = true;
    return true;
}

bool StatusChannel::finish(DeviceStatus& status)
{
    bool ok = m_transfer.wait(transferTimeoutMs());
    if (!ok) {
        // A timed-out read is aborted and waited for again, so that the transfer has settled
        // before its byte count is taken.
        m_transfer.abort();
        m_transfer.wait(transferTimeoutMs());
    }
    if (!ok || m_transfer.finish() != 2)
        return false;
    status = decodeStatusWord(static_cast<uint16_t>(m_buffer[0] | m_buffer[1] << 8));
    m_pending = false;
    return true;
}

} // namespace xkd
