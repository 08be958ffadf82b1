/*
 * Takes the bench's XKD serials when constructed; open turns an index into that unit's generator,
 * checks the refuse fault, attaches the generator and builds three endpoints that share it. close
 * releases the endpoints before detaching, and the destructor closes.
 */
#include "UsbDevice.h"

#include <SimBench.h>

namespace vtusb {

UsbDevice::UsbDevice()
{
    for (const vtsim::DutUnit& u : vtsim::SimBench::instance().dutUnits("XKD"))
        m_serials.push_back(u.serial);
}

UsbDevice::~UsbDevice()
{
    close();
}

bool UsbDevice::open(int index)
{
    close();
    if (index < 0 || index >= deviceCount())
        return false;
    vtsim::SimBench& bench = vtsim::SimBench::instance();
    const long long serial = m_serials[static_cast<std::size_t>(index)];
    if (bench.hasFault("refuse", vtsim::dutId("XKD", serial)))
        return false;
    m_device = bench.xkdGenerator(serial);
    if (!m_device)
        return false; // unplugged since the list was made
    m_device->attach();
    m_control = std::make_unique<UsbControlEndPoint>(m_device);
    m_bulkOut = std::make_unique<UsbBulkEndPoint>(m_device);
    m_bulkIn = std::make_unique<UsbBulkEndPoint>(m_device);
    return true;
}

void UsbDevice::close()
{
    if (!m_device)
        return;
    m_control.reset();
    m_bulkOut.reset();
    m_bulkIn.reset();
    m_device->detach();
    m_device.reset();
}

uint16_t UsbDevice::vendorId() const
{
    // Gives 0 while nothing is open, as productId does, and serialNumber returns an empty string.
    return m_device ? kMakerVendorId : 0;
}

uint16_t UsbDevice::productId() const
{
    if (!m_device)
        return 0;
    // While the boot loader runs, the product id is the boot loader's, whatever the generator
    // reports.
    return m_device->bootLoaderRunning() ? kBootLoaderProductId
                                         : static_cast<uint16_t>(m_device->productId());
}

std::wstring UsbDevice::serialNumber() const
{
    if (!m_device)
        return {};
    const std::string digits = std::to_string(m_device->serial());
    std::wstring text(digits.begin(), digits.end());
    // The badSerial fault drops the last digit, leaving the string one character short.
    if (vtsim::SimBench::instance().hasFault("badSerial", m_device->id()) && !text.empty())
        text.pop_back();
    return text;
}

} // namespace vtusb
