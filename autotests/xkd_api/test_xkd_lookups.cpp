// The calibration look-ups of the generator library: grid and temperature positions, adjust
// mode, the timebase DAC history, level, DC offset and IF responses.
#include "CalTables.h"
#include "DefaultCalImage.h"
#include "FrequencyGrid.h"
#include "GainSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using xkd::CalTables;

// Type codes for setDeviceType: 0 selects the XKD80 image and grid, 1 the XKD900 ones.
constexpr int xkd80Type = 0;
constexpr int xkd900Type = 1;

// Runs fill on the image of the tables' own model.
template <class Fill> void editImage(CalTables& tables, Fill fill)
{
    // fill is a generic lambda, so one body serves both image types, but only the current model's
    // image is edited.
    if (tables.isXkd900())
        fill(tables.xkd900Image());
    else
        fill(tables.xkd80Image());
}

void setTemperatures(CalTables& tables, std::initializer_list<float> values)
{
    // Only as many leading temperatures as are given get overwritten.
    editImage(tables,
              [&](auto& image) { std::copy(values.begin(), values.end(), image.temperatures); });
}

TEST(XkdGrids, GridsAndBandEdgesAreTheStoredImagesOnes)
{
    const struct
    {
        bool xkd900;
        int index;
        double mhz;
    } points[] = {
        {false, 0, 50}, {false, 20, 250}, {false, 21, 260}, {false, 308, 6000},
        {true, 0, 10},  {true, 19, 200},  {true, 20, 220},  {true, 1009, 20000},
    };
    // The XKD80 grid steps 10 MHz from 50 to 250 MHz (indices 0..20), then 20 MHz up to 6000 MHz.
    // The XKD900 grid steps 10 MHz from 10 to 200 MHz, then 20 MHz from 220 MHz.
    for (const auto& p : points)
        EXPECT_DOUBLE_EQ(xkd::frequencyGrid(p.xkd900).frequencies.at(p.index), p.mhz * 1e6);
    EXPECT_EQ(xkd::frequencyGrid(false).frequencies.size(), 309u);
    EXPECT_EQ(xkd::frequencyGrid(true).frequencies.size(), 1010u);

    // The XKD900A edges from 11 on lie one grid point above the front end's band switch
    // (11 is 120 MHz, the switch is at 110 MHz); stored images are read with them as they are.
    EXPECT_EQ(xkd::frequencyGrid(false).bandEdges,
              (std::vector<int>{3, 6, 13, 25, 43, 55, 93, 118, 153, 183, 227, 258}));
    EXPECT_EQ(
        xkd::frequencyGrid(true).bandEdges,
        (std::vector<int>{7, 11, 18, 27, 45, 57, 95, 120, 155, 185, 229, 260, 310, 410, 710}));
}

TEST(XkdGrids, FrequencyPositionsFollowTheGridAndTheBandEdges)
{
    const struct
    {
        int type;
        double mhz;
        int index;
        float fraction;
    } cases[] = {
        {xkd80Type, 80, 3, 0.0f},  // exact grid point on a band edge
        {xkd80Type, 85, 4, -0.5f}, // just above an edge: the upper band's points
        {xkd80Type, 75, 2, 0.5f},        {xkd80Type, 5990, 307, 0.5f},
        {xkd80Type, 6000, 307, 1.0f},                                 // last point
        {xkd80Type, 7000, 307, 1.0f},                                 // above the grid
        {xkd80Type, 30, 0, 0.0f},                                     // below the grid
        {xkd80Type, 255, 20, 0.5f},                                   // where the grid step widens
        {xkd900Type, 5, 0, 0.0f},        {xkd900Type, 115, 10, 0.5f}, // not an edge
        {xkd900Type, 125, 12, -0.5f},                                 // above edge 11
        {xkd900Type, 19990, 1008, 0.5f},
    };
    CalTables tables;
    // index is the lower point of the interpolated pair, and fraction is measured from that point.
    // Just above an edge point the pair starts one point higher. So 85 MHz on the XKD80 grid uses
    // points 4 (90 MHz) and 5 (100 MHz) with fraction (85-90)/10 = -0.5 rather than crossing the
    // edge. Outside the grid the fraction clamps to 0 or 1 of the end pair.
    for (const auto& c : cases) {
        tables.setDeviceType(c.type);
        tables.setFrequency(c.mhz * 1e6);
        EXPECT_EQ(tables.gridPosition().index, c.index) << c.mhz << " MHz";
        EXPECT_FLOAT_EQ(tables.gridPosition().fraction, c.fraction) << c.mhz << " MHz";
    }
}

