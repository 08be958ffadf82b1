// The sweep settings of the network analyzer: the points a calibration was measured at and those
// of a sweep to correct.
#pragma once

#include <QVector>

#include <cstdint>

namespace vnacal {

class IniSettings;

struct Stimulus
{
    int32_t SweepType = 0; // stored and compared only
    double StartFreq = 40e6;
    double StopFreq = 40e9;
    double CenterFreq = 20.02e9; // stored and compared only
    double Span = 39.96e9;
    int32_t SweepPoints = 201;
    double IFBW = 20000.0;
    // 0 attenuation 0 dB, 1 attenuation 30 dB, 2 attenuation ManualAtten, 3 level ManualPower.
    int32_t PowerConfig = 0;
    double ManualAtten = 0.0;   // dB
    double ManualPower = -20.0; // dBm
    bool AvgEnabled = false;
    int32_t AvgCount = 10;

    // All twelve fields equal; doubles compare exactly, so a NaN field never compares equal.
    bool operator==(const Stimulus& other) const;
    bool operator!=(const Stimulus& other) const { return !(*this == other); }

    // SweepPoints frequencies from StartFreq in steps of Span / (SweepPoints - 1); empty for
    // SweepPoints <= 0.
    QVector<double> frequencies() const;
    // (StopFreq - StartFreq) / (SweepPoints - 1); 0 for one point. The builders place their
    // points with it, so they follow StopFreq where frequencies() follows Span.
    double stepSize() const;

    // The most points the analyzer sweeps.
    static constexpr int maxSweepPoints = 100001;

    // Reads the group "Stimulus" of the current group; a missing key keeps its field, and so
    // does a refused one (a number that is not finite, a point count not from 1 to
    // maxSweepPoints): see IniSettings.
    void read(IniSettings& settings);
};

} // namespace vnacal
