// The device table that each small maker-library stand-in keeps: which bench units its handles
// hold, and the entry of every library call (logged under the unit's id, counted for the call
// faults, refused while the unit is "offline"). An open claims the unit on the bench, so that the
// bench's other users (the analysis application) see it taken. Thread-safe.
#pragma once

#include "SimRecords.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vtdev {

class UnitTable
{
public:
    // holder: the library's name, as the claim shows it.
    explicit UnitTable(std::string holder) : m_holder(std::move(holder)) {}

    // Opens a present unit under a handle: logs and counts the open; a status fault on the
    // open, else the unit's "refuse" fault, gives its value (refusedStatus when 0) as the status.
    // A positive status opens all the same (a warning). A handle in use, or a unit held by
    // another handle or another user, gives busyStatus.
    int open(const vtsim::DutUnit& unit, int handle, const std::string& call, int refusedStatus,
             int busyStatus);
    // Forgets the handle and releases the unit; false when the handle held nothing.
    bool close(int handle);
    // A handle not yet used (handles count from 1).
    int nextHandle();
    bool holds(int handle) const;

    // Entry of a call on a handle: logged and counted; a status fault on the call gives its
    // value; an "offline" unit gives the fault's value (-1 when 0). 0 lets the call go on.
    // unit receives the handle's unit whenever the handle holds one.
    int enter(int handle, const std::string& call, int invalidStatus,
              vtsim::DutUnit* unit = nullptr);

    // A fact of the handle's unit into an output: the entry's status, nullStatus for a null
    // output, else 0.
    template <typename T, typename Get>
    int fact(int handle, const std::string& call, int invalidStatus, int nullStatus, T* out,
             Get get)
    {
        vtsim::DutUnit unit;
        if (const int status = enter(handle, call, invalidStatus, &unit); status != 0)
            return status;
        if (out == nullptr)
            return nullStatus;
        *out = get(unit);
        return 0;
    }

    // Values a unit keeps while open (settings of the library), by name; fallback when unset.
    double value(int handle, const std::string& name, double fallback) const;
    void setValue(int handle, const std::string& name, double value);

private:
    struct Entry
    {
        vtsim::DutUnit unit;
        std::map<std::string, double> values;
    };

    std::string m_holder;
    mutable std::mutex m_mutex;
    std::map<int, Entry> m_entries;
    int m_next = 1;
};

// "<function>(<arguments>)", numbers in %.10g.
std::string callText(const char* function, std::initializer_list<double> arguments);
// The unit's id "<family>:<serial>".
std::string unitId(const vtsim::DutUnit& unit);

} // namespace vtdev
