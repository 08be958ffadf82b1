/*
 * Simulates what a network analyzer reads so the calibration tests can check the engine against
 * known error terms. Random SmoothTerm values give each error term per frequency. measureTwoPort,
 * measureOnePort and EightTermModel::measure push the actual S-parameters of a standard or DUT
 * through those terms. The calibration builders start from emptyCalibration, which fills the
 * stimulus, kit and maps. For each swept frequency they look up the kit's actual responses with
 * actualReflections and actualThru and store the simulated readings in the record's traces.
 * relativeError, termError and anyNan then compare the engine's output with the model.
 */
#include "ErrorModel.h"

#include "vnacal/StandardModels.h"

#include <cmath>

namespace errormodel {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A unit phasor with an angle drawn uniformly from (-3.14, 3.14), so the caller alone sets the
// magnitude.
cd randomPhase(std::mt19937& random)
{
    return std::polar(1.0, std::uniform_real_distribution<double>(-3.14, 3.14)(random));
}

// One entry with priority 0 spanning 0 to 50e9 Hz, so every test frequency in that band resolves
// to the standard with this ID.
vnacal::StdMap wholeRange(int id)
{
    return {vnacal::StdMapEntry{id, 0, 0.0, 50e9}};
}

} // namespace

// Example: with tau = 100e-12 and f = 5e9, f·tau = 0.5 and the ripple factor is e^(-jπ) = -1, so
// the value is (a - b) turned by the delay's phase.
cd SmoothTerm::at(double f) const
{
    return (a + b * std::polar(1.0, -kTwoPi * f * tau)) * std::polar(1.0, -kTwoPi * f * delay);
}

// The fixed part lies 0.3 to 1 times size from centre, and the ripple is at most 0.3 times size.
// tau from 20 to 200 ps sets the ripple period, 1/tau, between 5 and 50 GHz. With the default
// maxDelay of 0 the delay factor is 1.
SmoothTerm SmoothTerm::random(std::mt19937& random, double size, cd centre, double maxDelay)
{
    std::uniform_real_distribution<double> share(0.3, 1.0);
    SmoothTerm term;
    term.a = centre + size * share(random) * randomPhase(random);
    term.b = 0.3 * size * share(random) * randomPhase(random);
    term.tau = std::uniform_real_distribution<double>(20e-12, 200e-12)(random);
    term.delay = maxDelay * std::uniform_real_distribution<double>(0.0, 1.0)(random);
    return term;
}

// Evaluates the twelve smooth terms at f, index for index, so the result is in the same order as
// terms.
Terms TwelveTermModel::at(double f) const
{
    Terms values;
    for (size_t t = 0; t < terms.size(); ++t)
        values[t] = terms[t].at(f);
    return values;
}

// The four tracking terms sit about 0.7 from the origin at a random phase, spread by 0.3, behind
// up to 300 ps of line. The two leakage terms are about 1e-3 with isolation. Without it they are a
// default SmoothTerm, whose a and b are zero, so they read 0 at every frequency. All the rest
// (directivities and matches) are about 0.1 around zero.
TwelveTermModel TwelveTermModel::random(std::mt19937& random, bool isolation)
{
    using C = Calibration;
    TwelveTermModel model;
    for (int t = 0; t < 12; ++t) {
        const bool tracking = t == C::ERF || t == C::ETF || t == C::ERR || t == C::ETR;
        const bool leak = t == C::EXF || t == C::EXR;
        if (tracking)
            model.terms[size_t(t)] =
                SmoothTerm::random(random, 0.3, 0.7 * randomPhase(random), 300e-12);
        else if (leak)
            model.terms[size_t(t)] = isolation ? SmoothTerm::random(random, 1e-3) : SmoothTerm();
        else
            model.terms[size_t(t)] = SmoothTerm::random(random, 0.1);
    }
    return model;
}

// The twelve-term forward model. dS is the DUT's determinant, and df and dr are the forward and
// reverse denominators built from source and load match. Example: with every match term zero, df =
// dr = 1 and the forward transmission reads EXF + ETF·S21.
SParameters measureTwoPort(const Terms& e, const SParameters& s)
{
    using C = Calibration;
    const cd dS = s[0] * s[3] - s[1] * s[2];
    const cd df = 1.0 - e[C::ESF] * s[0] - e[C::ELF] * s[3] + e[C::ESF] * e[C::ELF] * dS;
    const cd dr = 1.0 - e[C::ESR] * s[3] - e[C::ELR] * s[0] + e[C::ESR] * e[C::ELR] * dS;
    return {e[C::EDF] + e[C::ERF] * (s[0] - e[C::ELF] * dS) / df, e[C::EXF] + e[C::ETF] * s[1] / df,
            e[C::EXR] + e[C::ETR] * s[2] / dr,
            e[C::EDR] + e[C::ERR] * (s[3] - e[C::ELR] * dS) / dr};
}