TEST(XkdTemperature, BlocksComeFromTheFirstFiveTemperatures)
{
    const struct
    {
        float t;
        int block;
        float fraction;
    } cases[] = {
        {-20.0f, 0, 0.0f}, {-10.0f, 0, 0.0f}, {5.0f, 1, 0.5f},   {30.0f, 3, 1.0f / 3.0f},
        {40.0f, 4, 1.0f},  {50.0f, 4, 1.0f},  {100.0f, 4, 1.0f},
    };
    CalTables tables;
    // Six temperatures are stored, but only the first five bound the blocks. -20 clamps to block
    // 0; 5 is halfway from 0 to 10 (block 1, 0.5); 30 is a third of the way from 25 to 40 (block
    // 3). Readings of 40 or above give block 4 with fraction 1.
    setTemperatures(tables, {-10, 0, 10, 25, 40, 55});
    for (const auto& c : cases) {
        tables.setTemperature(c.t);
        EXPECT_EQ(tables.temperaturePosition().block, c.block) << c.t;
        EXPECT_FLOAT_EQ(tables.temperaturePosition().fraction, c.fraction) << c.t;
    }
}

TEST(XkdTemperature, AdjustModePinsABlockUntilReleased)
{
    const struct
    {
        int block;
        XkdStatus status;
        int pinnedBlock;
        float fraction;
    } cases[] = {
        {-1, xkdSettingsAdjusted, 0, 0.0f}, {0, xkdNoError, 0, 0.0f},
        {4, xkdNoError, 4, 0.0f},           {5, xkdNoError, 4, 1.0f},
        {6, xkdSettingsAdjusted, 4, 1.0f},
    };
    // Pinning block b gives block b with fraction 0, except that b = 5 gives block 4 with fraction
    // 1. Blocks -1 and 6 are clamped to 0 and 5 and return xkdSettingsAdjusted rather than an
    // error.
    CalTables tables;
    setTemperatures(tables, {-10, 0, 10, 25, 40, 55});
    for (const auto& c : cases) {
        // Each case starts from a 5 degree reading, so a pinned position can be told apart from
        // that reading's own block 1.
        tables.setTemperature(5.0f);
        EXPECT_EQ(tables.setAdjustMode(true, c.block), c.status) << c.block;
        tables.setTemperature(30.0f); // readings while pinned do not move the block
        EXPECT_EQ(tables.temperaturePosition().block, c.pinnedBlock) << c.block;
        EXPECT_FLOAT_EQ(tables.temperaturePosition().fraction, c.fraction) << c.block;

        EXPECT_EQ(tables.setAdjustMode(false, 0), xkdNoError);
        // Releasing recomputes the position from the last reading, 30 degrees, which is block 3.
        EXPECT_EQ(tables.temperaturePosition().block, 3) << "released to the last reading";
    }
}

