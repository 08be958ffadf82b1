// A quantity in dB over frequency: points of (Hz, dB) interpolated linearly in log frequency and
// flat beyond the first and last point, or one number for every frequency. Losses, gain errors,
// noise floors and phase-noise profiles (over offset frequency) are all curves.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vtsim {

class Curve
{
public:
    struct Point
    {
        double frequencyHz = 0.0;
        double db = 0.0;
    };

    Curve() = default;
    Curve(double constantDb); // NOLINT(google-explicit-constructor): a number stays valid
    // Points in any order; they are sorted by frequency. Frequencies must be above 0.
    explicit Curve(std::vector<Point> points);

    double at(double frequencyHz) const;
    // n values at start + i * step, for the renderers: one pass over the segments instead of a
    // search per value.
    void sample(double startHz, double stepHz, std::size_t n, double* out) const;

    bool isConstant() const { return m_points.size() <= 1; }
    const std::vector<Point>& points() const { return m_points; }
    // The same curve moved by a number of dB.
    Curve shifted(double db) const;

private:
    std::vector<Point> m_points; // empty: 0 dB; one point: that value everywhere
};

} // namespace vtsim
