// Wrapper of the MZ700A/B/C and MZ860B/C receivers over the mz_api library: the DUT of the MZ700
// and MZ860 sessions (sweeps, I/Q, phase-noise spectra, GPS, timebase and memory calls), and the
// lab spectrum analyzer of other sessions, with the due date lab equipment must have.
#pragma once

#include "instruments/dut/AnalyzerDevice.h"

#include <QDate>
#include <QString>

class MZDevice : public AnalyzerDevice
{
public:
    MZDevice();
    ~MZDevice();

    bool open() override;
    int32_t deviceType() override { return typeCode; }

    // Stops a running acquisition of an open unit; does nothing when none is open. Called on the
    // GUI thread after an aborted test's worker has ended.
    void abortIfOpen();

    // Sweeps: see AnalyzerDevice; this form takes the MZ's codes in the library's order.
    std::pair<double, double> sweepPeak(double centre, double span, double rbw, double vbw,
                                        double referenceLevel, int speed, int window, int detector,
                                        int videoUnits, int scale, int spurRejection);
    double* sweepTrace(double centre, double span, double rbw, double vbw, double referenceLevel,
                       int speed, int window, int detector, int videoUnits, int scale,
                       int spurRejection);
    double sweepLevelAtCentre(double centre, double span, double rbw, double vbw,
                              double referenceLevel, int speed, int window, int detector,
                              int videoUnits, int scale, int spurRejection);

    // Readies the I/Q stream; a rejected set-up is shown to the operator as "Warning".
    void configureIq(double centre, int rateCode, int softwareFilter, double bandwidth);
    // The spectrum of a capture of 2^order samples at the rate code's span (Hz); the MZ700C and
    // MZ860C take the code times 4 for their faster converter.
    double* phaseNoiseSpectrum(double centre, double referenceLevel, int order, int rateCode,
                               double bandwidth, double span);

    void setRefLevel(double level);
    void setTimebaseReference(uint8_t code);
    void setPreselector(bool on);
    void setIfOutput(double frequency);

    // The timebase calibration stored in the unit: reload it, or store a new coarse-tune value.
    int32_t loadFlashTimebaseCal();
    int32_t writeNewTimebaseCal(uint16_t value);
    bool usesHmc862();
    // The unit's exhaustive DDR check (types 1-4 only; any other type: false without a call).
    bool fullMemoryCheck();

    // The model of the unit of the last open; "No Device Attached" before any open.
    QString modelName() const;
    // Three blocks of 1000 serials from 22104000, 22227000 and 22217000.
    bool isIp2ExceptionSerial() const;

    // Opens the unit (USB) to serve as the session's lab spectrum analyzer, with its due-date
    // check; false when it cannot be opened or no valid date is given.
    bool connectAsEquipment();
    // Lets the operator replace the due date; a date that is not after today keeps the old one,
    // which is stored again.
    void changeCalDueDate();

    // The networked units' addresses: texts handed to the library, no socket is opened here.
    static constexpr const char* kDeviceAddress = "192.168.2.10";
    static constexpr const char* kHostAddress = "0.0.0.0";
    static constexpr unsigned short kPort = 51665;

private:
    void readIdentity();

    int32_t typeCode = -1; // none opened yet
};
