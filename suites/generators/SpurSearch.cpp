#include "suites/generators/SpurSearch.h"

#include <algorithm>
#include <cmath>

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
    int index = 0;
    double level = levels[0];
    for (int i = 1; i < n; ++i) {
        // A NaN bin never wins; one at the start is overtaken by any number.
        if (levels[size_t(i)] > level || (std::isnan(level) && !std::isnan(levels[size_t(i)]))) {
            level = levels[size_t(i)];
            index = i;
        }
    }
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
    if (lineHz > carrierHz)
        return std::fabs(std::remainder(lineHz, carrierHz)) < kRelatedWithinHz;
    if (lineHz < carrierHz)
        return std::fabs(std::remainder(carrierHz, lineHz)) < kRelatedWithinHz;
    return false;
}

} // namespace SpurSearch
