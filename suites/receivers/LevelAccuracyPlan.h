// What one level-accuracy test class does, as data: the receiver amplitude tests and the
// preselector tests are one run (LevelAccuracyTest) over these rows. A lab source feeds a power
// splitter; a reference power reading on one arm predicts the level the DUT on the other arm
// must read, for every frequency, input attenuation 0-6 and sweep speed of the plan.
#pragma once

#include "core/StandardType.h"
#include "session/RizovOziLayout.h"
#include "suites/receivers/ReceiverDut.h"

#include <vector>

struct LevelAccuracyPlan
{
    enum class Frequencies
    {
        High,        // 10-990 MHz in 20 MHz steps, then from 1 GHz in 100 MHz steps
        Low,         // 100 kHz, 550 kHz, 1.01 MHz, 2.51 MHz, 5.51 MHz, 9.99 MHz
        Preselector, // 10-650 MHz in 5 MHz steps
    };
    enum class Reference
    {
        SensorRead,    // USB power sensor, readPower
        SensorMeasure, // USB power sensor, measurePower
        MeterFetch,    // power meter, fetchPower
    };
    enum class ReferenceTiming
    {
        BeforeSweep,  // per point, before the attenuation is set
        AfterSweep,   // per point, after the sweep; at attenuation 0 read again after 500 ms
        PerFrequency, // once for all points of a frequency, after the source is set
    };
    enum class LimitRule
    {
        File,          // the file's limit in production too
        AmplitudeSpec, // 0.85 x specTolerance
        SpecPair,      // 0.85 x specBelow6GHz below pairThreshold, else 0.85 x specAbove6GHz
    };
    enum class Tables
    {
        One,      // one table; with two speeds the cell shows the worse-or-greater reading
        PerSpeed, // "Normal Sweep Mode" and "Fast Sweep Mode" tables
    };

    const char* className = nullptr;
    ReceiverDut::Family family = ReceiverDut::Family::MZ;
    std::vector<StandardType> equipment; // checked after the DUT, in this order

    Frequencies frequencies = Frequencies::High;
    int frequencyCount = 0;       // of the plan's sequence
    int optionFrequencyCount = 0; // with the IF-output option (the argument); 0: same
    double clampHz = 0.0;         // measured no lower than this; 0: as planned

    StandardType source = StandardType::SigGen;
    float sourceDbm = 0.0f;
    bool sourcePerPoint = false; // else once per frequency

    Reference reference = Reference::SensorRead;
    ReferenceTiming timing = ReferenceTiming::BeforeSweep;
    double referenceExpectedDbm = 0.0;
    double padLossDb = 0.0; // between the splitter arms: expected DUT level = reference - pad

    double spanHz = 0.0;
    double rbwHz = 0.0;
    double vbwHz = 0.0;
    double referenceLevelDbm = 0.0;
    double fixedCentreHz = 0.0; // 0: centred on the tone
    int detector = 1;           // the family library's detector code
    int speeds = 0;             // 1: normal only; 2: normal, then fast
    // Two speeds measured at each attenuation setting (the attenuation loop outside the speeds,
    // normal-speed points first in the list); else every point sets its own attenuation.
    bool speedsPerAttenuation = false;
    bool attenuationResetPerPoint = false;
    bool preselector = false;
    bool showsMode = false; // output lines with "mode:" and "error:"

    // With two limits (the catalogue's count) limit 1 holds above 6 GHz.
    double specBelow6GHz = 0.0; // the one-limit classes' specTolerance
    double specAbove6GHz = 0.0;
    LimitRule limitRule = LimitRule::File;
    double pairThreshold = 0.0;

    RizovOziSection section = MZ700Section::Timebase;
    int rowLength = 0; // entries per attenuation row of the section
    // The section holds one block of rows per receiver channel (the argument): the QDX7800.
    bool channelBlocks = false;
    Tables tables = Tables::One;

    // The frequencies the source is set to, in plan order.
    std::vector<double> plannedFrequencies(int argument) const;
    // Position in the point list of frequency i, speed s, attenuation a, for n frequencies.
    int pointIndex(int i, int s, int a, int n) const;
    // Entry of the section for frequency i, speed s, attenuation a, with the class's argument.
    int recordEntry(int i, int s, int a, int argument) const;
};

// The row of a class; a class without one is a fault of the build (fatal).
const LevelAccuracyPlan& levelAccuracyPlan(const char* className);
