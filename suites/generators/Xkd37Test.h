// Base of the XKD37A signal generator's tests: the catalogue row's facts, and from a per-class
// table the equipment the test needs (the power meter with its sensor, or the KR analyzer) and
// its production-mode limit rule. The concrete tests measure with the generator's outputs and
// that equipment; none of them keeps a results record or adjusts the unit.
//
// Threads: run() of each concrete test on its worker. Points are collected locally and become
// testPoints only at the run's normal end; an abort found after any wait, reading or capture
// ends the run with nothing assigned and no testJustFinished.
#pragma once

#include "session/CalTest.h"

class CPowerMeter;
class KRDevice;
class XKD37Device;

class Xkd37Test : public CalTest
{
    Q_OBJECT

public:
    double deriveTestLimit(double fileLimit) override;
    bool checkEquipment(bool probeDut) override;

protected:
    Xkd37Test(Bench* bench, Preferences* prefs, const char* className);

    XKD37Device& generator() const;
    KRDevice& analyzer() const;
    // The power meter in its role; null when the bench has none.
    CPowerMeter* powerMeter() const;
    // A reading of channel 1; NaN without a meter.
    double fetchPower(double frequencyHz, double expectedDbm) const;

    // A point judged between two limits, both used, strictly inside to pass.
    static TestPoint within(double frequencyHz, double minimum, double maximum, double value);

private:
    const char* const className;
};