TEST(XkdTimebaseDac, TheCalibratedWordIsTheLastUsedHistoryEntry)
{
    const struct
    {
        const char* history;
        int used; // entries 0..used-1 hold 30000 + 50 x index; -1 keeps the default image
        uint16_t word;
        int available;
    } cases[] = {
        {"empty", 0, 42000, 512},
        {"default", -1, 42654, 511},
        {"four entries", 4, 30150, 508},
        {"full", 512, 30000 + 50 * 511, 0},
    };
    // The history has 512 entries, and 0xFFFF marks a free one. The word is the last used entry,
    // and the available writes are the free entries. An empty history gives 42000; the default
    // image's single entry gives 42654 with 511 free; four entries give 30000 + 50 x 3 = 30150.
    for (int type : {xkd80Type, xkd900Type}) {
        for (const auto& c : cases) {
            CalTables tables;
            tables.setDeviceType(type);
            if (c.used >= 0) {
                editImage(tables, [&](auto& image) {
                    for (int i = 0; i < 512; ++i)
                        image.dacHistory[i] = i < c.used ? uint16_t(30000 + 50 * i) : 0xFFFF;
                });
            }
            EXPECT_EQ(tables.currentTimebaseDac(), c.word) << c.history << " type " << type;
            EXPECT_EQ(tables.availableDacWrites(), c.available) << c.history << " type " << type;
        }
    }
}

TEST(XkdTimebaseDac, OnlyTheModelsOwnImageIsRead)
{
    // Both images live side by side in one CalTables. The XKD80 history is emptied and the XKD900
    // header edited, so each read shows which image it came from.
    CalTables tables;
    std::fill(std::begin(tables.xkd80Image().dacHistory), std::end(tables.xkd80Image().dacHistory),
              0xFFFF);
    tables.xkd900Image().dacStepsPerPpm = 0xF000; // a signed value
    tables.xkd900Image().calDate = -2;

    tables.setDeviceType(xkd900Type);
    EXPECT_EQ(tables.currentTimebaseDac(), 42654);
    // 0xF000 read as a signed 16-bit value is -4096.
    EXPECT_EQ(tables.dacStepsPerPpm(), -4096);
    EXPECT_EQ(tables.calDate(), -2);

    tables.setDeviceType(xkd80Type);
    // The emptied XKD80 history falls back to 42000, and its untouched default header gives 4196
    // steps per ppm and a zero date.
    EXPECT_EQ(tables.currentTimebaseDac(), 42000);
    EXPECT_EQ(tables.dacStepsPerPpm(), 4196);
    EXPECT_EQ(tables.calDate(), 0);
}

TEST(XkdLevels, GainStepsRunFromStrongestToWeakest)
{
    const struct
    {
        int step;
        int gain;
        int attenuator;
        double scale;
    } cases[] = {
        {0, 2, 0, 0.9},  {1, 2, 0, 0.7},   {2, 2, 0, 0.5},  {3, 2, 1, 0.5},   {13, 2, 11, 0.5},
        {14, 1, 1, 0.5}, {24, 1, 11, 0.5}, {25, 0, 1, 0.5}, {39, 0, 15, 0.5},
    };
    // Steps 0-2 use gain 2 unattenuated at scales 0.9, 0.7 and 0.5. Then gains 2, 1 and 0 each run
    // the attenuator up from 1 at scale 0.5, for 11, 11 and 15 steps. That makes 40 steps, ending
    // at step 39 with gain 0 and attenuator 15.
    for (const auto& c : cases) {
        const xkd::GainStep& step = xkd::gainSteps().at(c.step);
        EXPECT_EQ(step.gainIndex, c.gain) << c.step;
        EXPECT_EQ(step.attenuatorStep, c.attenuator) << c.step;
        EXPECT_DOUBLE_EQ(step.scale, c.scale) << c.step;
    }
}

