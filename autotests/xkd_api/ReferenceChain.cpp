#include "ReferenceChain.h"

#include "InterpChain.h"

#include <cmath>

namespace xkdtest {
namespace {

constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<Complex> toComplex(const xkd::CorrectionTaps& taps)
{
    return std::vector<Complex>(taps.begin(), taps.end());
}

} // namespace

std::vector<Complex> DirectFir::filter(const std::vector<Complex>& in)
{
    const std::size_t count = m_taps.size();
    // The history is sized on the first call, so it begins as zeros.
    if (m_history.size() != count - 1)
        m_history.assign(count - 1, Complex());
    std::vector<Complex> line = m_history;
    line.insert(line.end(), in.begin(), in.end());
    std::vector<Complex> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        Complex sum = 0.0;
        for (std::size_t k = 0; k < count; ++k)
            sum += m_taps[k] * line[i + count - 1 - k];
        out[i] = sum;
    }
    // Only the last count-1 samples of history plus input are needed for the next call.
    m_history.assign(line.end() - static_cast<std::ptrdiff_t>(count - 1), line.end());
    return out;
}

ReferenceChain::ReferenceChain(const xkd::RatePlan& plan, const xkd::CorrectionTaps& taps1,
                               const xkd::CorrectionTaps& taps2)
    : m_plan(plan), m_correction1(toComplex(taps1)), m_correction2(toComplex(taps2))
{
    const int factors[] = {plan.factorC, plan.factorB, plan.factorA};
    const int taps[] = {plan.tapsC, plan.tapsB, plan.tapsA};
    for (int s = 0; s < 3; ++s) {
        if (factors[s] <= 1)
            continue;
        // The cutoff is half the band of the output rate; for factor 2 it is 0.25.
        const std::vector<float> h = xkd::designInterpTaps(taps[s], 0.5 / factors[s]);
        m_stages.push_back({factors[s], DirectFir(std::vector<Complex>(h.begin(), h.end()))});
    }
}

void ReferenceChain::retune(double scale, const xkd::CorrectionTaps& taps1,
                            const xkd::CorrectionTaps& taps2, double ncoFraction)
{
    m_scale = scale;
    m_correction1 = DirectFir(toComplex(taps1));
    m_correction2 = DirectFir(toComplex(taps2));
    m_ncoFraction = ncoFraction;
}

std::vector<Complex> ReferenceChain::process(const std::complex<float>* in, int n, int m)
{
    // 1. Scale, in single precision.
    const float gain = static_cast<float>(m_scale * m_plan.interpolation());
    std::vector<Complex> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = Complex(in[i].real() * gain, in[i].imag() * gain);
    // 2. Each stage: zero insertion, then its FIR.
    for (Stage& stage : m_stages) {
        std::vector<Complex> inserted(x.size() * stage.factor);
        for (std::size_t i = 0; i < x.size(); ++i)
            inserted[i * stage.factor] = x[i];
        x = stage.fir.filter(inserted);
    }
    std::vector<Complex> shifted(x.begin(), x.begin() + m);
    // 3. The tone, from the stored phase.
    if (m_ncoFraction != 0.0 && m_ncoFraction != 1.0) {
        for (int k = 0; k < m; ++k)
            shifted[k] *= std::polar(1.0, twoPi * (m_ncoPhase + k * m_ncoFraction));
        // The phase is kept in 0..1: with 0.3 + 4 x 0.2 = 1.1 the stored phase becomes 0.1.
        m_ncoPhase = std::fmod(m_ncoPhase + m * m_ncoFraction, 1.0);
    }
    // 4. I from correction filter 1, Q from correction filter 2.
    const std::vector<Complex> path1 = m_correction1.filter(shifted);
    const std::vector<Complex> path2 = m_correction2.filter(shifted);
    for (int k = 0; k < m; ++k)
        x[k] = Complex(path1[k].real(), path2[k].imag());
    return x;
}

} // namespace xkdtest
