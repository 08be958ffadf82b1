/*
 * Holds the calibration image and the current operating point: a temperature block with a fraction
 * toward the next block, and a frequency grid index with a fraction toward the next point. Level,
 * DC-offset and per-offset flatness and IQ lookups interpolate or round across these positions.
 * setDeviceType, setTemperature (or setAdjustMode) and setFrequency must set the position before a
 * lookup is made. The cell readers clamp every index and replace out-of-range values, so a corrupt
 * image gives neutral results instead of NaN.
 */
#include "CalTables.h"

#include "DefaultCalImage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace xkd {
namespace {

constexpr int lastBlock = 5;
constexpr int lastInterpolatedBlock = 4;
// The offset grid has 33 cells from -25 MHz to +25 MHz (-25e6 + 32 × 1.5625e6 = 25e6).
constexpr double offsetGridStart = -25e6;
constexpr double offsetGridStep = 1.5625e6;
constexpr int lastOffsetInterval = 31;
constexpr double flatnessOffsetLimit = 16e6;

template <class T> T blend(T a, T b, T t)
{
    // Returning the exact endpoint means an infinite value in the unused cell cannot turn the
    // result into NaN, as 0 × inf would.
    if (t == T(0))
        return a;
    if (t == T(1))
        return b;
    return (T(1) - t) * a + t * b;
}

// A cell of a [block][point][index] table, every index clamped to the table.
template <class Table> float cellOf(const Table& table, int block, int point, int index)
{
    constexpr int blocks = static_cast<int>(std::extent<Table, 0>::value);
    constexpr int points = static_cast<int>(std::extent<Table, 1>::value);
    constexpr int width = static_cast<int>(std::extent<Table, 2>::value);
    // Clamping lets callers ask for point+1 or block+1 at the last entry; they then read the last
    // entry again.
    return table[std::clamp(block, 0, blocks - 1)][std::clamp(point, 0, points - 1)]
                [std::clamp(index, 0, width - 1)];
}

// What the correction filters and the level maths can take: a finite value, and for a gain or
// flatness also one above zero. Anything else reads as the default image's value.
float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

float positiveOr(float value, float fallback)
{
    return (std::isfinite(value) && value > 0.0f) ? value : fallback;
}

int16_t truncateToSample(float value)
{
    const float limited = std::clamp(value, static_cast<float>(std::numeric_limits<int16_t>::min()),
                                     static_cast<float>(std::numeric_limits<int16_t>::max()));
    return static_cast<int16_t>(limited);
}

} // namespace

// Starts on the XKD80A frequency grid until setDeviceType picks a model.
CalTables::CalTables() : m_gainSteps(&gainSteps()), m_grid(&frequencyGrid(false)) {}

template <class Image> Image& CalTables::image(std::unique_ptr<Image>& held)
{
    if (!held) {
        // Not value-initialised: the defaults fill every byte.
        held.reset(new Image);
        fillDefaultImage(*held);
    }
    return *held;
}

template Xkd80CalData& CalTables::image(std::unique_ptr<Xkd80CalData>&);
template Xkd900CalData& CalTables::image(std::unique_ptr<Xkd900CalData>&);

void CalTables::setDeviceType(int type)
{
    // Type 1 selects the XKD900A; every other value selects the XKD80A.
    m_isXkd900 = (type == 1);
    m_grid = &frequencyGrid(m_isXkd900);
}

void CalTables::setTemperature(float degreesC)
{
    m_temperature = degreesC;
    updateTemperature();
}

void CalTables::updateTemperature()
{
    // In adjust mode the block stays where setAdjustMode pinned it; the stored temperature takes
    // effect when adjust mode ends.
    if (m_adjustMode)
        return;
    const float* stored =
        readImage([](const auto& image) -> const float* { return image.temperatures; });
    float temperatures[lastBlock + 1];
    for (int i = 0; i <= lastBlock; ++i)
        temperatures[i] = finiteOr(stored[i], 0.0f);

    // The sixth block is only ever reached as the far end of the fifth.
    int c = 0;
    // With stored temperatures 0, 10, 20, 30, 40, 50 and a reading of 25, c stops at 3, giving
    // block 2 and fraction 0.5. A reading of 45, or NaN, runs c to 5, giving block 4 and fraction
    // 1, that is block 5 in full.
    while (c <= lastInterpolatedBlock && !(m_temperature < temperatures[c]))
        ++c;
    if (c == 0) {
        m_block = 0;
        m_blockFraction = 0.0f;
    } else if (c > lastInterpolatedBlock) {
        m_block = lastInterpolatedBlock;
        m_blockFraction = 1.0f;
    } else {
        m_block = c - 1;
        m_blockFraction =
            (m_temperature - temperatures[c - 1]) / (temperatures[c] - temperatures[c - 1]);
    }
}

