// The factory calibration images of the two generator models, exactly as they lie in the
// generator's flash and in the library's cache files (little-endian, IEEE single floats). Tables
// are indexed [temperature block][frequency grid point][gain step or IF offset].
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The calibration images are stored little-endian and mapped onto these records directly"
#endif

// Calibration image of the XKD80A (309 grid points, 50 MHz to 6 GHz).
struct Xkd80CalData
{
    static constexpr int temperatureBlocks = 6;
    static constexpr int gridPoints = 309;
    static constexpr int gainSteps = 40;
    static constexpr int offsetPoints = 33;
    static constexpr int dacHistoryEntries = 512;

    int32_t calDate;                                            // date stamp, compared as unsigned
    float temperatures[temperatureBlocks];                      // degrees C, ascending
    float levelTable[temperatureBlocks][gridPoints][gainSteps]; // dBm at the step's nominal scale
    float dcOffsetTable[temperatureBlocks][gridPoints][2];      // I, Q in sample LSBs
    float flatnessTable[temperatureBlocks][gridPoints][offsetPoints]; // linear amplitude
    float reservedTable[temperatureBlocks][gridPoints][offsetPoints];
    float iqGainTable[temperatureBlocks][gridPoints][offsetPoints];  // linear ratio
    float iqPhaseTable[temperatureBlocks][gridPoints][offsetPoints]; // radians
    uint8_t spareArea[281426];                                       // 0xFF
    uint16_t dacStepsPerPpm;                // read as a signed 16-bit value
    uint16_t dacHistory[dacHistoryEntries]; // 0xFFFF marks a free entry
};

// Calibration image of the XKD900A (1010 grid points, 10 MHz to 20 GHz).
struct Xkd900CalData
{
    static constexpr int temperatureBlocks = 6;
    static constexpr int gridPoints = 1010;
    static constexpr int gainSteps = 40;
    static constexpr int offsetPoints = 33;
    static constexpr int dacHistoryEntries = 512;

    int32_t calDate;
    float temperatures[temperatureBlocks];
    float levelTable[temperatureBlocks][gridPoints][gainSteps];
    float dcOffsetTable[temperatureBlocks][gridPoints][2];
    float flatnessTable[temperatureBlocks][gridPoints][offsetPoints];
    float reservedTable[temperatureBlocks][gridPoints][offsetPoints];
    float iqGainTable[temperatureBlocks][gridPoints][offsetPoints];
    float iqPhaseTable[temperatureBlocks][gridPoints][offsetPoints];
    uint8_t spareArea[1024064];
    uint16_t dacStepsPerPpm;
    uint16_t dacHistory[dacHistoryEntries];
    uint8_t tailSpare[2];
};

static_assert(std::is_standard_layout<Xkd80CalData>::value, "image must map flash bytes");
static_assert(std::is_trivially_copyable<Xkd80CalData>::value, "image must map flash bytes");
static_assert(offsetof(Xkd80CalData, calDate) == 0, "layout");
static_assert(offsetof(Xkd80CalData, temperatures) == 4, "layout");
static_assert(offsetof(Xkd80CalData, levelTable) == 28, "layout");
static_assert(offsetof(Xkd80CalData, dcOffsetTable) == 296668, "layout");
static_assert(offsetof(Xkd80CalData, flatnessTable) == 311500, "layout");
static_assert(offsetof(Xkd80CalData, reservedTable) == 556228, "layout");
static_assert(offsetof(Xkd80CalData, iqGainTable) == 800956, "layout");
static_assert(offsetof(Xkd80CalData, iqPhaseTable) == 1045684, "layout");
static_assert(offsetof(Xkd80CalData, spareArea) == 1290412, "layout");
static_assert(offsetof(Xkd80CalData, dacStepsPerPpm) == 1571838, "layout");
static_assert(offsetof(Xkd80CalData, dacHistory) == 1571840, "layout");
static_assert(sizeof(Xkd80CalData) == 1572864, "layout");

static_assert(std::is_standard_layout<Xkd900CalData>::value, "image must map flash bytes");
static_assert(std::is_trivially_copyable<Xkd900CalData>::value, "image must map flash bytes");
static_assert(offsetof(Xkd900CalData, calDate) == 0, "layout");
static_assert(offsetof(Xkd900CalData, temperatures) == 4, "layout");
static_assert(offsetof(Xkd900CalData, levelTable) == 28, "layout");
static_assert(offsetof(Xkd900CalData, dcOffsetTable) == 969628, "layout");
static_assert(offsetof(Xkd900CalData, flatnessTable) == 1018108, "layout");
static_assert(offsetof(Xkd900CalData, reservedTable) == 1818028, "layout");
static_assert(offsetof(Xkd900CalData, iqGainTable) == 2617948, "layout");
static_assert(offsetof(Xkd900CalData, iqPhaseTable) == 3417868, "layout");
static_assert(offsetof(Xkd900CalData, spareArea) == 4217788, "layout");
static_assert(offsetof(Xkd900CalData, dacStepsPerPpm) == 5241852, "layout");
static_assert(offsetof(Xkd900CalData, dacHistory) == 5241854, "layout");
static_assert(offsetof(Xkd900CalData, tailSpare) == 5242878, "layout");
static_assert(sizeof(Xkd900CalData) == 5242880, "layout");
