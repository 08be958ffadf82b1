// How a FIR state computes its outputs. Both methods give the direct convolution; they differ by
// rounding only.
#pragma once

namespace vtdsp {

enum class FirMethod
{
    Automatic, // by FFT where the taps are long and the call fills a block, else direct
    Direct,    // the plain sum over the taps: the reference
    Fft,       // overlap-save blocks wherever a call has samples (taps above 1 only)
};

// Taps from which Automatic filters by FFT: below them the direct sum is faster. Measured over
// 65,536 samples on one core (x86-64-v3): a complex stream costs the direct sum twice per tap
// but the transform once per sample, so it crosses over earlier than a real one.
constexpr int kFftRealFirMinTaps = 96;
constexpr int kFftComplexFirMinTaps = 64;

// Longest filter that has an FFT path; longer ones always sum directly.
constexpr int kFftFirMaxTaps = 1 << 20;

// Whether a state of `count` taps keeps an FFT path (minTaps: the crossover of its kind of
// stream), and whether a call of n samples takes it (blockOutputs: the new samples one FFT block
// takes).
inline bool firHasFftPath(FirMethod method, int count, int minTaps)
{
    if (count < 2 || count > kFftFirMaxTaps)
        return false;
    return method == FirMethod::Fft || (method == FirMethod::Automatic && count >= minTaps);
}

inline bool firCallUsesFft(FirMethod method, int n, int blockOutputs)
{
    return method == FirMethod::Fft || 2 * static_cast<long long>(n) >= blockOutputs;
}

} // namespace vtdsp
