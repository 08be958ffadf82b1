// Reading a bench file into a BenchConfig, and the bench that is built in.
#pragma once

#include "JsonValue.h"
#include "SimRecords.h"

#include <string>

namespace vtsim {

class BenchFile
{
public:
    // Reads a bench from a JSON text; on failure returns false with the reason in error and
    // leaves config and document untouched.
    static bool read(const std::string& text, BenchConfig& config, JsonValue& document,
                     std::string* error);

    // The bench used when VT_SIM_BENCH names no other: one unit of every DUT family, an
    // instrument for every equipment role, the fixtures, no faults.
    static const char* builtInText();
};

// A VISA resource name in the form the bench keys instruments by: upper case, no blanks, the
// board number and the "::INSTR" suffix filled in ("gpib::7" -> "GPIB0::7::INSTR").
std::string normaliseResourceName(const std::string& resource);

} // namespace vtsim
