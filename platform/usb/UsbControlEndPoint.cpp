/*
 * Maps vendor requests onto the simulated generator's control calls, both synchronous, and stands
 * in for an asynchronous read by doing it at once and arming the transfer record as already ended.
 */
#include "UsbControlEndPoint.h"

#include <SimXkdGenerator.h>

namespace vtusb {

UsbControlEndPoint::UsbControlEndPoint(std::shared_ptr<vtsim::SimXkdGenerator> device)
    : m_device(std::move(device))
{
}

bool UsbControlEndPoint::transfer(const VendorRequest& request, uint8_t* data, long& length)
{
    // A null buffer passes only with length 0.
    if (length < 0 || (length > 0 && data == nullptr)) {
        length = 0;
        return false;
    }
    // An Out request leaves length as given.
    if (request.direction == UsbDirection::Out)
        return m_device->controlOut(request.code, request.value, data,
                                    static_cast<std::size_t>(length));
    std::size_t n = static_cast<std::size_t>(length);
    const bool ok = m_device->controlIn(request.code, request.value, data, n);
    length = ok ? static_cast<long>(n) : 0;
    return ok;
}

bool UsbControlEndPoint::beginRead(const VendorRequest& request, uint8_t* data, long length,
                                   UsbTransfer& transfer)
{
    long n = length;
    // An Out request fails here without reaching the device.
    const bool ok = request.direction == UsbDirection::In && this->transfer(request, data, n);
    // The device answers at once; a refused request ends as a failed transfer.
    transfer.begin(UsbTransfer::Clock::now(), ok ? n : 0, nullptr);
    return ok;
}

} // namespace vtusb
