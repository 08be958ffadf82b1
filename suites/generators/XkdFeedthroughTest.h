// The carrier feedthrough test of the XKD900A and XKD80A: at each f_k the 0 dBm carrier's peak
// on the MZ700A, then the level left at the measured carrier frequency when the generator plays
// zero baseband; the point is their difference in dBc. TestCarrierFeedthrough_XKD900A and
// TestCarrierFeedthrough_XKD80A are this test with their model.
#pragma once

#include "suites/generators/XkdPurityTest.h"

#include <vector>

class XkdFeedthroughTest : public XkdPurityTest
{
    Q_OBJECT

public:
    // A run over the points `only` of the plan's f_k (all when empty).
    XkdFeedthroughTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                       const char* className, const XkdModel& plan, std::vector<int> only);

    void writeReport(ReportDocument* document) override;
    void run() override;

protected:
    XkdFeedthroughTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                       const char* className);
};
