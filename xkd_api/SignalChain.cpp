/*
 * Runs one I/Q block through scaling and interpolation, then shifts and corrects only the first m
 * output samples, tile by tile as the chain produces them. skip keeps the NCO phase in step for
 * blocks that are dropped.
 */
#include "SignalChain.h"

#include <algorithm>

namespace xkd {

SignalChain::SignalChain(const RatePlan& plan, const CorrectionTaps& taps1,
                         const CorrectionTaps& taps2)
    : m_chain(plan), m_correction(taps1, taps2)
{
}

void SignalChain::retune(double scale, const CorrectionTaps& taps1, const CorrectionTaps& taps2,
                         double ncoFraction)
{
    m_scale = scale;
    m_correction.install(taps1, taps2);
    m_ncoFraction = ncoFraction;
    m_nco.setFrequency(ncoFraction);
}

void SignalChain::reconfigure(const RatePlan& plan, const CorrectionTaps& taps1,
                              const CorrectionTaps& taps2)
{
    m_chain.configure(plan);
    m_correction.install(taps1, taps2);
}

bool SignalChain::process(const std::complex<float>* in, int n, std::complex<float>* out, int m)
{
    // The factor product gives back the amplitude that interpolation spreads over the new samples.
    const float gain = static_cast<float>(m_scale * m_chain.interpolation());
    const bool shift = shifts();
    return m_chain.process(in, n, gain, out, [&](int first, int count) {
        // Only the part of a tile below m is finished: with m = 100, a tile from 96 of 8 samples
        // finishes 4, and a tile from 104 finishes none.
        const int finished = std::min(first + count, m) - first;
        if (finished <= 0)
            return;
        if (shift)
            m_nco.mix(out + first, finished);
        m_correction.process(out + first, finished);
    });
}

void SignalChain::skip(int n, int m)
{
    // Without a shift, process moves no NCO phase, so neither does a skip.
    if (!shifts())
        return;
    m_chain.forEachTile(n, [&](int first, int count) {
        const int finished = std::min(first + count, m) - first;
        if (finished > 0)
            m_nco.skip(finished);
    });
}

} // namespace xkd
