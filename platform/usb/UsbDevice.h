// Our stand-in for the USB kit's device object: it sees the generators attached when it is
// made (the simulated XKD units of the bench), opens one by index, and gives the open device's
// identity and its control, bulk-out and bulk-in endpoints. No Qt.
//
// Faults on "XKD:<serial>" or "XKD": "missing" (not attached), "refuse" (does not open),
// "badSerial" (its serial-number string has 7 characters).
//
// Threads: one object is used by one thread at a time; the endpoints of an open device may be
// used from several (each transfer record by one waiter, abort from any thread).
#pragma once

#include "UsbBulkEndPoint.h"
#include "UsbControlEndPoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtusb {

// The maker's USB vendor id, and the product id a controller shows while its boot loader runs.
constexpr uint16_t kMakerVendorId = 0x3A7C;
constexpr uint16_t kBootLoaderProductId = 0x00F3;

class UsbDevice
{
public:
    UsbDevice();
    ~UsbDevice();
    UsbDevice(const UsbDevice&) = delete;
    UsbDevice& operator=(const UsbDevice&) = delete;

    int deviceCount() const { return static_cast<int>(m_serials.size()); }
    // Opens the device at an index (closing any open one); true when it opened.
    bool open(int index);
    void close();
    bool isOpen() const { return m_device != nullptr; }

    uint16_t vendorId() const;
    uint16_t productId() const;
    std::wstring serialNumber() const; // the string descriptor
    UsbControlEndPoint* controlEndPoint() { return m_control.get(); }
    UsbBulkEndPoint* bulkOutEndPoint() { return m_bulkOut.get(); }
    UsbBulkEndPoint* bulkInEndPoint() { return m_bulkIn.get(); }

private:
    std::vector<long long> m_serials;
    std::shared_ptr<vtsim::SimXkdGenerator> m_device;
    std::unique_ptr<UsbControlEndPoint> m_control;
    std::unique_ptr<UsbBulkEndPoint> m_bulkOut;
    std::unique_ptr<UsbBulkEndPoint> m_bulkIn;
};

} // namespace vtusb
