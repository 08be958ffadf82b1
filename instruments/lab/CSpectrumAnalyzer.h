// The GPIB swept spectrum analyzer of the 8560 series serving the "Spectrum Analyzer" role; it
// speaks that series' two-letter mnemonics and reports completion through "DONE?".
#pragma once

#include "instruments/lab/CTestEquipment.h"

class CSpectrumAnalyzer : public CTestEquipment
{
public:
    // Connects at once to "GPIB0::<address>::INSTR" and presets the analyzer. An analyzer that
    // never completes its preset is not kept connected.
    CSpectrumAnalyzer(int modelId, unsigned int address, const QString& displayName);

    // Sends the command followed by "DONE?;" and waits until the analyzer answers that all of
    // it completed; false when that answer never comes.
    bool sendAndWait(const QString& command);

    // These units know no "*IDN?": the serial and model have queries of their own.
    void identify() override;

    int modelId;
};
