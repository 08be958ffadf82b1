#include "SimXkdLines.h"

#include "Fft.h"
#include "LengthCache.h"
#include "PeakSpectrum.h"

#include <algorithm>
#include <cmath>

namespace vtsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// 4-term Blackman-Harris: side lobes 92 dB down, below the range lines are looked for in.
struct Window
{
    std::vector<double> values;
    double sum = 0.0; // summed in order
};

Window blackmanHarris(std::size_t n)
{
    Window w;
    w.values.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2.0 * kPi * (double(i) + 0.5) / double(n);
        w.values[i] =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        w.sum += w.values[i];
    }
    return w;
}

LengthCache<Window>& windows()
{
    static auto* cache = new LengthCache<Window>(blackmanHarris); // threads may use it up to exit
    return *cache;
}

// The spread of a windowed, zero-padded power spectrum whose peaks (with their main lobes)
// hold less than half its power; none when they hold more. total: the spectrum's bins summed in
// order.
std::optional<SimXkdLines::Spread> spreadOf(const std::vector<double>& power, double total,
                                            const std::vector<std::size_t>& peaks, std::size_t lobe)
{
    const std::size_t size = power.size();
    if (peaks.empty())
        return std::nullopt;
    std::vector<bool> taken(size, false);
    double inLines = 0.0;
    for (const std::size_t k : peaks) {
        for (std::size_t d = 0; d <= 2 * lobe; ++d) {
            const std::size_t j = (k + size - lobe + d) % size;
            if (!taken[j])
                inLines += power[j];
            taken[j] = true;
        }
    }
    if (total <= 0.0 || inLines >= total / 2.0)
        return std::nullopt;

    // The spectrum in frequency order around its strongest bin: bin j of ordered lies j - size/2
    // bins from it.
    const std::size_t top = peaks.front();
    std::vector<double> ordered(size);
    for (std::size_t j = 0; j < size; ++j)
        ordered[j] = power[(top + size - size / 2 + j) % size];
    double first = 0.0;
    for (std::size_t j = 0; j < size; ++j)
        first += (double(j) - double(size / 2)) * ordered[j];
    const double meanBin = first / total; // from the strongest bin
    const double centre = double(size / 2) + meanBin;

    // The width holding 90 % of the power about the mean sets the smoothing and the middle.
    std::vector<double> cumulative(size + 1, 0.0);
    for (std::size_t j = 0; j < size; ++j)
        cumulative[j + 1] = cumulative[j] + ordered[j];
    auto powerWithin = [&](double half) {
        const auto lo = static_cast<std::size_t>(std::clamp(centre - half, 0.0, double(size)));
        const auto hi = static_cast<std::size_t>(std::clamp(centre + half, 0.0, double(size)));
        return cumulative[hi] - cumulative[lo];
    };
    double lo = 0.0;
    double hi = double(size) / 2.0;
    while (hi - lo > 1.0) {
        const double mid = (lo + hi) / 2.0;
        (powerWithin(mid) < 0.9 * total ? lo : hi) = mid;
    }
    const double half90 = std::max(hi, 4.0);
    const auto smoothing = static_cast<std::size_t>(std::max(1.0, half90 / 5.0));
    auto smoothed = [&](std::size_t j) {
        const std::size_t from = j >= smoothing / 2 ? j - smoothing / 2 : 0;
        const std::size_t to = std::min(size, from + smoothing);
        return (cumulative[to] - cumulative[from]) / double(to - from);
    };
    const auto middleFrom = static_cast<std::size_t>(std::max(0.0, centre - half90 / 2.0));
    const auto middleTo = std::min(size, static_cast<std::size_t>(centre + half90 / 2.0) + 1);
    const double middle = (cumulative[middleTo] - cumulative[middleFrom]) /
                          double(std::max<std::size_t>(1, middleTo - middleFrom));
    std::size_t lower = 0;
    while (lower < size && smoothed(lower) < middle / 2.0)
        ++lower;
    std::size_t upper = size;
    while (upper > lower && smoothed(upper - 1) < middle / 2.0)
        --upper;

    SimXkdLines::Spread s;
    s.cycles = (double(top) + meanBin) / double(size);
    s.cycles -= std::floor(s.cycles + 0.5);
    s.widthCycles = double(upper - lower) / double(size);
    return s;
}

} // namespace

std::vector<SimXkdLines::Line> SimXkdLines::find(const std::vector<std::complex<double>>& samples)
{
    return analyse(samples).lines;
}

SimXkdLines::Analysis SimXkdLines::analyse(const std::vector<std::complex<double>>& samples)
{
    const std::size_t n = samples.size();
    if (n == 0)
        return {};
    const std::shared_ptr<const Window> window = windows().get(n);
    const double* w = window->values.data();
    const double windowSum = window->sum;
    std::vector<std::complex<double>> weighted(n);
    for (std::size_t i = 0; i < n; ++i)
        weighted[i] = samples[i] * w[i];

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
    double total = 0.0;
    for (std::size_t k = 0; k < size; ++k) {
        power[k] = std::norm(spectrum[k]);
        strongest = std::max(strongest, power[k]);
        total += power[k];
    }
    if (strongest <= 0.0)
        return {};
    const double floor = strongest * std::pow(10.0, -kRangeDb / 10.0);
    std::vector<std::size_t> peaks;
    for (std::size_t k = 0; k < size; ++k) {
        const double p = power[k];
        if (p >= floor && p >= power[k == 0 ? size - 1 : k - 1] &&
            p > power[k + 1 == size ? 0 : k + 1])
            peaks.push_back(k);
    }
    std::sort(peaks.begin(), peaks.end(),
              [&](std::size_t a, std::size_t b) { return power[a] > power[b]; });
    if (peaks.size() > std::size_t(kMaxLines))
        peaks.resize(kMaxLines);
    // A line's power lies within the window's main lobe, 4 resolution cells either side.
    if (auto spread = spreadOf(power, total, peaks, 4 * (size / n + 1))) {
        for (const std::complex<double>& x : samples)
            spread->power += std::norm(x);
        spread->power /= double(n);
        return {{}, spread};
    }

    // Golden-section search of the exact maximum within a bin either side of each peak.
    std::vector<Line> lines;
    const double bin = 1.0 / double(size);
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    for (const std::size_t k : peaks) {
        const double centre = double(k) * bin;
        // The search stays within a bin of the peak, a quarter of a resolution cell.
        const PeakSpectrum spectrum(weighted, centre);
        const auto magnitudeAt = [&spectrum](double nu) { return spectrum.magnitudeAt(nu); };
        double a = centre - bin;
        double b = centre + bin;
        double c = b - g * (b - a);
        double d = a + g * (b - a);
        double fc = magnitudeAt(c);
        double fd = magnitudeAt(d);
        while (b - a > 1e-12) {
            if (fc > fd) {
                b = d;
                d = c;
                fd = fc;
                c = b - g * (b - a);
                fc = magnitudeAt(c);
            } else {
                a = c;
                c = d;
                fc = fd;
                d = a + g * (b - a);
                fd = magnitudeAt(d);
            }
        }
        double nu = (a + b) / 2.0;
        const double amplitude = magnitudeAt(nu) / windowSum;
        nu -= std::floor(nu + 0.5);
        lines.push_back({nu, amplitude});
    }
    return {lines, std::nullopt};
}

} // namespace vtsim
