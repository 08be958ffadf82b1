// Base of the XKD generators' spectral purity tests (harmonics, carrier feedthrough, image
// response and spurious): the plan a run follows, which is the model's table row, and the
// entries of the test's frequency list it measures: all of them, or a chosen few for a short
// run of the same body. Every point is judged strictly below the test's one limit in dBc; a
// point resting on a reading that is none (no reply, an empty trace, -1000 dBm, a window
// without bins) fails whatever its value.
#pragma once

#include "report/ReportDocument.h"
#include "suites/generators/XkdGeneratorTest.h"

#include <vector>

class XkdPurityTest : public XkdGeneratorTest
{
    Q_OBJECT

public:
    // The row the run reads its frequencies, sweeps and dump flag from.
    const XkdModel& plan() const { return planRow; }

    // A point below the limit to pass, failed when measured is false.
    static TestPoint judged(double frequencyHz, double limit, double value, bool measured);
    // The verdict of a progress line under the point's rule.
    static const char* lineVerdict(double value, double limit, bool measured)
    {
        return verdict(measured && value < limit);
    }

protected:
    // only: the list indices to measure, in order; empty for the whole list.
    XkdPurityTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                  XkdKind kind, const XkdModel& plan, std::vector<int> only);

    // The model row of a class name of the suites (fatal for any other name).
    static const XkdModel& planOf(const char* className);

    // The narrow MZ sweep that reads one line: 1 MHz around it, 1 kHz resolution and video
    // bandwidths, reference +5 dBm.
    static XkdSweep narrowSweep(double centreHz);

    // The indices of a list of count entries that the run measures.
    std::vector<int> indicesToMeasure(int count) const;

    // The report's table: one row per point of frequency (MHz), the second number (min_val in
    // MHz) when the columns hold six, the value, the limit, the margin and the result.
    void writePointTable(ReportDocument* document, const QVector<ReportColumn>& columns) const;

private:
    const XkdModel planRow;
    const std::vector<int> only;
};
