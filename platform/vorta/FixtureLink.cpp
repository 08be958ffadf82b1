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

} // namespace vorta
