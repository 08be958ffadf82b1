// Error terms of an unknown-thru (SOLR) calibration: the reflection terms as in SOLT, the
// transmission terms from the switch-corrected thru, whose square root is chosen point by point
// so that the corrected thru stays continuous in phase.
#include "vnacal/Calibration.h"

#include "core/LogCategories.h"
#include "vnacal/Angles.h"
#include "vnacal/ComplexMatrix.h"
#include "vnacal/TermBuild.h"
#include "vnacal/TraceMath.h"
#include "vnacal/TransmissionTerms.h"
#include "vnacal/TwelveTermCorrection.h"

#include <QDebug>

#include <vector>

#include <cmath>

namespace vnacal {

namespace {

using cd = std::complex<double>;

} // namespace

bool Calibration::buildSolrTerms(const Stimulus& target)
{
    const QString missing = shortTwoPortMeasurement(*this);
    if (!missing.isEmpty()) {
        qCWarning(lcVnaCal).noquote()
            << "SOLR error terms not built: the measured standard" << missing << "does not hold"
            << stimulus.SweepPoints << "points";
        correctionOn = false;
        return false;
    }
    TermBuild build(*this, target, {&measured[0]});
    const int n = build.points();
    for (auto* set : {&terms, &hdrTerms})
        for (Trace& term : *set)
            term.resize(n);
    // The measured thru (S11, S21, S12, S22) at the points of the build.
    std::array<Trace, 4> thruMeasured;
    for (Trace& trace : thruMeasured)
        trace.resize(n);

    std::array<Trace, 6> actual;
    const ReflectionModel models[] = {ReflectionModel::Short, ReflectionModel::Open,
                                      ReflectionModel::Load};
    for (size_t k = 0; k < actual.size(); ++k)
        actual[k] = build.reflections(stdMaps[k], models[k % 3]);
    std::vector<TraceInterpolator> ms;
    for (const Trace& trace : measured)
        ms.push_back(build.interpolator(trace));
    TraceInterpolator switchFwd = build.interpolator(SwitchTermsFwd);
    TraceInterpolator switchRev = build.interpolator(SwitchTermsRev);
    TraceInterpolator gammaFwd = build.interpolator(GammaFwd);
    TraceInterpolator gammaRev = build.interpolator(GammaRev);
    Trace gammaF(n);
    Trace gammaR(n);

    const auto setTransmission = [&](int i, cd k) {
        const TransmissionTerms t =
            solveTransmissionTerms(terms[EDF][i], terms[ESF][i], terms[ERF][i], terms[EDR][i],
                                   terms[ESR][i], terms[ERR][i], gammaF[i], gammaR[i], k);
        terms[ELF][i] = t.ELF;
        terms[ETF][i] = t.ETF;
        terms[ELR][i] = t.ELR;
        terms[ETR][i] = t.ETR;
    };

    // First pass: reflection terms and the principal root.
    QVector<cd> root(n);
    for (int i = 0; i < n; ++i) {
        const TraceInterpolator::Position position = build.position(i);
        std::array<cd, 12> m;
        for (size_t k = 0; k < m.size(); ++k)
            m[k] = ms[k].at(position);
        gammaF[i] = gammaFwd.at(position);
        gammaR[i] = gammaRev.at(position);
        const OnePortTerms fwd = solveOnePort({actual[0][i], actual[1][i], actual[2][i]},
                                              {m[Port1Short], m[Port1Open], m[Port1Load]});
        const OnePortTerms rev = solveOnePort({actual[3][i], actual[4][i], actual[5][i]},
                                              {m[Port2Short], m[Port2Open], m[Port2Load]});
        terms[EDF][i] = fwd.directivity;
        terms[ESF][i] = fwd.sourceMatch;
        terms[ERF][i] = fwd.tracking;
        terms[EXF][i] = m[IsolationFwd];
        terms[EDR][i] = rev.directivity;
        terms[ESR][i] = rev.sourceMatch;
        terms[ERR][i] = rev.tracking;
        terms[EXR][i] = m[IsolationRev];

        const std::array<cd, 4> thru = {m[ThruS11], m[ThruS21], m[ThruS12], m[ThruS22]};
        for (size_t t = 0; t < thru.size(); ++t)
            thruMeasured[t][i] = thru[t];
        // The thru as if the idle port were a perfect termination.
        const Matrix2 M = {thru[0], thru[2], thru[1], thru[3]};
        Matrix2 switchInverse;
        invert2x2({1.0, switchRev.at(position), switchFwd.at(position), 1.0}, switchInverse);
        Matrix2 S;
        multiply2x2(M, switchInverse, S);
        root[i] = std::sqrt(S[1] / S[2]);
        setTransmission(i, root[i]);
        std::array<cd, 12> values;
        for (size_t t = 0; t < values.size(); ++t)
            values[t] = terms[t][i];
        if (!termsSolved(values, {values[ERF], values[ETF], values[ERR], values[ETR]}))
            build.unsolvedAt(i);
    }

    // The thru corrected with either root at every point.
    const std::array<const Trace*, 4> thru = {&thruMeasured[0], &thruMeasured[1], &thruMeasured[2],
                                              &thruMeasured[3]};
    SParams first;
    correctTwelveTerms(terms, thru, first);
    for (int i = 0; i < n; ++i)
        setTransmission(i, -root[i]);
    SParams second;
    correctTwelveTerms(terms, thru, second);

    // Each point takes the root whose corrected thru continues the phase of the last solved
    // point; the first solved point keeps the principal root, and a tie takes the other one.
    Trace& chosen = first.S21;
    int previous = -1;
    for (int i = 0; i < n; ++i) {
        if (!build.solvedAt(i))
            continue;
        if (previous >= 0) {
            const double p = complexArg(chosen[previous]);
            const double d1 = wrappedOnce(complexArg(chosen[i]) - p);
            const double d2 = wrappedOnce(complexArg(second.S21[i]) - p);
            if (!(std::abs(d2) > std::abs(d1))) {
                root[i] = -root[i];
                chosen[i] = second.S21[i];
            }
        }
        previous = i;
    }
    for (int i = 0; i < n; ++i)
        setTransmission(i, root[i]);

    if (build.allSolved("SOLR"))
        return true;
    correctionOn = false;
    return false;
}

} // namespace vnacal
