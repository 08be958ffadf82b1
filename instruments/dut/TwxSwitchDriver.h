// The station's driver of the TWX RF switches' serial protocol: a process-wide table of eight
// port slots, the open and close of a COM port into a slot, the switch's identify exchange and
// the selection of a switch port. No lock: one test at a time uses a switch.
#pragma once

#include <cstddef>
#include <cstdint>

// Driver statuses.
enum TwxSwitchStatus
{
    kSwitchOk = 0,
    kSwitchOpenFailed = -1,  // the COM port cannot be opened
    kSwitchIoFailed = -2,    // a write or read failed, timed out or moved fewer bytes
    kSwitchBadComPort = -3,  // COM port number 256 or more
    kSwitchBadPort = -4,     // switch port outside 1-8
    kSwitchUnknownUnit = -5, // the identify reply is not that of a known switch
    kSwitchBadSlot = -6,     // slot outside 0-7, not open, or all eight slots in use
};

// Model words of the identify reply.
constexpr uint32_t kTwxModelWord8Port = 0x02020202u; // TWX3
constexpr uint32_t kTwxModelWord4Port = 0x01010101u; // TWX70

// Opens "COM<n>" into the first free slot.
int switchPortOpen(unsigned comPort, int* slot);
// Closes the slot's port; the slot is free again.
int switchPortClose(int slot);
// The switch's identity: type 0 (8 ports) or 1 (4 ports), its 8-digit serial and model word;
// null outputs are skipped.
int switchIdentify(int slot, int* type, unsigned* serial, unsigned* modelWord);
// Reads the switch's 12-byte identify reply as switchIdentify does: kSwitchIoFailed for a reply
// of another length, kSwitchUnknownUnit for one that is no known switch.
int readIdentifyReply(const unsigned char* reply, std::size_t size, int* type, unsigned* serial,
                      unsigned* modelWord);
// Connects switch port 1-8.
int switchSelectPort(int slot, unsigned port);
