// The load-match and transmission-tracking terms of an unknown-thru (SOLR) calibration from the
// reflection terms of both ports, the gamma terms and the root k of the switch-corrected thru.
#pragma once

#include <complex>

namespace vnacal {

struct TransmissionTerms
{
    std::complex<double> ELF, ETF, ELR, ETR;
};

// sqrt(ERF) and sqrt(ERR) are principal roots; the sign of k chooses between the two solutions.
TransmissionTerms solveTransmissionTerms(std::complex<double> EDF, std::complex<double> ESF,
                                         std::complex<double> ERF, std::complex<double> EDR,
                                         std::complex<double> ESR, std::complex<double> ERR,
                                         std::complex<double> gammaF, std::complex<double> gammaR,
                                         std::complex<double> k);

} // namespace vnacal
