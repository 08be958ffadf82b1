#include "FrequencyGrid.h"

#include <algorithm>

namespace xkd {
namespace {

// A run of equally spaced grid frequencies, in MHz.
struct GridRun
{
    int firstMhz;
    int stepMhz;
    int count;
};

FrequencyGrid makeGrid(std::initializer_list<GridRun> runs, std::vector<int> bandEdges)
{
    FrequencyGrid grid;
    for (const GridRun& run : runs) {
        for (int i = 0; i < run.count; ++i)
            grid.frequencies.push_back((run.firstMhz + i * run.stepMhz) * 1e6);
    }
    grid.bandEdges = std::move(bandEdges);
    return grid;
}

} // namespace

const FrequencyGrid& frequencyGrid(bool xkd900)
{
    // These band edges decide how every stored image is read near an edge: keep them as they
    // are, even where an XKD900A edge lies one grid point above its band's switching frequency.
    static const FrequencyGrid xkd80Grid = makeGrid(
        {{50, 10, 21}, {260, 20, 288}}, {3, 6, 13, 25, 43, 55, 93, 118, 153, 183, 227, 258});
    static const FrequencyGrid xkd900Grid =
        makeGrid({{10, 10, 20}, {220, 20, 990}},
                 {7, 11, 18, 27, 45, 57, 95, 120, 155, 185, 229, 260, 310, 410, 710});
    return xkd900 ? xkd900Grid : xkd80Grid;
}

GridPosition gridPosition(const FrequencyGrid& grid, double hz)
{
    const std::vector<double>& f = grid.frequencies;
    const int length = static_cast<int>(f.size());
    int i = 0;
    while (i < length && !(hz < f[i]))
        ++i;

    GridPosition position;
    if (i == 0)
        return position;
    if (i == length) {
        position.index = length - 2;
        position.fraction = 1.0f;
        return position;
    }
    position.index = i - 1;
    position.fraction = static_cast<float>((hz - f[i - 1]) / (f[i] - f[i - 1]));

    const bool atBandEdge = std::find(grid.bandEdges.begin(), grid.bandEdges.end(),
                                      position.index) != grid.bandEdges.end();
    if (atBandEdge && position.fraction > 0.0f) {
        position.index += 1;
        position.fraction -= 1.0f;
    }
    return position;
}

} // namespace xkd
