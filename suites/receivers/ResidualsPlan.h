// What one receiver residuals class does, as data: the residuals run (ResidualsTest) over these
// rows. With the input terminated the receiver sweeps each range once at a -50 dBm reference
// level; the range's highest bin is judged against its limit.
#pragma once

#include "suites/receivers/ReceiverDut.h"

#include <vector>

struct ResidualsPlan
{
    struct Range
    {
        double start; // Hz
        double stop;  // Hz; with the IF-output option the last range stops at optionTopEdge
        double rbw;
        double vbw;
    };

    const char* className = nullptr;
    ReceiverDut::Family family = ReceiverDut::Family::MZ;
    std::vector<Range> ranges;
    double optionTopEdge = 0.0;
    // The sweep covers start to stop - 1 Hz; else start to stop (the single-sweep NV290).
    bool stopsBelowEdge = true;
    bool limitPerRange = false;       // range k takes limit k; else every range limit 0
    bool attenuationPerRange = false; // 0 around each sweep; else once around the run
    // The abort is asked after the sweep (the single-sweep NV290), else before each range.
    bool abortAfterSweep = false;
    bool productionMinusOne = false; // else the file's limit in production too
    int detector = 1;
    int entriesPerChannel = 0; // QDX7800: the channel's block of entries; 0: one block
    bool rangeReport = true;   // the ranges' table; else the shared residuals table
};

// The row of a class; a class without one is a fault of the build (fatal).
const ResidualsPlan& residualsPlan(const char* className);
