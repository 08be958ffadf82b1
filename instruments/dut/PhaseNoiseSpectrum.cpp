#include "instruments/dut/PhaseNoiseSpectrum.h"

#include "Fft.h"
#include "VectorOps.h"

#include <algorithm>
#include <cmath>

std::vector<float> PhaseNoiseSpectrum::makeNuttallWindow(int n, bool normalise)
{
    std::vector<float> w(static_cast<std::size_t>(std::max(n, 0)));
    if (n <= 0)
        return w;
    constexpr double kTwoPi = 6.283185307179586476925;
    const double denominator = n > 1 ? n - 1 : 1;
    for (int i = 0; i < n; ++i) {
        const double x = kTwoPi * i / denominator;
        w[static_cast<std::size_t>(i)] =
            static_cast<float>(0.355768 - 0.487396 * std::cos(x) + 0.144232 * std::cos(2.0 * x) -
                               0.012604 * std::cos(3.0 * x));
    }
    if (normalise) {
        const float sum = vtdsp::sumAccurate(w.data(), n);
        if (sum != 0.0f)
            vtdsp::scale(w.data(), n, static_cast<float>(n) / sum);
    }
    return w;
}

bool PhaseNoiseSpectrum::prepare(int order, double centreHz, double spanHz, Trace& trace)
{
    if (order < 1 || order > kMaxOrder)
        return false;
    const int n = 1 << order;
    trace.resize(n);
    trace.setStartFrequency(centreHz - spanHz / 2.0);
    trace.setBinSize(spanHz / n);
    if (static_cast<int>(window.size()) != n) {
        window = makeNuttallWindow(n, true);
        ++builds;
    }
    power.resize(static_cast<std::size_t>(n));
    currentOrder = order;
    return true;
}

double* PhaseNoiseSpectrum::compute(std::complex<float>* samples, Trace& trace)
{
    const int n = 1 << currentOrder;
    if (currentOrder < 1 || trace.size() != n)
        return trace.max.data();

    // Limit to unit magnitude; a sample of magnitude 0 stays 0. A float quotient is the double
    // one rounded to float: the division is exact to the float's last bit either way.
    for (int i = 0; i < n; ++i) {
        const float re = samples[i].real();
        const float im = samples[i].imag();
        const float m = std::sqrt(re * re + im * im);
        if (m > 0.0f)
            samples[i] = {re / m, im / m};
    }
    vtdsp::multiply(samples, window.data(), samples, n);
    vtdsp::Fft<float>(currentOrder, vtdsp::FftScaling::ForwardByN).forward(samples);
    vtdsp::magnitudeSquared(samples, power.data(), n);
    vtdsp::naturalLog(power.data(), power.data(), n);
    vtdsp::scale(power.data(), n, kLnToDb);
    // Lowest frequency first, the centre at N/2.
    std::swap_ranges(power.begin(), power.begin() + n / 2, power.begin() + n / 2);
    std::copy(power.begin(), power.end(), trace.max.begin());
    return trace.max.data();
}
