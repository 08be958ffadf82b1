#include "CorrectionDesign.h"

#include "CalTables.h"

#include <Fft.h>
#include <FirDesign.h>

#include <algorithm>
#include <cmath>

namespace xkd {
namespace {

constexpr int fftOrder = 4; // 16 points
constexpr int centre = correctionTapCount / 2;
constexpr double prototypeCutoff = 0.47;

using Spectrum = std::array<std::complex<double>, correctionTapCount>;

// Index k of a swapped spectrum stands for the offset (k/16 - 1/2) of the stream clock: 0 is
// -fs/2, the centre 0 Hz.
void swapHalves(Spectrum& spectrum)
{
    std::rotate(spectrum.begin(), spectrum.begin() + centre, spectrum.end());
}

// What the design can take from a look-up: a finite gain above zero (else 1), a finite phase
// (else 0). The look-ups already give such values; this keeps every tap finite whatever they say.
double usableGain(double value)
{
    return (std::isfinite(value) && value > 0.0) ? value : 1.0;
}

double usablePhase(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

CorrectionTaps toTaps(Spectrum spectrum, const vtdsp::Fft<double>& fft)
{
    swapHalves(spectrum);
    fft.inverse(spectrum.data());
    CorrectionTaps taps;
    for (int k = 0; k < correctionTapCount; ++k)
        taps[k] = std::complex<float>(spectrum[k]);
    return taps;
}

} // namespace

std::array<double, correctionTapCount> designCorrectionPrototype()
{
    std::array<double, correctionTapCount> taps{};
    vtdsp::designWindowedSinc(taps.data(), correctionTapCount, prototypeCutoff,
                              vtdsp::FirWindow::Hamming, true);
    return taps;
}

void CalTables::designCorrectionFilters(CorrectionTaps& taps1, CorrectionTaps& taps2,
                                        double streamClock) const
{
    const std::array<double, correctionTapCount> prototype = designCorrectionPrototype();
    Spectrum h0;
    std::copy(prototype.begin(), prototype.end(), h0.begin());
    const vtdsp::Fft<double> fft(fftOrder, vtdsp::FftScaling::ForwardByN);
    fft.forward(h0.data());
    swapHalves(h0);

    double flatness[correctionTapCount];
    double gain[correctionTapCount];
    double phase[correctionTapCount];
    for (int k = 0; k < correctionTapCount; ++k) {
        const double offset = streamClock * (double(k) / correctionTapCount - 0.5);
        flatness[k] = usableGain(flatnessAtOffset(offset));
        gain[k] = usableGain(iqGainAtOffset(offset));
        phase[k] = usablePhase(iqPhaseAtOffset(offset));
    }

    // Filter 1 feeds the I path and filter 2 the Q path: each carries half the phase error and
    // the square root of the gain ratio, in opposite senses, with the flatness relative to 0 Hz.
    const double centreFlatness = flatness[centre];
    Spectrum h1;
    Spectrum h2;
    for (int k = 0; k < correctionTapCount; ++k) {
        const double f = flatness[k] / centreFlatness;
        const double g = std::sqrt(gain[k]);
        h1[k] = h0[k] * (f / g) * std::polar(1.0, phase[k] / 2.0);
        h2[k] = h0[k] * (f * g) * std::polar(1.0, -phase[k] / 2.0);
    }
    taps1 = toTaps(h1, fft);
    taps2 = toTaps(h2, fft);
}

} // namespace xkd
