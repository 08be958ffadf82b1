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
    // False when an abort ended it.
    bool measureAll(QVector<TestPoint>& points);
    TestPoint measurePoint(const AnalyzerLevelPlan::Pair& pair, double frequencyHz);
    QString heading() const;

    const AnalyzerLevelPlan& plan;
};
