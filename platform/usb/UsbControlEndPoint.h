// The control endpoint of an open device: vendor requests to the device, synchronous in both
// directions, and asynchronous reads (the status read rides on one).
#pragma once

#include "UsbTransfer.h"

#include <cstdint>
#include <memory>

namespace vtusb {

enum class UsbDirection
{
    Out,
    In
};

// The fields of a vendor request to the device (request type vendor, recipient device).
struct VendorRequest
{
    UsbDirection direction = UsbDirection::Out;
    uint8_t code = 0;
    uint16_t value = 0;
};

class UsbControlEndPoint
{
public:
    explicit UsbControlEndPoint(std::shared_ptr<vtsim::SimXkdGenerator> device);

    // Sends the request with length bytes of data (out) or reads up to length bytes (in); length
    // becomes the count moved. True when the device took the request.
    bool transfer(const VendorRequest& request, uint8_t* data, long& length);
    // Begins an asynchronous read request into data; wait and finish it on the transfer.
    bool beginRead(const VendorRequest& request, uint8_t* data, long length, UsbTransfer& transfer);

private:
    std::shared_ptr<vtsim::SimXkdGenerator> m_device;
};

} // namespace vtusb
