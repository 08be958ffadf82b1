// The KR80 DANL run and report: with the input terminated, the low bands are swept at a 100 Hz
// resolution bandwidth and read as the highest median of groups of bins; the high band (from
// 10 or 30 MHz to 6 GHz) is averaged over five 1 MHz sweeps and read as the highest bin of each
// 500 MHz sub-band. Each reading, per hertz, is judged against its band's limit (strictly
// below). The models differ in their bands, reference levels, limit rule and where an abort is
// looked at (the class's row).
//
// A band or sub-band without bins, a sweep that failed, or a reading that is no level fails its
// point; the run goes on.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

#include <functional>
#include <vector>

class KrDanlTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

    // A band's reading: frequency (Hz) and level (dBm in the sweep's resolution bandwidth).
    struct Reading
    {
        double frequency = 0.0;
        double level = -1000.0;
        bool valid = false;
    };
    // The low-band rule over one trace: the bins in groups of groupBins (the last holds the
    // rest), each group's median pair (index n/2 by ascending level), the highest median; the
    // first wins a tie. Invalid for an empty trace or a median that is no level. pollAbort is
    // asked before each group; true from it ends the walk (the result is then not used).
    static Reading highestGroupMedian(const std::vector<double>& levels, double startHz,
                                      double binHz, int groupBins,
                                      const std::function<bool()>& pollAbort, bool* aborted);

protected:
    KrDanlTest(Bench* bench, Preferences* prefs, const char* className);

private:
    struct Row;
    struct Band;
    static const Row& rowOf(const char* className);

    double limitAt(double frequencyHz, int bandIndex) const;
    void addReading(QVector<TestPoint>& points, const Reading& reading, double lowHz, double highHz,
                    double limit, double perHzDb);
    // The five-sweep average of the high band and its twelve sub-band readings; false when an
    // abort ended it.
    bool readHighBand(std::vector<Reading>& subBands);

    const Row& row;
};
