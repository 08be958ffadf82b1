// The device under test of a receiver test, whichever family's wrapper serves it: presence,
// serial, type, input attenuation, preselector, sweeps, the timebase's coarse tune and its stored
// copy, and the unit's own checks in one form, so that a run body serves every receiver family.
#pragma once

#include "instruments/dut/AnalyzerDevice.h"
#include "instruments/dut/Trace.h"

class Bench;
class MZDevice;
class NVDevice;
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
    // The level and frequency of the sweep's highest bin (-1000 dBm when the sweep failed).
    Trace::Peak sweepPeak(const AnalyzerDevice::SweepRequest& request);
    // One sweep's trace: its max values with their start frequency and bin size; empty when
    // the sweep failed. Valid until the next measurement of the unit.
    const Trace& sweepTrace(const AnalyzerDevice::SweepRequest& request);
    // A sweep set up once and read again and again (the QDX7800; the other families do nothing
    // and fetch an empty trace): its acquisition runs until abortIfOpen.
    void startSweep(const AnalyzerDevice::SweepRequest& request);
    const Trace& fetchSweep();
    // Stops the unit's running acquisition, if any (QDX7800 and MZ families).
    void abortIfOpen();

    // The spectrum of one capture of 2^order samples at centre (each sample scaled to unit
    // magnitude): one power value in dB per bin in the Trace's max values, bins span / 2^order
    // apart, the carrier near the middle; empty when the unit could not capture. rateCode and
    // bandwidth (Hz) set up the unit's I/Q stream. Valid until the next measurement of the unit.
    const Trace& phaseNoiseSpectrum(double centre, double referenceLevel, int order, int rateCode,
                                    double bandwidth, double span);
    // Whether a call of the last measurement reported an ADC overflow (never on the QDX7800,
    // whose library has no such report).
    bool adcOverflow() const;

    // The family's type code of the unit (MZ: 0 MZ700A ... 4 MZ860C; the others 0).
    int deviceType();
    // Whether the unit is built with the HMC862 part (MZ700 family; the others never).
    bool usesHmc862();
    // The unit's exhaustive memory check (MZ family; the others fail it). Ends early, failed,
    // when the test is aborted.
    bool fullMemoryCheck();

    // The unit's GPS state (1 locked, 2 timebase disciplined, anything else still waiting) and
    // its switch for disciplining the timebase to GPS.
    int gpsState();
    void setGpsTimebaseUpdate(bool on);

    // The timebase's coarse-tune word as the unit runs it.
    uint16_t coarseTuneValue();
    void setCoarseTuneValue(uint16_t value);
    // The unit's stored timebase calibration: reload it into the running unit, or store a
    // coarse-tune word as the new one. False for families that keep no stored copy (NV290,
    // QDX7800), which then do nothing.
    bool reloadStoredTimebase();
    bool storeTimebase(uint16_t value);

private:
    AnalyzerDevice& analyzer;
    MZDevice* mz;   // null for the other families
    NVDevice* nv;   // null for the other families
    QDXDevice* qdx; // null for the other families
    int channel;
};
