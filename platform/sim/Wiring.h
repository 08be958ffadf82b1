// How the bench's ports are connected now: the fixed lines of the bench file, the paths of the
// active set-up, paths connected by hand, and the switches with their selected throws. There
// is no default path: ports that nothing connects do not reach each other. No locking:
// SimBench holds its lock around every use.
#pragma once

#include "SimRecords.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vtsim {

class Wiring
{
public:
    // The way from one port to another at one frequency: total loss and delay, and the match
    // of the first and last element on the way.
    struct Route
    {
        double lossDb = 0.0;
        double delayPs = 0.0;
        double fromReturnLossDb = 0.0; // 0: matched
        double toReturnLossDb = 0.0;
    };

    void reset(const BenchConfig& config);

    // Replaces the set-up paths and those connected by hand with the set-up's; the fixed lines,
    // the switches and the sources stay. An empty name leaves only the fixed lines.
    // A port named in portFor stands for the one it maps to: a set-up drawn with a role's port
    // ("sigGen") is cabled to the port of the instrument the program has in that role.
    // A set-up's DUT box ("dut") maps the same way to the port of the unit under test.
    bool useSetup(const BenchConfig& config, const std::string& name,
                  const std::map<std::string, std::string>& portFor = {});
    const std::string& activeSetup() const { return m_setup; }
    void connect(const Path& path);
    // Takes away every path between the two ports; with an empty "to", every path of "from".
    void disconnect(const std::string& from, const std::string& to);

    bool selectThrow(const std::string& switchName, int throwNumber);
    std::optional<int> selectedThrow(const std::string& switchName) const;

    void terminate(const std::string& port, const std::string& standard);
    std::optional<std::string> termination(const std::string& port) const;

    // The lowest-loss way between two ports, none when they are not connected or a port is
    // cut off (isCut, the "disconnected" fault).
    // fault (may be empty): a fault's value on a port at a frequency; "extraLoss" adds its dB to
    // every way through the port, "isolationDb" on a throw's port replaces that throw's leak.
    using PortFault = std::function<std::optional<double>(const std::string& name,
                                                          const std::string& port, double hz)>;
    std::optional<Route> route(const std::string& from, const std::string& to, double frequencyHz,
                               const std::function<bool(const std::string&)>& isCut,
                               const PortFault& fault = {}) const;
    std::vector<Path> activePaths() const;

private:
    std::vector<Path> m_fixed;
    std::vector<Path> m_setupPaths;
    std::string m_setup;
    std::vector<SwitchElement> m_switches;
    // The ways the switches make as their throws stand: kept with them, as every route walks them.
    std::vector<Path> m_switchPaths;
    std::map<std::string, std::string> m_terminations;
};

// The bench port of a unit's connector: the unit's port, then "." and the connector ("dut.ch2",
// "dut.port2", "dut.if"); the unit's main connector is its port itself.
std::string portName(const std::string& unitPort, const std::string& connector);

} // namespace vtsim
