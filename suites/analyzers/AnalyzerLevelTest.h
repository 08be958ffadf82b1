// The amplitude-accuracy run and report of the analyzer suites: for every pair of DUT reference
// level and source level and every frequency of the class's plan, the DUT's peak reading is
// judged against the level the power meter on the splitter's other arm predicts, within the
// limit's window (strict). The classes are this run over their rows of AnalyzerLevelPlans.
#pragma once

#include "suites/analyzers/AnalyzerLevelPlan.h"
#include "suites/analyzers/AnalyzerTest.h"

class AnalyzerLevelTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

protected:
    AnalyzerLevelTest(Bench* bench, Preferences* prefs, const char* className);

private:
    // False when an abort ended it. ceilingHz above 0: no frequency at or above it.
    bool measureAll(QVector<TestPoint>& points, double ceilingHz);
    TestPoint measurePoint(const AnalyzerLevelPlan::Pair& pair, double frequencyHz);
    // The pair's tolerance at a frequency; NaN when the file lacks it.
    double toleranceAt(const AnalyzerLevelPlan::Pair& pair, double frequencyHz) const;
    // How many of the plan's frequencies a run reached (those below the frequency-limited mark).
    int measuredFrequencies() const;
    QString heading() const;

    const AnalyzerLevelPlan& plan;
};
