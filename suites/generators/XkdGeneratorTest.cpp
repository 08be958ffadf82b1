/*
 * Holds what every XKD test shares: the model table, looked up by the class name's suffix, and the
 * per-kind production rule and equipment roles handed to RecordedSuiteTest. It also holds the
 * bench calls the concrete run() methods make. A constructor resolves the model once and keeps a
 * reference to it. generator() and analyzer() give the bench's two devices, and the sweep wrappers
 * fill in the suite's fixed analyzer settings. within and below build the TestPoints the runs
 * collect, and abortedBeforePoint is the check each run makes before a point.
 */
#include "suites/generators/XkdGeneratorTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/Bench.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/XKDDevice.h"
#include "instruments/lab/CPowerMeter.h"
#include "instruments/lab/CUSBPowerSensor.h"
#include "session/TestCatalogue.h"
#include "suites/analyzers/ProductionLimits.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Rows follow XkdModel's field order, and the top frequency matches f_k's last point. The XKD80A's
// N = 120 ends at 50 MHz + 119 x 50 MHz = 6 GHz, and the XKD900A's N = 400 ends at 20 GHz.
const XkdModel kXkdModels[] = {
    {"XKD900A", 400, 200, true, 20e9, 171e6, 10.3005e9, 20.599e9, true},
    {"XKD80A", 120, 60, false, 6e9, 50e6, 6.0005e9, 11.999e9, false},
};

// The production rule of each kind, in XkdKind order. The amplitude test derives its own from
// its rated tolerance.
double (*const kXkdProductionRules[])(double) = {
    &deriveLimitScaled85, // IF flatness
    nullptr,              // amplitude
    &deriveLimitScaled15, // timebase
    &deriveLimitMinusOne, // harmonics
    &deriveLimitMinusOne, // image response 20 MHz
    &deriveLimitMinusOne, // image response 40 MHz
    &deriveLimitMinusOne, // carrier feedthrough
    &deriveLimitMinusOne, // spurious
    &deriveLimitMinusOne, // phase noise
    &deriveLimitScaled89, // EVM
    &deriveLimitMinusOne, // ACPR
};
// The table is indexed by int(kind), so it must list one entry per enumerator, in order. The
// assert catches a wrong count but not a wrong order.
static_assert(sizeof(kXkdProductionRules) / sizeof(kXkdProductionRules[0]) ==
                  int(XkdKind::ACPR) + 1,
              "one production rule per kind");

bool xkdMeasuresPower(XkdKind kind)
{
    return kind == XkdKind::IFFlatness || kind == XkdKind::Amplitude;
}

// The "Missing ..." roles of the power-measuring tests, in the order of their lines.
std::vector<StandardType> xkdPowerRoles(const XkdModel& model, XkdKind kind)
{
    // Only the IF-flatness and amplitude kinds list power equipment; every other kind gets no
    // roles. The XKD80A's amplitude test, for example, gets PowMet, PowerSensor and Attenuator.
    if (!xkdMeasuresPower(kind))
        return {};
    std::vector<StandardType> roles;
    if (model.usbSensor) {
        roles.push_back(StandardType::UsbPowSens);
    } else {
        roles.push_back(StandardType::PowMet);
        roles.push_back(StandardType::PowerSensor);
    }
    if (kind == XkdKind::Amplitude)
        roles.push_back(StandardType::Attenuator);
    return roles;
}

const XkdModel& xkdModelFor(const char* className)
{
    if (const XkdModel* model = XkdGeneratorTest::modelOf(className))
        return *model;
    // An unknown class name ends the program through qFatal rather than giving a test without a
    // model.
    qFatal("No XKD model for %s", className);
}

// The analyzer settings every call of these suites shares.
constexpr int kXkdSweepSpeed = 0;
constexpr int kXkdWindow = 0;
constexpr int kXkdDetector = 1;
constexpr int kXkdVideoUnits = 2;
constexpr int kXkdScale = 0;
constexpr int kXkdSpurRejection = 0;

} // namespace

// The roles and the model both come from the class name. The kept reference points into
// kXkdModels, which lasts as long as the program.
XkdGeneratorTest::XkdGeneratorTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                   const char* className, XkdKind kind)
    : RecordedSuiteTest(bench, prefs, TestCatalogue::row(className), 0, results,
                        xkdPowerRoles(xkdModelFor(className), kind)),
      xkdModel(xkdModelFor(className)), xkdKind(kind)
{
}

// The roles follow the given row, while the catalogue row still comes from the class name.
XkdGeneratorTest::XkdGeneratorTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                   const char* className, XkdKind kind, const XkdModel& model)
    : RecordedSuiteTest(bench, prefs, TestCatalogue::row(className), 0, results,
                        xkdPowerRoles(model, kind)),
      xkdModel(model), xkdKind(kind)
{
}

