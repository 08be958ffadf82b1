// What the sample-chain tests share: calibration tables whose IF responses vary over offset,
// random I/Q samples and the device's 1 ms blocks.
#pragma once

#include "CalTables.h"
#include "CorrectionDesign.h"
#include "RatePlan.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace xkdtest {

// Flatness, I/Q gain and I/Q phase of the XKD80A image, uneven over offset, frequency and
// temperature; the tables placed at 1 GHz.
void fillUnevenResponses(xkd::CalTables& tables);

struct CorrectionPair
{
    xkd::CorrectionTaps taps1;
    xkd::CorrectionTaps taps2;
};
CorrectionPair designFor(const xkd::CalTables& tables, double streamClock);

// n samples, parts uniform in -limit..+limit.
std::vector<std::complex<float>> randomIq(int n, std::uint32_t seed, float limit = 0.9f);

// Input samples of one 1 ms block, as the device cuts them.
int blockInputs(const xkd::RatePlan& plan);

// The rates at the top of every band.
const std::vector<double>& bandTopRates();

} // namespace xkdtest
