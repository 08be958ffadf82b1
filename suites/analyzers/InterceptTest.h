// The KR80D intercept runs (IP2, IP3) and their coupler prompt: two generator tones, f - 1 MHz
// and f + 2 MHz, through a directional coupler into the DUT at a table of centres f; each tone
// is levelled on the DUT's own reading, then the tones and the products are read in 100 kHz
// windows and the intercept is judged strictly above its minimum. At f = 2 GHz the operator
// swaps to the high-frequency coupler (the class's CouplerPrompt), and step 2 of the set-up is
// cabled.
//
// A tone's correction stays within 10 dB of its planned level; beyond that, or with a window
// outside the sweep or without a level, the point fails. An abort ends the run at the next
// centre, in the coupler box or in the settling wait.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"
#include "suites/analyzers/CouplerPrompt.h"

#include <vector>

class InterceptTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

    // The centres (Hz) of an order's table, in the run's order.
    static std::vector<double> centres(CouplerPrompt::Order order);
    // The IP2 limit's index for a centre: 1 for products from 30 to 130 MHz, else 0.
    static int ip2LimitIndex(double centreHz);
    // A level read in the 100 kHz window around a frequency of a trace, as every intercept run
    // reads its tones and products; false when the trace has no sound bin size or start, the
    // window is not wholly inside the trace, or it holds no level.
    static bool windowLevel(const Trace& trace, double frequencyHz, double& level);

public slots:
    void PauseForDirectionalCoupler();

protected:
    InterceptTest(Bench* bench, Preferences* prefs, const char* className,
                  CouplerPrompt::Order order);

private:
    // Sets a tone at its planned level corrected by what the DUT read above the target; false
    // when the reading is none or the correction goes beyond 10 dB (set at that bound).
    bool levelTone(StandardType role, double frequencyHz, double plannedDbm, bool read,
                   double readDbm, double targetDbm);
    bool measureIp2(double f, QVector<TestPoint>& points);
    bool measureIp3(double f, QVector<TestPoint>& points);

    const CouplerPrompt::Order order;
    CouplerPrompt coupler;
};
