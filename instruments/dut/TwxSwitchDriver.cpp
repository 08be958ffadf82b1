/*
 * Keeps a process-wide table of eight slots, each holding an open serial port's descriptor or -1.
 * switchPortOpen puts a port into the first free slot and returns the slot number. Every other
 * call takes that slot and looks up its descriptor through portOf, failing with kSwitchBadSlot
 * when the slot is out of range or empty. switchIdentify writes the identify command, waits, reads
 * a 12-byte reply and hands it to readIdentifyReply.
 */
#include "instruments/dut/TwxSwitchDriver.h"

#include "vt_os.h"
#include "vt_serial.h"

#include <array>
#include <string>

namespace {

constexpr int kSlotCount = 8;
// The identify command word 0x76746652 ('v' in the most significant byte), least significant
// byte first.
constexpr unsigned char kIdentify[4] = {0x52, 0x66, 0x74, 0x76};
constexpr int kReplySize = 12;
constexpr double kReplyDelayMs = 100.0;
// Every transfer has its own bound: a switch that never answers must not hang the station.
constexpr int kTimeoutMs = 1000;
constexpr uint32_t kFirstSerial = 10000000u; // 8 decimal digits
constexpr uint32_t kLastSerial = 99999999u;

// The descriptor of each slot's port, -1 when freeSlot.
std::array<int, kSlotCount> switchHandles = [] {
    std::array<int, kSlotCount> table{};
    table.fill(-1);
    return table;
}();

int portOf(int slot)
{
    // Out-of-range slots map to -1 just like free ones, so callers need only one negative check.
    return slot >= 0 && slot < kSlotCount ? switchHandles[size_t(slot)] : -1;
}

uint32_t le32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

bool writeAll(int fd, const void* data, long n)
{
    // A short write fails the same way as a negative return.
    return vtos::serialWrite(fd, data, size_t(n), kTimeoutMs) == n;
}

} // namespace

int switchPortOpen(unsigned comPort, int* slot)
{
    int freeSlot = -1;
    // The loop stops at the first free slot, so slots fill from 0 upward.
    for (int i = 0; i < kSlotCount && freeSlot < 0; ++i) {
        if (switchHandles[size_t(i)] < 0)
            freeSlot = i;
    }
    if (freeSlot < 0)
        return kSwitchBadSlot;
    if (comPort >= 256)
        return kSwitchBadComPort;
    const int fd = vtos::serialOpen("COM" + std::to_string(comPort));
    if (fd < 0)
        return kSwitchOpenFailed;
    switchHandles[size_t(freeSlot)] = fd;
    if (slot != nullptr)
        *slot = freeSlot;
    return kSwitchOk;
}

int switchPortClose(int slot)
{
    const int fd = portOf(slot);
    if (fd < 0)
        return kSwitchBadSlot;
    // The slot is freed before the close, so it is free again even when serialClose fails.
    switchHandles[size_t(slot)] = -1;
    return vtos::serialClose(fd) ? kSwitchOk : kSwitchIoFailed;
}

int switchIdentify(int slot, int* type, unsigned* serial, unsigned* modelWord)
{
    const int fd = portOf(slot);
    if (fd < 0)
        return kSwitchBadSlot;
    if (!writeAll(fd, kIdentify, sizeof kIdentify))
        return kSwitchIoFailed;
    vtos::sleepMs(kReplyDelayMs);
    unsigned char reply[kReplySize] = {};
    const long got = vtos::serialRead(fd, reply, sizeof reply, kTimeoutMs);
    // Fewer than 12 bytes within the timeout is an I/O failure.
    if (got != kReplySize)
        return kSwitchIoFailed;
    return readIdentifyReply(reply, std::size_t(got), type, serial, modelWord);
}

int readIdentifyReply(const unsigned char* reply, std::size_t size, int* type, unsigned* serial,
                      unsigned* modelWord)
{
    if (reply == nullptr || size != std::size_t(kReplySize))
        return kSwitchIoFailed;
    // Bytes 0-3 are not examined. Bytes 4-7 hold the serial and bytes 8-11 the model word.
    const uint32_t number = le32(reply + 4);
    const uint32_t word = le32(reply + 8);
    if (number < kFirstSerial || number > kLastSerial)
        return kSwitchUnknownUnit;
    if (word != kTwxModelWord8Port && word != kTwxModelWord4Port)
        return kSwitchUnknownUnit;
    // Bit 8 of the word gives the type: 0x02020202 gives 0 and 0x01010101 gives 1.
    if (type != nullptr)
        *type = int((word >> 8) & 1u);
    if (serial != nullptr)
        *serial = number;
    if (modelWord != nullptr)
        *modelWord = word;
    return kSwitchOk;
}

int switchSelectPort(int slot, unsigned port)
{
    const int fd = portOf(slot);
    if (fd < 0)
        return kSwitchBadSlot;
    if (port < 1 || port > 8)
        return kSwitchBadPort;
    // The port goes out as its ASCII digit followed by a NUL, two bytes in all. Port 3 sends '3'
    // and '\0'.
    const char command[2] = {char('0' + port), '\0'};
    return writeAll(fd, command, sizeof command) ? kSwitchOk : kSwitchIoFailed;
}
