// The YLM700's test-port connectors: the operator's connector-gage readings of the centre
// conductor's protrusion or recession at both ports, in inches, against plus or minus the limit.
#pragma once

#include "suites/generators/GageConnectorDialog.h"
#include "suites/generators/YlmTest.h"

class TestGageConnector_YLM700 : public YlmTest
{
    Q_OBJECT

public:
    TestGageConnector_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results);
    ~TestGageConnector_YLM700() override;

    void writeReport(ReportDocument* document) override;
    void run() override;

    GageConnectorDialog& readingsDialog() { return dialog; }

signals:
    // From the worker: the operator is asked for the readings (blocking queued).
    void getReadings();

public slots:
    // Shows the readings dialog, modally; an abort meanwhile answers it unshown.
    void askForReadings();

private:
    GageConnectorDialog dialog;
    // What the dialog held when it closed, taken on the GUI thread for the worker.
    struct GageReading
    {
        bool valid = false;
        double inches = 0.0;
    };
    GageReading readings[2];
};
