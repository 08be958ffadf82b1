// The calibration images of one generator and the look-ups that turn a frequency, level and
// temperature into front-end settings, digital scale, DC offsets and the IF responses.
#pragma once

#include "CorrectionDesign.h"
#include "FrequencyGrid.h"
#include "GainSteps.h"
#include "XkdCalData.h"
#include "xkd_api.h"

#include <cstdint>
#include <memory>

namespace xkd {

// Gain index, attenuator step and digital scale that give a requested level.
struct LevelSetting
{
    int gainIndex = 0;
    int attenuatorStep = 0;
    double scale = 0.0;
};

// Calibrated I and Q DC offsets in sample LSBs.
struct DcOffsets
{
    int16_t i = 0;
    int16_t q = 0;
};

// The temperature block to interpolate from and the fraction of the way to the next block.
struct TemperaturePosition
{
    int block = 0;
    float fraction = 0.0f;
};

// Holds both models' images (only the device's own is read) and the current frequency and
// temperature positions. Look-ups never fail: indices are clamped, and a cell the correction
// cannot use (not finite, or a flatness or I/Q gain at or below zero) reads as the default
// image's value.
class CalTables
{
public:
    CalTables(); // both images hold the defaults; the XKD80A is the model
    CalTables(const CalTables&) = delete;
    CalTables& operator=(const CalTables&) = delete;

    // Type 1 selects the XKD900A, any other the XKD80A, with the model's grid and band edges.
    void setDeviceType(int type);
    bool isXkd900() const { return m_isXkd900; }
    const FrequencyGrid& grid() const { return *m_grid; }

    // An image is made (with the defaults) when it is first asked for: a unit uses only its
    // model's, and 5 MB of defaults are not written for nothing.
    Xkd80CalData& xkd80Image() { return image(m_xkd80); }
    const Xkd80CalData& xkd80Image() const { return image(m_xkd80); }
    Xkd900CalData& xkd900Image() { return image(m_xkd900); }
    const Xkd900CalData& xkd900Image() const { return image(m_xkd900); }
    // Replaces an image whole, with one read from the unit or its cache.
    void install(std::unique_ptr<Xkd80CalData> image) { m_xkd80 = std::move(image); }
    void install(std::unique_ptr<Xkd900CalData> image) { m_xkd900 = std::move(image); }

    // Temperature: storing it recomputes the block and fraction unless adjust mode pins them.
    void setTemperature(float degreesC);
    float temperature() const { return m_temperature; }
    void updateTemperature();
    // On pins the block (clamped to 0..5; block 5 reads as block 4 at fraction 1) and returns
    // xkdSettingsAdjusted when it was clamped; off recomputes from the temperature.
    XkdStatus setAdjustMode(bool on, int block);
    bool adjustMode() const { return m_adjustMode; }
    TemperaturePosition temperaturePosition() const { return {m_block, m_blockFraction}; }

    // Places the tables at a frequency on the model's grid (band-edge rule included).
    void setFrequency(double hz);
    GridPosition gridPosition() const { return {m_gridIndex, m_gridFraction}; }

    LevelSetting lookupLevel(double dBm) const;
    DcOffsets calibratedDcOffsets() const;
    float flatnessAtOffset(double offsetHz) const;
    float iqGainAtOffset(double offsetHz) const;
    float iqPhaseAtOffset(double offsetHz) const;

    // Taps of correction filter 1 (the I path) and 2 (the Q path) for a stream clock, from the
    // responses at the 16 offsets -fs/2, -7fs/16, ..., +7fs/16. Always finite.
    void designCorrectionFilters(CorrectionTaps& taps1, CorrectionTaps& taps2,
                                 double streamClock) const;

    // The model's image: calibrated timebase DAC word, free DAC history entries, DAC steps per
    // ppm (signed) and the calibration date stamp.
    uint16_t currentTimebaseDac() const;
    int availableDacWrites() const;
    int dacStepsPerPpm() const;
    int32_t calDate() const;

    // Cells of the model's image; block, point and last index are clamped to the table.
    float levelCell(int block, int point, int step) const;
    float flatnessCell(int block, int point, int offset) const;
    float iqGainCell(int block, int point, int offset) const;
    float iqPhaseCell(int block, int point, int offset) const;
    float dcOffsetCell(int block, int point, int component) const; // 0 = I, 1 = Q

private:
    enum class OffsetTable
    {
        Flatness,
        IqGain,
        IqPhase
    };
    float offsetResponse(OffsetTable table, double offsetHz) const;
    float offsetCell(OffsetTable table, int block, int point, int offset) const;

    template <class Read> auto readImage(Read read) const
    {
        return m_isXkd900 ? read(xkd900Image()) : read(xkd80Image());
    }
    // The clamped cell, as stored, of the table that pick selects in the model's image.
    template <class Pick> float readCell(Pick pick, int block, int point, int index) const;

    template <class Image> static Image& image(std::unique_ptr<Image>& held);

    bool m_isXkd900 = false;
    // Made on first use (see xkd80Image); the tables belong to the caller's thread.
    mutable std::unique_ptr<Xkd80CalData> m_xkd80;
    mutable std::unique_ptr<Xkd900CalData> m_xkd900;
    const std::array<GainStep, gainStepCount>* m_gainSteps;
    const FrequencyGrid* m_grid;
    bool m_adjustMode = false;
    float m_temperature = 0.0f;
    int m_block = 0;
    float m_blockFraction = 0.0f;
    int m_gridIndex = 0;
    float m_gridFraction = 0.0f;
};

} // namespace xkd
