// The rows of the receiver residuals classes.
#include "suites/receivers/ResidualsPlan.h"

#include <QtGlobal>

#include <cstring>

namespace {

using Family = ReceiverDut::Family;
using Range = ResidualsPlan::Range;

// Each row after the first starts from a fresh ResidualsPlan{}, so no flag from the previous row
// carries over.
std::vector<ResidualsPlan> buildResidualsPlans()
{
    std::vector<ResidualsPlan> rows;
    // These are the ranges shared by the QDX7800 and the MZ700. The bandwidths step up above 80
    // MHz.
    const std::vector<Range> to20GHz{
        {100e3, 80e6, 1e3, 30.0}, {80e6, 15e9, 3e3, 100.0}, {15e9, 20e9, 3e3, 100.0}};

    // QDX7800: each channel's three ranges against the one limit, entries channel x 4 + k.
    ResidualsPlan p;
    p.className = "TestResiduals_QDX7800";
    p.family = Family::QDX;
    p.ranges = to20GHz;
    p.attenuationPerRange = true;
    p.detector = 2;
    // For example, channel 1's range 2 is written at 2 × (1 × 4 + 2) = values 12 and 13.
    p.entriesPerChannel = 4;
    rows.push_back(p);

    p = ResidualsPlan{};
    p.className = "TestResiduals_MZ700";
    p.ranges = to20GHz;
    p.limitPerRange = true;
    p.attenuationPerRange = true;
    p.productionMinusOne = true;
    rows.push_back(p);

    p = ResidualsPlan{};
    p.className = "TestResiduals_NV290";
    p.family = Family::NV;
    p.ranges = {{100e3, 14.5e9, 3e3, 100.0}};
    p.stopsBelowEdge = false;
    p.abortAfterSweep = true;
    p.productionMinusOne = true;
    p.rangeReport = false;
    rows.push_back(p);

    p = ResidualsPlan{};
    p.className = "TestResiduals_MZ860";
    p.ranges = {{100e3, 6e9, 1e3, 30.0}, {6e9, 15e9, 3e3, 100.0}, {15e9, 43.5e9, 3e3, 100.0}};
    // With the option, the last range stops at 40.8 GHz instead of 43.5 GHz.
    p.optionTopEdge = 40.8e9;
    p.limitPerRange = true;
    p.productionMinusOne = true;
    rows.push_back(p);

    return rows;
}

} // namespace

const ResidualsPlan& residualsPlan(const char* className)
{
    // The rows are built once, on the first call, and every later lookup uses them.
    static const std::vector<ResidualsPlan> plans = buildResidualsPlans();
    for (const ResidualsPlan& plan : plans) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    // An unknown class name stops the program here; qFatal does not return.
    qFatal("Residuals class %s has no plan", className);
}
