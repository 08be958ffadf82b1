/*
 * Gives access to serial ports through a pluggable provider, falling back to POSIX device files.
 * One mutex guards both the provider and a map from each open descriptor to its port name.
 * serialOpen asks the provider first and opens the device file itself only when the answer is
 * kNotProvided, then records the name so that a second open of it fails. A write first offers its
 * bytes to the provider's takeWrite. Reads and writes both go through transfer, which moves bytes
 * until n are done or the deadline, the cancel or an error stops it.
 */
#include "vt_serial.h"

#include "vt_os.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace vtos {
namespace {

std::mutex& serialMutex()
{
    static std::mutex m;
    return m;
}

SerialProvider& provider()
{
    static SerialProvider p;
    return p;
}

// The names open now, by descriptor: a port is held by one open at a time.
std::map<int, std::string>& openPorts()
{
    static std::map<int, std::string> ports;
    return ports;
}

bool isOpenName(const std::string& name)
{
    for (const auto& entry : openPorts()) {
        if (entry.second == name)
            return true;
    }
    return false;
}

int openDevice(const std::string& path)
{
    // O_NONBLOCK keeps read and write from blocking, because waitReady does all the waiting with
    // poll. O_NOCTTY keeps the port from becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&tio);
    // cfmakeraw turns off echo, line editing and byte translation. CLOCAL makes the port ignore
    // the modem control lines, and CREAD enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

using Clock = std::chrono::steady_clock;

// Waits for the descriptor to be ready for the events, in short slices so that a cancel is
// seen; false when the time is up, the thread is cancelled or the port failed.
bool waitReady(int fd, short events, Clock::time_point end)
{
    for (;;) {
        if (cancelled())
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        // Each poll lasts at most 20 ms, so a cancel is noticed soon: 55 ms left is spent as polls
        // of 20, 20 and 15 ms.
        const int ready = ::poll(&p, 1, int(std::min<long long>(left, 20)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0)
            return (p.revents & events) != 0;
    }
}

template <typename Move>
long transfer(int fd, std::size_t n, int timeoutMs, short events, Move move)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < n) {
        if (!waitReady(fd, events, end))
            break;
        const ssize_t moved = move(done, n - done);
        if (moved < 0) {
            // EAGAIN can still occur after poll reports the port ready. The loop then retries, and
            // the deadline in waitReady bounds those retries.
            if (errno == EAGAIN || errno == EINTR)
                continue;
            // A hard error after some bytes have moved returns the partial count; -1 comes back
            // only when nothing moved.
            return done > 0 ? long(done) : -1;
        }
        // A read of 0 bytes means end of file, for example when the far end has closed.
        if (moved == 0)
            break;
        done += std::size_t(moved);
    }
    return long(done);
}

} // namespace

void setSerialProvider(SerialProvider p)
{
    std::lock_guard<std::mutex> lock(serialMutex());
    provider() = std::move(p);
}

std::vector<SerialPortInfo> serialPorts()
{
    std::function<std::vector<SerialPortInfo>()> list;
    {
        std::lock_guard<std::mutex> lock(serialMutex());
        list = provider().ports;
    }
    return list ? list() : std::vector<SerialPortInfo>{};
}

std::string serialDevicePath(const std::string& name)
{
    // "COM7" maps to /dev/ttyS6. "COM0", "COM1234" and "COMx" fail the checks and fall through to
    // /dev/COM0 and so on; the limit of three digits keeps stoi in range.
    if (name.rfind("COM", 0) == 0 && name.size() > 3) {
        const std::string digits = name.substr(3);
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 3) {
            const int n = std::stoi(digits);
            if (n >= 1)
                return "/dev/ttyS" + std::to_string(n - 1);
        }
    }
    return "/dev/" + name;
}

int serialOpen(const std::string& name)
{
    std::lock_guard<std::mutex> lock(serialMutex());
    // Names containing '/' are rejected, which keeps the device path directly under /dev.
    if (name.empty() || name.find('/') != std::string::npos || isOpenName(name))
        return -1;
    int fd = provider().open ? provider().open(name) : kNotProvided;
    if (fd == kNotProvided)
        fd = openDevice(serialDevicePath(name));
    if (fd < 0)
        return -1;
    // The name is recorded under the same lock as the isOpenName check, so two threads cannot both
    // open one port.
    openPorts()[fd] = name;
    return fd;
}

bool serialClose(int fd)
{
    std::lock_guard<std::mutex> lock(serialMutex());
    // Only descriptors found in the map are closed; any other returns false without closing it.
    if (openPorts().erase(fd) == 0)
        return false;
    return ::close(fd) == 0;
}

long serialWrite(int fd, const void* data, std::size_t n, int timeoutMs)
{
    std::string name;
    std::function<bool(const std::string&, const void*, std::size_t)> take;
    {
        std::lock_guard<std::mutex> lock(serialMutex());
        const auto open = openPorts().find(fd);
        if (open != openPorts().end()) {
            name = open->second;
            take = provider().takeWrite;
        }
    }
    // takeWrite runs outside the lock. A descriptor missing from the map has an empty take and is
    // written without the provider's check.
    if (take && !take(name, data, n))
        return -1;
    const auto* bytes = static_cast<const unsigned char*>(data);
    return transfer(fd, n, timeoutMs, POLLOUT, [&](std::size_t at, std::size_t count) {
        return ::write(fd, bytes + at, count);
    });
}

// Unlike the write, the read does not look the descriptor up in the map of open ports.
long serialRead(int fd, void* data, std::size_t n, int timeoutMs)
{
    auto* bytes = static_cast<unsigned char*>(data);
    return transfer(fd, n, timeoutMs, POLLIN, [&](std::size_t at, std::size_t count) {
        return ::read(fd, bytes + at, count);
    });
}

} // namespace vtos
