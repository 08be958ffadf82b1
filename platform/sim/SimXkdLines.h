// The spectral lines in a block of complex baseband samples: every line within kRangeDb of the
// strongest, at most kMaxLines of them, each with its frequency refined to a small fraction of a
// hertz and its amplitude. The simulated XKD generator turns what it played into bench lines
// with it.
#pragma once

#include <complex>
#include <vector>

namespace vtsim {

class SimXkdLines
{
public:
    struct Line
    {
        double cycles = 0.0;    // frequency in cycles per sample, -0.5..0.5
        double amplitude = 0.0; // of the complex exponential, in the samples' units
    };

    static std::vector<Line> find(const std::vector<std::complex<double>>& samples);

    static constexpr double kRangeDb = 80.0;
    static constexpr int kMaxLines = 32;
};

} // namespace vtsim
