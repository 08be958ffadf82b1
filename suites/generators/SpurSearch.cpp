/*
 * Finds the lines of a swept max trace one at a time and judges carriers and harmonics by
 * frequency. Each search blanks the line it found, so repeated calls walk down the lines by level.
 * The functions share no state: the caller hands the last Peak back in, and a search that cannot
 * blank returns it unchanged.
 */
#include "suites/generators/SpurSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SpurSearch {

namespace {

constexpr double kBlankedDb = -200.0;
constexpr double kRelatedWithinHz = 200e3;
constexpr double kBlankingWidthHz = 1e6;

} // namespace

Peak blankingSearch(std::vector<double>& levels, double binSizeHz, Peak previous)
{
    const int n = int(levels.size());
    if (n == 0 || !(binSizeHz > 0.0))
        return previous;
    // A NaN bin never wins; a trace of nothing but NaN peaks at its start with no level.
    int index = 0;
    double level = -std::numeric_limits<double>::infinity();
    const double* bins = levels.data();
    for (int i = 0; i < n; ++i) {
        if (bins[i] > level) {
            level = bins[i];
            index = i;
        }
    }
    // 1 kHz bins give int(1000) / 2 = 500 bins a side. Bins wider than 500 kHz give half 0, so lo
    // equals hi and the search yields `previous`; 600 kHz bins give int(1.67) = 1, then 0.
    const int half = int(kBlankingWidthHz / binSizeHz) / 2;
    const int lo = std::clamp(index - half, 0, n - 1);
    const int hi = std::clamp(index + half, 0, n - 1);
    if (hi - lo < 1)
        return previous;
    std::fill(levels.begin() + lo, levels.begin() + hi + 1, kBlankedDb);
    return {index, level};
}

double binFrequency(int index, double binSizeHz, double startFrequencyHz)
{
    return index * binSizeHz + startFrequencyHz;
}

double carrierToleranceHz(double testFrequencyHz)
{
    return std::max(5.0 * testFrequencyHz / 1e6, 20e3);
}

bool carrierOnFrequency(double foundHz, double testFrequencyHz)
{
    return std::fabs(foundHz - testFrequencyHz) <= carrierToleranceHz(testFrequencyHz);
}

bool harmonicallyRelated(double lineHz, double carrierHz)
{
    // remainder measures the distance to the nearest whole multiple. A 3.0001 GHz line on a 1 GHz
    // carrier is 100 kHz off and counts as related. Equal frequencies count as unrelated.
    if (lineHz > carrierHz)
        return std::fabs(std::remainder(lineHz, carrierHz)) < kRelatedWithinHz;
    if (lineHz < carrierHz)
        return std::fabs(std::remainder(carrierHz, lineHz)) < kRelatedWithinHz;
    return false;
}

} // namespace SpurSearch
