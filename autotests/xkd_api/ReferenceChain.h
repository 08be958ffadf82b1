// The generator's sample chain worked literally and slowly, in double precision: scale, zero
// insertion and the full FIR of each stage, a tone from the exact phase, both correction filters
// whole. The fast chain is held against it.
#pragma once

#include "CorrectionDesign.h"
#include "RatePlan.h"

#include <complex>
#include <vector>

namespace xkdtest {

using Complex = std::complex<double>;

// A FIR over a stream, its delay line carried from call to call.
class DirectFir
{
public:
    explicit DirectFir(std::vector<Complex> taps) : m_taps(std::move(taps)) {}
    std::vector<Complex> filter(const std::vector<Complex>& in);

private:
    std::vector<Complex> m_taps;
    std::vector<Complex> m_history; // the newest sample last
};

class ReferenceChain
{
public:
    ReferenceChain(const xkd::RatePlan& plan, const xkd::CorrectionTaps& taps1,
                   const xkd::CorrectionTaps& taps2);

    void retune(double scale, const xkd::CorrectionTaps& taps1, const xkd::CorrectionTaps& taps2,
                double ncoFraction);

    // n x interpolation output samples, the first m of them shifted and corrected.
    std::vector<Complex> process(const std::complex<float>* in, int n, int m);

private:
    struct Stage
    {
        int factor;
        DirectFir fir;
    };
    xkd::RatePlan m_plan;
    std::vector<Stage> m_stages; // in the order applied: C, B, A
    DirectFir m_correction1;
    DirectFir m_correction2;
    double m_scale = 0.5;
    double m_ncoFraction = 0.0;
    double m_ncoPhase = 0.0;
};

} // namespace xkdtest
