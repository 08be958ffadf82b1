// The phase-noise analyzer of the "Phase Noise Analyzer" role: the E5052B and E5055A are
// driven over GPIB; the HA7402 is not driven remotely, the station only records its identity
// and due date.
#pragma once

#include "instruments/lab/CTestEquipment.h"

#include <utility>
#include <vector>

class CSignalSourceAnalyzer : public CTestEquipment
{
public:
    // Connects at once to "GPIB0::<address>::INSTR" (nothing is opened for the HA7402).
    CSignalSourceAnalyzer(int modelId, unsigned int address, const QString& displayName);

    // The base connection, except for the HA7402: its due date is asked every time and not
    // stored, as the station cannot read its serial.
    bool connectResource(const char* resource);

    // Presets the analyzer and sets up a phase-noise measurement from 10 Hz to 1 MHz with
    // markers at the six decade offsets 10 Hz .. 1 MHz.
    void setupPhaseNoise();
    // Takes one measurement and reads the six markers into the values of the pairs (dBc/Hz, in
    // the order of the offsets 10 Hz .. 1 MHz); a marker not read is NaN.
    void measurePhaseNoise(std::vector<std::pair<double, double>>& pairs);

    int modelId;

private:
    bool isE5052B() const;
};
