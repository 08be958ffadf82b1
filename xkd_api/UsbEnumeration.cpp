/*
 * Finds attached generators by opening each USB device index in turn and checking its vendor id,
 * product id and serial string. It also keeps the process-wide set of serials held open by links.
 * The set and its mutex are reached only through accessor functions, so every caller shares one
 * instance, and each query or change holds the lock for just that one step.
 */
#include "UsbEnumeration.h"

#include <UsbDevice.h>

#include <mutex>
#include <set>
#include <string>

namespace xkd {
namespace {

// Made at first use and never destroyed: a device may still be closed while the process exits.
std::mutex& openSerialsMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

std::set<int>& openSerials()
{
    static auto* serials = new std::set<int>;
    return *serials;
}

} // namespace

int deviceTypeOfProduct(int productId)
{
    return productId == 8 ? 0 : (productId == 15 ? 1 : -1);
}

bool readUsbSerial(const vtusb::UsbDevice& device, int& serial)
{
    const std::wstring wide = device.serialNumber();
    // At most 255 bytes of text; any character outside the digits fails the conversion.
    if (wide.size() != 8)
        return false;
    int value = 0;
    for (const wchar_t c : wide) {
        if (c < L'0' || c > L'9')
            return false;
        // At most eight digits get here, so the value stays at or below 99999999 and cannot
        // overflow an int.
        value = value * 10 + static_cast<int>(c - L'0');
    }
    serial = value;
    return true;
}

std::vector<UsbDeviceEntry> enumerateDevices(bool skipOpen)
{
    std::vector<UsbDeviceEntry> found;
    vtusb::UsbDevice kit;
    for (int i = 0; i < kit.deviceCount(); ++i) {
        if (!kit.open(i))
            continue;
        const int type = deviceTypeOfProduct(kit.productId());
        int serial = 0;
        // The checks short-circuit, so the serial string is read only from a device of the maker's
        // vendor id and a known product. Each opened device is closed again whether or not it is
        // listed.
        if (kit.vendorId() == vtusb::kMakerVendorId && type >= 0 && readUsbSerial(kit, serial) &&
            !(skipOpen && isSerialOpen(serial)))
            found.push_back({serial, type});
        kit.close();
    }
    return found;
}

bool isSerialOpen(int serial)
{
    std::lock_guard<std::mutex> lock(openSerialsMutex());
    return openSerials().count(serial) != 0;
}

bool insertOpenSerial(int serial)
{
    std::lock_guard<std::mutex> lock(openSerialsMutex());
    return openSerials().insert(serial).second;
}

void removeOpenSerial(int serial)
{
    std::lock_guard<std::mutex> lock(openSerialsMutex());
    openSerials().erase(serial);
}

} // namespace xkd