// A matched load (gamma = 0) reads ed. With es = 0 and er = 1 the reading is ed + gamma.
cd measureOnePort(cd ed, cd es, cd er, cd gamma)
{
    return ed + er * gamma / (1.0 - es * gamma);
}

// The lambda solves the coupled waves between both error boxes and the DUT for one pair of
// incident waves and returns what the two receivers see. Driving each port alone gives the raw
// matrix m. The terminated idle port then reflects gf or gr of what reaches it. For the forward
// sweep, a2 = gf·(m21 + m22·a2), which solves to the expression below. With a1 = 1 in the forward
// sweep, and a2 = 1 in the reverse one, the ratios in raw.s and the switch terms follow directly.
EightTermModel::Raw EightTermModel::measure(double f, const SParameters& s) const
{
    const cd a00 = e00.at(f), a11 = e11.at(f), a10 = e10.at(f), a01 = e01.at(f);
    const cd a33 = e33.at(f), a22 = e22.at(f), a23 = e23.at(f), a32 = e32.at(f);
    // The waves at the receivers for incident waves ar1 and ar2 there.
    const auto received = [&](cd ar1, cd ar2) {
        const cd det = (1.0 - a11 * s[0]) * (1.0 - a22 * s[3]) - a11 * s[2] * a22 * s[1];
        const cd bd1 = (a10 * ar1 * (1.0 - a22 * s[3]) + a11 * s[2] * a23 * ar2) / det;
        const cd bd2 = ((1.0 - a11 * s[0]) * a23 * ar2 + a22 * s[1] * a10 * ar1) / det;
        const cd ad1 = s[0] * bd1 + s[2] * bd2;
        const cd ad2 = s[1] * bd1 + s[3] * bd2;
        return std::array<cd, 2>{a00 * ar1 + a01 * ad1, a33 * ar2 + a32 * ad2};
    };
    const std::array<cd, 2> first = received(1.0, 0.0);
    const std::array<cd, 2> second = received(0.0, 1.0);
    const cd m11 = first[0], m21 = first[1], m12 = second[0], m22 = second[1];
    // The idle port's receiver side reflects what reaches it.
    const cd gf = gammaF.at(f);
    const cd gr = gammaR.at(f);
    const cd a2 = gf * m21 / (1.0 - gf * m22);
    const cd a1 = gr * m12 / (1.0 - gr * m11);
    Raw raw;
    raw.s = {m11 + m12 * a2, m21 + m22 * a2, m11 * a1 + m12, m21 * a1 + m22};
    raw.switchFwd = a2;
    raw.switchRev = a1;
    return raw;
}

// Folds the eight terms and the switch reflections into twelve, listed forward then reverse:
// directivity, source match, load match, reflection tracking, transmission tracking and leakage.
// The load match is the far port's source match seen through its receiver side as that side is
// terminated by the switch reflection. Leakage is 0 because this model has no path that bypasses
// the DUT.
Terms EightTermModel::twelveTerms(double f) const
{
    const cd a00 = e00.at(f), a11 = e11.at(f), a10 = e10.at(f), a01 = e01.at(f);
    const cd a33 = e33.at(f), a22 = e22.at(f), a23 = e23.at(f), a32 = e32.at(f);
    const cd gf = gammaF.at(f);
    const cd gr = gammaR.at(f);
    return {a00,
            a11,
            a22 + a23 * a32 * gf / (1.0 - a33 * gf),
            a10 * a01,
            a10 * a32 / (1.0 - a33 * gf),
            0.0,
            a33,
            a22,
            a11 + a10 * a01 * gr / (1.0 - a00 * gr),
            a23 * a32,
            a23 * a01 / (1.0 - a00 * gr),
            0.0};
}

