// Wrapper of the LT12A/B and LT390A/B spectrum analyzers over the lt_api library: sweeps and the
// timebase adjustment of the LT sessions. It never closes itself during a measurement: a non-zero
// library status is written to the debug log, and status 2 marks an ADC overflow.
#pragma once

#include "instruments/dut/AnalyzerDevice.h"

#include <QString>

class LTDevice : public AnalyzerDevice
{
public:
    LTDevice();
    ~LTDevice();

    bool open() override;
    void close() override;
    // The probe sweep; false (after close) when its fetch reports any non-zero status.
    bool isConnected() override;
    int32_t deviceType() override { return typeCode; }

    // The same arguments as the KR sweeps; the shape flag has no counterpart here and is ignored.
    std::pair<double, double> sweepPeak(double centre, double span, double rbw, double vbw,
                                        double referenceLevel, int gain, int attenuation,
                                        bool shape, bool fullScale);
    // None when the sweep does not start; the Trace then keeps the previous measurement.
    double* sweepTrace(double centre, double span, double rbw, double vbw, double referenceLevel,
                       int gain, int attenuation, bool shape, bool fullScale);

    // Scales the unit's timebase correction by nominal / (nominal + error); false, with nothing
    // written, when the current correction cannot be read or the result is not a positive
    // finite number, or when the unit refuses it.
    bool adjustTimebase(double nominalHz, double errorHz);

    // The firmware text the library gave at the last open; empty before.
    QString firmwareString() const { return firmware; }

private:
    // Logs a non-zero status as "Warning " and the library's text.
    void logStatus(int32_t status) const;
    // The configuration calls of both sweeps, each by the status rule.
    void configure(double centre, double span, double rbw, double vbw, double referenceLevel,
                   int gain, int attenuation, bool fullScale, int rejection);
    // Query and fetch into the Trace; the length goes to length.
    void fetch(int32_t& length);

    int32_t typeCode = 0;
    QString firmware;
};
