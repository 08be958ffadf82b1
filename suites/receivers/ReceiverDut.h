// The device under test of a receiver test, whichever family's wrapper serves it: presence,
// serial, input attenuation, preselector and peak sweeps in one form, so that a run body serves
// every receiver family.
#pragma once

#include "instruments/dut/AnalyzerDevice.h"

class Bench;
class MZDevice;
class QDXDevice;

class ReceiverDut
{
public:
    enum class Family
    {
        MZ,  // MZ700A/B/C, MZ860B/C
        NV,  // NV290
        QDX, // QDX7800: four receiver channels
    };

    // channel: the QDX7800 receiver channel (0-3) the test measures; the other families have one.
    ReceiverDut(Bench& bench, Family family, int channel = 0);

    // probe: the wrapper's isConnected (talks to the unit); else its open flag.
    bool isPresent(bool probe);
    int32_t serialNumber();
    // Input attenuation index 0-6 (5 dB steps), or -1 for the unit's automatic setting.
    void setAttenuation(int index);
    // Families without a preselector ignore it.
    void setPreselector(bool on);
    // The peak level (dBm) of one sweep; request.speed is the sweep speed (1 normal, 2 fast),
    // ignored by families with one speed. The QDX7800 sweeps the test's channel and stops its
    // acquisition after the fetch. A failed sweep reads -1000 dBm.
    double sweepPeakLevel(const AnalyzerDevice::SweepRequest& request);

private:
    AnalyzerDevice& analyzer;
    MZDevice* mz;   // null for the other families
    QDXDevice* qdx; // null for the other families
    int channel;
};
