// Wrapper of the KR80A, KR80C and KR80D spectrum analyzers over the kr_api library: the DUT of
// the KR80 sessions (sweeps, I/Q, timebase correction, DAC and tuning writes), the analyzer
// whose I/Q the XKD37A tests read, and a lab spectrum analyzer with the due date lab equipment
// must have.
#pragma once

#include "instruments/dut/AnalyzerDevice.h"

#include <QString>

class KRDevice : public AnalyzerDevice
{
public:
    KRDevice();
    ~KRDevice();

    bool open() override;
    void close() override;
    // The probe sweep; false (after close) when its fetch says the unit is gone.
    bool isConnected() override;
    int32_t deviceType() override { return typeCode; }

    // Shape flag: the library's shape code 0 (else 1); full-scale flag: scale code 2 (else 0).
    std::pair<double, double> sweepPeak(double centre, double span, double rbw, double vbw,
                                        double referenceLevel, int gain, int attenuation,
                                        bool shape, bool fullScale);
    double* sweepTrace(double centre, double span, double rbw, double vbw, double referenceLevel,
                       int gain, int attenuation, bool shape, bool fullScale);

    // Readies I/Q streaming at 40 MHz / rate code and starts it.
    void configureIq(double centre, double span, double referenceLevel, int rateCode,
                     double bandwidth, int gain, int attenuation);
    // n samples into the capture storage through the library's I/Q packet; a failed transfer
    // leaves zeros.
    void captureIq(int n) override;
    int32_t abort();

    // Administrative calls of the timebase tests.
    bool addTimebaseCorrection(double ppm);
    uint16_t timebaseDac();
    // The KR80D's live DAC; a value outside 0-65535 is refused without a library call.
    int32_t setTimebaseDac(int value);
    int availableTuningWrites();
    bool writeTuningValue(uint16_t value);
    // The KR80C's hardware revision; 0 without a call when no unit is open.
    int hardwareRevision();

    // The firmware version number the library reported at the last open; 0 before.
    int32_t firmwareVersion() const { return firmware; }

    // Opens the unit (USB) to serve as the session's lab spectrum analyzer, with its due-date
    // check; false when it cannot be opened or no valid date is given (the handle is released).
    bool connectAsEquipment();
    // Lets the operator replace the due date; a date that is not after today keeps the old one,
    // which is stored again.
    void changeCalDueDate();

private:
    struct Sweep
    {
        double centre, span, rbw, vbw, referenceLevel;
        int gain, attenuation;
        bool shape, fullScale;
    };
    // Configures, starts and fetches one sweep into the Trace; the trace length goes to length.
    void sweep(const Sweep& s, int32_t& length);
    void readIdentity();

    int32_t typeCode = 0;
    int32_t firmware = 0;
};
