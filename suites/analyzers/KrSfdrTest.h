// The KR80 SFDR run and report: one carrier from the lab generator, levelled on the power meter
// through the splitter, at a table of input frequencies in two passes (-30 and -20 dBm); each
// measurement joins three 2 GHz sweeps from 10 MHz to 6 GHz and judges the strongest other
// signal relative to the carrier (strictly below the limit). A failing frequency is measured
// again while the run's budget of three repeats lasts. On a KR80C, starting the run takes the
// session's TOI test out (KR80CSpuriousFinished); the KR80D's signal has no receiver.
//
// The generator is never set above +13 dBm; a meter reading that is no level leaves the
// levelling as it was, and it, a short or failed sweep, or a carrier that is no level fails the
// measurement.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

#include <vector>

class KrSfdrTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

    static constexpr int kSweepBins = 819200; // taken from each 2 GHz sweep
    static constexpr int kJoinedBins = 3 * kSweepBins;
    // The spur of joined levels around a carrier at index carrier: the maximum, from -200 dBm,
    // over indices 1 .. end whose place in their 4096-bin block is 51 .. 4045, leaving out
    // carrier - 99 .. carrier + 100.
    static double strongestSpur(const std::vector<double>& levels, long long carrier);

signals:
    void KR80CSpuriousFinished(bool sfdr);
    void KR80DSpuriousFinished(bool sfdr);

protected:
    KrSfdrTest(Bench* bench, Preferences* prefs, const char* className);

private:
    struct Row;
    static const Row& rowOf(const char* className);

    // The three sweeps joined into levels (a short or failed sweep's place holds no level);
    // false when any came back short.
    bool joinSweeps(double referenceDbm, std::vector<double>& levels);

    const Row& row;
};
