#include "SampleWords.h"

#include <KernelClones.h>

#include <algorithm>

namespace xkd {
namespace {

constexpr float fullScale = 32768.0f;
constexpr float lowest = -32768.0f;
constexpr float highest = 32767.0f;
// Adding and taking away 1.5 x 2^23 leaves a float of magnitude below 2^22 rounded to an integer
// in the current rounding mode (to nearest, ties to even): a rounding every vector unit has.
constexpr float roundingShift = 12582912.0f;

// The part as a sample value: NaN is 0, everything is limited before rounding (the limits are
// integers, so that changes nothing else).
inline int toSampleValue(float part)
{
    float v = part * fullScale;
    v = v == v ? v : 0.0f;
    v = std::min(std::max(v, lowest), highest);
    v = (v + roundingShift) - roundingShift;
    return static_cast<int>(v);
}

inline int limited(int value)
{
    return std::min(std::max(value, -32768), 32767);
}

inline __attribute__((always_inline)) void
packRun(const float* __restrict iq, uint32_t* __restrict words, int n, int offsetI, int offsetQ)
{
    for (int k = 0; k < n; ++k) {
        const int i = limited(toSampleValue(iq[2 * k]) + offsetI);
        const int q = limited(toSampleValue(iq[2 * k + 1]) + offsetQ);
        words[k] = (static_cast<uint32_t>(i) & 0xFFFEu) | (static_cast<uint32_t>(q) << 16);
    }
}

VTDSP_KERNEL void packWords(const float* __restrict iq, uint32_t* __restrict words, int n,
                            int offsetI, int offsetQ)
{
    packRun(iq, words, n, offsetI, offsetQ);
}

VTDSP_WIDE_KERNEL void packWordsWide(const float* __restrict iq, uint32_t* __restrict words, int n,
                                     int offsetI, int offsetQ)
{
    packRun(iq, words, n, offsetI, offsetQ);
}

} // namespace

int16_t saturatingAdd16(int16_t a, int16_t b)
{
    return static_cast<int16_t>(limited(int(a) + int(b)));
}

void packSampleWords(const std::complex<float>* samples, uint32_t* words, int n, int16_t offsetI,
                     int16_t offsetQ)
{
    (vtdsp::wideKernels() ? packWordsWide : packWords)(reinterpret_cast<const float*>(samples),
                                                       words, n, offsetI, offsetQ);
}

} // namespace xkd
