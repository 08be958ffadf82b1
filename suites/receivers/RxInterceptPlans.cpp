// The rows of the receiver intercept classes.
#include "suites/receivers/RxInterceptPlan.h"

#include <QtGlobal>

#include <cstring>

namespace {

using RxIpFamily = ReceiverDut::Family;
using RxIpOrder = RxInterceptPlan::Order;

// The levelled rows of the QDX7800, MZ700 and NV290: IP2 from -8 and +2 dBm to -9 dBm at the
// receiver on the fine centres from 25 MHz; IP3 from a1 and a2 to the target from 20 MHz.
RxInterceptPlan rxIpLevelledRow(const char* className, RxIpFamily family, RxIpOrder order,
                                int points, std::vector<double> bandEdges, bool productionPlusOne)
{
    // Fields not set here keep their defaults: per-point levelling, the coupler swap at f, no
    // option points, no intercept offset, no exception limit and no HMC862 edge.
    RxInterceptPlan p;
    p.className = className;
    p.family = family;
    p.order = order;
    p.points = points;
    p.bandEdges = std::move(bandEdges);
    p.productionPlusOne = productionPlusOne;
    // For IP2 the Fine25 centres give point 15 at 100 MHz + 20 MHz × 0 = 100 MHz and point 30 at
    // 400 MHz.
    if (order == RxIpOrder::Second) {
        p.centres = RxInterceptPlan::Centres::Fine25;
        p.tone1Dbm = -8.0;
        p.tone2Dbm = 2.0;
        p.targetDbm = -9.0;
    } else {
        p.centres = RxInterceptPlan::Centres::Fine20;
        p.tone1Dbm = -14.0;
        p.tone2Dbm = -4.0;
        p.targetDbm = -15.0;
    }
    // Only MZ-family rows built here get the preselector; the MZ860 rows set it themselves.
    p.preselector = family == RxIpFamily::MZ;
    return p;
}

std::vector<RxInterceptPlan> buildRxInterceptPlans()
{
    // The lookup returns the first row whose name matches, so class names must stay distinct.
    std::vector<RxInterceptPlan> rows;
    rows.push_back(rxIpLevelledRow("TestIP2_QDX7800", RxIpFamily::QDX, RxIpOrder::Second, 126,
                                   {7e9, 9e9}, false));
    rows.push_back(rxIpLevelledRow("TestIP3_QDX7800", RxIpFamily::QDX, RxIpOrder::Third, 227,
                                   {3e9, 9e9}, false));
    rows.push_back(rxIpLevelledRow("TestIP2_MZ700", RxIpFamily::MZ, RxIpOrder::Second, 128,
                                   {2e9, 11e9, 15e9}, true));
    // rows.back() is the MZ700 IP2 row just pushed, so only that row gets the HMC862 edge in place
    // of its last edge.
    rows.back().hmc862Edge = 13.5e9;
    rows.push_back(rxIpLevelledRow("TestIP3_MZ700", RxIpFamily::MZ, RxIpOrder::Third, 227,
                                   {4e9, 6e9, 14e9}, true));
    rows.push_back(rxIpLevelledRow("TestIP2_NV290", RxIpFamily::NV, RxIpOrder::Second, 100,
                                   {500e6, 13e9}, true));
    // The NV290 IP3 row is held in p so its tone levels can be set 2 dB below the levelled
    // defaults (-14/-4/-15 dBm to -16/-6/-17 dBm) before it is pushed.
    RxInterceptPlan p = rxIpLevelledRow("TestIP3_NV290", RxIpFamily::NV, RxIpOrder::Third, 173,
                                        {2.8e9, 5.4e9}, false);
    p.tone1Dbm = -16.0;
    p.tone2Dbm = -6.0;
    p.targetDbm = -17.0;
    rows.push_back(p);

    // The MZ860: a running correction, the power divider after 2 GHz, the preselector on.
    p = RxInterceptPlan{};
    // p was reset to defaults just above, so nothing from the NV290 row carries over; the family
    // stays at the default MZ.
    p.className = "TestIP2_MZ860";
    p.order = RxIpOrder::Second;
    p.levelling = RxInterceptPlan::Levelling::Running;
    p.centres = RxInterceptPlan::Centres::Fine25;
    // With Fine25 the last point, i = 243, is at 400 MHz + 100 MHz × 213 = 21.7 GHz, so its IP2
    // product 2f + 1 MHz is 43.401 GHz.
    p.points = 244;
    p.optionPoints = 231;
    p.bandEdges = {20e9, 24e9};
    p.exceptionLimit = true;
    p.tone1Dbm = -13.0;
    p.tone2Dbm = -13.0;
    p.targetDbm = -14.0;
    p.interceptOffsetDb = 10.0; // its sweeps' reference level is -10 dBm
    p.swap = RxInterceptPlan::Swap::Divider;
    p.swapAtProduct = true;
    p.preselector = true;
    rows.push_back(p);

    // The IP3 row reuses the IP2 row in p, keeping its running levelling, divider swap,
    // preselector and family; each IP2-only field is reset below.
    p.className = "TestIP3_MZ860";
    p.order = RxIpOrder::Third;
    // Coarse centres put point i at 100 MHz + 100 MHz × i, so the last of 434 points is at 43.4
    // GHz.
    p.centres = RxInterceptPlan::Centres::Coarse;
    p.points = 434;
    p.optionPoints = 408;
    p.bandEdges = {4e9, 6e9};
    p.exceptionLimit = false;
    p.tone1Dbm = -13.5;
    p.tone2Dbm = -13.5;
    p.targetDbm = -15.0;
    p.interceptOffsetDb = 0.0;
    p.swapAtProduct = false;
    rows.push_back(p);
    return rows;
}

} // namespace

const RxInterceptPlan& rxInterceptPlan(const char* className)
{
    // The rows are built once, on the first call, and live until exit, so the returned references
    // stay valid.
    static const std::vector<RxInterceptPlan> plans = buildRxInterceptPlans();
    for (const RxInterceptPlan& plan : plans) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    // qFatal ends the program, so no row is returned for an unknown class.
    qFatal("Intercept class %s has no plan", className);
}
