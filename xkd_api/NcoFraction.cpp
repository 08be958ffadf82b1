/*
 * Computes the stream-clock fraction the NCO must shift, from the LO plan's synthesized frequency.
 */
#include "NcoFraction.h"

#include "LoSynthWords.h"

#include <algorithm>
#include <cmath>

namespace xkd {

double ncoFraction(double hz, double streamClock, bool xkd900, bool digitalTuning)
{
    const double synthesizedMhz = planLoSynth(hz / 1e6, digitalTuning, xkd900).synthesizedMhz;
    double r = (hz - synthesizedMhz * 1e6) / streamClock;
    if (!std::isfinite(r))
        return 0.0;
    r = std::clamp(r, -0.5, 0.5);
    // A shift of -0.0005 becomes 0.9995.
    return r < 0.0 ? r + 1.0 : r;
}

} // namespace xkd
