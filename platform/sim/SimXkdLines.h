// The spectral lines in a block of complex baseband samples: every line within kRangeDb of the
// strongest, at most kMaxLines of them, each with its frequency refined to a small fraction of a
// hertz and its amplitude; or, for a block whose lines hold less than half its power (a
// modulated waveform), the band it is spread over. The simulated XKD generator turns what it
// played into bench lines or a spread carrier with it.
#pragma once

#include <complex>
#include <optional>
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

    // A block whose power is spread: its power-weighted mean frequency, its width between the
    // points where its smoothed density falls to half the density of its middle (-3 dB), and
    // its mean power, in the samples' units squared.
    struct Spread
    {
        double cycles = 0.0;
        double widthCycles = 0.0;
        double power = 0.0;
    };
    struct Analysis
    {
        std::vector<Line> lines; // empty for a spread block
        std::optional<Spread> spread;
    };
    static Analysis analyse(const std::vector<std::complex<double>>& samples);

    static constexpr double kRangeDb = 80.0;
    static constexpr int kMaxLines = 32;
};

} // namespace vtsim
