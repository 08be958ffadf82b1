// Interpolates traces given at the calibration's own frequencies to the points of a build, with
// the rules of interpolateComplex: the position on the frequency list is found once per point
// for all traces, and the magnitude and phase of each trace point are taken once, not once per
// point of the build.
#pragma once

#include "vnacal/Trace.h"

#include <QVector>

#include <complex>

namespace vnacal {

class TraceInterpolator
{
public:
    // Where x lies on an ascending frequency list.
    struct Position
    {
        enum Edge
        {
            First,
            Inside,
            Last
        };
        Edge edge = First;
        int segment = 0; // Inside: xs[segment] <= x < xs[segment + 1]
        double u = 0.0;  // Inside: the fraction of the segment
    };
    static Position locate(const QVector<double>& xs, double x);

    // `ys` must outlive the interpolator; a trace whose length is not `listSize` (or an empty
    // list) interpolates to 0 everywhere.
    TraceInterpolator(const Trace& ys, int listSize);

    std::complex<double> at(const Position& position);

private:
    void takeSegment(int segment);

    const Trace& m_ys;
    bool m_matches;
    int m_segment = -1;
    double m_magnitude0 = 0.0;
    double m_phase0 = 0.0;
    double m_magnitude1 = 0.0;
    double m_phase1 = 0.0;
};

} // namespace vnacal