const XkdModel* XkdGeneratorTest::modelOf(const char* className)
{
    // The last underscore marks the model, so "TestAmplitude_XKD900A" gives "XKD900A". A null
    // name, a name without an underscore or an unknown suffix gives null. Matching is exact and
    // case-sensitive.
    const char* underscore = className != nullptr ? std::strrchr(className, '_') : nullptr;
    if (underscore == nullptr)
        return nullptr;
    for (const XkdModel& model : kXkdModels) {
        if (std::strcmp(underscore + 1, model.name) == 0)
            return &model;
    }
    return nullptr;
}

double XkdGeneratorTest::deriveTestLimit(double fileLimit)
{
    double (*rule)(double) = kXkdProductionRules[int(xkdKind)];
    // A null rule (the amplitude kind) passes the file's limit through unchanged.
    return rule != nullptr ? rule(fileLimit) : fileLimit;
}

bool XkdGeneratorTest::checkEquipment(bool probeDut)
{
    missingText.clear();
    // With probeDut set, the device is asked whether it is connected; otherwise the check is only
    // whether the wrapper is open.
    if (!(probeDut ? generator().isConnected() : generator().isOpen()))
        missingText += QStringLiteral("Missing DUT\n");
    if (!xkdMeasuresPower(xkdKind) &&
        !(probeDut ? analyzer().isConnected() : analyzer().isOpen()))
        missingText += QStringLiteral("Missing MZ700A Spectrum Analyzer\n");
    appendMissingEquipment();
    // Returns true only when missingText is still empty after appendMissingEquipment.
    return missingText.isEmpty();
}

XKDDevice& XkdGeneratorTest::generator() const
{
    return bench->xkdDevice;
}

MZDevice& XkdGeneratorTest::analyzer() const
{
    return bench->mzDevice;
}

double XkdGeneratorTest::readPower(double frequencyHz, double expectedDbm) const
{
    if (xkdModel.usbSensor) {
        // dynamic_cast gives null when the role holds nothing or holds other equipment, and the
        // reading then counts as failed.
        auto* sensor =
            dynamic_cast<CUSBPowerSensor*>(bench->equipmentForRole(StandardType::UsbPowSens));
        return sensor != nullptr ? sensor->readPower(frequencyHz, expectedDbm)
                                 : CUSBPowerSensor::kNoReading;
    // A meter that gives no number reads as the sensor that gives none: both models' records
    // hold one failure value for a power reading.
    }
    auto* meter = dynamic_cast<CPowerMeter*>(bench->equipmentForRole(StandardType::PowMet));
    const double reading =
        meter != nullptr ? meter->measurePower(1, frequencyHz, expectedDbm, false) : NAN;
    // Non-finite meter results, NaN included, become the sensor's failure value.
    return std::isfinite(reading) ? reading : CUSBPowerSensor::kNoReading;
}

std::pair<double, double> XkdGeneratorTest::sweepPeak(const XkdSweep& s) const
{
    return analyzer().sweepPeak(s.centreHz, s.spanHz, s.rbwHz, s.vbwHz, s.referenceDbm,
                                kXkdSweepSpeed, kXkdWindow, kXkdDetector, kXkdVideoUnits,
                                kXkdScale, kXkdSpurRejection);
}

double* XkdGeneratorTest::sweepTrace(const XkdSweep& s) const
{
    return analyzer().sweepTrace(s.centreHz, s.spanHz, s.rbwHz, s.vbwHz, s.referenceDbm,
                                 kXkdSweepSpeed, kXkdWindow, kXkdDetector, kXkdVideoUnits,
                                 kXkdScale, kXkdSpurRejection);
}

double XkdGeneratorTest::sweepLevelAtCentre(const XkdSweep& s) const
{
    return analyzer().sweepLevelAtCentre(s.centreHz, s.spanHz, s.rbwHz, s.vbwHz, s.referenceDbm,
                                         kXkdSweepSpeed, kXkdWindow, kXkdDetector,
                                         kXkdVideoUnits, kXkdScale, kXkdSpurRejection);
}

TestPoint XkdGeneratorTest::within(double frequencyHz, double minimum, double maximum,
                                   double value)
{
    TestPoint point;
    point.frequency = frequencyHz;
    point.min_val = minimum;
    point.max_val = maximum;
    point.actual_val = value;
    // The check is strict on both sides and false for NaN. With limits of -1.7 and 1.7, a value of
    // exactly 1.7 fails.
    point.pass = minimum < value && value < maximum;
    point.uses_min = true;
    point.uses_max = true;
    return point;
}

TestPoint XkdGeneratorTest::below(double frequencyHz, double maximum, double value)
{
    TestPoint point;
    point.frequency = frequencyHz;
    point.max_val = maximum;
    point.actual_val = value;
    // A value equal to the maximum fails, and so does NaN.
    point.pass = value < maximum;
    point.uses_max = true;
    return point;
}

bool XkdGeneratorTest::failedReading(const TestPoint& point)
{
    // A failed point whose value is a real level is a margin failure, not a failed reading.
    return !point.pass && !isLevelReading(point.actual_val);
}

bool XkdGeneratorTest::abortedBeforePoint()
{
    if (!consumeAbortRequest())
        return false;
    dropStagedRecord();
    return true;
}
