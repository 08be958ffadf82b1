/*
 * Forwards bulk transfers to the simulated generator: a write hands it the data at once and arms
 * the transfer record with the end time it reports, and a read copies synchronously.
 */
#include "UsbBulkEndPoint.h"

#include <SimXkdGenerator.h>

namespace vtusb {

UsbBulkEndPoint::UsbBulkEndPoint(std::shared_ptr<vtsim::SimXkdGenerator> device)
    : m_device(std::move(device))
{
}

bool UsbBulkEndPoint::beginWrite(const uint8_t* data, long length, UsbTransfer& transfer)
{
    if (data == nullptr || length <= 0) {
        // A refused write still arms the record, ended now with 0 bytes, so a wait on it succeeds
        // and finish gives 0.
        transfer.begin(UsbTransfer::Clock::now(), 0, nullptr);
        return false;
    }
    const vtsim::SimXkdGenerator::Transfer t =
        m_device->bulkOut(data, static_cast<std::size_t>(length));
    transfer.begin(t.end, t.bytes, m_device);
    return true;
}

bool UsbBulkEndPoint::read(uint8_t* data, long& length)
{
    if (data == nullptr || length <= 0) {
        length = 0;
        return false;
    }
    std::size_t n = static_cast<std::size_t>(length);
    const bool ok = m_device->bulkIn(data, n);
    length = ok ? static_cast<long>(n) : 0;
    return ok;
}

} // namespace vtusb
