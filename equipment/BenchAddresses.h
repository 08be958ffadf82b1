// Where a new station finds its lab instruments before the operator has stored any address: the
// simulated bench answers with the instrument cabled to the role's port. This is the one place
// the Equipment page learns anything from the bench; a station with real instruments has no
// such answer and starts from the stored presets alone.
#pragma once

#include "core/StandardType.h"

#include <QString>

#include <optional>

struct EquipmentAddress
{
    int gpibAddress = 0; // the primary address of a GPIB instrument, 0 for one reached otherwise
    QString serial;      // the serial that names a USB instrument's resource, empty otherwise
};

// The bench's instrument for an active role (0-9) with the suggested model chosen: a GPIB
// instrument at the role's port whatever its model, a USB sensor only when it is of that model.
// Nothing when the bench holds none.
std::optional<EquipmentAddress> benchDefaultAddress(StandardType role, int modelId);
