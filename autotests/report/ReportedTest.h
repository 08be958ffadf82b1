// A test double for the report builders: a finished test with a chosen outcome and flags whose
// section is a table of its points and, on request, a chart of them.
#pragma once

#include "session/CalTest.h"

#include <QString>

class ReportedTest : public CalTest
{
public:
    struct Profile
    {
        QString name;
        bool performed = true;
        bool passed = true;
        int points = 3; // points recorded when performed
        bool chart = false;
        bool required = true;
        bool reviewOnFail = false;
        bool isInternal = false;
        bool notApplicable = false;
        double frequencyLimitHz = 0.0; // > 0: the test is frequency-limited
    };

    ReportedTest(Bench* bench, Preferences* prefs, const Profile& profile);

    bool checkEquipment(bool) override { return true; }
    void run() override {}
    void writeReport(ReportDocument* document) override;

    bool chart = false;
    int sectionsWritten = 0;
};
