// The searches of the YLM700 source-spectrum tests on a swept max trace: the peak search that
// blanks what it found, so that the next search finds the next line, and the rule by which a
// line counts as a harmonic or sub-harmonic of the carrier. Pure functions.
#pragma once

#include <vector>

namespace SpurSearch {

// Where a search left off: the bin and level of the last line found.
struct Peak
{
    int index = 0;
    double level = -1000.0;
};

// One search on the trace: the first bin of its highest level; half a megahertz of bins on
// either side of it (clamped to the trace) are set to -200 dB. When that span is less than one
// bin wide, nothing is blanked and the search yields `previous`. An empty trace yields
// `previous` and is never read.
Peak blankingSearch(std::vector<double>& levels, double binSizeHz, Peak previous);

// The frequency of a bin.
double binFrequency(int index, double binSizeHz, double startFrequencyHz);

// How far the carrier may lie from the test frequency: 5 ppm of it, at least 20 kHz.
double carrierToleranceHz(double testFrequencyHz);
// Whether a carrier found there is the test frequency's: no farther off than the tolerance.
bool carrierOnFrequency(double foundHz, double testFrequencyHz);

// A line within 200 kHz of a whole multiple of the carrier, or of which the carrier lies within
// 200 kHz of a whole multiple.
bool harmonicallyRelated(double lineHz, double carrierHz);

// The most searches for a spur that is not harmonically related.
constexpr int kMaxSpurSearches = 1000;

} // namespace SpurSearch
