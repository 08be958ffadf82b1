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

    // DC current (A) and voltage (V); kNoReading when the meter gives none.
    double measureCurrentDC();
    double measureVoltageDC();

    static constexpr double kNoReading = -1.0;

private:
    double measureDC(const char* query);
};
