#include "SimXkdNoise.h"

#include "Fft.h"
#include "LengthCache.h"

#include <algorithm>
#include <cmath>

namespace vtsim {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kStandOutDb = 20.0;
// Bins either side of a strong line left out of the noise: its main lobe and near side lobes.
constexpr long kLineGuardBins = 16;
constexpr double kNoNoiseDb = -60.0;
constexpr double kLowestOffsetHz = 10.0;
constexpr double kEmptyDensity = 1e-30;

int bandOf(double cycles)
{
    const double shifted = cycles - std::floor(cycles + 0.5) + 0.5; // 0..1
    return std::clamp(int(shifted * SimXkdNoise::kBands), 0, SimXkdNoise::kBands - 1);
}

// A Hann window: its noise bandwidth is known and its far side lobes fall fast.
struct HannWindow
{
    std::vector<double> values;
    double sum = 0.0; // of the values and of their squares, in order
    double sumOfSquares = 0.0;
};

HannWindow hann(std::size_t n)
{
    HannWindow w;
    w.values.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        w.values[i] = 0.5 - 0.5 * std::cos(kTwoPi * (double(i) + 0.5) / double(n));
        w.sum += w.values[i];
        w.sumOfSquares += w.values[i] * w.values[i];
    }
    return w;
}

LengthCache<HannWindow>& hannWindows()
{
    static auto* cache = new LengthCache<HannWindow>(hann); // threads may use it up to exit
    return *cache;
}

} // namespace

SimXkdNoise::SimXkdNoise(const std::vector<std::complex<double>>& samples,
                         const std::vector<SimXkdLines::Line>& lines)
    : m_bandDensity(kBands, kEmptyDensity)
{
    const std::size_t n = samples.size();
    if (n < std::size_t(kBands) * 8 || lines.empty())
        return;
    double total = 0.0;
    for (const std::complex<double>& y : samples)
        total += std::norm(y);
    total /= double(n);
    double inLines = 0.0;
    double strongest = 0.0;
    for (const SimXkdLines::Line& l : lines) {
        inLines += l.amplitude * l.amplitude;
        strongest = std::max(strongest, l.amplitude * l.amplitude);
    }
    m_holdsNoise = total - inLines > strongest * std::pow(10.0, kNoNoiseDb / 10.0);
    if (!m_holdsNoise)
        return;
    int order = 1;
    while ((std::size_t{1} << order) < n)
        ++order;
    const std::size_t size = std::size_t{1} << order;

    const std::shared_ptr<const HannWindow> window = hannWindows().get(n);
    const double* w = window->values.data();
    const double sumW = window->sum;
    const double sumW2 = window->sumOfSquares;
    std::vector<std::complex<float>> spectrum(size);
    for (std::size_t i = 0; i < n; ++i)
        spectrum[i] = std::conj(std::complex<float>(samples[i] * w[i]));
    // conj(inverse(conj x)) is the forward transform; only magnitudes are used.
    vtdsp::Fft<float>(order, vtdsp::FftScaling::None).inverse(spectrum.data());
    m_windowBandwidth = sumW2 / (sumW * sumW);

    // Bin k holds cycles k / size (wrapped). White noise of variance v gives E|X|^2 = v sumW2.
    std::vector<double> power(size);
    for (std::size_t k = 0; k < size; ++k)
        power[k] = double(std::norm(spectrum[k])) / sumW2;
    const auto cyclesOf = [size](std::size_t k) {
        const double c = double(k) / double(size);
        return c >= 0.5 ? c - 1.0 : c;
    };

    // First a robust guess from the band medians (a line is a few bins), then the band means
    // without the bins around the lines that stand out of that guess.
    std::vector<std::vector<double>> bands(kBands);
    for (std::size_t k = 0; k < size; ++k)
        bands[std::size_t(bandOf(cyclesOf(k)))].push_back(power[k]);
    for (int b = 0; b < kBands; ++b) {
        std::vector<double>& values = bands[std::size_t(b)];
        if (values.empty())
            continue;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        // The median of exponentially spread bins is ln 2 of their mean.
        m_bandDensity[std::size_t(b)] =
            std::max(kEmptyDensity, values[values.size() / 2] / std::log(2.0));
    }
    std::vector<bool> guarded(size, false);
    for (std::size_t k = 0; k < size; ++k) {
        const double amplitudeSquared = power[k] * sumW2 / (sumW * sumW);
        if (amplitudeSquared <= m_bandDensity[std::size_t(bandOf(cyclesOf(k)))] *
                                    m_windowBandwidth * std::pow(10.0, kStandOutDb / 10.0))
            continue;
        for (long d = -kLineGuardBins; d <= kLineGuardBins; ++d)
            guarded[std::size_t((long(k) + d + long(size)) % long(size))] = true;
    }
    std::vector<double> sum(kBands, 0.0);
    std::vector<long> count(kBands, 0);
    for (std::size_t k = 0; k < size; ++k) {
        if (guarded[k])
            continue;
        const std::size_t b = std::size_t(bandOf(cyclesOf(k)));
        sum[b] += power[k];
        ++count[b];
    }
    for (std::size_t b = 0; b < std::size_t(kBands); ++b) {
        if (count[b] > 0)
            m_bandDensity[b] = std::max(kEmptyDensity, sum[b] / double(count[b]));
    }
}

double SimXkdNoise::density(double cycles) const
{
    return m_bandDensity[std::size_t(bandOf(cycles))];
}

bool SimXkdNoise::standsOut(double cycles, double amplitude) const
{
    return !m_holdsNoise || amplitude * amplitude >
           density(cycles) * m_windowBandwidth * std::pow(10.0, kStandOutDb / 10.0);
}

Curve SimXkdNoise::phaseNoise(double carrierCycles, double carrierAmplitude,
                              double sampleRateHz) const
{
    std::vector<Curve::Point> points;
    if (!(carrierAmplitude > 0.0) || !(sampleRateHz > 0.0))
        return Curve(-300.0);
    const double carrierPower = carrierAmplitude * carrierAmplitude;
    // Quarter decades from 10 Hz to half the rate.
    for (int q = 4;; ++q) {
        const double offsetHz = std::pow(10.0, q / 4.0);
        if (offsetHz < kLowestOffsetHz)
            continue;
        if (offsetHz > sampleRateHz / 2.0)
            break;
        const double cycles = offsetHz / sampleRateHz;
        const double both =
            (density(carrierCycles + cycles) + density(carrierCycles - cycles)) / 2.0;
        const double dbcHz = 10.0 * std::log10(both / (carrierPower * sampleRateHz) / 2.0);
        points.push_back({offsetHz, dbcHz});
    }
    return points.empty() ? Curve(-300.0) : Curve(std::move(points));
}

Curve sumOfProfiles(const Curve& a, const Curve& b)
{
    std::vector<double> at;
    for (const Curve* c : {&a, &b}) {
        for (const Curve::Point& p : c->points())
            at.push_back(p.frequencyHz);
    }
    if (at.empty())
        return Curve(10.0 * std::log10(std::pow(10.0, a.at(1.0) / 10.0) +
                                       std::pow(10.0, b.at(1.0) / 10.0)));
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::vector<Curve::Point> points;
    for (const double f : at)
        points.push_back(
            {f, 10.0 * std::log10(std::pow(10.0, a.at(f) / 10.0) + std::pow(10.0, b.at(f) / 10.0))});
    return Curve(std::move(points));
}

} // namespace vtsim
