// Which wrapper of the bench serves the device under test of a session kind: the one whose serial
// number names the session's files.
#pragma once

#include "app/DeviceName.h"

class Bench;
class Device;

// The wrapper of the kind's family; the chamber lines (and any value outside the table) get the
// bench's placeholder, which never connects and reports serial number 0.
Device& dutWrapper(Bench& bench, DeviceName kind);
