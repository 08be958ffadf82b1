/*
 * Evaluates a block's spectrum magnitude near a chosen centre frequency. The constructor shifts
 * the block to the centre once and stores, per segment, Taylor moments divided by k!, so each
 * later evaluation is a short Horner polynomial in j beta per segment. An empty block, a
 * non-finite centre, or a point outside the reach falls back to the direct rotating-phasor sum.
 * Both paths restart their rotation from an exact phase every kRotationRun samples.
 */
#include "PeakSpectrum.h"

#include <algorithm>
#include <cmath>

namespace vtsim {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;
// Samples between two fresh starts of a rotation, which keep it on the unit circle.
constexpr std::size_t kRotationRun = 1024;
// How far from the centre, in resolution cells, the moments hold to rounding.
constexpr double kReachCells = 0.25;

// e^(-j 2 pi cycles i), the whole turns taken out first.
std::complex<double> turnAt(double cycles, std::size_t i)
{
    double phase = cycles * double(i);
    // Dropping whole turns keeps the phase in [0, 1), so a large cycles * i loses no precision
    // inside polar.
    phase -= std::floor(phase);
    return std::polar(1.0, -kTwoPi * phase);
}

} // namespace

PeakSpectrum::PeakSpectrum(const std::vector<std::complex<double>>& samples, double centreCycles)
    : m_samples(samples), m_centreCycles(centreCycles), m_n(double(samples.size()))
{
    const std::size_t n = samples.size();
    if (n == 0 || !std::isfinite(centreCycles))
        return;
    // Length rounds up so that at most kSegments segments cover the block; for n = 100 the length
    // is 2 and 50 segments are made.
    const std::size_t length = (n + kSegments - 1) / kSegments;
    const std::complex<double> step = std::polar(1.0, -kTwoPi * centreCycles);
    for (std::size_t first = 0; first < n; first += length) {
        const std::size_t end = std::min(n, first + length);
        Segment s;
        // Midpoint index of the segment: for indices 0 and 1 it is 0.5.
        s.centre = double(first) + double(end - first - 1) / 2.0;
        double re[kTerms] = {};
        double im[kTerms] = {};
        std::complex<double> turn = turnAt(centreCycles, first);
        for (std::size_t i = first; i < end; ++i) {
            // The first sample of a segment already starts from an exact phase, so only later
            // multiples of the run restart it.
            if (i != first && (i - first) % kRotationRun == 0)
                turn = turnAt(centreCycles, i);
            const std::complex<double> x = samples[i];
            const double c = turn.real();
            const double d = turn.imag();
            double pr = x.real() * c - x.imag() * d;
            double pi = x.real() * d + x.imag() * c;
            // Scaling by n keeps |t| near 1 / (2 kSegments) at most, so the powers t^k shrink
            // quickly and kTerms terms are enough.
            const double t = (double(i) - s.centre) / m_n;
            for (int k = 0; k < kTerms; ++k) {
                re[k] += pr;
                im[k] += pi;
                pr *= t;
                pi *= t;
            }
            // Advances the rotation by one sample's phase, which is turn times step written out.
            turn = {c * step.real() - d * step.imag(), c * step.imag() + d * step.real()};
        }
        double factorial = 1.0;
        for (int k = 0; k < kTerms; ++k) {
            if (k > 0)
                factorial *= double(k);
            // Dividing by k! makes each moment the coefficient of (j beta)^k in the segment's sum
            // of y e^(j beta t).
            s.moments[std::size_t(k)] = {re[k] / factorial, im[k] / factorial};
        }
        m_segments.push_back(s);
    }
}

double PeakSpectrum::magnitudeAt(double cycles) const
{
    const double delta = cycles - m_centreCycles;
    // The negated test also sends a NaN delta to the direct sum; the tiny allowance lets a point
    // exactly a quarter cell away still use the moments despite rounding.
    if (m_segments.empty() || !(std::fabs(delta) * m_n <= kReachCells * (1.0 + 1e-9)))
        return directMagnitudeAt(m_samples, cycles);
    // Over a segment, e^(-j 2 pi delta i) = e^(-j 2 pi delta centre) e^(j beta t).
    const double beta = -kTwoPi * delta * m_n;
    std::complex<double> sum;
    for (const Segment& s : m_segments) {
        std::complex<double> acc = s.moments[kTerms - 1];
        // Horner evaluation of the sum of moments[k] (j beta)^k, each step multiplying acc by j
        // beta, cut off after kTerms terms.
        for (int k = kTerms - 2; k >= 0; --k)
            acc = s.moments[std::size_t(k)] +
                  std::complex<double>(-acc.imag() * beta, acc.real() * beta);
        // Puts back the phase at the segment centre, which the moments leave out.
        sum += std::polar(1.0, -kTwoPi * delta * s.centre) * acc;
    }
    return std::abs(sum);
}

double PeakSpectrum::directMagnitudeAt(const std::vector<std::complex<double>>& samples,
                                       double cycles)
{
    const std::complex<double> step = std::polar(1.0, -kTwoPi * cycles);
    std::complex<double> turn(1.0, 0.0);
    std::complex<double> sum;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        sum += samples[i] * turn;
        turn *= step;
        // Resets the phasor to the exact phase of index i + 1, the sample it now stands for; the
        // mask test relies on kRotationRun being a power of two.
        if ((i & (kRotationRun - 1)) == kRotationRun - 1)
            turn = std::polar(1.0, -kTwoPi * cycles * double(i + 1));
    }
    return std::abs(sum);
}

} // namespace vtsim
