// The harmonics test of the XKD900A and XKD80A: a 0 dBm carrier at each frequency of the list,
// its fundamental and each of its harmonics 2 .. 7 up to 20 GHz measured with the same narrow
// MZ700A sweep; the point is the worst harmonic relative to the fundamental. A point with no
// harmonic up to 20 GHz keeps -1000 dBc and passes. TestHarmonics_XKD900A and
// TestHarmonics_XKD80A are this test with their model.
#pragma once

#include "suites/generators/XkdPurityTest.h"

#include <vector>

class XkdHarmonicsTest : public XkdPurityTest
{
    Q_OBJECT

public:
    // A run over the entries `only` of the list of the plan (all when empty).
    XkdHarmonicsTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                     const XkdModel& plan, std::vector<int> only);

    void writeReport(ReportDocument* document) override;
    void run() override;

    // The list: 50 .. 240 MHz in 10 MHz steps, then 116 entries from 250 MHz in the plan's
    // harmonic step.
    static std::vector<double> frequencies(const XkdModel& plan);
    // The harmonic orders measured of a carrier: 2 .. 7 while h x f is not above 20 GHz.
    static std::vector<int> orders(double carrierHz);

protected:
    XkdHarmonicsTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                     const char* className);
};
