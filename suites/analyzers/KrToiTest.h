// The KR80C third-order intercept run and report: two generator tones 2 MHz apart at -10 dBm,
// stepped from 11.1 MHz to 5.6 GHz; each 10 MHz to 6 GHz sweep's strongest bin that is no
// harmonic of either tone is shown per input frequency, and the worst of the run is the one
// point, judged strictly below -10 dBm less the limit. Starting the run takes the session's SFDR
// test out (KR80CSpuriousFinished). A sweep that is empty, or misses either tone, ends the run
// with "No RF input detected" and no points.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

#include <vector>

class KrToiTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

    // The input centres (Hz) in the run's order: 11.1 MHz, then s + 100 kHz for s from 100 MHz
    // in 100 MHz steps, 200 MHz steps past 1 GHz and 500 MHz steps past 2 GHz, below 6 GHz.
    static std::vector<double> inputCentres();
    // Whether a frequency lies within 100 kHz of a multiple 1-49 of the tone (the nearest one).
    static bool isHarmonic(double frequencyHz, double toneHz);

signals:
    void KR80CSpuriousFinished(bool sfdr);

protected:
    KrToiTest(Bench* bench, Preferences* prefs, const char* className);
};
