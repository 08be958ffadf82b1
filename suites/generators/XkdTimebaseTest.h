// The timebase test of the XKD900A and XKD80A: the frequency error of the 1 GHz carrier in ppm
// on the MZ700A, then the operator's question whether the generator's 10 MHz reference shall be
// corrected; on Yes three measure-and-trim steps, and the trim is stored in the generator's
// flash when the last one found the error within 0.1 ppm. TestTimebase_XKD900A and
// TestTimebase_XKD80A are this test with their model.
//
// Threads: run() on the worker; AskUpdateTimebase on the GUI thread through the blocking queued
// UpdateTimebase, so the generator and the analyzer are driven from the GUI thread only while
// the worker waits for it.
#pragma once

#include "suites/generators/XkdGeneratorTest.h"

class XkdTimebaseTest : public XkdGeneratorTest
{
    Q_OBJECT

public:
    void writeReport(ReportDocument* document) override;
    void run() override;

    // An error at or below this (ppm) needs no adjustment, and lets the trim be stored.
    static constexpr double kThresholdPpm = 0.1;

signals:
    // The measured error (ppm).
    void UpdateTimebase(double errorPpm);

public slots:
    // Reads the error from the test's point, not from its argument.
    void AskUpdateTimebase(double errorPpm);

protected:
    XkdTimebaseTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                    const char* className);

private:
    // The trim steps and the flash write after the operator's Yes.
    void adjustReference();
};
