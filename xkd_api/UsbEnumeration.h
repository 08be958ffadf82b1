// Finding the generators among the attached USB controllers, and the process-wide record of the
// serial numbers open in this process.
#pragma once

#include <vector>

namespace vtusb {
class UsbDevice;
}

namespace xkd {

// An attached generator: its 8-digit serial and its device type (0 XKD80A, 1 XKD900A).
struct UsbDeviceEntry
{
    int serial = 0;
    int type = 0;
};

// The device type for a USB product id: 0 for 8, 1 for 15, -1 for any other.
int deviceTypeOfProduct(int productId);

// Every generator of the maker's vendor id, in the kit's order; with skipOpen, those whose
// serial is open in this process are left out.
std::vector<UsbDeviceEntry> enumerateDevices(bool skipOpen);

// The open device's serial-number string as a number: false unless it is exactly 8 characters,
// all decimal digits.
bool readUsbSerial(const vtusb::UsbDevice& device, int& serial);

// The serials open in this process. Guarded by one lock, so that enumerations and opens on
// different threads never see it half changed.
bool isSerialOpen(int serial);
bool insertOpenSerial(int serial); // false when it was already open
void removeOpenSerial(int serial);

} // namespace xkd
