// The timebase trim: an offset of the reference oscillator in ppm, as the word written to its
// DAC. The offset is always taken from the calibrated word, not from the word last written.
#pragma once

#include <cstdint>

namespace xkd {

struct TrimWord
{
    uint16_t word = 0;
    bool clamped = false; // the word was held to 0..65535
};

// calibratedWord + truncate(stepsPerPpm x ppm), held to 0..65535.
TrimWord trimWordForOffset(uint16_t calibratedWord, int stepsPerPpm, double ppm);

} // namespace xkd
