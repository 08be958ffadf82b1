// Our stand-in for the system's serial (COM) ports: the list of ports with their USB identity, and
// raw byte I/O with explicit timeouts over termios. On the simulated bench the list is the bench's
// and a port with a unit behind it is a pseudo-terminal whose far end the unit serves; the bench
// installs itself as the provider when it is loaded. Other ports "COM<n>" are /dev/ttyS<n-1>.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vtos {

struct SerialPortInfo
{
    std::string name; // "COM7"
    std::string description;
    std::string manufacturer;
    int vendorId = 0;
    int productId = 0;
};

// Where the ports come from: their list, and the open of a port by name (a file descriptor, -1
// when it cannot be opened, kNotProvided for a port the provider does not know).
struct SerialProvider
{
    std::function<std::vector<SerialPortInfo>()> ports;
    std::function<int(const std::string& name)> open;
    // Optional: what is behind a port takes a write of these bytes before it goes out, so that
    // a request has taken effect when the write returns; false refuses it (the write then fails
    // as a broken line would).
    std::function<bool(const std::string& name, const void* data, std::size_t n)> takeWrite;
};
constexpr int kNotProvided = -2;
void setSerialProvider(SerialProvider provider);

// The machine's serial ports in the order the system lists them; empty without a provider.
std::vector<SerialPortInfo> serialPorts();

// The device file of a port name: "COM<n>" is /dev/ttyS<n-1>, any other name /dev/<name>.
std::string serialDevicePath(const std::string& name);

// Opens a port for reading and writing, raw 8 data bits, no parity; only one open of a name at a
// time. A file descriptor, or -1 when the port cannot be opened or is open already.
int serialOpen(const std::string& name);
// Closes a port that serialOpen opened; false for any other descriptor or a failed close.
bool serialClose(int fd);

// Moves up to n bytes within the timeout (milliseconds, real time) and returns how many moved;
// -1 when the port failed. A read returns early once n bytes have come, or when the calling
// thread's cancel says stop.
long serialWrite(int fd, const void* data, std::size_t n, int timeoutMs);
long serialRead(int fd, void* data, std::size_t n, int timeoutMs);

} // namespace vtos
