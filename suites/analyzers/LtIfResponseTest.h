// The LT390's IF amplitude response run and report: the DUT stays tuned to 751 MHz while the
// signal generator steps across its IF passband, 13 offsets for each span of the class, and the
// DUT's peak reading is judged against the level the power meter on the splitter's other arm
// predicts (strictly inside the tolerance). The A and B classes are this run over their rows.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

struct LtIfResponsePlan;

class LtIfResponseTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

protected:
    LtIfResponseTest(Bench* bench, Preferences* prefs, const char* className);

private:
    // The offset (Hz) of step k (0-12) of a span: -6 .. +6 offset steps.
    static double offsetOf(double spanHz, int step);
    TestPoint measurePoint(int spanIndex, double offsetHz);

    const LtIfResponsePlan& plan;
};
