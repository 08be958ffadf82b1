#include "CorrectionFilter.h"

#include <KernelClones.h>

#include <algorithm>

namespace xkd {
namespace {

constexpr int tile = 2048;

// The corrected parts back into the samples.
VTDSP_KERNEL void interleaveParts(const float* __restrict i, const float* __restrict q,
                                  float* __restrict iq, int n)
{
    for (int k = 0; k < n; ++k) {
        iq[2 * k] = i[k];
        iq[2 * k + 1] = q[k];
    }
}

} // namespace

CorrectionFilter::CorrectionFilter(const CorrectionTaps& taps1, const CorrectionTaps& taps2)
    : m_filter1(correctionTapCount, vtdsp::ComplexPart::Real),
      m_filter2(correctionTapCount, vtdsp::ComplexPart::Imaginary), m_i(tile), m_q(tile)
{
    install(taps1, taps2);
}

void CorrectionFilter::install(const CorrectionTaps& taps1, const CorrectionTaps& taps2)
{
    m_filter1.setTaps(taps1.data());
    m_filter2.setTaps(taps2.data());
}

void CorrectionFilter::process(std::complex<float>* data, int n)
{
    while (n > 0) {
        const int c = std::min(n, tile);
        // Both filters read the tile before either part is written back.
        m_filter1.filter(data, m_i.data(), c);
        m_filter2.filter(data, m_q.data(), c);
        interleaveParts(m_i.data(), m_q.data(), reinterpret_cast<float*>(data), c);
        data += c;
        n -= c;
    }
}

} // namespace xkd
