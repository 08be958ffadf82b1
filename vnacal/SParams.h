// The four S-parameter traces of a two-port measurement, corrected or raw.
#pragma once

#include "vnacal/Trace.h"

namespace vnacal {

struct SParams
{
    Trace S11;
    Trace S21;
    Trace S12;
    Trace S22;

    // Keeps everything when S11 already has n points; otherwise all four traces become n zeros.
    void resize(int n);
};

} // namespace vnacal
