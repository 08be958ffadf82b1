// The receiver phase-noise run: the unit captures a clean carrier ten times (the JDLT-7's 1 GHz
// for the close-in classes, the lab generator's 20 GHz for the MZ860's high test), each capture
// becomes the wrapper's spectrum, and the noise in a window about each offset above the carrier,
// per hertz of the window's noise bandwidth, is averaged in dB over the ten captures and judged
// against the offset's limit (strictly below). The classes are this run over their rows of the
// table in ReceiverPhaseNoiseTest.cpp.
//
// A capture without a carrier (its highest bin below -10 dB, an empty trace or one of NaN) ends
// the run without points. A capture that overflowed the unit's ADC fails every point of the run;
// an offset whose average is not a number fails its point. The run's record entries go into the
// session's record and file only at its normal end.
#pragma once

#include "suites/receivers/ReceiverTest.h"

#include <vector>

struct ReceiverPhaseNoisePlan
{
    struct Offset
    {
        double hz;
        const char* label; // in the output line
    };

    const char* className;
    ReceiverDut::Family family;
    bool fromGenerator; // the lab generator's carrier (set by the run); else the JDLT-7's
    double carrierHz;
    const char* levelLine; // the first output line, formatted with levelDbm
    double levelDbm;
    double sweepReferenceDbm;    // the initial sweep's
    double referenceDbm;         // the captures' without an overflow in the initial sweep
    double overflowReferenceDbm; // the captures' after one
    int order;                   // log2 of the capture length
    int rateCode;
    double ifBandwidthHz;
    double spanHz;
    double noiseBandwidthHz; // the analysis window's, at the capture's bin spacing
    std::vector<Offset> offsets;
    const char* section;     // of the results record
    bool productionMinusOne; // else the file's limit in production
};

class ReceiverPhaseNoiseTest : public ReceiverTest
{
    Q_OBJECT

public:
    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    static constexpr int kCaptures = 10;
    // A capture whose highest bin is below this (dB) holds no carrier.
    static constexpr double kCarrierSeenDb = -10.0;

    // The bin of the trace's highest value, the lowest such bin on a tie; -1 when the trace is
    // empty or holds no number.
    static int carrierBin(const Trace& trace);

protected:
    ReceiverPhaseNoiseTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                           const char* className);

private:
    void writeHighReport(ReportDocument* document) const;

    const ReceiverPhaseNoisePlan& plan;
};
