/*
 * The constructor sizes the filter pair for correctionTapCount taps and loads its first taps
 * through install.
 */
#include "CorrectionFilter.h"

namespace xkd {

CorrectionFilter::CorrectionFilter(const CorrectionTaps& taps1, const CorrectionTaps& taps2)
    : m_filters(correctionTapCount)
{
    install(taps1, taps2);
}

void CorrectionFilter::install(const CorrectionTaps& taps1, const CorrectionTaps& taps2)
{
    m_filters.setTaps(taps1.data(), taps2.data());
}

} // namespace xkd