TEST(XkdLevels, TheDefaultImagePicksTheStrongestStepAboveZeroDbm)
{
    const struct
    {
        double dBm;
        int gain;
        int attenuator;
        double scale;
    } cases[] = {
        {5.0, 2, 0, 1.0}, // 0.9 x 10^(5/20) clipped
        {0.5, 2, 0, 0.9 * std::pow(10.0, 0.5 / 20)},
        {0.0, 0, 15, 0.5},
        {-10.0, 0, 15, 0.5 * std::pow(10.0, -10.0 / 20)},
        {-120.0, 0, 15, 0.5e-6},
    };
    // Default levels are 0 dBm for every step. Any request at or below 0 dBm is reached by the
    // weakest step 39, and anything above it picks step 0. The scale is the step's scale times
    // 10^(dBm/20), clipped to 1: 5 dBm gives 0.9 x 1.78, clipped to 1.0.
    for (int type : {xkd80Type, xkd900Type}) {
        CalTables tables;
        tables.setDeviceType(type);
        tables.setFrequency(1e9);
        for (const auto& c : cases) {
            const xkd::LevelSetting level = tables.lookupLevel(c.dBm);
            EXPECT_EQ(level.gainIndex, c.gain) << c.dBm;
            EXPECT_EQ(level.attenuatorStep, c.attenuator) << c.dBm;
            EXPECT_NEAR(level.scale, c.scale, 1e-12) << c.dBm;
        }
    }
}

// An image whose cells are linear in block, grid point and last index: every interpolation of
// it must give the same linear function at the fractional position, so a swapped index or a
// fraction applied to the wrong axis shows.
float levelOf(double b, double p, double s)
{
    // Each step is 2.5 dB weaker than the one before, which the step choice in the linear look-up
    // test relies on.
    return float(5.0 + 0.5 * b + 0.01 * p - 2.5 * s);
}
float flatnessOf(double b, double p, double k)
{
    return float(2.0 + 0.25 * b + 0.001 * p + 0.03 * k);
}
float iqGainOf(double b, double p, double k)
{
    return float(1.0 + 0.1 * b + 0.0005 * p + 0.02 * k);
}
float iqPhaseOf(double b, double p, double k)
{
    return float(-0.3 + 0.05 * b - 0.0002 * p + 0.01 * k);
}
float dcIOf(double b, double p)
{
    return float(10.7 + 3.0 * b - 0.05 * p);
}
float dcQOf(double b, double p)
{
    return float(-(7.9 + 2.0 * b + 0.01 * p));
}

template <class Image> void fillLinear(Image& image)
{
    // Same temperatures as the temperature tests, so the blocks and fractions listed there apply
    // here.
    const float temperatures[] = {-10, 0, 10, 25, 40, 55};
    std::copy(std::begin(temperatures), std::end(temperatures), image.temperatures);
    for (int b = 0; b < Image::temperatureBlocks; ++b) {
        for (int p = 0; p < Image::gridPoints; ++p) {
            for (int s = 0; s < Image::gainSteps; ++s)
                image.levelTable[b][p][s] = levelOf(b, p, s);
            for (int k = 0; k < Image::offsetPoints; ++k) {
                image.flatnessTable[b][p][k] = flatnessOf(b, p, k);
                image.iqGainTable[b][p][k] = iqGainOf(b, p, k);
                image.iqPhaseTable[b][p][k] = iqPhaseOf(b, p, k);
            }
            image.dcOffsetTable[b][p][0] = dcIOf(b, p);
            image.dcOffsetTable[b][p][1] = dcQOf(b, p);
        }
    }
}

