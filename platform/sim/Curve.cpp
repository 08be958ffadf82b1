/*
 * Evaluates a Curve at one frequency or along an evenly stepped run, and moves it by a fixed
 * number of dB. Both at and sample interpolate dB linearly in log frequency between the two points
 * that bracket the frequency, and hold the end values flat outside the point range. sample keeps a
 * segment index that only moves forward when the step is positive, instead of searching once per
 * value.
 */
#include "Curve.h"

#include <algorithm>
#include <cmath>

namespace vtsim {

// The one point sits at 1 Hz, but isConstant holds for a single point, so its frequency is never
// used to interpolate.
Curve::Curve(double constantDb) : m_points{{1.0, constantDb}} {}

Curve::Curve(std::vector<Point> points) : m_points(std::move(points))
{
    std::sort(m_points.begin(), m_points.end(),
              [](const Point& a, const Point& b) { return a.frequencyHz < b.frequencyHz; });
}

double Curve::at(double frequencyHz) const
{
    if (m_points.empty())
        return 0.0;
    if (m_points.size() == 1 || frequencyHz <= m_points.front().frequencyHz)
        return m_points.front().db;
    if (frequencyHz >= m_points.back().frequencyHz)
        return m_points.back().db;
    // f lies strictly between the first and last point here, so upper is never begin or end and
    // upper - 1 is always a valid point.
    const auto upper = std::upper_bound(m_points.begin(), m_points.end(), frequencyHz,
                                        [](double f, const Point& p) { return f < p.frequencyHz; });
    const Point& b = *upper;
    const Point& a = *(upper - 1);
    // t is the position in log frequency: between (1e6 Hz, -155) and (10e6 Hz, -160), 3.16e6 Hz
    // gives t = 0.5 and -157.5 dB.
    const double t =
        std::log(frequencyHz / a.frequencyHz) / std::log(b.frequencyHz / a.frequencyHz);
    return a.db + t * (b.db - a.db);
}

void Curve::sample(double startHz, double stepHz, size_t n, double* out) const
{
    if (isConstant()) {
        // at(0.0) gives 0 for an empty curve and the single value for a one-point curve.
        std::fill(out, out + n, at(0.0));
        return;
    }
    // The segment only moves forward when the step is positive; otherwise search each value.
    if (stepHz <= 0.0) {
        for (size_t i = 0; i < n; ++i)
            out[i] = at(startHz + stepHz * static_cast<double>(i));
        return;
    }
    size_t segment = 0;
    const size_t last = m_points.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const double f = startHz + stepHz * static_cast<double>(i);
        if (f <= m_points.front().frequencyHz) {
            out[i] = m_points.front().db;
            continue;
        }
        if (f >= m_points.back().frequencyHz) {
            out[i] = m_points.back().db;
            continue;
        }
        // Moving forward is enough because f rises with each i; stopping at last - 1 keeps segment
        // + 1 a valid index.
        while (segment + 1 < last && f >= m_points[segment + 1].frequencyHz)
            ++segment;
        const Point& a = m_points[segment];
        const Point& b = m_points[segment + 1];
        const double t = std::log(f / a.frequencyHz) / std::log(b.frequencyHz / a.frequencyHz);
        out[i] = a.db + t * (b.db - a.db);
    }
}

Curve Curve::shifted(double db) const
{
    Curve c = *this;
    // An empty curve means 0 dB everywhere, so a point is added first; otherwise the shift would
    // have nothing to move and the result would stay at 0 dB.
    if (c.m_points.empty())
        c.m_points.push_back({1.0, 0.0});
    for (Point& p : c.m_points)
        p.db += db;
    return c;
}

} // namespace vtsim
