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
// time. Each lane is summed alike in the AVX2 and the AVX-512 build, so both give the same tone.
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

// Two spans stepped side by side: their recurrences are independent, so each step's latency
// hides behind the other's; each lane is summed as generateSpan sums it. n is the second span's
// length, at most the first's.
inline __attribute__((always_inline)) void
generateTwoSpans(double* __restrict re, double* __restrict im, double* __restrict re2,
                 double* __restrict im2, double stepRe, double stepIm, float* __restrict toneRe,
                 float* __restrict toneIm, float* __restrict toneRe2, float* __restrict toneIm2,
                 int n)
{
    for (int i = 0; i < n; i += kToneLanes) {
        for (int w = 0; w < kToneLanes; ++w) {
            toneRe[i + w] = static_cast<float>(re[w]);
            toneIm[i + w] = static_cast<float>(im[w]);
            const double r = re[w] * stepRe - im[w] * stepIm;
            im[w] = re[w] * stepIm + im[w] * stepRe;
            re[w] = r;
            toneRe2[i + w] = static_cast<float>(re2[w]);
            toneIm2[i + w] = static_cast<float>(im2[w]);
            const double r2 = re2[w] * stepRe - im2[w] * stepIm;
            im2[w] = re2[w] * stepIm + im2[w] * stepRe;
            re2[w] = r2;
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

VTDSP_KERNEL void generateTwo(double* __restrict re, double* __restrict im, double* __restrict re2,
                              double* __restrict im2, double stepRe, double stepIm,
                              float* __restrict toneRe, float* __restrict toneIm,
                              float* __restrict toneRe2, float* __restrict toneIm2, int n)
{
    generateTwoSpans(re, im, re2, im2, stepRe, stepIm, toneRe, toneIm, toneRe2, toneIm2, n);
}

VTDSP_WIDE_KERNEL void generateTwoWide(double* __restrict re, double* __restrict im,
                                       double* __restrict re2, double* __restrict im2,
                                       double stepRe, double stepIm, float* __restrict toneRe,
                                       float* __restrict toneIm, float* __restrict toneRe2,
                                       float* __restrict toneIm2, int n)
{
    generateTwoSpans(re, im, re2, im2, stepRe, stepIm, toneRe, toneIm, toneRe2, toneIm2, n);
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

void Tone::anchorLanes(double phase, double* re, double* im) const
{
    // Each span starts from the exact phase, so rounding never builds up across spans.
    const double anchor = kTwoPi * phase;
    const double anchorRe = std::cos(anchor);
    const double anchorIm = std::sin(anchor);
    for (int w = 0; w < kToneLanes; ++w) {
        re[w] = anchorRe * laneRe_[w] - anchorIm * laneIm_[w];
        im[w] = anchorRe * laneIm_[w] + anchorIm * laneRe_[w];
    }
}

void Tone::mix(std::complex<float>* data, int n)
{
    alignas(64) float toneRe[2][kSpan];
    alignas(64) float toneIm[2][kSpan];
    const bool wide = wideKernels();
    const auto one = wide ? generateWide : generate;
    while (n > 0) {
        // Two spans at a time where there are two.
        const int first = std::min(n, kSpan);
        const int second = std::min(n - first, kSpan);
        double re[2][kToneLanes];
        double im[2][kToneLanes];
        anchorLanes(phase_, re[0], im[0]);
        phase_ = wrap(phase_ + first * frequency_);
        if (second > 0) {
            anchorLanes(phase_, re[1], im[1]);
            phase_ = wrap(phase_ + second * frequency_);
            (wide ? generateTwoWide : generateTwo)(re[0], im[0], re[1], im[1], stepRe_, stepIm_,
                                                   toneRe[0], toneIm[0], toneRe[1], toneIm[1],
                                                   second);
            // The first span's steps beyond the second's.
            const int together = (second + kToneLanes - 1) / kToneLanes * kToneLanes;
            if (together < first)
                one(re[0], im[0], stepRe_, stepIm_, toneRe[0] + together, toneIm[0] + together,
                    first - together);
        } else {
            one(re[0], im[0], stepRe_, stepIm_, toneRe[0], toneIm[0], first);
        }
        multiplyByTone(reinterpret_cast<float*>(data), toneRe[0], toneIm[0], first);
        if (second > 0)
            multiplyByTone(reinterpret_cast<float*>(data + first), toneRe[1], toneIm[1], second);
        data += first + second;
        n -= first + second;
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
