// What one receiver DANL class does, as data: the noise-level run (DanlTest) over these rows.
// The receiver sweeps 10 MHz spans stepped by 10 MHz from 5.1 MHz with its input terminated; each
// span's median, per hertz, is judged against the limit of the band it lies in.
#pragma once

#include "suites/receivers/ReceiverDut.h"

#include <vector>

struct DanlPlan
{
    const char* className = nullptr;
    ReceiverDut::Family family = ReceiverDut::Family::MZ;

    int points = 0;       // spans measured
    int optionPoints = 0; // with the IF-output option (the argument); 0: same
    // Entries of the record's section a run fills: past the measured ones they repeat the last.
    int storedPoints = 0;
    // A point below edge k takes limit k (the first such edge); above them all, the last limit.
    std::vector<double> limitEdges;
    // Above 24 GHz the limit rises 0.5 dB per GHz from 24 GHz, above 36 GHz 1.1 dB per GHz from
    // 36 GHz.
    bool limitSlope = false;
    // The last limit is the file's "post_rev_l" for units with the HMC862 part; an entry without
    // it does not load.
    bool hmc862Limit = false;
    bool productionMinusOne = false; // else the file's limits in production too
    bool marksMaximum = false;       // the points say they use a maximum and no minimum
    bool specInDbm = false;          // the output line's limit is followed by "dBm"
    int detector = 1;                // the family library's detector code
    bool channelBlocks = false;      // one block of entries per receiver channel (the argument)

    // The report's bands: from edge j to edge j + 1; the last edge is optionTopEdge with the
    // option.
    std::vector<double> reportEdges;
    double optionTopEdge = 0.0;

    int pointCount(int argument) const
    {
        return argument != 0 && optionPoints > 0 ? optionPoints : points;
    }
};

// The row of a class; a class without one is a fault of the build (fatal).
const DanlPlan& danlPlan(const char* className);
