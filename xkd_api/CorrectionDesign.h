// The taps of the two I/Q correction filters, which flatten the IF response and undo the
// modulator's I/Q gain and phase imbalance (designed by CalTables::designCorrectionFilters).
#pragma once

#include <array>
#include <complex>

namespace xkd {

constexpr int correctionTapCount = 16;
using CorrectionTaps = std::array<std::complex<float>, correctionTapCount>;

// The low-pass both correction filters start from: 16 Hamming-windowed sinc taps, cutoff 0.47
// of the stream clock, unit gain at 0 Hz.
std::array<double, correctionTapCount> designCorrectionPrototype();

} // namespace xkd
