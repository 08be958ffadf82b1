/*
 * Tracks open handles to simulated devices. Each handle maps to a unit and a set of named values,
 * all guarded by one mutex. open claims the unit on the shared bench state under a holder key and
 * refuses a unit that another entry already holds. open and enter log each call's text on the
 * bench and apply its call checks and injected faults before granting or using a handle. close
 * releases the claim.
 */
#include "UnitTable.h"

#include "SimBench.h"

#include <cstdio>

namespace vtdev {
namespace {

constexpr const char* kHolderKey = "heldBy";

vtsim::SimBench& bench()
{
    return vtsim::SimBench::instance();
}

std::string functionOf(const std::string& call)
{
    // Text before the first '('. A call with no '(' is returned whole.
    return call.substr(0, call.find('('));
}

} // namespace

std::string unitId(const vtsim::DutUnit& unit)
{
    return vtsim::dutId(unit.family, unit.serial);
}

std::string callText(const char* function, std::initializer_list<double> arguments)
{
    std::string text = std::string(function) + "(";
    bool first = true;
    for (const double a : arguments) {
        char number[40];
        // %.10g keeps up to 10 significant digits, so callText("setGain", {1, 2.5}) gives
        // "setGain(1, 2.5)".
        std::snprintf(number, sizeof number, "%.10g", a);
        text += (first ? "" : ", ") + std::string(number);
        first = false;
    }
    return text + ")";
}

int UnitTable::open(const vtsim::DutUnit& unit, int handle, const std::string& call,
                    int refusedStatus, int busyStatus)
{
    const std::string id = unitId(unit);
    std::lock_guard<std::mutex> lock(m_mutex);
    bench().recordCommand(id, call);
    int status = bench().checkCall(id, functionOf(call));
    // The refuse fault applies only when the call check passed. A nonzero fault value becomes the
    // status; a zero value selects refusedStatus.
    if (const auto refused = bench().fault("refuse", id); refused && status == 0)
        status = *refused != 0.0 ? int(*refused) : refusedStatus;
    if (status < 0)
        return status;
    // A handle that is already in use, or a unit the bench will not let this holder claim, makes
    // the open busy.
    if (m_entries.count(handle) != 0 || !bench().state().claimText(id, kHolderKey, m_holder))
        return busyStatus;
    // The same unit held under another handle also counts as busy.
    for (const auto& entry : m_entries) {
        if (unitId(entry.second.unit) == id)
            return busyStatus;
    }
    m_entries[handle] = Entry{unit, {}};
    // This keeps nextHandle above every handle opened so far, including ones chosen by the caller.
    if (handle >= m_next)
        m_next = handle + 1;
    return status;
}

bool UnitTable::close(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return false;
    const std::string id = unitId(it->second.unit);
    bench().state().releaseText(id, kHolderKey, m_holder);
    m_entries.erase(it);
    return true;
}

int UnitTable::nextHandle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_next++;
}

bool UnitTable::holds(int handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.count(handle) != 0;
}

int UnitTable::enter(int handle, const std::string& call, int invalidStatus, vtsim::DutUnit* unit)
{
    vtsim::DutUnit held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_entries.find(handle);
        if (it == m_entries.end())
            return invalidStatus;
        // The unit is copied so that the bench calls below run outside the lock.
        held = it->second.unit;
    }
    if (unit != nullptr)
        *unit = held;
    const std::string id = unitId(held);
    bench().recordCommand(id, call);
    if (const int status = bench().checkCall(id, functionOf(call)); status != 0)
        return status;
    // The offline fault overrides a passing check; a zero fault value becomes -1.
    if (const auto offline = bench().fault("offline", id))
        return *offline != 0.0 ? int(*offline) : -1;
    return 0;
}

double UnitTable::value(int handle, const std::string& name, double fallback) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return fallback;
    const auto v = it->second.values.find(name);
    // Both an unknown handle and an unset name return the fallback.
    return v != it->second.values.end() ? v->second : fallback;
}

void UnitTable::setValue(int handle, const std::string& name, double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(handle);
    if (it != m_entries.end())
        it->second.values[name] = value;
}

} // namespace vtdev
