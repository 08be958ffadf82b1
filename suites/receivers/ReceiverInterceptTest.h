// The receiver intercept runs (IP2, IP3) and their report: two generator tones, f - 1 MHz and
// f + 2 MHz, combined into the receiver's input, are levelled on the receiver's own readings;
// the tones and their products are read in 100 kHz windows and the intercept is judged strictly
// above the limit of its band. At 2 GHz the operator swaps the low-range coupler for the
// high-range coupler or the power divider (a box with OK, after which step 2 of the set-up is
// cabled). The classes are this run over their rows of RxInterceptPlans.
//
// A tone's correction stays within 10 dB of its start level; a point whose levelling reaches
// that bound fails, as does a point with a reading that is none (a window outside the trace, an
// empty trace, no level, NaN). Every end of a run switches the preselector off again. Only a run
// that ends normally assigns its points and stores the record.
#pragma once

#include "core/StandardType.h"
#include "suites/receivers/ReceiverTest.h"
#include "suites/receivers/RxInterceptPlan.h"

#include <vector>

class ReceiverInterceptTest : public ReceiverTest
{
    Q_OBJECT

public:
    // "Missing DUT\n", then the generators, the coupler(s) or the divider that are absent.
    bool checkEquipment(bool probeDut) override;
    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The index of the limit of a band frequency: the first band whose upper edge lies strictly
    // above it, else the one after the last edge.
    static int limitIndex(const std::vector<double>& edges, double bandHz);

    // The largest correction (dB) a tone gets away from its start level.
    static constexpr double kMaxCorrectionDb = 10.0;

signals:
    // Asks the operator for the 2 GHz swap; the worker waits until the box is closed.
    void promptUserForEquipmentSwap();

public slots:
    void PauseForDirectionalCoupler();
    void PauseForPowerSplitter();

protected:
    // argument: the QDX7800's channel, the MZ860's IF-output option (0/1).
    ReceiverInterceptTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                          const char* className, int argument = 0);

private:
    // What one point read (dBm); valid false when a reading was none or a tone could not be
    // levelled.
    struct Readings
    {
        double p1 = 0.0;
        double p2 = 0.0;
        double low = 0.0;  // Pim2 (IP2) or PL (IP3)
        double high = 0.0; // PH (IP3)
        bool valid = true;
    };

    // False when an abort ended a wait of the point.
    bool measureLevelled(double f, Readings& r);
    bool measureRunning(double f, bool firstPoint, Readings& r);
    // The IP2 product or the two IP3 products from the last sweep (IP3) or a product sweep.
    void readProducts(double f, const Trace& tones, AnalyzerDevice::SweepRequest sweep,
                      Readings& r);
    // Sets the tone to its start level corrected by how far the reading missed the target; false
    // when there is no reading or the correction reaches the bound (set at the bound).
    bool levelTone(StandardType role, double frequencyHz, double startDbm, bool read,
                   double reading);
    // Adds how far a reading missed the target to a running correction; false when there is no
    // reading (unchanged) or the correction reaches the bound (held at it).
    bool correct(double& correction, bool read, double reading) const;
    void setTone(StandardType role, double frequencyHz, double levelDbm);
    AnalyzerDevice::SweepRequest sweepRequest(double centre, double span, double rbw,
                                              double referenceLevel) const;
    bool askForEquipmentSwap();
    // Every end of a run: the preselector off where the run switched it on.
    void releaseUnit();
    // The end of a run that stops early: nothing of it is kept.
    void endEarly();
    int pointCount() const;
    bool isSecondOrder() const { return plan.order == RxInterceptPlan::Order::Second; }

    const RxInterceptPlan& plan;
    const int argument;
    double correction1 = 0.0; // the running corrections of the two tones (dB)
    double correction2 = 0.0;
};