TEST(XkdLinearImage, EveryLookUpReturnsTheFunctionAtItsPosition)
{
    const struct
    {
        int type;
        double mhz;
        float temperature;
        int block; // block and fraction the temperature gives
        double blockFraction;
        int index; // grid index and fraction the frequency gives
        double fraction;
        int dcBlock; // nearest block and grid point
        int dcPoint;
    } cases[] = {
        {xkd80Type, 85, 30.0f, 3, 1.0 / 3, 4, -0.5, 3, 4}, // negative fraction above an edge
        {xkd80Type, 1234, 47.5f, 4, 1.0, 69, 0.7, 5, 70},  // past the fifth temperature
        {xkd900Type, 125, 5.0f, 1, 0.5, 12, -0.5, 2, 12},
        {xkd900Type, 19999, -20.0f, 0, 0.0, 1008, 0.95, 0, 1009},
    };
    // Offsets beyond ±25 MHz exercise the clamp to the offset grid, and those beyond ±16 MHz the
    // flatness limit.
    const double offsets[] = {-26e6, -20e6, -3.3e6, 0.0, 7.3e6, 16e6, 24.9e6, 30e6};

    for (const auto& c : cases) {
        CalTables tables;
        tables.setDeviceType(c.type);
        editImage(tables, [](auto& image) { fillLinear(image); });
        tables.setTemperature(c.temperature);
        tables.setFrequency(c.mhz * 1e6);
        SCOPED_TRACE(testing::Message() << c.mhz << " MHz at " << c.temperature << " C");
        const double block = c.block + c.blockFraction;
        const double point = c.index + c.fraction;

        for (double d : offsets) {
            // Offset grid position, limited to the grid; the flatness only within +-16 MHz.
            const double k = std::clamp((d + 25e6) / 1.5625e6, 0.0, 32.0);
            // Flatness limits its offset to ±16 MHz first, so 24.9 MHz reads as 16 MHz, at grid
            // position 41 / 1.5625 = 26.24.
            const double kFlat = (std::clamp(d, -16e6, 16e6) + 25e6) / 1.5625e6;
            EXPECT_NEAR(tables.flatnessAtOffset(d), flatnessOf(block, point, kFlat), 1e-4) << d;
            EXPECT_NEAR(tables.iqGainAtOffset(d), iqGainOf(block, point, k), 1e-4) << d;
            EXPECT_NEAR(tables.iqPhaseAtOffset(d), iqPhaseOf(block, point, k), 1e-4) << d;
        }

        // The weakest step whose level at the block and grid index reaches the request; its
        // level interpolated over frequency only.
        for (double dBm : {-40.3, -7.0, 12.0, -200.0}) {
            // The level falls 2.5 dB per step, so this is the highest step whose level at the
            // integer block and index still reaches dBm. In the first case levelOf(3, 4, 0) =
            // 6.54, and -7 dBm gives floor(13.54 / 2.5) = step 5.
            const int weakest = int(std::floor((levelOf(c.block, c.index, 0) - dBm) / 2.5));
            const int step = weakest < 1 ? 0 : std::min(weakest, 39);
            const xkd::GainStep& gain = xkd::gainSteps()[step];
            // Uses the integer block but the fractional grid point, as the level is interpolated
            // over frequency only.
            const double calibrated = levelOf(c.block, point, step);
            // The step's own scale corrects the remaining difference between request and
            // calibrated level and is clipped to [0, 1].
            const double scale =
                std::clamp(gain.scale * std::pow(10.0, (dBm - calibrated) / 20.0), 0.0, 1.0);
            const xkd::LevelSetting level = tables.lookupLevel(dBm);
            EXPECT_EQ(level.gainIndex, gain.gainIndex) << dBm;
            EXPECT_EQ(level.attenuatorStep, gain.attenuatorStep) << dBm;
            EXPECT_NEAR(level.scale, scale, 1e-5) << dBm;
        }

        // Truncated towards zero, not rounded down.
        const xkd::DcOffsets dc = tables.calibratedDcOffsets();
        // DC offsets take the nearest block and grid point with no interpolation. 47.5 degrees
        // (block 4, fraction 1) gives block 5, and 1234 MHz (index 69, fraction 0.7) gives point
        // 70.
        EXPECT_EQ(dc.i, int(std::trunc(dcIOf(c.dcBlock, c.dcPoint))));
        // Q values are negative, so truncation moves them up: dcQOf(0, 1009) = -17.99 gives -17,
        // not -18.
        EXPECT_EQ(dc.q, int(std::trunc(dcQOf(c.dcBlock, c.dcPoint))));
    }
}

