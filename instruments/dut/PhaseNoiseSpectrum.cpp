#include "instruments/dut/PhaseNoiseSpectrum.h"

#include "Fft.h"
#include "KernelClones.h"
#include "VectorOps.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Each (re, im) pair divided by its magnitude; a pair of magnitude 0 stays 0. Products and sums
// are never fused in this file, so the x86-64-v3 build rounds as the baseline one does.
VTDSP_KERNEL void limitToUnitMagnitude(float* __restrict pairs, int count)
{
    for (int i = 0; i < count; ++i) {
        const float re = pairs[2 * i];
        const float im = pairs[2 * i + 1];
        const float m = std::sqrt(re * re + im * im);
        const float divisor = m > 0.0f ? m : 1.0f; // what m does not divide stays
        pairs[2 * i] = re / divisor;
        pairs[2 * i + 1] = im / divisor;
    }
}

} // namespace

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
    if (window == nullptr || static_cast<int>(window->size()) != n) {
        window = sharedWindow(n);
        ++builds;
    }
    power.resize(static_cast<std::size_t>(std::min(n, kBlock)));
    currentOrder = order;
    return true;
}

std::shared_ptr<const std::vector<float>> PhaseNoiseSpectrum::sharedWindow(int n)
{
    // The last length asked for is kept: every wrapper's spectra of one order share it, and a
    // window of 2^24 points is 64 MiB and a second of cosines to build.
    static std::mutex mutex;
    static std::shared_ptr<const std::vector<float>> last;
    const std::lock_guard<std::mutex> lock(mutex);
    if (last == nullptr || static_cast<int>(last->size()) != n)
        last = std::make_shared<const std::vector<float>>(makeNuttallWindow(n, true));
    return last;
}

double* PhaseNoiseSpectrum::compute(std::complex<float>* samples, Trace& trace)
{
    const int n = 1 << currentOrder;
    if (currentOrder < 1 || trace.size() != n)
        return trace.max.data();

    // Limit to unit magnitude; a sample of magnitude 0 stays 0. A float quotient is the double
    // one rounded to float: the division is exact to the float's last bit either way. Then the
    // window; both a block at a time, while the block is in the cache.
    const float* w = window->data();
    for (int start = 0; start < n; start += kBlock) {
        const int length = std::min(kBlock, n - start);
        std::complex<float>* block = samples + start;
        limitToUnitMagnitude(reinterpret_cast<float*>(block), length);
        vtdsp::multiply(block, w + start, block, length);
    }
    vtdsp::Fft<float>(currentOrder, vtdsp::FftScaling::None).forward(samples);
    // Per block: the transform scaled by 1/N (exact: N is a power of two), the power in dB, and
    // the bins written lowest frequency first, the centre at N/2.
    const float byN = 1.0f / static_cast<float>(n);
    for (int start = 0; start < n; start += kBlock) {
        const int length = std::min(kBlock, n - start);
        std::complex<float>* block = samples + start;
        vtdsp::scale(reinterpret_cast<float*>(block), 2 * length, byN);
        vtdsp::magnitudeSquared(block, power.data(), length);
        vtdsp::naturalLog(power.data(), power.data(), length);
        vtdsp::scale(power.data(), length, kLnToDb);
        const int to = (start + n / 2) % n;
        const int first = std::min(length, n - to);
        std::copy(power.begin(), power.begin() + first, trace.max.begin() + to);
        std::copy(power.begin() + first, power.begin() + length, trace.max.begin());
    }
    return trace.max.data();
}
