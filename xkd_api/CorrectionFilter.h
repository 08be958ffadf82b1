// The I/Q correction of the processing thread: correction filter 1 gives each output sample's I
// and correction filter 2 its Q, both from the same input. The other part of each filter's output
// is never used, so it is never computed.
//
// Threads: used on one thread at a time (the processing thread).
#pragma once

#include "CorrectionDesign.h"

#include <ComplexFirParts.h>

#include <complex>

namespace xkd {

class CorrectionFilter
{
public:
    CorrectionFilter(const CorrectionTaps& taps1, const CorrectionTaps& taps2);

    // New taps for both filters; their delay lines start again from zeros. Allocates nothing.
    void install(const CorrectionTaps& taps1, const CorrectionTaps& taps2);

    // Corrects n samples in place. Allocates nothing.
    void process(std::complex<float>* data, int n) { m_filters.filter(data, data, n); }

private:
    vtdsp::ComplexFirParts m_filters; // real part from filter 1, imaginary part from filter 2
};

} // namespace xkd
