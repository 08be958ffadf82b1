// The digital frequency shift a retune leaves to the processing thread: what the LO cannot put
// exactly at the requested frequency.
#pragma once

namespace xkd {

// The NCO fraction for an output of `hz`: (hz - what the LO synthesizes for it) / stream clock,
// limited to -0.5..+0.5 and taken into [0, 1). Without digital tuning the LO synthesizes the
// request itself wherever it has one, so the fraction is 0 there.
double ncoFraction(double hz, double streamClock, bool xkd900, bool digitalTuning);

} // namespace xkd
