// Base of the XKD900A and XKD80A suites' tests: the catalogue row's facts, the model's facts
// from one table (its frequency-point count N and whether it measures power with the USB power
// sensor or the power meter), the equipment check and production rule of each kind of test,
// the staged results record of RecordedSuiteTest, and the calls every kind makes: power
// readings, the analyzer's sweeps with this suite's fixed settings, and the judged points.
//
// Threads: run() of each concrete test on its worker, its prompt slots on the GUI thread while
// the worker waits in the blocking queued signal. Points are collected locally; an abort seen
// before a point ends the run with nothing assigned, nothing stored and no testJustFinished.
#pragma once

#include "suites/RecordedSuiteTest.h"

#include <utility>

class MZDevice;
class XKDDevice;

// The kinds of test of the suites, in the XKD900A's tab order.
enum class XkdKind
{
    IFFlatness,
    Amplitude,
    Timebase,
    Harmonics,
    ImageResponseNarrow,
    ImageResponseFull,
    CarrierFeedthrough,
    Spurious,
    PhaseNoise,
    EVM,
    ACPR,
};

// What differs between the two generator models.
struct XkdModel
{
    const char* name; // "XKD900A", as the classes' names end
    int points;       // N: frequency points of the amplitude and per-frequency sections
    int evmPoints;    // M: points of each EVM modulation
    bool usbSensor;   // power from the USB power sensor, else from the power meter and its sensor
    double highestHz; // the top of the frequency list f_k
    double harmonicStepHz;   // the harmonics list's step from 250 MHz upward
    double fullBandCentreHz; // the spurious test's sweep over the whole band
    double fullBandSpanHz;
    bool dumpsSpurs; // the spurious test writes suspicious traces to "badspur/"
};

// The analyzer settings that vary from call to call; every call of these suites uses the same
// speed, window, detector, video units, scale and spur rejection.
struct XkdSweep
{
    double centreHz;
    double spanHz;
    double rbwHz;
    double vbwHz;
    double referenceDbm;
};

class XkdGeneratorTest : public RecordedSuiteTest
{
    Q_OBJECT

public:
    // The production rule of the test's kind.
    double deriveTestLimit(double fileLimit) override;
    // "Missing DUT\n", then the power-measuring equipment of the IF-flatness and amplitude
    // tests, or the MZ700A analyzer of every other kind.
    bool checkEquipment(bool probeDut) override;

    const XkdModel& model() const { return xkdModel; }
    XkdKind kind() const { return xkdKind; }

    // The facts of the model whose classes end in its name; null for another class name.
    static const XkdModel* modelOf(const char* className);
    // f_k = 50 MHz + k x 50 MHz.
    static double pointFrequency(int k) { return 50e6 + 50e6 * k; }

protected:
    XkdGeneratorTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                     const char* className, XkdKind kind);
    // The same class over another row of the model (a shorter frequency list for a quick run);
    // the row must outlive the test. The record keeps the class model's layout.
    XkdGeneratorTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                     const char* className, XkdKind kind, const XkdModel& model);

    XKDDevice& generator() const;
    MZDevice& analyzer() const;

    // The power at the generator's output: the USB sensor's reading (XKD900A) or the power
    // meter's measurement on channel 1 without settling (XKD80A). A failed reading is the USB
    // sensor's 1000 dBm from either (isLevelReading false).
    double readPower(double frequencyHz, double expectedDbm) const;

    // The analyzer calls with the suite's fixed settings: the peak (level dBm, frequency Hz),
    // the max-hold trace (the analyzer's Trace), the level of the bin nearest the centre.
    std::pair<double, double> sweepPeak(const XkdSweep& sweep) const;
    double* sweepTrace(const XkdSweep& sweep) const;
    double sweepLevelAtCentre(const XkdSweep& sweep) const;

    // A point judged strictly between two limits; a value that is no number fails.
    static TestPoint within(double frequencyHz, double minimum, double maximum, double value);
    // A point judged against a maximum only (below it to pass).
    static TestPoint below(double frequencyHz, double maximum, double value);
    static const char* verdict(bool pass) { return pass ? "PASS" : "FAIL"; }
    // A point that failed on a reading that is none: the reports print no margin or level error
    // of it.
    static bool failedReading(const TestPoint& point);

    // For run(): an abort was requested; the staged record is dropped and the run must return.
    bool abortedBeforePoint();

private:
    const XkdModel& xkdModel;
    const XkdKind xkdKind;
};
