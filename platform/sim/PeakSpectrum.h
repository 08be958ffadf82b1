// The magnitude of a block's spectrum, |sum x[i] e^(-j 2 pi nu i)|, near one frequency, for a
// search that evaluates it there many times. The block is shifted to the frequency once and summed
// into a few power moments per segment; each evaluation is then a short polynomial per segment
// instead of a pass over the whole block. Within a quarter of a resolution cell (1 / (4 n) cycles
// per sample) of the centre it agrees with the direct sum to rounding; further out it is the
// direct sum.
//
// Threads: const after construction; the block must outlive the object.
#pragma once

#include <array>
#include <complex>
#include <vector>

namespace vtsim {

class PeakSpectrum
{
public:
    PeakSpectrum(const std::vector<std::complex<double>>& samples, double centreCycles);

    double magnitudeAt(double cycles) const;

    // The same by the direct sum over the block.
    static double directMagnitudeAt(const std::vector<std::complex<double>>& samples,
                                    double cycles);

    static constexpr int kSegments = 64;
    static constexpr int kTerms = 8;

private:
    struct Segment
    {
        double centre = 0.0; // sample index
        // sum over the segment of y[i] t^k / k!, y the block shifted to the centre frequency and
        // t = (i - centre) / n.
        std::array<std::complex<double>, kTerms> moments{};
    };

    const std::vector<std::complex<double>>& m_samples;
    double m_centreCycles;
    double m_n;
    std::vector<Segment> m_segments;
};

} // namespace vtsim
