// The rows of the receiver DANL classes.
#include "suites/receivers/DanlPlan.h"

#include <QtGlobal>

#include <cstring>

namespace {

using Family = ReceiverDut::Family;

std::vector<DanlPlan> buildDanlPlans()
{
    std::vector<DanlPlan> rows;

    // QDX7800: one instance per channel, each filling its channel's block of 2000 entries; the
    // file's limits in production too.
    DanlPlan p;
    p.className = "TestDANL_QDX7800";
    p.family = Family::QDX;
    p.points = 2000;
    p.storedPoints = 2000;
    p.limitEdges = {50e6, 2.7e9, 12e9, 18e9};
    p.detector = 2;
    p.channelBlocks = true;
    p.reportEdges = {100e3, 50e6, 2.7e9, 12e9, 18e9, 20e9};
    rows.push_back(p);

    p = DanlPlan{};
    p.className = "TestDANL_MZ700";
    p.points = 2001;
    p.storedPoints = 2001;
    p.limitEdges = {700e6, 2.7e9, 4.5e9, 8.5e9, 15e9};
    p.hmc862Limit = true;
    p.productionMinusOne = true;
    p.reportEdges = {100e3, 700e6, 2.7e9, 4.5e9, 8.5e9, 15e9, 20e9};
    rows.push_back(p);

    p = DanlPlan{};
    p.className = "TestDANL_NV290";
    p.family = Family::NV;
    p.points = 1451;
    p.storedPoints = 1451;
    p.limitEdges = {50e6, 1e9, 4.5e9, 12e9};
    p.productionMinusOne = true;
    p.reportEdges = {100e3, 50e6, 1e9, 4.5e9, 12e9, 14.5e9};
    rows.push_back(p);

    // MZ860: with the IF-output option the run stops at 40.8 GHz and the section's last 270
    // entries repeat the last measured one.
    p = DanlPlan{};
    p.className = "TestDANL_MZ860";
    p.points = 4350;
    p.optionPoints = 4080;
    p.storedPoints = 4350;
    p.limitEdges = {160e6, 2.2e9, 24e9, 36e9};
    p.limitSlope = true;
    p.productionMinusOne = true;
    p.marksMaximum = true;
    p.specInDbm = true;
    p.reportEdges = {10e6, 160e6, 2.2e9, 24e9, 36e9, 43.5e9};
    p.optionTopEdge = 40.8e9;
    rows.push_back(p);

    return rows;
}

} // namespace

const DanlPlan& danlPlan(const char* className)
{
    static const std::vector<DanlPlan> plans = buildDanlPlans();
    for (const DanlPlan& plan : plans) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    qFatal("DANL class %s has no plan", className);
}
