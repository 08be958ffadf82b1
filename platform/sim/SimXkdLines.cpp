#include "SimXkdLines.h"

#include "Fft.h"

#include <algorithm>
#include <cmath>

namespace vtsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// 4-term Blackman-Harris: side lobes 92 dB down, below the range lines are looked for in.
std::vector<double> window(std::size_t n)
{
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2.0 * kPi * (double(i) + 0.5) / double(n);
        w[i] =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    }
    return w;
}

// |sum w[i] x[i] e^(-j 2 pi nu i)|: the windowed spectrum at any frequency.
double magnitudeAt(const std::vector<std::complex<double>>& weighted, double nu)
{
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi * nu);
    std::complex<double> turn(1.0, 0.0);
    std::complex<double> sum;
    for (std::size_t i = 0; i < weighted.size(); ++i) {
        sum += weighted[i] * turn;
        turn *= step;
        if ((i & 1023) == 1023) // keep the rotation on the unit circle
            turn = std::polar(1.0, -2.0 * kPi * nu * double(i + 1));
    }
    return std::abs(sum);
}

} // namespace

std::vector<SimXkdLines::Line> SimXkdLines::find(const std::vector<std::complex<double>>& samples)
{
    const std::size_t n = samples.size();
    if (n == 0)
        return {};
    const std::vector<double> w = window(n);
    double windowSum = 0.0;
    std::vector<std::complex<double>> weighted(n);
    for (std::size_t i = 0; i < n; ++i) {
        weighted[i] = samples[i] * w[i];
        windowSum += w[i];
    }

    // A zero-padded transform (at least 4 bins per resolution cell) finds the peaks.
    int order = 12;
    while ((std::size_t{1} << order) < 4 * n)
        ++order;
    const std::size_t size = std::size_t{1} << order;
    std::vector<std::complex<float>> spectrum(size);
    for (std::size_t i = 0; i < n; ++i)
        spectrum[i] = std::conj(std::complex<float>(weighted[i]));
    // conj(inverse(conj x)) is the forward transform
    vtdsp::Fft<float>(order, vtdsp::FftScaling::None).inverse(spectrum.data());
    std::vector<double> power(size);
    double strongest = 0.0;
    for (std::size_t k = 0; k < size; ++k) {
        power[k] = std::norm(spectrum[k]);
        strongest = std::max(strongest, power[k]);
    }
    if (strongest <= 0.0)
        return {};
    const double floor = strongest * std::pow(10.0, -kRangeDb / 10.0);
    std::vector<std::size_t> peaks;
    for (std::size_t k = 0; k < size; ++k) {
        const double p = power[k];
        if (p >= floor && p >= power[(k + size - 1) % size] && p > power[(k + 1) % size])
            peaks.push_back(k);
    }
    std::sort(peaks.begin(), peaks.end(),
              [&](std::size_t a, std::size_t b) { return power[a] > power[b]; });
    if (peaks.size() > std::size_t(kMaxLines))
        peaks.resize(kMaxLines);

    // Golden-section search of the exact maximum within a bin either side of each peak.
    std::vector<Line> lines;
    const double bin = 1.0 / double(size);
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    for (const std::size_t k : peaks) {
        const double centre = double(k) * bin;
        double a = centre - bin;
        double b = centre + bin;
        double c = b - g * (b - a);
        double d = a + g * (b - a);
        double fc = magnitudeAt(weighted, c);
        double fd = magnitudeAt(weighted, d);
        while (b - a > 1e-12) {
            if (fc > fd) {
                b = d;
                d = c;
                fd = fc;
                c = b - g * (b - a);
                fc = magnitudeAt(weighted, c);
            } else {
                a = c;
                c = d;
                fc = fd;
                d = a + g * (b - a);
                fd = magnitudeAt(weighted, d);
            }
        }
        double nu = (a + b) / 2.0;
        const double amplitude = magnitudeAt(weighted, nu) / windowSum;
        nu -= std::floor(nu + 0.5);
        lines.push_back({nu, amplitude});
    }
    return lines;
}

} // namespace vtsim
