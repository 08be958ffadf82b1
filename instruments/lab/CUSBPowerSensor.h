// A USB power sensor of the "USB Power Sensor" and "USB Power Sensor 2" roles, opened as a VISA
// USB-TMC resource built from its suggested model and the serial the operator typed.
#pragma once

#include "instruments/lab/CTestEquipment.h"

class CUSBPowerSensor : public CTestEquipment
{
public:
    // Connects at once; the typed serial only names the resource, the instrument's own serial
    // comes from its identity.
    CUSBPowerSensor(int modelId, const char* serial, const QString& displayName);

    // The USB-TMC resource of a sensor model with the typed serial; empty for a model that is
    // no USB sensor.
    static QByteArray resourceString(int modelId, const char* serial);

    // A triggered reading at the frequency (Hz) with the expected level (dBm) as range hint;
    // below -30 dBm the sensor takes its lower range. kNoReading when it gives none.
    double readPower(double frequencyHz, double expectedDbm);
    // A measurement in one command, with the expected level as hint; kNoReading on failure.
    double measurePower(double frequencyHz, double expectedDbm);

    // Zeroes and calibrates the sensor against its internal reference; false when the sensor
    // does not report a pass.
    bool zeroAndCalibrate();

    // What the power reads give when no reading came.
    static constexpr double kNoReading = 1000.0;

private:
    double powerReply();
};
