// One build of error terms: the points of the stimulus being built for, the calibration's own
// frequencies, the kit's standards and the measured traces at those points, and the tally of
// points that could not be solved. Shared by the SOL, SOLT and SOLR builders.
#pragma once

#include "vnacal/StandardModels.h"
#include "vnacal/StdMapEntry.h"
#include "vnacal/Stimulus.h"
#include "vnacal/Trace.h"
#include "vnacal/TraceInterpolator.h"

#include <QVector>

#include <array>
#include <cmath>
#include <complex>
#include <initializer_list>

namespace vnacal {

struct Calibration;

struct OnePortTerms
{
    std::complex<double> directivity;
    std::complex<double> sourceMatch;
    std::complex<double> tracking;
};

// Directivity, source match and reflection tracking from the actual reflections of short, open
// and load and their measured values; all 0 when the three standards do not tell them apart.
OnePortTerms solveOnePort(const std::array<std::complex<double>, 3>& actual,
                          const std::array<std::complex<double>, 3>& measured);

// True when every term is finite and no tracking is 0.
template <size_t N>
bool termsSolved(const std::array<std::complex<double>, N>& terms,
                 std::initializer_list<std::complex<double>> trackings)
{
    for (const std::complex<double>& term : terms)
        if (!std::isfinite(term.real()) || !std::isfinite(term.imag()))
            return false;
    for (const std::complex<double>& tracking : trackings)
        if (tracking == std::complex<double>())
            return false;
    return true;
}

// The first measured trace a two-port build needs that does not hold one value per point of the
// calibration's own stimulus, by its file key; empty when all do.
QString shortTwoPortMeasurement(const Calibration& calibration);

class TermBuild
{
public:
    // `measured` lists the traces the build will interpolate: the calibration's own frequency
    // list is made only when one of them can use it (a trace of another length interpolates to
    // 0), so a corrupt point count allocates nothing.
    TermBuild(const Calibration& calibration, const Stimulus& target,
              std::initializer_list<const Trace*> measured);

    int points() const { return m_frequencies.size(); }

    // Where a point of the build lies on the calibration's own frequencies.
    TraceInterpolator::Position position(int point) const
    {
        return TraceInterpolator::locate(m_own, m_frequencies[point]);
    }
    // An interpolator of a trace at the calibration's own frequencies; one that does not match
    // them gives 0.
    TraceInterpolator interpolator(const Trace& measured) const
    {
        return TraceInterpolator(measured, m_own.size());
    }
    // The actual reflection of the map's standard at every point.
    Trace reflections(const StdMap& map, ReflectionModel model) const;
    // The thru of the map at every point.
    QVector<ThruResponse> thru(const StdMap& map) const;

    void unsolvedAt(int point);
    bool solvedAt(int point) const;
    // Logs the unsolved points once; true when there were none.
    bool allSolved(const char* what) const;

private:
    const Calibration& m_calibration;
    QVector<double> m_frequencies;
    QVector<double> m_own;
    QVector<bool> m_unsolved; // by point, once a point is found unsolved
};

} // namespace vnacal
