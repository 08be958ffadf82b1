// Base of the analyzer suites' tests (KR80, LT): the catalogue's facts of the class, the DUT
// wrapper of the family, the equipment check from a list of roles (an entry may accept either of
// two roles), the production-limit rule of the class, the lab source and meter calls every body
// makes, and the operator's re-cabling prompt of the tests that swap a cable halfway.
#pragma once

#include "core/StandardType.h"
#include "instruments/dut/AnalyzerStatus.h"
#include "session/CalTest.h"

#include <QVariant>

#include <utility>
#include <vector>

class AnalyzerDevice;
class KRDevice;
class Trace;
class LTDevice;

class AnalyzerTest : public CalTest
{
    Q_OBJECT

public:
    // One bench item a test needs; alternative: a second role that serves as well ("either of").
    struct Equipment
    {
        StandardType role;
        StandardType alternative;
        StandardType shownAs; // the role its "Missing" line names
        const char* shownText = nullptr; // else this name in the "Missing" line
        Equipment(StandardType role) // NOLINT: a table entry
            : role(role), alternative(role), shownAs(role)
        {
        }
        Equipment(StandardType role, StandardType alternative)
            : role(role), alternative(alternative), shownAs(role)
        {
        }
        Equipment(StandardType role, StandardType alternative, StandardType shownAs)
            : role(role), alternative(alternative), shownAs(shownAs)
        {
        }
        Equipment(StandardType role, const char* shownText)
            : role(role), alternative(role), shownAs(role), shownText(shownText)
        {
        }
    };

    // The production-mode rules the classes choose from.
    enum class LimitRule
    {
        File,          // the file's limit in production too
        AmplitudeSpec, // 0.85 x specTolerance
        MinusOne,
        Scaled15,
        SpecPairBelow17, // file value < 1.7: 0.85 x specTolerance, else 0.85 x specTolerance2
        SpecPairAbove25, // file value > 2.5: 0.85 x specTolerance, else 0.85 x specTolerance2
        SpecPairAbove20, // file value > 2.0: 0.85 x specTolerance, else 0.85 x specTolerance2
        PlusOne,
    };

    // "Missing DUT\n", then "Missing <role>\n" for each absent item of the list, in its order.
    bool checkEquipment(bool probeDut) override;
    double deriveTestLimit(double fileLimit) override;

    // The unit's published tolerance (dB) of the amplitude-type classes; 0 for the others.
    double specTolerance = 0.0;
    // The second published tolerance of the classes that have two (dB); 0 for the others.
    double specTolerance2 = 0.0;

    // An amplitude point's judgement: the reading strictly inside expected - limit ..
    // expected + limit. A failed reading or reference (NaN, -1000 or 1000 dBm) never is.
    static bool insideWindow(double reading, double expected, double limit);
    // A compression point's: |error| at most the limit, with both readings real.
    static bool withinCompressionLimit(double reading, double reference, double limit);

signals:
    // Asks the operator to move the source's cable (see connectSwapPrompt); the worker waits.
    void promptUserForEquipmentSwap();

public slots:
    void PauseFor10dBPad();

protected:
    AnalyzerTest(Bench* bench, Preferences* prefs, const char* className, AnalyzerFamily family,
                 std::vector<Equipment> equipment, LimitRule rule);

    AnalyzerDevice& dut();
    KRDevice& kr();
    LTDevice& lt();
    // The model the class is built for: the part of its name after the last '_' ("KR80C").
    QString model() const { return modelName; }

    // For run(), at its normal end: the points become the test's, then the run is reported
    // finished (CalTest::finishRun). A run that stops early does not call it.
    void completeRun(QVector<TestPoint> points);

    // One sweep of the DUT (Hz, dBm; gain and attenuation -1: the unit's automatic setting).
    struct Sweep
    {
        double centre = 0.0;
        double span = 0.0;
        double rbw = 0.0;
        double vbw = 0.0;
        double referenceLevel = 0.0;
        int gain = -1;
        int attenuation = -1;
    };
    // The pair peak level (dBm), peak frequency (Hz); a failed sweep reads -1000 dBm.
    std::pair<double, double> sweepPeak(const Sweep& sweep);
    // The max values of one sweep; none after a sweep that failed or did not start.
    std::vector<double> sweepTrace(const Sweep& sweep);
    // The same sweep left in the DUT wrapper's trace, for the runs that read its bins in place
    // (levels, start frequency, bin size); empty after a sweep that failed or did not start.
    const Trace& sweepInPlace(const Sweep& sweep);

    // Sets the source of that role; the answer is not judged (a source that did not follow fails
    // the points). False when the role is empty.
    bool setSource(StandardType role, double frequencyHz, double levelDbm);
    // The power meter's reading (dBm); NaN when the meter left the bench.
    double readMeter(double frequencyHz, double expectedDbm);
    // The power meter's averaging: automatic, or a fixed count of readings.
    void setMeterAveraging(bool automatic, int count);

    // The top of a run that reaches fullRangeHz at most: the signal generator's maximum
    // frequency, fullRangeHz when the generator goes that high. 0, with the line "Signal
    // generator gave no maximum frequency", when it gave none (no reply, or no number).
    double generatorCeiling(double fullRangeHz);
    // For a run that completed: the frequency-limited mark from its ceiling, set with a ceiling
    // below fullRangeHz, cleared otherwise (and for a run without a ceiling).
    void markFrequencyLimit(double ceilingHz, double fullRangeHz);

    // A report grid's row of the points laid out pass by pass (rows points per pass): after its
    // first cell, point row + p x rows of each of the passes as its deviation from the window's
    // middle, "%+.2f" and "*" when it failed; an empty cell where the points end. Nothing is
    // written when the row holds no point.
    void addDeviationRow(ReportDocument* document, QVector<QVariant> cells, int row, int rows,
                         int passes) const;

    // Connects the re-cabling prompt: a box with no title, this text and OK; once the operator
    // has pressed OK the bench is cabled as step 2 of the set-up picture.
    void connectSwapPrompt(const QString& text);
    // Emits promptUserForEquipmentSwap and waits for the box; false when an abort ended it.
    bool askForEquipmentSwap();

private:
    AnalyzerFamily family;
    std::vector<Equipment> equipment;
    LimitRule rule;
    QString modelName;
    QString swapText;
};
