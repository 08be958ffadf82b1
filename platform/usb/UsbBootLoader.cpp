/*
 * Takes the serials of the bench's XKD units when constructed, which fixes what each index opens;
 * open fetches that serial's generator again and fails when none comes back, and the other calls
 * report false while none is open.
 */
#include "UsbBootLoader.h"

#include <SimBench.h>

namespace vtusb {

UsbBootLoader::UsbBootLoader()
{
    for (const vtsim::DutUnit& u : vtsim::SimBench::instance().dutUnits("XKD"))
        m_serials.push_back(u.serial);
}

bool UsbBootLoader::open(int index)
{
    close();
    if (index < 0 || index >= deviceCount())
        return false;
    m_device = vtsim::SimBench::instance().xkdGenerator(m_serials[static_cast<std::size_t>(index)]);
    return m_device != nullptr;
}

void UsbBootLoader::close()
{
    m_device.reset();
}

bool UsbBootLoader::bootLoaderRunning() const
{
    return m_device && m_device->bootLoaderRunning();
}

bool UsbBootLoader::downloadToRam(const uint8_t* image, std::size_t size)
{
    return m_device && m_device->downloadFirmware(image, size);
}

} // namespace vtusb
