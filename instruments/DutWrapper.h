// Which of the bench's wrappers is the device under test of a session kind, and whether it is
// open, read without touching the device.
#pragma once

#include "core/DeviceName.h"

class Bench;
class Device;

// The wrapper of the kind's family; the no-device wrapper for the chamber lines and any value
// outside the DUT kinds. The wrapper's kind is left as it is.
Device& dutWrapperFor(Bench& bench, DeviceName kind);

// The open flag of the kind's wrapper; false for the kinds without a DUT wrapper.
bool isDutOpen(const Bench& bench, DeviceName kind);
