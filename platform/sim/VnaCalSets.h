// The calibration sets a lab network analyzer of the bench holds, and its stimulus (start, stop,
// points): kept in the bench's state store under the analyzer's address, so they outlive a VISA
// session as they outlive a power cycle. They start as the bench file's "vnaCalSets".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vtsim {

class SimBench;

struct VnaCalSet
{
    std::string name;
    std::string guid;
    std::string description;
    double startHz = 0.0;
    double stopHz = 0.0;
    int points = 0;
};

struct VnaStimulus
{
    double startHz = 0.0;
    double stopHz = 0.0;
    int points = 201;
};

class VnaCalSets
{
public:
    VnaCalSets(SimBench& bench, std::string address);

    std::vector<VnaCalSet> sets() const;
    void setSets(const std::vector<VnaCalSet>& sets);
    // The active set; none when no set is selected (or the active one was deleted).
    std::optional<VnaCalSet> active() const;
    void setActive(const std::string& guid); // empty: none

    VnaStimulus stimulus() const;
    void setStimulus(const VnaStimulus& stimulus);
    double minFrequencyHz() const;
    double maxFrequencyHz() const;

    // A new calibration at the current stimulus, made the active set (unnamed until saved).
    VnaCalSet calibrate();

private:
    std::vector<VnaCalSet> fromBenchFile() const;

    SimBench& m_bench;
    std::string m_address;
};

// A date some days from today in the analyzer's form "M-d-yyyy" (negative: in the past).
std::string vnaDateText(int daysFromToday);

} // namespace vtsim
