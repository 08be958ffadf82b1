/*
 * Base of the XKD37A tests. Each class name is looked up in a fixed table that gives the equipment
 * the test needs and the rule that turns the file's limit into its production limit.
 * checkEquipment reports what the bench lacks for that equipment. The accessors hand out the
 * bench's generator, its KR analyzer and the power meter in its role, and within() judges a
 * reading between two limits.
 */
#include "suites/generators/Xkd37Test.h"

#include "instruments/Bench.h"
#include "instruments/lab/CPowerMeter.h"
#include "session/TestCatalogue.h"
#include "suites/analyzers/ProductionLimits.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>

namespace {

// What an XKD37A test measures with.
enum class Xkd37Equipment
{
    PowerMeter, // the power meter and its sensor head
    Analyzer,   // the KR80C analyzer wrapper
};

struct Xkd37Plan
{
    const char* className;
    Xkd37Equipment equipment;
    // The production-mode limit from the file's; null: the class derives its own.
    double (*productionLimit)(double fileLimit);
};

const Xkd37Plan kXkd37Plans[] = {
    {"TestTimebase_XKD37A", Xkd37Equipment::Analyzer, &deriveFixedTimebaseLimit},
    {"TestAmplitude_XKD37A", Xkd37Equipment::PowerMeter, nullptr},
    {"TestModRelAmplitude_XKD37A", Xkd37Equipment::PowerMeter, &deriveLimitScaled85},
    {"TestTHD_XKD37A", Xkd37Equipment::Analyzer, &deriveLimitScaled85},
    {"TestPulseRatio_XKD37A", Xkd37Equipment::Analyzer, &deriveLimitPlusOne},
};

// Names are compared by content, not by pointer. An unlisted name reaches qFatal, which does not
// return, so every caller gets a plan.
const Xkd37Plan& xkd37Plan(const char* className)
{
    for (const Xkd37Plan& plan : kXkd37Plans) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    qFatal("No XKD37A plan for %s", className);
}

} // namespace

Xkd37Test::Xkd37Test(Bench* bench, Preferences* prefs, const char* className)
    : CalTest(bench, prefs, TestCatalogue::row(className), 0), className(className)
{
    // Looking the name up here makes an unlisted class stop the program when it is built, not at
    // its first limit or equipment check.
    xkd37Plan(className); // a class without a row is a fault of the build
}

double Xkd37Test::deriveTestLimit(double fileLimit)
{
    const Xkd37Plan& plan = xkd37Plan(className);
    // TestAmplitude_XKD37A has no rule, so its file limit is used unchanged.
    return plan.productionLimit != nullptr ? plan.productionLimit(fileLimit) : fileLimit;
}

bool Xkd37Test::checkEquipment(bool probeDut)
{
    missingText.clear();
    const bool dutThere = probeDut ? generator().isConnected() : generator().isOpen();
    if (!dutThere)
        missingText += QStringLiteral("Missing DUT\n");
    // A power-meter test never asks about the analyzer, and an analyzer test never asks about the
    // meter or sensor.
    if (xkd37Plan(className).equipment == Xkd37Equipment::PowerMeter) {
        if (bench->equipmentForRole(StandardType::PowMet) == nullptr)
            missingText += QStringLiteral("Missing Power Meter\n");
        if (bench->passiveDeviceForType(StandardType::PowerSensor) == nullptr)
            missingText += QStringLiteral("Missing Power Sensor\n");
    } else {
        // As for the generator, probeDut asks the analyzer now instead of using its open flag.
        const bool analyzerThere = probeDut ? analyzer().isConnected() : analyzer().isOpen();
        if (!analyzerThere)
            missingText += QStringLiteral("Missing KR80C Spectrum Analyzer\n");
    }
    return missingText.isEmpty();
}

XKD37Device& Xkd37Test::generator() const
{
    return bench->xkd37Device;
}

KRDevice& Xkd37Test::analyzer() const
{
    return bench->krDevice;
}

CPowerMeter* Xkd37Test::powerMeter() const
{
    // This is null both when no equipment holds the role and when the equipment there is not a
    // CPowerMeter.
    return dynamic_cast<CPowerMeter*>(bench->equipmentForRole(StandardType::PowMet));
}

double Xkd37Test::fetchPower(double frequencyHz, double expectedDbm) const
{
    CPowerMeter* meter = powerMeter();
    return meter != nullptr ? meter->fetchPower(1, frequencyHz, expectedDbm) : NAN;
}

TestPoint Xkd37Test::within(double frequencyHz, double minimum, double maximum, double value)
{
    TestPoint point;
    point.frequency = frequencyHz;
    point.min_val = minimum;
    point.max_val = maximum;
    point.actual_val = value;
    // A value equal to either limit fails, and so does NaN, because every comparison with it is
    // false.
    point.pass = minimum < value && value < maximum;
    point.uses_min = true;
    point.uses_max = true;
    return point;
}
