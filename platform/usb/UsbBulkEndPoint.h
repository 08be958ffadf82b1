// A bulk endpoint of an open device: asynchronous writes out, synchronous reads in.
#pragma once

#include "UsbTransfer.h"

#include <cstdint>
#include <memory>

namespace vtusb {

class UsbBulkEndPoint
{
public:
    explicit UsbBulkEndPoint(std::shared_ptr<vtsim::SimXkdGenerator> device);

    // Begins sending length bytes; wait for it and finish it on the transfer. The data is taken
    // at once.
    bool beginWrite(const uint8_t* data, long length, UsbTransfer& transfer);
    // Reads up to length bytes; length becomes the count read. True when the read succeeded.
    bool read(uint8_t* data, long& length);

private:
    std::shared_ptr<vtsim::SimXkdGenerator> m_device;
};

} // namespace vtusb
