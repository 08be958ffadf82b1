/*
 * Turns a ppm offset of the reference oscillator into the trim DAC word, clamped to 0..65535.
 */
#include "TimebaseTrim.h"

#include <cmath>

namespace xkd {

TrimWord trimWordForOffset(uint16_t calibratedWord, int stepsPerPpm, double ppm)
{
    // For example, 32768 + trunc(20 × -1.57 = -31.4) gives 32737, because trunc rounds toward
    // zero.
    const double word = calibratedWord + std::trunc(stepsPerPpm * ppm);
    if (word < 0.0)
        return {0, true};
    if (word > 65535.0)
        return {65535, true};
    return {static_cast<uint16_t>(word), false};
}

} // namespace xkd
