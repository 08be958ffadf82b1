// Our stand-in for the USB kit's firmware-download device object: it sees the USB controllers
// attached when it is made, opens one by index, tells whether its boot loader runs, and downloads
// a firmware image into its RAM.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vtsim {
class SimXkdGenerator;
}

namespace vtusb {

class UsbBootLoader
{
public:
    UsbBootLoader();
    int deviceCount() const { return static_cast<int>(m_serials.size()); }
    bool open(int index);
    void close();
    bool bootLoaderRunning() const;
    // Downloads the image into the open controller's RAM and starts it; true when the boot
    // loader took it (it checks the image's header and checksum).
    bool downloadToRam(const uint8_t* image, std::size_t size);

private:
    std::vector<long long> m_serials;
    std::shared_ptr<vtsim::SimXkdGenerator> m_device;
};

} // namespace vtusb
