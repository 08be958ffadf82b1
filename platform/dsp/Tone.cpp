#include "Tone.h"

#include "KernelClones.h"

#include <algorithm>
#include <cmath>

namespace vtdsp {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Samples of the tone made from one exact anchor; the phasor recurrence between anchors loses
// about one rounding per step, far below single precision over this span.
constexpr int kSpan = 2048;

double wrap(double cycles)
{
    return cycles - std::floor(cycles);
}

// The tone over one span: the lanes' phasors a sample apart, each stepped kToneLanes samples at a
// time. Every lane is the same sum in every build, so the AVX-512 one gives the same tone.
inline __attribute__((always_inline)) void generateSpan(double* __restrict re,
                                                        double* __restrict im, double stepRe,
                                                        double stepIm, float* __restrict toneRe,
                                                        float* __restrict toneIm, int n)
{
    for (int i = 0; i < n; i += kToneLanes) {
        for (int w = 0; w < kToneLanes; ++w) {
            toneRe[i + w] = static_cast<float>(re[w]);
            toneIm[i + w] = static_cast<float>(im[w]);
            const double r = re[w] * stepRe - im[w] * stepIm;
            im[w] = re[w] * stepIm + im[w] * stepRe;
            re[w] = r;
        }
    }
}

VTDSP_KERNEL void generate(double* __restrict re, double* __restrict im, double stepRe,
                           double stepIm, float* __restrict toneRe, float* __restrict toneIm, int n)
{
    generateSpan(re, im, stepRe, stepIm, toneRe, toneIm, n);
}

VTDSP_WIDE_KERNEL void generateWide(double* __restrict re, double* __restrict im, double stepRe,
                                    double stepIm, float* __restrict toneRe,
                                    float* __restrict toneIm, int n)
{
    generateSpan(re, im, stepRe, stepIm, toneRe, toneIm, n);
}

// Left out of the wider AVX-512 build: its vector loops would leave other samples than today's to
// the scalar tail, which rounds each product before the sum, and so move the shifted samples.
VTDSP_KERNEL void multiplyByTone(float* __restrict iq, const float* __restrict toneRe,
                                 const float* __restrict toneIm, int n)
{
    for (int k = 0; k < n; ++k) {
        const float a = iq[2 * k];
        const float b = iq[2 * k + 1];
        iq[2 * k] = a * toneRe[k] - b * toneIm[k];
        iq[2 * k + 1] = a * toneIm[k] + b * toneRe[k];
    }
}

} // namespace

Tone::Tone(double frequency, double phase)
{
    setFrequency(frequency);
    setPhase(phase);
}

void Tone::setFrequency(double frequency)
{
    frequency_ = wrap(frequency);
    for (int w = 0; w < kToneLanes; ++w) {
        const double a = kTwoPi * wrap(w * frequency_);
        laneRe_[w] = std::cos(a);
        laneIm_[w] = std::sin(a);
    }
    const double step = kTwoPi * wrap(kToneLanes * frequency_);
    stepRe_ = std::cos(step);
    stepIm_ = std::sin(step);
}

void Tone::setPhase(double phase)
{
    phase_ = wrap(phase);
}

void Tone::mix(std::complex<float>* data, int n)
{
    alignas(64) float toneRe[kSpan];
    alignas(64) float toneIm[kSpan];
    const bool wide = wideKernels();
    while (n > 0) {
        const int c = std::min(n, kSpan);
        // Each span starts from the exact phase, so rounding never builds up across spans.
        const double anchor = kTwoPi * phase_;
        const double anchorRe = std::cos(anchor);
        const double anchorIm = std::sin(anchor);
        double re[kToneLanes];
        double im[kToneLanes];
        for (int w = 0; w < kToneLanes; ++w) {
            re[w] = anchorRe * laneRe_[w] - anchorIm * laneIm_[w];
            im[w] = anchorRe * laneIm_[w] + anchorIm * laneRe_[w];
        }
        (wide ? generateWide : generate)(re, im, stepRe_, stepIm_, toneRe, toneIm, c);
        multiplyByTone(reinterpret_cast<float*>(data), toneRe, toneIm, c);
        phase_ = wrap(phase_ + c * frequency_);
        data += c;
        n -= c;
    }
}

void Tone::skip(int n)
{
    // The same spans as mix, so that the phase is rounded the same way.
    while (n > 0) {
        const int c = std::min(n, kSpan);
        phase_ = wrap(phase_ + c * frequency_);
        n -= c;
    }
}

} // namespace vtdsp
