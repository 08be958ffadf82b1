// The processing thread's signal state and its work on each I/Q block: scale, interpolate to the
// stream clock, shift by the NCO and correct I/Q, from the caller's samples to the output
// samples the stream thread sends.
//
// Threads: owned and used by the processing thread alone.
#pragma once

#include "CorrectionFilter.h"
#include "InterpChain.h"
#include "RatePlan.h"

#include <Tone.h>

#include <complex>

namespace xkd {

class SignalChain
{
public:
    // Digital scale 0.5, NCO fraction 0 and phase 0, the chain of the plan, the given taps.
    SignalChain(const RatePlan& plan, const CorrectionTaps& taps1, const CorrectionTaps& taps2);

    // A retune: its scale, its correction taps (filter history cleared) and the NCO fraction for
    // its frequency (ncoFraction()). The NCO phase runs on.
    void retune(double scale, const CorrectionTaps& taps1, const CorrectionTaps& taps2,
                double ncoFraction);
    // A rate change: the chain rebuilt for the plan (history cleared) and the taps for its clock.
    void reconfigure(const RatePlan& plan, const CorrectionTaps& taps1,
                     const CorrectionTaps& taps2);
    // A level change.
    void setScale(double scale) { m_scale = scale; }

    double scale() const { return m_scale; }
    double ncoFraction() const { return m_ncoFraction; }
    // Phase of the next output sample's shift, in cycles.
    double ncoPhase() const { return m_nco.phase(); }
    const InterpChain& chain() const { return m_chain; }

    // One I/Q block: n input samples become n x interpolation output samples in out, of which the
    // first m (at most all of them) are shifted and corrected and the rest are left as
    // interpolated. Returns false, leaving everything as it was, for a block of more than
    // InterpChain::maxBlockOutput output samples. Allocates nothing; out must not overlap in.
    bool process(const std::complex<float>* in, int n, std::complex<float>* out, int m);
    // A block that is dropped unsent (an abort): nothing is computed, but the NCO phase runs on
    // as process(in, n, out, m) would have moved it, so that what follows is shifted the same.
    void skip(int n, int m);

private:
    // A fraction of exactly 0 or 1 is no shift at all.
    bool shifts() const { return m_ncoFraction != 0.0 && m_ncoFraction != 1.0; }

    double m_scale = 0.5;
    double m_ncoFraction = 0.0;
    vtdsp::Tone m_nco;
    InterpChain m_chain;
    CorrectionFilter m_correction;
};

} // namespace xkd
