// The GPIB swept spectrum analyzer of the 8560 series serving the "Spectrum Analyzer" role; it
// speaks that series' two-letter mnemonics and reports completion through "DONE?".
#pragma once

#include "instruments/lab/CTestEquipment.h"

#include <utility>

class CSpectrumAnalyzer : public CTestEquipment
{
public:
    // Connects at once to "GPIB0::<address>::INSTR" and presets the analyzer. An analyzer that
    // never completes its preset is not kept connected.
    CSpectrumAnalyzer(int modelId, unsigned int address, const QString& displayName);

    // Sends the command followed by "DONE?;" and waits until the analyzer answers that all of
    // it completed; false when that answer never comes.
    bool sendAndWait(const QString& command);

    // Sets levels and the span [centre - span / 2, centre + span / 2] in single-sweep mode; no
    // sweep is taken. Always true.
    bool configure(double referenceDbm, double attenuationDb, double centreHz, double spanHz,
                   double rbwHz, double vbwHz);
    // One positive-peak sweep and the marker on its highest peak: (amplitude dBm, frequency Hz).
    // With preselect and the span wholly above 2.9 GHz, the preselector is peaked on the signal
    // first. (NaN, NaN) when a sweep does not complete or a marker is not read.
    std::pair<double, double> measurePeak(double centreHz, double spanHz, double rbwHz,
                                          double vbwHz, double referenceDbm, double attenuationDb,
                                          bool preselect);
    // A sweep at the present settings and the marker on its highest peak.
    std::pair<double, double> peakSearch();
    // Always true.
    bool setCenterFrequency(double frequencyHz);

    // These units know no "*IDN?": the serial and model have queries of their own.
    void identify() override;

    int modelId;

private:
    // Writes a setting and gives the analyzer time to take it.
    void send(const QByteArray& command, int waitMs = 25);
    void setSpan(double referenceDbm, double attenuationDb, double centreHz, double spanHz,
                 double rbwHz, double vbwHz);
    std::pair<double, double> readMarker();
};
