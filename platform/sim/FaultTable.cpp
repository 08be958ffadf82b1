/*
 * Keeps the bench's injected faults and per-target call counts, and answers which fault value
 * applies to a reading or a library call. A fault applies when its name matches, when its target
 * equals the asked target or that target's family or unit prefix, and when holds accepts its
 * receiver setting, its frequency range and its call-count window. checkCall and count raise the
 * counts that holds reads later, so a count-limited fault depends on how many calls were counted
 * before the lookup. value and checkCall return the first matching fault in list order.
 */
#include "FaultTable.h"

#include "BenchFile.h"

#include <algorithm>

namespace vtsim {
namespace {

std::string callKey(const std::string& target, const std::string& function)
{
    // An empty function stands for the any-function count and is keyed "*".
    return target + "/" + (function.empty() ? "*" : function);
}

// A DUT id "<family>:<serial>" (or "<family>:<serial>.<connector>") also matches a fault on
// its family or on its unit; VISA addresses hold "::" and are matched whole.
bool targetMatches(const std::string& faultTarget, const std::string& target)
{
    if (faultTarget == target)
        return true;
    // Without this, an address such as one starting "GPIB0::" would match a fault targeted at
    // "GPIB0" through the colon rule below.
    if (target.find("::") != std::string::npos)
        return false;
    // "ZD:60021" matches a fault on "ZD". "QDX:78001.ch0" matches "QDX" through the colon, and
    // matches "QDX:78001" through the dot.
    const size_t colon = target.find(':');
    if (colon != std::string::npos && faultTarget == target.substr(0, colon))
        return true;
    const size_t dot = target.find('.');
    return dot != std::string::npos && faultTarget == target.substr(0, dot);
}

} // namespace

void splitStatusName(std::string& name, std::string& function)
{
    // "status:open" becomes the name "status" with the function "open".
    if (name.compare(0, 7, "status:") == 0) {
        function = name.substr(7);
        name = "status";
    }
}

std::string faultTarget(const std::string& target)
{
    return target.find("::") != std::string::npos ? normaliseResourceName(target) : target;
}

void FaultTable::reset(std::vector<Fault> faults)
{
    m_faults = std::move(faults);
    m_calls.clear();
}

bool FaultTable::holds(const Fault& f, const std::string& target, double frequencyHz,
                       const ReceiverState* receiver) const
{
    // A negative setting leaves the fault unconstrained. A fault constrained in any setting never
    // holds when no receiver state is passed.
    if (f.attenuation >= 0 || f.speed >= 0 || f.preselector >= 0) {
        if (receiver == nullptr ||
            (f.attenuation >= 0 && f.attenuation != receiver->attenuationIndex) ||
            (f.speed >= 0 && f.speed != receiver->speed) ||
            (f.preselector >= 0 && (f.preselector != 0) != receiver->preselector))
            return false;
    }
    // A maxHz of 0 means there is no upper bound. A NaN frequency fails this test, so a ranged
    // fault never holds for a reading without a frequency.
    if (f.minHz > 0.0 || f.maxHz > 0.0) {
        if (std::isnan(frequencyHz) || frequencyHz < f.minHz ||
            (f.maxHz > 0.0 && frequencyHz > f.maxHz))
            return false;
    }
    // firstCalls 2 holds while the count is 1 or 2. afterCalls 3 holds from the fourth call on.
    // Both limits together give a window.
    if (f.firstCalls > 0 || f.afterCalls > 0) {
        const long long n = calls(target, f.function);
        if (f.firstCalls > 0 && n > f.firstCalls)
            return false;
        if (f.afterCalls > 0 && n <= f.afterCalls)
            return false;
    }
    return true;
}

std::optional<double> FaultTable::value(const std::string& name, const std::string& target,
                                        double frequencyHz, const ReceiverState* receiver) const
{
    for (const Fault& f : m_faults) {
        if (f.name == name && targetMatches(f.target, target) &&
            holds(f, target, frequencyHz, receiver))
            return f.value;
    }
    return std::nullopt;
}

std::vector<Fault> FaultTable::ranged(const std::string& name, const std::string& target,
                                      const ReceiverState* receiver) const
{
    std::vector<Fault> found;
    for (const Fault& f : m_faults) {
        if (f.name != name || !(f.minHz > 0.0 || f.maxHz > 0.0) ||
            !targetMatches(f.target, target))
            continue;
        // The fault is tested at its own range edge, so the frequency test passes and only the
        // receiver and call-count conditions decide.
        if (holds(f, target, f.minHz > 0.0 ? f.minHz : f.maxHz, receiver))
            found.push_back(f);
    }
    return found;
}

void FaultTable::set(Fault fault)
{
    // The target is normalised before the comparison, so two spellings of one VISA address replace
    // each other instead of adding a second fault.
    fault.target = faultTarget(fault.target);
    for (Fault& f : m_faults) {
        if (f.name == fault.name && f.target == fault.target && f.function == fault.function &&
            f.minHz == fault.minHz && f.maxHz == fault.maxHz &&
            f.attenuation == fault.attenuation && f.speed == fault.speed &&
            f.preselector == fault.preselector) {
            f = fault;
            return;
        }
    }
    m_faults.push_back(std::move(fault));
}

void FaultTable::clear(const std::string& name, const std::string& target,
                       const std::string& function)
{
    // The key is normalised as in set, so the target may be given in the same spelling it was set
    // with.
    const std::string key = faultTarget(target);
    m_faults.erase(std::remove_if(m_faults.begin(), m_faults.end(),
                                  [&](const Fault& f) {
                                      return f.name == name && f.target == key &&
                                             (function.empty() || f.function == function);
                                  }),
                   m_faults.end());
}

void FaultTable::clearAll()
{
    m_faults.clear();
    m_calls.clear();
}

int FaultTable::checkCall(const std::string& target, const std::string& function)
{
    // Both counts rise before the lookup, so the first call already sees a count of 1. A fault
    // with firstCalls 1 therefore fires on exactly that call.
    ++m_calls[callKey(target, function)];
    ++m_calls[callKey(target, {})];
    for (const Fault& f : m_faults) {
        // The frequency passed is NaN, so a status fault that has a frequency range never fires
        // from here.
        if (f.name == "status" && f.function == function && targetMatches(f.target, target) &&
            holds(f, target, NAN, nullptr))
            return static_cast<int>(f.value);
    }
    return 0;
}

void FaultTable::count(const std::string& target, const std::string& function)
{
    ++m_calls[callKey(target, function)];
}

long long FaultTable::calls(const std::string& target, const std::string& function) const
{
    const auto it = m_calls.find(callKey(target, function));
    // A target or function never counted reads as 0.
    return it != m_calls.end() ? it->second : 0;
}

} // namespace vtsim
