// The receiver timebase run and its coarse-tune adjustment: a lab generator's 8 GHz carrier is
// measured by the DUT and its error, in ppm, judged against the limit (strictly inside). The
// families that can tune their timebase then offer the adjustment: on the operator's Yes the
// worker tunes the coarse-tune word over five measurements and, where the unit keeps one, stores
// it as the unit's timebase calibration. The classes are this run over their rows of the table
// in ReceiverTimebaseTest.cpp.
//
// Threads: the question is asked on the GUI thread (UpdateTimebase, blocking queued, to
// AskUpdateTimebase); the adjustment runs on the worker after it, so only the worker talks to
// the unit. adjustAccepted is written by the slot while the worker waits for it.
#pragma once

#include "suites/receivers/ReceiverTest.h"

struct TimebasePlan
{
    const char* className;
    ReceiverDut::Family family;
    const char* model;     // in the adjustment question; null: the class offers none
    bool productionScaled; // the x 0.15 production limit; else the file's
};

class ReceiverTimebaseTest : public ReceiverTest
{
    Q_OBJECT

public:
    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The question's text for a measured error (ppm).
    QString adjustmentQuestion(double ppm) const;

signals:
    void UpdateTimebase(double ppm);

public slots:
    // Asks whether to adjust (the argument is unused: the test's first point is read).
    void AskUpdateTimebase(double);

protected:
    ReceiverTimebaseTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className);

private:
    void setCarrier();
    Trace::Peak measureCarrier(double centre);
    // The five tuning iterations; stops early, storing nothing, on a lost carrier, a word out of
    // range or an abort.
    void adjust();

    const TimebasePlan& plan;
    bool adjustAccepted = false;
};
