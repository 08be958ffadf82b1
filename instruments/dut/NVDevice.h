// Wrapper of the NV290 receiver over the nv_api library: sweeps, I/Q captures, a phase-noise
// spectrum, GPS, attenuator and the coarse tune of its timebase, for the NV290 session.
#pragma once

#include "instruments/dut/AnalyzerDevice.h"

#include <QString>

class NVDevice : public AnalyzerDevice
{
public:
    NVDevice();
    ~NVDevice();

    bool open() override;
    int32_t deviceType() override { return 0; }

    std::pair<double, double> sweepPeak(double centre, double span, double rbw, double vbw,
                                        double referenceLevel, int window, int detector,
                                        int videoUnits, int scale);
    double* sweepTrace(double centre, double span, double rbw, double vbw, double referenceLevel,
                       int window, int detector, int videoUnits, int scale);

    // Readies the I/Q stream; a rejected set-up is shown to the operator as "Warning".
    void configureIq(double centre, int rateCode, double bandwidth);
    double* phaseNoiseSpectrum(double centre, double referenceLevel, int order, int rateCode,
                               double bandwidth, double span);

    QString modelName() const { return QStringLiteral("NV290"); }

    // The oldest firmware the program works with.
    static constexpr int kMinFirmware[3] = {3, 3, 7};
};
