// The receiver residuals run and report: with the input terminated, each range of the class's
// plan is swept once and its highest bin is judged against the range's limit (strictly below).
// The classes are this run over their rows of ResidualsPlans.
//
// A sweep that failed reads -1000 dBm and fails its point. Every end of a run leaves the unit at
// automatic attenuation; only a run that ends normally assigns its points and stores the record.
#pragma once

#include "suites/receivers/ReceiverTest.h"
#include "suites/receivers/ResidualsPlan.h"

class ResidualsTest : public ReceiverTest
{
    Q_OBJECT

public:
    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

protected:
    // argument: the QDX7800's channel, the MZ860's IF-output option (0/1).
    ResidualsTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                  int argument = 0);

private:
    // The class's ranges, the last one ending at the option's edge where it applies.
    std::vector<ResidualsPlan::Range> ranges() const;
    void writeRangeReport(ReportDocument* document) const;

    const ResidualsPlan& plan;
    const int argument;
};
