// Reading a bench file (JSON, see BenchFile.md) into a BenchConfig, and the bench that is built
// in.
#pragma once

#include "SimRecords.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vtsim {

class BenchFile
{
public:
    // Reads a bench from a JSON text; on failure returns false with the reason in error (a text
    // that does not parse: its line and column; a member of the wrong kind: where it stands)
    // and leaves config and document untouched.
    static bool read(const std::string& text, BenchConfig& config, nlohmann::json& document,
                     std::string* error);

    // The bench used when VT_SIM_BENCH names no other: one unit of every DUT family, an
    // instrument for every equipment role, the fixtures, the set-ups, no faults.
    static const char* builtInText();
};

// A VISA resource name in the form the bench keys instruments by: upper case, no blanks, the
// board number and the "::INSTR" suffix filled in ("gpib::7" -> "GPIB0::7::INSTR").
std::string normaliseResourceName(const std::string& resource);

} // namespace vtsim