// Matches and switch reflections are about 0.1. Tracking terms sit about 0.8 from the origin,
// spread by 0.2, behind up to 300 ps.
EightTermModel EightTermModel::random(std::mt19937& random)
{
    EightTermModel m;
    for (SmoothTerm* match : {&m.e00, &m.e11, &m.e33, &m.e22})
        *match = SmoothTerm::random(random, 0.1);
    for (SmoothTerm* tracking : {&m.e10, &m.e01, &m.e23, &m.e32})
        *tracking = SmoothTerm::random(random, 0.2, 0.8 * randomPhase(random), 300e-12);
    m.gammaF = SmoothTerm::random(random, 0.1);
    m.gammaR = SmoothTerm::random(random, 0.1);
    return m;
}

// principal is e10·e32 rebuilt from principal square roots at f. If truth lies nearer -principal,
// negating both a and b of e23 and e32 negates those terms at every frequency. That keeps e23·e32
// and flips the sign of e10·e32 and e23·e01. Example: principal = -truth gives |principal - truth|
// = 2|truth| > 0 = |principal + truth|, so the terms flip.
void EightTermModel::takePrincipalRootAt(double f)
{
    const cd k = std::sqrt(e01.at(f) * e23.at(f) / (e10.at(f) * e32.at(f)));
    const cd principal = std::sqrt(e10.at(f) * e01.at(f)) * std::sqrt(e23.at(f) * e32.at(f)) / k;
    const cd truth = e10.at(f) * e32.at(f);
    if (std::abs(principal - truth) > std::abs(principal + truth)) {
        for (SmoothTerm* term : {&e23, &e32}) {
            term->a = -term->a;
            term->b = -term->b;
        }
    }
}

// Builds the standards in ID order 1-4 (short, open, load, thru), matching the IDs mapKit assigns.
// The short keeps CalStandard's default Type. Only the thru takes the caller's delay, loss and
// impedance.
CalKit offsetKit(double thruDelay, double thruLoss, double thruZ0)
{
    vnacal::CalStandard shortStd;
    shortStd.ID = 1;
    shortStd.Delay = 31.785;
    shortStd.Loss = 2.36;
    shortStd.L0 = 2.0765;
    shortStd.L1 = -108.54;
    shortStd.L2 = 2.1705;
    shortStd.L3 = -0.01;
    vnacal::CalStandard openStd;
    openStd.ID = 2;
    openStd.Type = vnacal::CalStandard::Open;
    openStd.Delay = 29.243;
    openStd.Loss = 2.2;
    openStd.C0 = 49.433;
    openStd.C1 = -310.13;
    openStd.C2 = 23.168;
    openStd.C3 = -0.15966;
    vnacal::CalStandard load;
    load.ID = 3;
    load.Type = vnacal::CalStandard::Load;
    vnacal::CalStandard thru;
    thru.ID = 4;
    thru.Type = vnacal::CalStandard::Thru;
    thru.Delay = thruDelay;
    thru.Loss = thruLoss;
    thru.Z0 = thruZ0;
    CalKit kit;
    kit.standards = {shortStd, openStd, load, thru};
    return kit;
}

// The seven IDs give port 1 short, open and load, then port 2 short, open and load, then the thru.
// Both map arrays are filled from the start of this list, so neither may hold more than seven
// maps.
void mapKit(Calibration& c)
{
    const int ids[] = {1, 2, 3, 1, 2, 3, 4};
    for (size_t m = 0; m < c.stdMaps.size(); ++m)
        c.stdMaps[m] = wholeRange(ids[m]);
    for (size_t m = 0; m < c.solMaps.size(); ++m)
        c.solMaps[m] = wholeRange(ids[m]);
}

// Uses the standard that the thru map selects at f and returns its response in S11, S21, S12, S22
// order.
SParameters actualThru(const Calibration& c, double f)
{
    const vnacal::CalStandard thru =
        c.calKit.findStandard(Calibration::standardIdAt(c.stdMaps[Calibration::thruMap], f));
    const vnacal::ThruResponse t = vnacal::thruModel(thru, f);
    return {t.T11, t.T21, t.T12, t.T22};
}

// k % 3 gives each port the short, open and load models in turn. Example: k = 4 is port 2's open.
std::array<cd, 6> actualReflections(const Calibration& c, double f)
{
    const vnacal::ReflectionModel models[] = {vnacal::ReflectionModel::Short,
                                              vnacal::ReflectionModel::Open,
                                              vnacal::ReflectionModel::Load};
    std::array<cd, 6> gamma;
    for (size_t k = 0; k < gamma.size(); ++k) {
        const vnacal::CalStandard s =
            c.calKit.findStandard(Calibration::standardIdAt(c.stdMaps[k], f));
        gamma[k] = vnacal::reflectionOf(s, models[k % 3], f);
    }
    return gamma;
}

