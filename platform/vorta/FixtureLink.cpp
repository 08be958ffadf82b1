/*
 * Gives the fixture classes one way to reach the simulated bench singleton. A fixture counts as
 * reachable only when it is listed, present and free of the refuse, offline and silent faults.
 */
#include "FixtureLink.h"

#include "SimBench.h"

namespace vorta {

std::optional<vtsim::Fixture> reachableFixture(const std::string& name)
{
    vtsim::SimBench& bench = vtsim::SimBench::instance();
    std::optional<vtsim::Fixture> fixture = bench.fixture(name);
    if (!fixture || !fixture->present)
        return std::nullopt;
    for (const char* fault : {"refuse", "offline", "silent"}) {
        if (bench.hasFault(fault, name))
            return std::nullopt;
    }
    return fixture;
}

int fixtureCall(const std::string& name, const char* call)
{
    return vtsim::SimBench::instance().checkCall(name, call);
}

bool selectLine(const std::string& name, int line)
{
    return line >= 0 && vtsim::SimBench::instance().selectThrow(name, line + 1);
}

} // namespace vorta
