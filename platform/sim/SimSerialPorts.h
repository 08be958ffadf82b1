// The bench's serial ports as the system shows them: vt_os's serial provider. A port with a unit
// behind it opens as a pseudo-terminal whose far end the unit serves on a thread of its own, for
// as long as the port stays open. A TWX switch answers its identify request (4 bytes "Rftv") with
// 12 bytes {0, serial, model word} little-endian and selects a throw on "<digit>\0" (as the
// selection is written, see takeWrite), noting each request in the bench's command log; its
// faults: "silent" (no replies), "badSerial" (the fault's value as serial), "wrongModel" (model
// word 0x03030303), and a negative "status:switchSelectPort" refuses the selection's write.
// Other units and empty ports never answer.
#pragma once

#include <cstddef>
#include <string>

namespace vtsim {

class SimSerialPorts
{
public:
    // Installed once, when the bench library is loaded.
    static void install();
    // The descriptor of the near end of a bench port, or vtos::kNotProvided for a name that is
    // not the bench's; -1 when the port is missing or cannot be made.
    static int open(const std::string& name);
    // What the unit behind a port does with a write before it goes out: a TWX switch switches
    // at once; false when it refuses the write (see the faults above).
    static bool takeWrite(const std::string& name, const void* data, std::size_t n);
};

} // namespace vtsim
