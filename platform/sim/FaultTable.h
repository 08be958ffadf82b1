// The bench's faults and the call counts that count-limited faults read. No locking: SimBench
// holds its lock around every use.
#pragma once

#include "SimRecords.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vtsim {

class FaultTable
{
public:
    void reset(std::vector<Fault> faults);

    // The value of the first fault of that name on the target (or on its family) that holds
    // now: at this frequency when the fault has a range (a fault with a range never holds for a
    // reading without a frequency, NaN), and at the target's call count when it has one.
    // A fault limited to a receiver setting holds only when `receiver` is given and matches.
    std::optional<double> value(const std::string& name, const std::string& target,
                                double frequencyHz = NAN,
                                const ReceiverState* receiver = nullptr) const;
    // The faults of that name on the target that hold now but for their frequency range, and
    // have one: for a renderer that applies them by frequency.
    std::vector<Fault> ranged(const std::string& name, const std::string& target,
                              const ReceiverState* receiver = nullptr) const;
    void set(Fault fault); // replaces a fault of the same name, target, function and range
    // Removes the faults of that name on the target; a function, when given, limits it to the
    // faults of that function (the "status" faults).
    void clear(const std::string& name, const std::string& target,
               const std::string& function = {});
    void clearAll();

    // Counts one call of a library function on a target and returns the status that a
    // "status" fault of that function injects, else 0.
    int checkCall(const std::string& target, const std::string& function);
    long long calls(const std::string& target, const std::string& function) const;
    // Counts one call of a function on a target without the library call's "any function"
    // count (a unit's sweeps and captures, counted by the bench as it renders them).
    void count(const std::string& target, const std::string& function);

private:
    bool holds(const Fault& f, const std::string& target, double frequencyHz,
               const ReceiverState* receiver) const;

    std::vector<Fault> m_faults;
    std::map<std::string, long long> m_calls; // by "<target>/<function>", "*" for any function
};

// A fault named "status:<function>" is the "status" fault of that function: moves the function
// out of the name. Other names are left as they are.
void splitStatusName(std::string& name, std::string& function);

// A target in the form faults are keyed by: VISA addresses normalised, others as they are.
std::string faultTarget(const std::string& target);

} // namespace vtsim
