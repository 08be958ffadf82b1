/*
 * Holds the process-wide handle table: atomic device pointers indexed by handle, with lookup,
 * lowest-free-slot search, install and take-out.
 */
#include "ApiState.h"

namespace xkd {

ApiState& ApiState::instance()
{
    // A function-local static is initialised once even when first called from several threads, so
    // every caller gets the same object.
    static ApiState* state = new ApiState;
    return *state;
}

XkdGenerator* ApiState::device(int handle) const
{
    if (handle < 0 || handle >= slotCount)
        return nullptr;
    XkdGenerator* device = m_deviceSlots[static_cast<std::size_t>(handle)].load();
    // A slot that holds a device that is not open reads as empty to callers, while freeSlot still
    // counts it as taken.
    return device != nullptr && device->isOpen() ? device : nullptr;
}

int ApiState::freeSlot() const
{
    for (int slot = 0; slot < slotCount; ++slot) {
        if (m_deviceSlots[static_cast<std::size_t>(slot)].load() == nullptr)
            return slot;
    }
    return -1;
}

void ApiState::install(int slot, XkdGenerator* device)
{
    m_deviceSlots[static_cast<std::size_t>(slot)] = device;
}

XkdGenerator* ApiState::takeOut(int slot)
{
    // The atomic exchange empties the slot and returns its old pointer in one step, so two callers
    // can never both receive the same device.
    return m_deviceSlots[static_cast<std::size_t>(slot)].exchange(nullptr);
}

} // namespace xkd
