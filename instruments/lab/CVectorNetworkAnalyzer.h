// The lab network analyzer of the "Vector Network Analyzer" role on GPIB, with its stored
// calibration sets.
#pragma once

#include "instruments/lab/CTestEquipment.h"

class CVectorNetworkAnalyzer : public CTestEquipment
{
public:
    // Connects at once to "GPIB0::<address>::INSTR".
    CVectorNetworkAnalyzer(unsigned int address, const QString& displayName);
};