TEST(XkdUnusableCells, ReadAsTheDefaultImage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float stored;
        float level, flatness, iqGain, iqPhase, dc;
    } cases[] = {
        {nan, 0, 1, 1, 0, 0},
        {inf, 0, 1, 1, 0, 0},
        {-inf, 0, 1, 1, 0, 0},
        {0.0f, 0, 1, 1, 0, 0},
        {-0.5f, -0.5f, 1, 1, -0.5f, -0.5f},
        {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f},
    };
    // NaN, infinities and 0 read as each table's default: level 0, flatness and I/Q gain 1, phase
    // and DC 0. A negative value is kept, except in flatness and I/Q gain, which read 1.
    for (const auto& c : cases) {
        CalTables tables;
        // The same cell is set in every table, and the cell readers return the value after any
        // substitution.
        tables.xkd80Image().levelTable[2][7][5] = c.stored;
        tables.xkd80Image().flatnessTable[2][7][5] = c.stored;
        tables.xkd80Image().iqGainTable[2][7][5] = c.stored;
        tables.xkd80Image().iqPhaseTable[2][7][5] = c.stored;
        tables.xkd80Image().dcOffsetTable[2][7][1] = c.stored;
        EXPECT_EQ(tables.levelCell(2, 7, 5), c.level) << c.stored;
        EXPECT_EQ(tables.flatnessCell(2, 7, 5), c.flatness) << c.stored;
        EXPECT_EQ(tables.iqGainCell(2, 7, 5), c.iqGain) << c.stored;
        EXPECT_EQ(tables.iqPhaseCell(2, 7, 5), c.iqPhase) << c.stored;
        EXPECT_EQ(tables.dcOffsetCell(2, 7, 1), c.dc) << c.stored;
    }
}

TEST(XkdUnusableCells, NoLookUpGivesWhatTheCorrectionCannotTake)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CalTables tables;
    Xkd80CalData& image = tables.xkd80Image();
    // Unreadable temperatures count as 0 degrees, so 5 degrees lies above all of them.
    std::fill(std::begin(image.temperatures), std::end(image.temperatures), nan);
    // Just above the 80 MHz edge the value is extrapolated from points 4 and 5: 1.5 x 0.2 -
    // 0.5 x 1.0 would be a negative flatness and I/Q gain.
    for (int b = 0; b < 6; ++b) {
        for (int k = 0; k < 33; ++k) {
            image.flatnessTable[b][4][k] = image.iqGainTable[b][4][k] = 0.2f;
            image.iqPhaseTable[b][4][k] = nan;
        }
        // These DC cells lie far outside the 16-bit range, and the offsets must saturate at 32767
        // and -32768.
        image.dcOffsetTable[b][4][0] = 1e30f;
        image.dcOffsetTable[b][4][1] = -1e30f;
        // An infinite level at step 0 must not push the scale out of [0, 1].
        image.levelTable[b][4][0] = std::numeric_limits<float>::infinity();
    }
    tables.setTemperature(5.0f);
    // With every temperature counting as 0, 5 degrees is at or above the fifth, so the block is 4
    // as in the temperature tests.
    EXPECT_EQ(tables.temperaturePosition().block, 4);
    tables.setFrequency(85e6);

    for (double d : {-5e6, 0.0, 5e6}) {
        // The negative extrapolated flatness and I/Q gain read as 1, and the NaN phase as 0, the
        // same defaults as for an unusable cell.
        EXPECT_EQ(tables.flatnessAtOffset(d), 1.0f) << d;
        EXPECT_EQ(tables.iqGainAtOffset(d), 1.0f) << d;
        EXPECT_EQ(tables.iqPhaseAtOffset(d), 0.0f) << d;
    }
    EXPECT_EQ(tables.calibratedDcOffsets().i, 32767);
    EXPECT_EQ(tables.calibratedDcOffsets().q, -32768);
    const xkd::LevelSetting level = tables.lookupLevel(5.0);
    EXPECT_TRUE(level.scale >= 0.0 && level.scale <= 1.0);
}

} // namespace
