// Building the error terms of a calibration for the sweep about to be corrected: the range check,
// the standard maps, and the SOL and SOLT builders (SOLR has its own file).
#include "vnacal/Calibration.h"

#include "core/LogCategories.h"
#include "vnacal/ScopedTimer.h"
#include "vnacal/TermBuild.h"

#include <QDebug>

#include <algorithm>

#include <vector>

namespace vnacal {

namespace {

using cd = std::complex<double>;

constexpr std::array<ReflectionModel, 3> kModels = {ReflectionModel::Short, ReflectionModel::Open,
                                                    ReflectionModel::Load};

void resizeTerms(std::array<Trace, 12>& terms, int n)
{
    for (Trace& term : terms)
        term.resize(n);
}

std::array<cd*, 12> pointers(std::array<Trace, 12>& terms)
{
    std::array<cd*, 12> result;
    for (size_t t = 0; t < terms.size(); ++t)
        result[t] = terms[t].data();
    return result;
}

std::vector<TraceInterpolator> interpolators(const TermBuild& build,
                                             const std::array<Trace, 12>& set)
{
    std::vector<TraceInterpolator> result;
    result.reserve(set.size());
    for (const Trace& trace : set)
        result.push_back(build.interpolator(trace));
    return result;
}

// The six terms of one direction (ED, ES, EL, ER, ET, EX): the driving port's reflection terms,
// the load match the other port presents and the transmission tracking, from the thru measured
// in that direction. `near` is the thru's reflection at the driving port, `far` at the other,
// `through` its transmission that way.
std::array<cd, 6> directionTerms(const OnePortTerms& port, cd isolation, cd reflection,
                                 cd transmission, cd near, cd far, cd through, cd dT)
{
    const cd ED = port.directivity;
    const cd ES = port.sourceMatch;
    const cd ER = port.tracking;
    const cd EL = (ED - near * ED * ES + ER * near + reflection * (ES * near - 1.0)) /
                  (ER * dT + (far - ES * dT) * (ED - reflection));
    const cd D = 1.0 - ES * near - EL * far + ES * EL * dT;
    const cd ET = (transmission - isolation) * D / through;
    return {ED, ES, EL, ER, ET, isolation};
}

// The twelve terms of one receiver set at one point from its measured standards (an empty
// isolation trace measures 0) and what the standards actually are.
std::array<cd, 12> soltTermsAt(const std::array<cd, 12>& ms, const std::array<cd, 6>& actual,
                               const ThruResponse& thru)
{
    using C = Calibration;
    const cd dT = thru.T11 * thru.T22 - thru.T21 * thru.T12;
    const OnePortTerms port1 = solveOnePort(
        {actual[0], actual[1], actual[2]}, {ms[C::Port1Short], ms[C::Port1Open], ms[C::Port1Load]});
    const OnePortTerms port2 = solveOnePort(
        {actual[3], actual[4], actual[5]}, {ms[C::Port2Short], ms[C::Port2Open], ms[C::Port2Load]});
    const std::array<cd, 6> forward =
        directionTerms(port1, ms[C::IsolationFwd], ms[C::ThruS11], ms[C::ThruS21], thru.T11,
                       thru.T22, thru.T21, dT);
    const std::array<cd, 6> reverse =
        directionTerms(port2, ms[C::IsolationRev], ms[C::ThruS22], ms[C::ThruS12], thru.T22,
                       thru.T11, thru.T12, dT);
    std::array<cd, 12> terms;
    std::copy(forward.begin(), forward.end(), terms.begin());
    std::copy(reverse.begin(), reverse.end(), terms.begin() + 6);
    return terms;
}

} // namespace

int Calibration::standardIdAt(const StdMap& map, double f)
{
    int best = 1000000;
    int result = -1;
    for (const StdMapEntry& entry : map) {
        if (entry.StartFreq <= f && f <= entry.StopFreq && entry.Priority < best) {
            best = entry.Priority;
            result = entry.Std;
        }
    }
    return result;
}

void Calibration::BuildCorrections(const Stimulus& target)
{
    ScopedTimer timer(QStringLiteral("BuildCorrections"));
    if (!valid)
        return;
    correctionOn = false;
    interpolated = false;
    if (!(target == stimulus)) {
        // The calibration must cover the whole new sweep.
        if (stimulus.StartFreq > target.StartFreq || target.StopFreq > stimulus.StopFreq)
            return;
        interpolated = true;
    }
    correctionOn = true;
    switch (CalType) {
    case Sol:
        buildSolTerms(target);
        break;
    case Solt:
        buildSoltTerms(target);
        break;
    case Solr:
        buildSolrTerms(target);
        break;
    default:
        // No terms: the correction passes sweeps through.
        break;
    }
}

bool Calibration::buildSolTerms(const Stimulus& target)
{
    qCDebug(lcVnaCal) << "Building SOL error terms";
    // Standards that match none of the calibration's points interpolate to 0 everywhere and
    // solve no point: there is nothing to build (nor to allocate for a corrupt point count).
    if (std::none_of(solMeasured.begin(), solMeasured.end(), [this](const Trace& trace) {
            return trace.size() == stimulus.SweepPoints && !trace.isEmpty();
        })) {
        qCWarning(lcVnaCal).noquote() << "SOL error terms not built: no measured standard holds"
                                      << stimulus.SweepPoints << "points";
        correctionOn = false;
        return false;
    }
    TermBuild build(*this, target, {&solMeasured[0], &solMeasured[1], &solMeasured[2]});
    const int n = build.points();
    for (Trace& term : solTerms)
        term.resize(n);

    std::array<Trace, 3> actual;
    for (size_t k = 0; k < 3; ++k)
        actual[k] = build.reflections(solMaps[k], kModels[k]);

    std::array<TraceInterpolator, 3> ms = {build.interpolator(solMeasured[0]),
                                           build.interpolator(solMeasured[1]),
                                           build.interpolator(solMeasured[2])};
    for (int i = 0; i < n; ++i) {
        const TraceInterpolator::Position position = build.position(i);
        const OnePortTerms terms =
            solveOnePort({actual[0][i], actual[1][i], actual[2][i]},
                         {ms[0].at(position), ms[1].at(position), ms[2].at(position)});
        solTerms[Directivity][i] = terms.directivity;
        solTerms[SourceMatch][i] = terms.sourceMatch;
        solTerms[ReflectionTracking][i] = terms.tracking;
        if (!termsSolved(std::array<cd, 3>{terms.directivity, terms.sourceMatch, terms.tracking},
                         {terms.tracking}))
            build.unsolvedAt(i);
    }
    if (build.allSolved("SOL"))
        return true;
    correctionOn = false;
    return false;
}

bool Calibration::buildSoltTerms(const Stimulus& target)
{
    const QString missing = shortTwoPortMeasurement(*this);
    if (!missing.isEmpty()) {
        qCWarning(lcVnaCal).noquote()
            << "SOLT error terms not built: the measured standard" << missing << "does not hold"
            << stimulus.SweepPoints << "points";
        correctionOn = false;
        return false;
    }
    qCDebug(lcVnaCal) << "Building corrections";
    TermBuild build(*this, target, {&measured[0]});
    const int n = build.points();
    resizeTerms(terms, n);
    resizeTerms(hdrTerms, n);

    // The actual standards of every point, once for both receiver sets.
    std::array<Trace, 6> actual;
    for (size_t k = 0; k < actual.size(); ++k)
        actual[k] = build.reflections(stdMaps[k], kModels[k % 3]);
    const QVector<ThruResponse> thru = build.thru(stdMaps[thruMap]);

    // Both receiver sets point by point, each with its own measured standards.
    struct Set
    {
        std::vector<TraceInterpolator> measured;
        std::array<cd*, 12> terms;
    };
    std::array<Set, 2> sets = {Set{interpolators(build, measured), pointers(terms)},
                               Set{interpolators(build, measuredHdr), pointers(hdrTerms)}};
    for (int i = 0; i < n; ++i) {
        const TraceInterpolator::Position position = build.position(i);
        const std::array<cd, 6> a = {actual[0][i], actual[1][i], actual[2][i],
                                     actual[3][i], actual[4][i], actual[5][i]};
        for (Set& set : sets) {
            std::array<cd, 12> ms;
            for (size_t k = 0; k < ms.size(); ++k)
                ms[k] = set.measured[k].at(position);
            const std::array<cd, 12> values = soltTermsAt(ms, a, thru[i]);
            for (size_t t = 0; t < values.size(); ++t)
                set.terms[t][i] = values[t];
            if (!termsSolved(values, {values[ERF], values[ETF], values[ERR], values[ETR]}))
                build.unsolvedAt(i);
        }
    }
    if (build.allSolved("SOLT"))
        return true;
    correctionOn = false;
    return false;
}

} // namespace vnacal
