// The rows of the tracking-generator amplitude classes.
#include "suites/generators/TrackingAmplitudePlan.h"

#include <QtGlobal>

#include <cstring>

namespace {

// From these carrier frequencies on, fundamentalMhz divides by 2 and by 3 when a plan has
// dividedCarriers.
constexpr double kFirstHalvedCarrierMhz = 4000.0;
constexpr double kFirstThirdedCarrierMhz = 7500.0;
constexpr double kLastRowFirstLevelDbm = -30.0;

const std::vector<TrackingAmplitudePlan>& trackingAmplitudePlans()
{
    // Built once on the first call; C++ runs the initialization of a function-local static only
    // once, even when several threads call at the same time.
    static const std::vector<TrackingAmplitudePlan> plans = [] {
        TrackingAmplitudePlan hw380a;
        hw380a.className = "TestAmplitude_HW380A";
        hw380a.model = "HW380A";
        hw380a.gridKey = "PP380Points";
        hw380a.rowCount = 124;
        hw380a.levels = {-30.0, -20.0, -12.0};
        hw380a.lastRowLevelCount = 19;
        hw380a.lowFrequencies = {100e3, 200e3, 500e3, 1e6, 2e6, 5e6, 10e6, 25e6};
        hw380a.dividedCarriers = true;
        hw380a.logsTimebaseOffset = true;
        hw380a.timeWithReceiver = "5 Minutes";
        hw380a.timeWithoutReceiver = "55 Minutes";

        TrackingAmplitudePlan hw17a;
        hw17a.className = "TestAmplitude_HW17A";
        hw17a.model = "HW17A";
        hw17a.gridKey = "PP17Points";
        hw17a.rowCount = 44;
        hw17a.levels = {-30.0, -20.0, -10.0};
        hw17a.lastRowLevelCount = 21;
        hw17a.lowFrequencies = {9e3, 20e3, 50e3, 100e3, 200e3, 500e3, 1e6, 2e6, 5e6, 10e6, 25e6};
        hw17a.timeWithReceiver = "3 Minutes";
        hw17a.timeWithoutReceiver = "18 Minutes";
        return std::vector<TrackingAmplitudePlan>{hw380a, hw17a};
    }();
    return plans;
}

} // namespace

double TrackingAmplitudePlan::fundamentalMhz(int row) const
{
    const double carrier = carrierMhz(row);
    // The third is tested first because every carrier from 7500 MHz is also above 4000. Row 74
    // (7500 MHz) gives 2500, row 39 (4000 MHz) gives 2000, and row 38 (3900 MHz) stays at 3900.
    if (dividedCarriers && carrier >= kFirstThirdedCarrierMhz)
        return carrier / 3.0;
    if (dividedCarriers && carrier >= kFirstHalvedCarrierMhz)
        return carrier / 2.0;
    return carrier;
}

double TrackingAmplitudePlan::levelOf(int row, int index) const
{
    // On the last row, index counts 1 dB steps from -30: the HW380A's 19 levels run from -30 to
    // -12, and the HW17A's 21 levels run to -10.
    return row == lastRow() ? kLastRowFirstLevelDbm + index : levels[size_t(index)];
}

int TrackingAmplitudePlan::gridPoint(int row, int index) const
{
    // The last row starts at lastRow() * levelCount() like the others; because its level list is
    // longer, the low-frequency points are placed after it.
    return row * levelCount() + index;
}

int TrackingAmplitudePlan::lowFrequencyPoint(int level, int frequency) const
{
    return lastRow() * levelCount() + lastRowLevelCount + level * int(lowFrequencies.size()) +
           frequency;
}

int TrackingAmplitudePlan::pointCount() const
{
    // One past the last low-frequency point: the HW380A has 123 * 3 + 19 + 3 * 8 = 412 points and
    // the HW17A has 43 * 3 + 21 + 3 * 11 = 183.
    return lowFrequencyPoint(levelCount(), 0);
}

const TrackingAmplitudePlan& trackingAmplitudePlan(const char* className)
{
    for (const TrackingAmplitudePlan& plan : trackingAmplitudePlans()) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    // qFatal does not return, so an unknown class name never gets a plan.
    qFatal("No amplitude plan for %s", className);
}