XkdStatus CalTables::setAdjustMode(bool on, int block)
{
    m_adjustMode = on;
    if (!on) {
        updateTemperature();
        return xkdNoError;
    }
    // Block 5 maps to block 4 with fraction 1; blocks above 5 or below 0 are clamped and return
    // xkdSettingsAdjusted.
    if (block >= lastBlock) {
        m_block = lastInterpolatedBlock;
        m_blockFraction = 1.0f;
        return block > lastBlock ? xkdSettingsAdjusted : xkdNoError;
    }
    m_block = std::max(block, 0);
    m_blockFraction = 0.0f;
    return block < 0 ? xkdSettingsAdjusted : xkdNoError;
}

void CalTables::setFrequency(double hz)
{
    const GridPosition position = xkd::gridPosition(*m_grid, hz);
    m_gridIndex = position.index;
    m_gridFraction = position.fraction;
}

LevelSetting CalTables::lookupLevel(double dBm) const
{
    // The weakest step whose calibrated level still reaches the request; the strongest when
    // none of the others does.
    int step = 0;
    // The step is chosen from the lower grid point only. For example, if the calibrated level is
    // -10 dBm and -16 dBm is requested, the scale is gain.scale × 10^(-0.3), about 0.5 ×
    // gain.scale. A request above the calibrated level clamps the scale to 1, and NaN gives 0.
    for (int s = gainStepCount - 1; s >= 1; --s) {
        if (levelCell(m_block, m_gridIndex, s) >= dBm) {
            step = s;
            break;
        }
    }
    const double level = blend<double>(levelCell(m_block, m_gridIndex, step),
                                       levelCell(m_block, m_gridIndex + 1, step), m_gridFraction);
    const GainStep& gain = (*m_gainSteps)[step];
    const double scale = gain.scale * std::pow(10.0, (dBm - level) / 20.0);
    return {gain.gainIndex, gain.attenuatorStep,
            std::isnan(scale) ? 0.0 : std::clamp(scale, 0.0, 1.0)};
}

DcOffsets CalTables::calibratedDcOffsets() const
{
    // Instead of interpolating, this takes the nearest point and the nearest block; a fraction of
    // exactly 0.5 rounds up.
    const int point = m_gridIndex + (m_gridFraction >= 0.5f ? 1 : 0);
    const int block = m_block + (m_blockFraction >= 0.5f ? 1 : 0);
    return {truncateToSample(dcOffsetCell(block, point, 0)),
            truncateToSample(dcOffsetCell(block, point, 1))};
}

float CalTables::flatnessAtOffset(double offsetHz) const
{
    return offsetResponse(OffsetTable::Flatness, offsetHz);
}

float CalTables::iqGainAtOffset(double offsetHz) const
{
    return offsetResponse(OffsetTable::IqGain, offsetHz);
}

float CalTables::iqPhaseAtOffset(double offsetHz) const
{
    return offsetResponse(OffsetTable::IqPhase, offsetHz);
}

