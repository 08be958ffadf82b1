/*
 * Finds a build frequency on the calibration's frequency list once, then interpolates several
 * traces at that position. Each interpolator caches the magnitude and phase of both ends of its
 * current segment. When points are visited in ascending order, the end of one segment becomes the
 * start of the next without being converted to polar form again.
 */
#include "vnacal/TraceInterpolator.h"

#include "vnacal/TraceMath.h"

namespace vnacal {

TraceInterpolator::Position TraceInterpolator::locate(const QVector<double>& xs, double x)
{
    Position position;
    const int n = xs.size();
    // A list of zero or one frequencies, or x at or below the first, keeps the default edge First.
    if (n <= 1 || x <= xs[0])
        return position;
    if (x >= xs[n - 1]) {
        position.edge = Position::Last;
        return position;
    }
    position.edge = Position::Inside;
    position.segment = segmentIndex(xs.constData(), n, x);
    position.u = (x - xs[position.segment]) / (xs[position.segment + 1] - xs[position.segment]);
    return position;
}

TraceInterpolator::TraceInterpolator(const Trace& ys, int listSize)
    : m_ys(ys), m_matches(listSize > 0 && ys.size() == listSize)
{
}

void TraceInterpolator::takeSegment(int segment)
{
    // The m_segment check covers the first call: there, segment 0 equals m_segment + 1 while
    // nothing is cached yet.
    if (segment == m_segment + 1 && m_segment >= 0) {
        // Walking up the list: the old end is the new start.
        m_magnitude0 = m_magnitude1;
        m_phase0 = m_phase1;
    } else {
        m_magnitude0 = std::abs(m_ys[segment]);
        m_phase0 = std::arg(m_ys[segment]);
    }
    m_magnitude1 = std::abs(m_ys[segment + 1]);
    m_phase1 = std::arg(m_ys[segment + 1]);
    m_segment = segment;
}

std::complex<double> TraceInterpolator::at(const Position& position)
{
    // A mismatched length returns 0 before any index into m_ys is read.
    if (!m_matches)
        return {};
    switch (position.edge) {
    case Position::First:
        return m_ys[0];
    case Position::Last:
        return m_ys[m_ys.size() - 1];
    case Position::Inside:
        break;
    }
    if (position.segment != m_segment)
        takeSegment(position.segment);
    return blendMagPhase(m_magnitude0, m_phase0, m_magnitude1, m_phase1, position.u);
}

} // namespace vnacal
