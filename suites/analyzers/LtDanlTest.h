// The LT DANL run and report: with the input terminated, the tuning range is swept band by band
// (NoiseBand) at a -70 dBm reference level. A band's broad sweep is cut into groups of bins, each
// group's median bin is kept, and the highest median marks where the band is noisiest; a narrow
// 1 kHz sweep there gives the reading, its median less 30 dB, in dBm/Hz. The LT12's lowest bands
// are read from the highest median itself, per hertz of their resolution, and three of them
// (LT12A: four) share one point. Each reading is judged against its band's limit (strictly
// below). The models differ in their bands, limits and the LT12 thresholds (the class's row).
//
// A band whose sweeps gave no data (no trace, an empty one, no level in it) fails its point with
// the line "No sweep data"; the run goes on.
#pragma once

#include "suites/analyzers/AnalyzerTest.h"

#include <functional>
#include <vector>

class LtDanlTest : public AnalyzerTest
{
    Q_OBJECT

public:
    void run() override;
    void writeReport(ReportDocument* document) override;

    // One band of a run (Hz, dBm/Hz).
    struct NoiseBand
    {
        double start = 0.0;
        double stop = 0.0;
        double limit = 0.0;
    };
    // The class's bands in rising frequency, with the limits of this run (fixed or the file's).
    std::vector<NoiseBand> noiseBands() const;

    // The highest of the group medians of one trace, appended to by each trace of a group of
    // bands: bins in groups of groupBins (the last holds the rest; 0 or fewer: one group), each
    // group's median pair (index count/2 by ascending level), the highest; an earlier one wins a
    // tie. pollAbort is asked before each group; false when it ended the walk.
    struct Median
    {
        double frequency = 0.0;
        double level = 0.0;
        bool found = false;
    };
    static bool addGroupMedians(const std::vector<double>& levels, double startHz, double binHz,
                                int groupBins, const std::function<bool()>& pollAbort,
                                Median& highest);

    // The narrow sweep's window about the highest median p (Hz): 100 kHz, narrowed to stay inside
    // the band; never under 2 kHz, then against the band's edge inside it. The pair centre, span.
    static std::pair<double, double> narrowWindow(const NoiseBand& band, double p);

protected:
    LtDanlTest(Bench* bench, Preferences* prefs, const char* className);

private:
    struct Row;
    static const Row& rowOf(const char* className);

    double limitOf(int index) const;
    // The narrow sweep about p inside the band: its median less 30 dB, or NaN without data.
    double narrowReading(const NoiseBand& band, double p);

    const Row& row;
};