float CalTables::offsetResponse(OffsetTable table, double offsetHz) const
{
    // The flatness is read within +-16 MHz only: its outer cells are never used.
    const double d = (table == OffsetTable::Flatness)
                         ? std::clamp(offsetHz, -flatnessOffsetLimit, flatnessOffsetLimit)
                         : offsetHz;
    // For example, an offset of 0 gives p = 16 (k 16, fraction 0), and 3 MHz gives p = 17.92 (k
    // 17, fraction 0.92). A p of 32 or more uses the last interval at fraction 1.
    const double p = (d - offsetGridStart) / offsetGridStep;
    int k = 0;
    float offsetFraction = 0.0f;
    if (p >= lastOffsetInterval + 1) {
        k = lastOffsetInterval;
        offsetFraction = 1.0f;
    } else if (p >= 0.0) { // also keeps a position that is not a number at the first cell
        k = static_cast<int>(p);
        offsetFraction = static_cast<float>(p - k);
    }

    // Interpolation runs first along the offset, then between the two frequency points, then
    // between the two temperature blocks.
    float atBlock[2];
    for (int b = 0; b < 2; ++b) {
        float atPoint[2];
        for (int f = 0; f < 2; ++f) {
            const int block = m_block + b;
            const int point = m_gridIndex + f;
            atPoint[f] = blend(offsetCell(table, block, point, k),
                               offsetCell(table, block, point, k + 1), offsetFraction);
        }
        atBlock[b] = blend(atPoint[0], atPoint[1], m_gridFraction);
    }
    const float value = blend(atBlock[0], atBlock[1], m_blockFraction);
    // Extrapolating past a band edge can leave the range of even a clean table.
    return table == OffsetTable::IqPhase ? finiteOr(value, 0.0f) : positiveOr(value, 1.0f);
}

float CalTables::offsetCell(OffsetTable table, int block, int point, int offset) const
{
    switch (table) {
    case OffsetTable::Flatness:
        return flatnessCell(block, point, offset);
    case OffsetTable::IqGain:
        return iqGainCell(block, point, offset);
    case OffsetTable::IqPhase:
        break;
    }
    // IqPhase leaves the switch and reads the phase table here.
    return iqPhaseCell(block, point, offset);
}

uint16_t CalTables::currentTimebaseDac() const
{
    return readImage([](const auto& image) -> uint16_t {
        const auto& history = image.dacHistory;
        const int entries = static_cast<int>(std::extent<decltype(image.dacHistory)>::value);
        // The value before the first free entry is the current trim, so [a, b, free, …] gives b. A
        // free first entry gives the empty-history default, and a full history gives its last
        // entry.
        for (int i = 0; i < entries; ++i) {
            if (history[i] == freeDacEntry)
                return i == 0 ? emptyHistoryTimebaseDac : history[i - 1];
        }
        return history[entries - 1];
    });
}

int CalTables::availableDacWrites() const
{
    return readImage([](const auto& image) {
        // Each free entry counts as one remaining trim write.
        return static_cast<int>(
            std::count(std::begin(image.dacHistory), std::end(image.dacHistory), freeDacEntry));
    });
}

int CalTables::dacStepsPerPpm() const
{
    return readImage([](const auto& image) {
        // The stored field is narrowed to a signed 16-bit value before being widened to int.
        return static_cast<int>(static_cast<int16_t>(image.dacStepsPerPpm));
    });
}

int32_t CalTables::calDate() const
{
    return readImage([](const auto& image) { return image.calDate; });
}

template <class Pick> float CalTables::readCell(Pick pick, int block, int point, int index) const
{
    // readImage dispatches on the model's image type, and pick chooses the table within it.
    return readImage([&](const auto& image) { return cellOf(pick(image), block, point, index); });
}

float CalTables::levelCell(int block, int point, int step) const
{
    const float cell = readCell(
        [](const auto& image) -> const auto& { return image.levelTable; }, block, point, step);
    // A non-finite level reads as 0; a gain or flatness that is non-finite or not above zero reads
    // as 1, and a non-finite phase or DC offset reads as 0.
    return finiteOr(cell, 0.0f);
}

float CalTables::flatnessCell(int block, int point, int offset) const
{
    const float cell = readCell(
        [](const auto& image) -> const auto& { return image.flatnessTable; }, block, point, offset);
    return positiveOr(cell, 1.0f);
}

float CalTables::iqGainCell(int block, int point, int offset) const
{
    const float cell = readCell(
        [](const auto& image) -> const auto& { return image.iqGainTable; }, block, point, offset);
    return positiveOr(cell, 1.0f);
}

float CalTables::iqPhaseCell(int block, int point, int offset) const
{
    const float cell = readCell(
        [](const auto& image) -> const auto& { return image.iqPhaseTable; }, block, point, offset);
    return finiteOr(cell, 0.0f);
}

float CalTables::dcOffsetCell(int block, int point, int component) const
{
    const float cell = readCell(
        [](const auto& image) -> const auto& { return image.dcOffsetTable; }, block, point,
        component);
    return finiteOr(cell, 0.0f);
}

} // namespace xkd
