// The device status read: vendor request 0xB1 for the 2-byte status word, begun asynchronously
// on the control endpoint and collected later, so that it rides on the bulk traffic.
#pragma once

#include <UsbTransfer.h>

#include <cstdint>

namespace vtusb {
class UsbControlEndPoint;
}

namespace xkd {

// The status word: bits 0-11 temperature magnitude in 1/16 degree C, bit 12 its sign (set:
// negative), bit 14 the acknowledge (the pattern toggle bit the device plays), bit 15 a device
// flag that is kept and not acted on.
struct DeviceStatus
{
    float temperature = 0.0f;
    bool acknowledge = false;
    bool bit15 = false;
};
DeviceStatus decodeStatusWord(uint16_t word);

class StatusChannel
{
public:
    void create(vtusb::UsbControlEndPoint* control);
    void release();
    bool pending() const { return m_pending; }

    // Begins the read; it is then pending. False (not pending) when the request failed.
    bool begin();
    // Waits for the read (2 s, then an abort and 2 s more, on the time scale) and decodes it;
    // false unless exactly 2 bytes arrived, and the read then stays pending.
    bool finish(DeviceStatus& status);

private:
    vtusb::UsbControlEndPoint* m_control = nullptr;
    uint8_t m_buffer[2] = {0, 0};
    vtusb::UsbTransfer m_transfer;
    bool m_pending = false;
};

} // namespace xkd
