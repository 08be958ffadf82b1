/*
 * Free functions for tone analysis. demodulatePhase turns complex samples into power and
 * per-sample frequency, and zeroCrossingFrequency estimates a real tone's frequency. measureThd
 * runs resonatorFilter three times in series at the fundamental and at each harmonic up to the
 * ninth, then compares their RMS levels. resonatorFilter writes into a buffer the caller supplies,
 * and measureThd alternates between two such buffers.
 */
#include "suites/generators/ThdAnalysis.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kThdPi = 3.14159265358979323846;
constexpr double kThdResonatorBandwidthHz = 50.0;
constexpr int kThdResonatorPasses = 3;
constexpr int kThdLastHarmonic = 9;
// The resonators settle over these samples before their level counts.
constexpr size_t kThdSettleSamples = 2048;

} // namespace

void demodulatePhase(std::vector<float>& power, std::vector<float>& frequency,
                     const std::vector<std::complex<float>>& iq, int32_t n, double sampleRate)
{
    if (iq.empty())
        return;
    // A negative n counts as 0, so both outputs are cleared and left empty; an n beyond iq's size
    // is cut down to it.
    const size_t count = std::min(iq.size(), size_t(std::max(n, 0)));
    power.clear();
    frequency.clear();
    power.reserve(count);
    frequency.reserve(count);
    std::vector<float> phase(count);
    for (size_t i = 0; i < count; ++i) {
        const float re = iq[i].real();
        const float im = iq[i].imag();
        power.push_back(re * re + im * im);
        phase[i] = std::atan2(im, re);
    }
    // Converts radians per sample to Hz: at 1 MHz sampling, a step of pi/2 is 250 kHz.
    const double hzPerRadian = sampleRate / (2.0 * kThdPi);
    // Starting from the first sample's own phase makes its step 0.
    float previous = count > 0 ? phase[0] : 0.0f;
    for (float v : phase) {
        // The step is wrapped once into [-pi, pi], so a phase going from 3.1 to -3.1 counts as
        // about +0.08 rad, not -6.2.
        double d = double(v) - double(previous);
        if (d > kThdPi)
            d -= 2.0 * kThdPi;
        else if (d < -kThdPi)
            d += 2.0 * kThdPi;
        frequency.push_back(float(hzPerRadian * d));
        previous = v;
    }
}

double zeroCrossingFrequency(const std::vector<float>& x, double sampleRate, int64_t start)
{
    const auto n = int64_t(x.size());
    if (start < 0 || start >= n)
        return 0.0;
    double previous = 1.0; // the sample at start cannot complete a crossing
    double first = 0.0;
    double last = 0.0;
    bool found = false;
    int64_t count = 0;
    for (int64_t i = start; i < n; ++i) {
        const double v = x[size_t(i)];
        if (v > 0.0 && previous < 0.0) {
            // Linear interpolation between samples i-1 and i: with -1 then 3, the crossing lies a
            // quarter of the way, at i - 0.75.
            const double t = double(i - 1) - previous / (v - previous);
            // The first crossing only anchors the measurement; each later crossing adds one whole
            // period to count.
            if (!found) {
                first = t;
                found = true;
            } else {
                last = t;
                ++count;
            }
        }
        previous = v;
    }
    if (count == 0 || !(last > first))
        return 0.0;
    // The mean period in samples is (last - first) / count: crossings at 10.25 and 50.25 with
    // count 2 give 20 samples, which reads as 2.4 kHz at 48 kHz sampling.
    return sampleRate / ((last - first) / double(count));
}

void resonatorFilter(const double* in, double* out, double relativeFrequency,
                     double relativeBandwidth, int32_t n)
{
    if (n <= 3)
        return;
    const double w = 2.0 * kThdPi * relativeFrequency;
    // Pole radius: 50 Hz at 48 kHz is a relative bandwidth of about 0.00104, giving r of about
    // 0.9969; the narrower the band, the closer r is to 1.
    const double r = 1.0 - 3.0 * relativeBandwidth;
    const double c = std::cos(w);
    // The numerator coefficients a0, a1 and a2 depend on k, while the feedback coefficients b1 and
    // b2 depend only on r and the centre.
    const double k = (1.0 - 2.0 * r * c + r * r) / (2.0 - 2.0 * c);
    const double a0 = 1.0 - k;
    const double a1 = 2.0 * (k - r) * c;
    const double a2 = r * r - k;
    const double b1 = 2.0 * r * c;
    const double b2 = -r * r;
    // The first two outputs treat the samples and outputs before index 0 as zero.
    out[0] = a0 * in[0];
    out[1] = a0 * in[1] + a1 * in[0] + b1 * out[0];
    for (int32_t i = 2; i < n; ++i)
        out[i] = a0 * in[i] + a1 * in[i - 1] + a2 * in[i - 2] + b1 * out[i - 1] + b2 * out[i - 2];
}

double measureThd(const std::vector<double>& x, double sampleRate, double f0)
{
    const size_t n = x.size();
    // No tone puts every resonator at 0 Hz, where its gain divides by zero; too few samples
    // leave none to measure after the settling: either reading is no reading.
    if (!(f0 > 0.0) || !(sampleRate > 0.0) || n <= kThdSettleSamples)
        return NAN;
    // The first pass writes a from x; each further pass swaps the buffers and filters b back into
    // a, so a holds the result after all three passes.
    std::vector<double> a(n);
    std::vector<double> b(n);
    // Indexed by harmonic number; levels[0] stays 0.
    double levels[kThdLastHarmonic + 1] = {};
    for (int k = 1; k <= kThdLastHarmonic; ++k) {
        // With f0 at 1 kHz and 48 kHz sampling, harmonic 9 sits at relative frequency 0.1875.
        const double r = k * f0 / sampleRate;
        const double bw = kThdResonatorBandwidthHz / sampleRate;
        resonatorFilter(x.data(), a.data(), r, bw, int32_t(n));
        for (int pass = 1; pass < kThdResonatorPasses; ++pass) {
            std::swap(a, b);
            resonatorFilter(b.data(), a.data(), r, bw, int32_t(n));
        }
        double sum = 0.0;
        for (size_t i = kThdSettleSamples; i < n; ++i)
            sum += a[i] * a[i];
        // RMS over the settled samples only; the check above guarantees that more than 2048
        // samples exist.
        levels[k] = std::sqrt(sum / double(n - kThdSettleSamples));
    }
    double harmonics = 0.0;
    for (int k = 2; k <= kThdLastHarmonic; ++k)
        harmonics += levels[k] * levels[k];
    // The negated test also catches a NaN fundamental level.
    if (!(levels[1] > 0.0))
        return NAN;
    // The result is a plain ratio, not dB or percent: a fundamental of 1.0 with harmonics of 0.03
    // and 0.04 gives sqrt(0.0009 + 0.0016) = 0.05.
    return std::sqrt(harmonics) / levels[1];
}
