// The frequency grids of the calibration images, the band edges within them, and where a
// frequency lies on a grid.
#pragma once

#include <vector>

namespace xkd {

// The frequency grid of one model: ascending grid frequencies in Hz and the grid indices that
// end a hardware band.
struct FrequencyGrid
{
    std::vector<double> frequencies;
    std::vector<int> bandEdges;
};

// The grid of the XKD900A or of the XKD80A, built once.
const FrequencyGrid& frequencyGrid(bool xkd900);

// A position on the grid: the lower of the two grid points to interpolate between and the
// fraction of the way to the next one. Just above a band edge the fraction is negative, so the
// value is extrapolated from the two points of the upper band.
struct GridPosition
{
    int index = 0;
    float fraction = 0.0f;
};

GridPosition gridPosition(const FrequencyGrid& grid, double hz);

} // namespace xkd
