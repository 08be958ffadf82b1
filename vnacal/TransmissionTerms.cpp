/*
 * Computes the SOLR load matches and transmission trackings in closed form from both ports'
 * reflection terms, the gamma terms and k.
 */
#include "vnacal/TransmissionTerms.h"

namespace vnacal {

TransmissionTerms solveTransmissionTerms(std::complex<double> EDF, std::complex<double> ESF,
                                         std::complex<double> ERF, std::complex<double> EDR,
                                         std::complex<double> ESR, std::complex<double> ERR,
                                         std::complex<double> gammaF, std::complex<double> gammaR,
                                         std::complex<double> k)
{
    // The roots are taken separately and multiplied, which fixes one root of ERF·ERR; flipping the
    // sign of k flips the signs of both ETF and ETR.
    const std::complex<double> tracking = std::sqrt(ERF) * std::sqrt(ERR);
    const std::complex<double> forward = 1.0 - EDR * gammaF;
    const std::complex<double> reverse = 1.0 - EDF * gammaR;
    return {ESR + ERR * gammaF / forward, tracking / (k * forward), ESF + ERF * gammaR / reverse,
            k * tracking / reverse};
}

} // namespace vnacal
