// Output samples as the stream's sample words: I in bits 0-15 with bit 0 cleared (a set bit 0
// marks a control word), Q in bits 16-31, both 16-bit two's complement.
#pragma once

#include <complex>
#include <cstdint>

namespace xkd {

// a + b limited to the 16-bit range: how the user and calibrated I/Q offsets combine.
int16_t saturatingAdd16(int16_t a, int16_t b);

// words[k] for samples[k], k < n: each part x 32768, rounded to nearest (ties to even), limited
// to -32768..32767 (NaN gives 0, infinities the limits), plus its offset with saturation, and bit
// 0 of I cleared. Allocates nothing.
void packSampleWords(const std::complex<float>* samples, uint32_t* words, int n, int16_t offsetI,
                     int16_t offsetQ);

} // namespace xkd
