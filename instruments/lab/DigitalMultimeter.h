// The 34401A bench multimeter of the "Multimeter" role on GPIB.
#pragma once

#include "instruments/lab/CTestEquipment.h"

class DigitalMultimeter : public CTestEquipment
{
public:
    // Connects at once to "GPIB0::<address>::INSTR"; the preset serial is offered to the
    // operator when identifying.
    DigitalMultimeter(unsigned int address, const QString& presetSerial,
                      const QString& displayName);

    // The operator types the serial (the unit's identity carries none), then the identity
    // query fills the rest.
    void identify() override;
};
