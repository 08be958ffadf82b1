// What one tracking-generator amplitude class does, as data: the HW380A and HW17A amplitude
// tests are one run (TrackingAmplitudeTest) over these rows. The grid rows are the carriers
// 100 MHz x (row + 1); each row's six points are the multiples of the row's fundamental that
// the analyzer reads, and the power meter then reads the carrier at each level of the row.
#pragma once

#include <vector>

struct TrackingAmplitudePlan
{
    const char* className = nullptr;
    const char* model = nullptr;   // in the description and the prompts
    const char* gridKey = nullptr; // the grid's key in the session file
    int rowCount = 0;
    int harmonicCount = 6;
    std::vector<double> levels;         // dBm, of the regular rows and the low frequencies
    int lastRowLevelCount = 0;          // -30 dBm up in 1 dB steps
    std::vector<double> lowFrequencies; // Hz
    double spec = 2.0;                  // dB
    // The HW380A makes carriers from 4000 MHz from their half and from 7500 MHz from their
    // third; its points name their carrier besides the fundamental.
    bool dividedCarriers = false;
    bool logsTimebaseOffset = false;
    const char* timeWithReceiver = nullptr;
    const char* timeWithoutReceiver = nullptr;

    int levelCount() const { return int(levels.size()); }
    int lastRow() const { return rowCount - 1; }
    double carrierMhz(int row) const { return 100.0 * (row + 1); }
    double fundamentalMhz(int row) const;
    // Levels of a row: the regular levels, or -30 dBm up on the last row.
    int levelsOf(int row) const { return row == lastRow() ? lastRowLevelCount : levelCount(); }
    double levelOf(int row, int index) const;
    // Positions in the result list.
    int gridPoint(int row, int index) const;
    int lowFrequencyPoint(int level, int frequency) const;
    int pointCount() const;
};

// The row of a class; a class without one is a fault of the build (fatal).
const TrackingAmplitudePlan& trackingAmplitudePlan(const char* className);