// Span and centre come from start and stop. Example: 1e9 to 3e9 gives Span 2e9 and CenterFreq 2e9.
// Other fields keep their defaults.
Stimulus stimulus(double start, double stop, int points)
{
    Stimulus s;
    s.StartFreq = start;
    s.StopFreq = stop;
    s.Span = stop - start;
    s.CenterFreq = (start + stop) / 2;
    s.SweepPoints = points;
    return s;
}

namespace {

// Maps the kit through mapKit so the actual* lookups find the standards. The measurement traces
// stay empty for the caller to size.
Calibration emptyCalibration(const Stimulus& s, const CalKit& kit, int type)
{
    Calibration c;
    c.valid = true;
    c.CalType = type;
    c.stimulus = s;
    c.calKit = kit;
    mapKit(c);
    return c;
}

} // namespace

// Each point measures the same actual standards twice: through main into measured, and through hdr
// into measuredHdr. Traces 0-2 are port 1's short, open and load, 3-5 are port 2's, and 6-9 are
// the raw thru S11, S21, S12 and S22.
Calibration soltCalibration(const Stimulus& s, const CalKit& kit, const TwelveTermModel& main,
                            const TwelveTermModel& hdr, bool isolation)
{
    Calibration c = emptyCalibration(s, kit, Calibration::Solt);
    const QVector<double> f = s.frequencies();
    // The traces past the first ten are sized only when isolation readings are stored.
    const int last = isolation ? 12 : 10;
    for (int k = 0; k < last; ++k) {
        c.measured[size_t(k)].resize(f.size());
        c.measuredHdr[size_t(k)].resize(f.size());
    }
    for (int i = 0; i < f.size(); ++i) {
        const std::array<cd, 6> gamma = actualReflections(c, f[i]);
        const SParameters thru = actualThru(c, f[i]);
        for (int set = 0; set < 2; ++set) {
            const Terms e = (set == 0 ? main : hdr).at(f[i]);
            std::array<Trace, 12>& m = set == 0 ? c.measured : c.measuredHdr;
            using C = Calibration;
            for (int k = 0; k < 3; ++k) {
                m[size_t(k)][i] = measureOnePort(e[C::EDF], e[C::ESF], e[C::ERF], gamma[size_t(k)]);
                m[size_t(k + 3)][i] =
                    measureOnePort(e[C::EDR], e[C::ESR], e[C::ERR], gamma[size_t(k + 3)]);
            }
            const SParameters raw = measureTwoPort(e, thru);
            for (int k = 0; k < 4; ++k)
                m[size_t(6 + k)][i] = raw[size_t(k)];
            if (isolation) {
                // Both ports terminated: only the leakage reaches the other receiver.
                const SParameters leak = measureTwoPort(e, {0.0, 0.0, 0.0, 0.0});
                m[C::IsolationFwd][i] = leak[1];
                m[C::IsolationRev][i] = leak[2];
            }
        }
    }
    return c;
}

// The thru's actual S-parameters come from the thru callback, not from the kit. Reflections pass
// through the equivalent twelve terms, while the thru passes through the eight-term model itself,
// which also yields the switch terms. GammaFwd and GammaRev hold the model's true switch
// reflections at each point.
Calibration solrCalibration(const Stimulus& s, const CalKit& kit, const EightTermModel& model,
                            const std::function<SParameters(double f)>& thru)
{
    Calibration c = emptyCalibration(s, kit, Calibration::Solr);
    const QVector<double> f = s.frequencies();
    for (int k = 0; k < 10; ++k)
        c.measured[size_t(k)].resize(f.size());
    for (Trace* trace : {&c.SwitchTermsFwd, &c.SwitchTermsRev, &c.GammaFwd, &c.GammaRev})
        trace->resize(f.size());
    for (int i = 0; i < f.size(); ++i) {
        const std::array<cd, 6> gamma = actualReflections(c, f[i]);
        const Terms e = model.twelveTerms(f[i]);
        using C = Calibration;
        for (int k = 0; k < 3; ++k) {
            c.measured[size_t(k)][i] =
                measureOnePort(e[C::EDF], e[C::ESF], e[C::ERF], gamma[size_t(k)]);
            c.measured[size_t(k + 3)][i] =
                measureOnePort(e[C::EDR], e[C::ESR], e[C::ERR], gamma[size_t(k + 3)]);
        }
        const EightTermModel::Raw raw = model.measure(f[i], thru(f[i]));
        for (int k = 0; k < 4; ++k)
            c.measured[size_t(6 + k)][i] = raw.s[size_t(k)];
        c.SwitchTermsFwd[i] = raw.switchFwd;
        c.SwitchTermsRev[i] = raw.switchRev;
        c.GammaFwd[i] = model.gammaF.at(f[i]);
        c.GammaRev[i] = model.gammaR.at(f[i]);
    }
    // The high-dynamic-range receivers are not used by SOLR but must be complete.
    c.measuredHdr = c.measured;
    return c;
}

