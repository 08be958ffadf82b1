// What the fixture classes share: reaching a fixture of the simulated bench.
#pragma once

#include "SimRecords.h"

#include <optional>
#include <string>

namespace vorta {

// The bench's fixture of that name when it is present and answers over its USB interface: a
// fixture that refuses to be opened, takes no commands or never answers does not initialise.
std::optional<vtsim::Fixture> reachableFixture(const std::string& name);

// One command to the fixture: counts the call and returns the status the bench's faults give it
// (0: the fixture took it).
int fixtureCall(const std::string& name, const char* call);

// Connects throw `line` + 1 of the fixture's switch element; false when it has no such throw.
bool selectLine(const std::string& name, int line);

} // namespace vorta
