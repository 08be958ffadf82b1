// The catalogue of lab equipment each kind of device under test needs: for every DeviceName
// and equipment role, the requirement the Equipment page offers, or none.
#pragma once

#include "instruments/EquipmentRequirement.h"
#include "core/DeviceName.h"
#include "core/StandardType.h"

class EquipmentRequirementTable
{
public:
    EquipmentRequirementTable() = default;

    // The requirement id (1-41) of a role for a kind; 0 when the role is not needed, the role
    // or the kind is out of range.
    int requirementId(DeviceName name, StandardType role) const;
    // The record of a requirement id; empty texts and no models for any other id.
    EquipmentRequirement requirementInfo(int id) const;
    EquipmentRequirement requirementFor(DeviceName name, StandardType role) const;
    // The first model of a requirement's list that every requirement of the role, whatever the
    // kind, suggests too: one instrument in that role serves every session. None when there is
    // no such model.
    int modelSharedByTheRole(int id, StandardType role) const;
};
