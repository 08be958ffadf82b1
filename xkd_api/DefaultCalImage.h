// The image a generator runs with when its flash holds none, and the timebase DAC words.
#pragma once

#include "XkdCalData.h"

#include <cstdint>

namespace xkd {

// Three timebase DAC words that must not be confused: the word the device object starts with
// before its image is read, the calibrated word of the default image, and the word used when an
// image's DAC history holds no entry at all.
constexpr uint16_t deviceStartTimebaseDac = 43254;
constexpr uint16_t defaultImageTimebaseDac = 42654;
constexpr uint16_t emptyHistoryTimebaseDac = 42000;

constexpr uint16_t defaultDacStepsPerPpm = 4196;
constexpr uint16_t freeDacEntry = 0xFFFF;

// Fills an image with the defaults: date 0, temperatures and levels 0, DC offsets 0, flatness and
// I/Q gain 1, reserved table and I/Q phase 0, spare bytes 0xFF, 4196 DAC steps per ppm, and a DAC
// history holding only the default word.
void fillDefaultImage(Xkd80CalData& image);
void fillDefaultImage(Xkd900CalData& image);

} // namespace xkd