// terms holds directivity, source match and tracking in that order. Maps 0-2 and 3-5 carry the
// same IDs, so the first three reflections serve either port.
Calibration solCalibration(const Stimulus& s, const CalKit& kit, int port,
                           const std::array<SmoothTerm, 3>& terms)
{
    Calibration c = emptyCalibration(s, kit, Calibration::Sol);
    c.CalPort = port;
    const QVector<double> f = s.frequencies();
    for (Trace& trace : c.solMeasured)
        trace.resize(f.size());
    for (int i = 0; i < f.size(); ++i) {
        const std::array<cd, 6> gamma = actualReflections(c, f[i]);
        for (size_t k = 0; k < 3; ++k)
            c.solMeasured[k][i] =
                measureOnePort(terms[0].at(f[i]), terms[1].at(f[i]), terms[2].at(f[i]), gamma[k]);
    }
    return c;
}

// Each of the four S-parameters gets a magnitude drawn from [0, 0.95) and a random phase. There is
// one set per point.
std::vector<SParameters> randomDut(std::mt19937& random, int points)
{
    std::uniform_real_distribution<double> magnitude(0.0, 0.95);
    std::vector<SParameters> dut(static_cast<size_t>(points));
    for (SParameters& s : dut)
        for (cd& value : s)
            value = magnitude(random) * randomPhase(random);
    return dut;
}

// dut must hold at least f.size() points. Traces 0-3 are read through main and traces 4-7 through
// hdr, each in S11, S21, S12, S22 order.
SweepData measureDut(const std::vector<SParameters>& dut, const QVector<double>& f,
                     const TwelveTermModel& main, const TwelveTermModel& hdr)
{
    SweepData sweep;
    sweep.resize(f.size());
    for (int i = 0; i < f.size(); ++i) {
        const SParameters m = measureTwoPort(main.at(f[i]), dut[size_t(i)]);
        const SParameters h = measureTwoPort(hdr.at(f[i]), dut[size_t(i)]);
        for (size_t k = 0; k < 4; ++k) {
            sweep.traces[k][i] = m[k];
            sweep.traces[k + 4][i] = h[k];
        }
    }
    return sweep;
}

// Traces of different sizes score infinity, and empty ones score 0. The floor keeps tiny expected
// values from dominating. Example: expected 1e-5 and got 2e-5 score 1e-5 / 1e-3 = 0.01, not 1.
double relativeError(const Trace& got, const Trace& expected, double floor)
{
    if (got.size() != expected.size())
        return INFINITY;
    double worst = 0.0;
    for (int i = 0; i < got.size(); ++i)
        worst = std::max(worst,
                         std::abs(got[i] - expected[i]) / std::max(std::abs(expected[i]), floor));
    return worst;
}

// expected holds one Terms per point. Each of the twelve traces must have that many points, or the
// result is infinity.
double termError(const std::array<Trace, 12>& got, const std::vector<Terms>& expected)
{
    double worst = 0.0;
    for (size_t t = 0; t < got.size(); ++t) {
        if (got[t].size() != int(expected.size()))
            return INFINITY;
        for (size_t i = 0; i < expected.size(); ++i) {
            const cd want = expected[i][t];
            const double scale = std::abs(want) > 0.0 ? std::abs(want) : 1.0;
            worst = std::max(worst, std::abs(got[t][int(i)] - want) / scale);
        }
    }
    return worst;
}

// Checks both the real and the imaginary part of every point in all four traces.
bool anyNan(const vnacal::SParams& s)
{
    for (const Trace* trace : {&s.S11, &s.S21, &s.S12, &s.S22})
        for (const cd& value : *trace)
            if (std::isnan(value.real()) || std::isnan(value.imag()))
                return true;
    return false;
}

} // namespace errormodel
