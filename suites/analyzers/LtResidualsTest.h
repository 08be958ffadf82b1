// The LT residuals run: with the input terminated, the analyzer is swept in narrow steps across
// its range and the strongest reading of each band is judged against the band's limit (strictly
// below). The LT390 takes 124 steps of 100 MHz in four bands, the LT12 140 steps of 10 MHz in one
// band with an output line per 100 MHz. The models differ in reference level, resolution and
// limits (the class's row).
//
// A step without data (no trace, an empty one, its -1000 dBm peak) fails its band's point with
// the line "No sweep data"; the run goes on.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

class LtResidualsTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

protected:
    LtResidualsTest(Bench* bench, Preferences* prefs, const char* className);

private:
    struct Row;
    static const Row& rowOf(const char* className);

    double limitOf(int index) const;
    // One step's sweep: the pair peak level (dBm), peak frequency (Hz).
    std::pair<double, double> step(double centreHz);
    // False when an abort ended it.
    bool runLt390(QVector<TestPoint>& points);
    bool runLt12(QVector<TestPoint>& points);

    const Row& row;
};
