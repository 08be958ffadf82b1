// Everything that belongs to one DUT while its session page is open: the model's tests in tab
// order, the bench they work on, the operator's preferences and the kind of DUT. One subclass per
// model adds its tests and its raw results record.
#pragma once

#include "app/DeviceName.h"
#include "session/Bench.h"

#include <QList>

class CalTest;
struct FacilityInfo;
struct Preferences;

class CalibrationSession
{
public:
    CalibrationSession(DeviceName kind, Preferences* prefs);
    // Stops every test's threads, then deletes the tests in list order, then the bench.
    virtual ~CalibrationSession();
    CalibrationSession(const CalibrationSession&) = delete;
    CalibrationSession& operator=(const CalibrationSession&) = delete;

    // Builds and saves the calibration report of the session, naming the DUT from its wrapper.
    virtual void printCalibrationReport(FacilityInfo* info, bool newDevice, bool unitAdjusted);
    // Builds and saves the certificate of calibration; the chamber lines have none.
    virtual void printCalibrationCert(FacilityInfo* info);

    // Ends every running test the way Abort does and waits for it, turning the event loop; to be
    // called before anything the tests use (the DUT wrappers, the lab equipment) is released.
    void stopTests();

    // Owned; filled once by the subclass constructor.
    QList<CalTest*> tests;
    Bench bench;
    Preferences* preferences = nullptr;
    DeviceName deviceName;
};
