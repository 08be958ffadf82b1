// What the fixture classes share: reaching a fixture of the simulated bench.
#pragma once

#include "SimRecords.h"

#include <optional>
#include <string>

namespace vorta {

// The bench's fixture of that name when it is present and answers over its USB interface: a
// fixture that refuses to be opened, takes no commands or never answers does not initialise.
std::optional<vtsim::Fixture> reachableFixture(const std::string& name);

} // namespace vorta
