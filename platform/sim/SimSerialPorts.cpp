#include "SimSerialPorts.h"

#include "SimBench.h"
#include "vt_serial.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace vtsim {
namespace {

constexpr uint32_t kTwxModelWords[] = {0x02020202u, 0x01010101u}; // by device type
constexpr uint32_t kWrongModelWord = 0x03030303u;
const std::string kIdentify = "Rftv"; // the command word 0x76746652, least significant byte first

void putLe32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFFu));
}

// What a TWX switch answers to what has come so far; consumes what it has understood.
std::string twxServe(const DutUnit& unit, std::string& pending)
{
    SimBench& bench = SimBench::instance();
    const std::string id = dutId(unit.family, unit.serial);
    std::string reply;
    while (!pending.empty()) {
        if (pending.compare(0, kIdentify.size(), kIdentify) == 0) {
            pending.erase(0, kIdentify.size());
            bench.recordCommand(id, kIdentify);
            if (bench.hasFault("silent", id))
                continue;
            const uint32_t serial = bench.hasFault("badSerial", id)
                                        ? uint32_t(bench.fault("badSerial", id).value_or(0.0))
                                        : uint32_t(unit.serial);
            const uint32_t word = bench.hasFault("wrongModel", id)
                                      ? kWrongModelWord
                                      : kTwxModelWords[unit.type == 1 ? 1 : 0];
            putLe32(reply, 0);
            putLe32(reply, serial);
            putLe32(reply, word);
        } else if (pending.size() >= 2 && pending[0] >= '1' && pending[0] <= '8' &&
                   pending[1] == '\0') {
            // Switched already, as it was written (takeWrite).
            pending.erase(0, 2);
        } else if (kIdentify.compare(0, pending.size(), pending) == 0 ||
                   (pending.size() == 1 && pending[0] >= '1' && pending[0] <= '8')) {
            break; // the rest of a request is still on its way
        } else {
            pending.erase(0, 1); // not a request: the switch ignores the byte
        }
    }
    return reply;
}

// The unit's side of an open port, until the near end is closed.
void serveUnit(int master, std::string unitId)
{
    std::string pending;
    char buffer[64];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 200) < 0 && errno != EINTR)
            break;
        if ((p.revents & (POLLHUP | POLLERR)) != 0 && (p.revents & POLLIN) == 0)
            break;
        if ((p.revents & POLLIN) == 0)
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            break;
        }
        pending.append(buffer, size_t(n));
        const auto unit = SimBench::instance().dutUnit(unitId);
        if (!unit || unit->family != "TWX") {
            pending.clear();
            continue;
        }
        const std::string reply = twxServe(*unit, pending);
        if (!reply.empty() && ::write(master, reply.data(), reply.size()) < 0)
            break;
    }
    ::close(master);
}

std::vector<vtos::SerialPortInfo> benchPorts()
{
    std::vector<vtos::SerialPortInfo> out;
    for (const SerialPortEntry& e : SimBench::instance().serialPorts())
        out.push_back({e.name, e.description, e.manufacturer, e.vendorId, e.productId});
    return out;
}

// Loaded with the bench library, so that the program's serial ports are the bench's.
const bool g_installed = [] {
    SimSerialPorts::install();
    return true;
}();

} // namespace

void SimSerialPorts::install()
{
    vtos::setSerialProvider({benchPorts, &SimSerialPorts::open, &SimSerialPorts::takeWrite});
}

bool SimSerialPorts::takeWrite(const std::string& name, const void* data, std::size_t n)
{
    // A TWX switch's port selection (a digit and a zero byte) is switched as it is written: the
    // throw is connected when the write returns, as it is on the unit long before the next
    // measurement. A negative "status:switchSelectPort" on the unit refuses it.
    const auto* bytes = static_cast<const char*>(data);
    if (n != 2 || bytes[0] < '1' || bytes[0] > '8' || bytes[1] != '\0')
        return true;
    SimBench& bench = SimBench::instance();
    for (const SerialPortEntry& e : bench.serialPorts()) {
        if (e.name != name)
            continue;
        const auto unit = bench.dutUnit(e.attached);
        if (!unit || unit->family != "TWX")
            return true;
        const std::string id = dutId(unit->family, unit->serial);
        if (bench.checkCall(id, "switchSelectPort") < 0)
            return false;
        bench.recordCommand(id, std::string(bytes, 2));
        bench.selectThrow(id, bytes[0] - '0');
        return true;
    }
    return true;
}

int SimSerialPorts::open(const std::string& name)
{
    SimBench& bench = SimBench::instance();
    const auto ports = bench.serialPorts();
    const auto it = std::find_if(ports.begin(), ports.end(),
                                 [&](const SerialPortEntry& e) { return e.name == name; });
    if (it == ports.end())
        return vtos::kNotProvided;
    if (bench.hasFault("missing", name))
        return -1;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return -1;
    const char* farName =
        (::grantpt(master) == 0 && ::unlockpt(master) == 0) ? ::ptsname(master) : nullptr;
    const int near =
        farName != nullptr ? ::open(farName, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (near < 0) {
        ::close(master);
        return -1;
    }
    // Raw both ways, so that bytes pass untouched and nothing is echoed back to the unit.
    termios tio{};
    ::tcgetattr(near, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(near, TCSANOW, &tio);
    std::thread(serveUnit, master, it->attached).detach();
    return near;
}

} // namespace vtsim
