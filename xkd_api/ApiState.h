// What the library keeps for the whole process: the device slots behind the handles, each
// handle's auto pattern, and the one lock that serialises open, close and the device lists (the
// record of open serials changes only under it). Calls on one handle take no lock.
//
// Made at first use and never destroyed: the threads of devices left open (and their patterns)
// may still run while the process exits, and nothing they touch has a static destructor.
#pragma once

#include "PatternSlot.h"
#include "XkdGenerator.h"

#include <array>
#include <atomic>
#include <mutex>

namespace xkd {

class ApiState
{
public:
    static constexpr int slotCount = 8;

    static ApiState& instance();

    std::mutex& tableLock() { return m_lock; }

    // The open device of a handle; null for a handle outside 0..7 or a slot without one.
    XkdGenerator* device(int handle) const;
    PatternSlot& pattern(int handle) { return m_patterns[static_cast<std::size_t>(handle)]; }

    // Under the table lock: the lowest empty slot (-1 when all are used), and filling or
    // emptying one (the caller owns what it takes out).
    int freeSlot() const;
    void install(int slot, XkdGenerator* device);
    XkdGenerator* takeOut(int slot);

    // Whether the signal-processing kit has been prepared (under the table lock).
    bool signalProcessingReady = false;

private:
    ApiState() = default;

    std::mutex m_lock;
    std::array<std::atomic<XkdGenerator*>, slotCount> m_deviceSlots{};
    std::array<PatternSlot, slotCount> m_patterns;
};

} // namespace xkd
