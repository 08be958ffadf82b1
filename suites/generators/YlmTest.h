// Base of the YLM700 suite's tests: the catalogue's facts of the class, the analyzer through
// the bench's YLM700Device, the equipment check of every class of the suite from one table,
// the temperature rule every warm-up-bound run starts with, and the generator step of the
// tests that use the analyzer's source. Abort also ends a sweep the worker is waiting in.
#pragma once

#include "suites/RecordedSuiteTest.h"

#include <QImage>
#include <QList>

#include <utility>

class Trace;
class YLM700Device;

class YlmTest : public RecordedSuiteTest
{
    Q_OBJECT

public:
    // "Missing DUT\n", then the class's analyzer, kit, gage or sensor line.
    bool checkEquipment(bool probeDut) override;

    // The analyzer must be above this to measure (degrees C).
    static constexpr double minimumTemperatureC = 35.0;

protected:
    // port: 1 or 2 for the per-port classes, 0 for the others.
    YlmTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
            int port = 0);

    // The temperature rule, for run(): true when the analyzer is warm enough to measure.
    // Otherwise the run is over: silently when an abort was requested, else with the
    // temperature line, no points and testJustFinished.
    bool warmEnough();
    // For run(): a run that cannot go on (no calibration, no sweep) ends with the line, no
    // points, nothing stored, and testJustFinished.
    void endEarly(const QString& line);

    // The generator step: stops any sweep in progress before the first tone ...
    void stopSweepForGenerator();
    // ... then one tone on the port (1-based) at an attenuation; the level the unit delivers
    // there by its own estimate (dBm).
    double driveGenerator(int generatorPort, double frequencyHz, int attenuationDb);

    // The MZ860's sweeps as the source-spectrum tests take them (Hz, dBm), with the suite's
    // detector, video units, scale, window, spur rejection and sweep speed.
    std::pair<double, double> spectrumPeak(double centre, double span, double rbw, double vbw,
                                           double referenceLevel);
    const Trace& spectrumTrace(double centre, double span, double rbw, double vbw,
                               double referenceLevel);
    double spectrumLevelAtCentre(double centre, double span, double rbw, double vbw,
                                 double referenceLevel);

    // A report chart of the suite: x in MHz, fixed y range, limit line when given.
    static QImage chartImage(const QString& title, const QList<int>& xMhz,
                             const QList<double>& data, const QList<double>& upperLimits,
                             double yMin, double yMax);

    // Abort ends a sweep the worker waits in (from the GUI thread).
    void interruptWorker() override;

    YLM700Device& analyzer;
    const int port;

private:
    bool needsMz860 = false;
};
