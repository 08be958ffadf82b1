// Which of the bench's wrappers is the device under test of a session kind, and whether it is
// open, read without touching the device.
#pragma once

#include "core/DeviceName.h"

#include <QString>

class Bench;
class Device;

// The wrapper of the kind's family; the no-device wrapper for the chamber lines and any value
// outside the DUT kinds. The wrapper's kind is left as it is.
Device& dutWrapperFor(Bench& bench, DeviceName kind);

// The open flag of the kind's wrapper; for a chamber line, whether its fixture (the switch
// matrix, the six-way switch or the 8769M switch) is open; false for any other value.
bool isDutOpen(const Bench& bench, DeviceName kind);

// As isDutOpen, with the wrapper's own probe of its unit (Device::isConnected).
bool isDutConnected(Bench& bench, DeviceName kind);

// The operator plugs the unit of the kind's model into the DUT position, as Connect finds it:
// on the simulated bench, the bench's unit of that model becomes the one its family's library
// finds first. Nothing to plug for a chamber line: its fixture is cabled. False when the bench
// holds no unit of the model; the position is left as it was.
bool plugInDut(DeviceName kind);

// Where the set-up pictures' DUT box stands on the simulated bench for the kind, as a set-up's
// cabling names it: "@<family>", the port of the kind's family (every family of units stands on
// a port of its own). Empty for the chamber lines, whose pictures cable their fixtures.
QString setupDutBox(const Bench& bench, DeviceName kind);
