// The KR80 LO leakage run and report: the DUT is tuned with its attenuation at 0 dB and a fixed
// gain through four RF ranges in 360 MHz steps, while the lab spectrum analyzer looks at RF plus
// the IF offset of the range, where the DUT's LO sits; each marker peak is judged against one
// limit (strictly below). The models differ in their ranges, offsets and DUT gain (the class's
// row); the KR80C's low offset depends on its hardware revision.
//
// The run cannot be interrupted: an abort is looked at once, after the last range, and then
// keeps the previous points. A marker that reads no level fails its point.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

class KrLoLeakageTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

protected:
    KrLoLeakageTest(Bench* bench, Preferences* prefs, const char* className);

private:
    struct Row;
    static const Row& rowOf(const char* className);

    // Measures RF = start, start + 360 MHz, ... below stop, the lab analyzer at RF + offset, and
    // appends one point per RF.
    void measureLoLeakageRange(double startHz, double stopHz, double offsetHz,
                               QVector<TestPoint>& points);

    const Row& row;
};
