// The lab signal or function generator of the "Signal Generator", "Signal Generator 2" and
// "Function Generator" roles on GPIB, in the command dialect of its suggested model.
#pragma once

#include "instruments/lab/CTestEquipment.h"

class CSignalGenerator : public CTestEquipment
{
public:
    // Connects at once to "GPIB0::<address>::INSTR"; a preset serial is kept over the one the
    // instrument gives.
    CSignalGenerator(int modelId, unsigned int address, const QString& presetSerial,
                     const QString& displayName);

    // A continuous wave at the frequency (Hz) and level (dBm), both as single precision
    // reaches the instrument; false when a write fails or the model has no command set.
    bool setFrequencyAndLevel(float frequencyHz, float levelDbm);
    // The highest frequency the instrument can put out, Hz; 0 when the reply does not parse.
    double maxFrequency();

    // The 8340 family knows no identity query: the operator types model and serial. The
    // function generator's serial is typed too, before the identity query.
    void identify() override;

    int modelId;
};
