/*
 * Solves one-port terms from three standards by a 3x3 linear system and checks two-port
 * measurements for their length. TermBuild's constructor lays out the target frequencies. It also
 * fetches the calibration's own frequencies, but only when some measured trace has the
 * calibration's point count; positions and interpolators then read that list. Standards are looked
 * up per point through the map, with a default standard where the kit has none. Unsolved points go
 * into a vector allocated at the first failure, and allSolved reports them once.
 */
#include "vnacal/TermBuild.h"

#include "core/LogCategories.h"
#include "vnacal/Calibration.h"
#include "vnacal/ComplexMatrix.h"
#include "vnacal/TraceMath.h"

#include <QDebug>

#include <cmath>

namespace vnacal {

namespace {

using cd = std::complex<double>;

// The standard a map names at f, or the default standard when it names none the kit holds.
const CalStandard& standardAt(const CalKit& kit, const StdMap& map, double f)
{
    // Static so that the returned reference stays valid after the function returns.
    static const CalStandard defaultStandard;
    const CalStandard* standard = kit.standardWithId(Calibration::standardIdAt(map, f));
    return standard != nullptr ? *standard : defaultStandard;
}

} // namespace

OnePortTerms solveOnePort(const std::array<cd, 3>& actual, const std::array<cd, 3>& measured)
{
    // Row k states measured_k = x0 + x1·actual_k·measured_k − x2·actual_k. So x0 is directivity,
    // x1 is source match and x2 = x0·x1 − tracking, which the return undoes.
    Matrix3 a;
    for (int k = 0; k < 3; ++k) {
        a[size_t(3 * k)] = 1.0;
        a[size_t(3 * k + 1)] = actual[size_t(k)] * measured[size_t(k)];
        a[size_t(3 * k + 2)] = -actual[size_t(k)];
    }
    // x stays all zero when the system is singular or cannot be inverted, so every returned term
    // is 0.
    std::array<cd, 3> x{};
    // With its column of ones the matrix is singular exactly when the rows' differences are:
    // two standards that present and read alike leave a difference of exactly 0 here, where
    // the cofactor sum can keep a rounding residue and give huge, meaningless terms.
    const cd singular = (a[4] - a[1]) * (a[8] - a[2]) - (a[5] - a[2]) * (a[7] - a[1]);
    Matrix3 inverse;
    if (singular != cd() && invert3x3(a, inverse)) {
        for (int r = 0; r < 3; ++r)
            x[size_t(r)] = inverse[size_t(3 * r)] * measured[0] +
                           inverse[size_t(3 * r + 1)] * measured[1] +
                           inverse[size_t(3 * r + 2)] * measured[2];
    }
    return {x[0], x[1], x[0] * x[1] - x[2]};
}

QString shortTwoPortMeasurement(const Calibration& calibration)
{
    const int points = calibration.stimulus.SweepPoints;
    // Only indices below IsolationFwd are checked, main before HDR at each index, so the key
    // returned names the lowest failing index.
    for (int i = 0; i < Calibration::IsolationFwd; ++i) {
        if (calibration.measured[size_t(i)].size() != points)
            return QStringLiteral("MS%1").arg(i);
        if (calibration.measuredHdr[size_t(i)].size() != points)
            return QStringLiteral("MS_HDR%1").arg(i);
    }
    return QString();
}

TermBuild::TermBuild(const Calibration& calibration, const Stimulus& target,
                     std::initializer_list<const Trace*> measured)
    : m_calibration(calibration)
{
    // A negative point count gives an empty build with no frequencies.
    const int n = clampedCount(target.SweepPoints);
    const double step = target.stepSize();
    m_frequencies.resize(n);
    // Point i lies at StartFreq + i·step; with start 1e6 and step 1e5, point 2 lies at 1.2e6 Hz.
    for (int i = 0; i < n; ++i)
        m_frequencies[i] = target.StartFreq + i * step;

    const int own = calibration.stimulus.SweepPoints;
    for (const Trace* trace : measured) {
        // own > 0 keeps a zero count from matching empty traces; when no trace matches, m_own
        // stays empty and every interpolator returns 0.
        if (own > 0 && trace->size() == own) {
            m_own = calibration.stimulus.frequencies();
            break;
        }
    }
}

Trace TermBuild::reflections(const StdMap& map, ReflectionModel model) const
{
    Trace result(points());
    for (int i = 0; i < result.size(); ++i) {
        const double f = m_frequencies[i];
        // Each point looks up its own standard, so a map can switch standards across frequency.
        result[i] = reflectionOf(standardAt(m_calibration.calKit, map, f), model, f);
    }
    return result;
}

QVector<ThruResponse> TermBuild::thru(const StdMap& map) const
{
    QVector<ThruResponse> result(points());
    for (int i = 0; i < result.size(); ++i) {
        const double f = m_frequencies[i];
        result[i] = thruModel(standardAt(m_calibration.calKit, map, f), f);
    }
    return result;
}

void TermBuild::unsolvedAt(int point)
{
    // Allocated only at the first unsolved point, so an empty vector means every point solved.
    if (m_unsolved.isEmpty())
        m_unsolved.resize(points());
    m_unsolved[point] = true;
}

bool TermBuild::solvedAt(int point) const
{
    return m_unsolved.isEmpty() || !m_unsolved[point];
}

bool TermBuild::allSolved(const char* what) const
{
    if (m_unsolved.isEmpty())
        return true;
    const int count = int(m_unsolved.count(true));
    // A non-empty vector holds at least one true, so first is a valid index into m_frequencies.
    const int first = int(m_unsolved.indexOf(true));
    qCWarning(lcVnaCal).noquote() << what << "error terms could not be solved at" << count << "of"
                                  << points() << "points, first at"
                                  << QString::number(m_frequencies[first], 'g', 12)
                                  << "Hz; correction stays off";
    return false;
}

} // namespace vnacal
