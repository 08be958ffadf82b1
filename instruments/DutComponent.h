// One unit of a composite DUT (the phase-noise test system): its kind and serial number, listed
// by the calibration report.
#pragma once

#include "core/DeviceName.h"

#include <cstdint>

struct DutComponent
{
    DeviceName kind{};
    uint32_t serial = 0;
};
