#include "InterpChain.h"

#include <FirDesign.h>

#include <cmath>
#include <new>

namespace xkd {

std::vector<float> designInterpTaps(int count, double cutoff)
{
    constexpr double widestCutoff = 0.49;
    if (cutoff >= 0.5)
        cutoff = widestCutoff;
    std::vector<double> taps(static_cast<std::size_t>(std::max(count, 0)));
    vtdsp::designWindowedSinc(taps.data(), count, cutoff, vtdsp::FirWindow::Blackman, true);
    // The sinc is zero every 1 / (2 cutoff) taps from the centre; the design leaves rounding
    // noise (around 1e-17) there. Exact zeros let the interpolator skip those taps: with a cutoff
    // of 0.5 / factor, one phase of the stage becomes a plain scaled delay.
    const double spacing = 1.0 / (2.0 * cutoff);
    const int step = static_cast<int>(std::lround(spacing));
    if (count % 2 == 1 && step > 1 && std::abs(spacing - step) < 1e-9) {
        const int centre = count / 2;
        for (int k = centre % step; k < count; k += step) {
            if (k != centre)
                taps[k] = 0.0;
        }
    }
    return std::vector<float>(taps.begin(), taps.end());
}

InterpChain::InterpChain(const RatePlan& plan)
    : m_scratch(static_cast<std::complex<float>*>(
          vtdsp::alignedMalloc(scratchSamples * sizeof(std::complex<float>))))
{
    if (!m_scratch)
        throw std::bad_alloc();
    configure(plan);
}

void InterpChain::configure(const RatePlan& plan)
{
    m_interpolation = plan.interpolation();
    m_filterDelay = plan.filterDelay;
    m_stages.clear();
    const int factors[] = {plan.factorC, plan.factorB, plan.factorA};
    const int taps[] = {plan.tapsC, plan.tapsB, plan.tapsA};
    for (int s = 0; s < 3; ++s) {
        if (factors[s] <= 1)
            continue;
        const std::vector<float> h = designInterpTaps(taps[s], 0.5 / factors[s]);
        m_stages.push_back(std::make_unique<vtdsp::PolyphaseInterpolator>(
            h.data(), static_cast<int>(h.size()), factors[s]));
    }
}

int InterpChain::tileInput() const
{
    return m_stages.empty() ? tileOutput : std::max(1, tileOutput / m_stages.back()->factor());
}

const std::complex<float>* InterpChain::runLeadingStages(const std::complex<float>* in, int n,
                                                         float gain, int& length)
{
    // The two halves of the scratch take turns as a stage's input and output; a block of at most
    // maxBlockOutput outputs fits every stage but the last (at least a factor of 2) in a half.
    std::complex<float>* halves[2] = {m_scratch.get(), m_scratch.get() + scratchSamples / 2};
    int current = 0;
    for (int i = 0; i < n; ++i)
        halves[current][i] = in[i] * gain;
    length = n;
    for (std::size_t s = 0; s + 1 < m_stages.size(); ++s) {
        m_stages[s]->process(halves[current], halves[1 - current], length);
        length *= m_stages[s]->factor();
        current = 1 - current;
    }
    return halves[current];
}

} // namespace xkd
