// Correcting network-analyzer sweeps and building their error terms: the twelve-term correction
// alone (SOLR), with the high-dynamic-range blend (SOLT), and SOLT builds from factory-sized and
// large calibrations to interpolated sweeps. Counters are points per second, one core.
#include "vnacal/Calibration.h"
#include "vnacal/SweepData.h"

#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <random>

using namespace vnacal;

namespace {

using cd = std::complex<double>;

// The builders and the timer log each build; the figures are what is wanted here.
const bool quiet = [] {
    // Debug messages are dropped and every other kind goes to stderr; installing the handler in a
    // namespace-scope initializer puts it in place before any benchmark runs.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    return true;
}();

// Real parts are offset plus a uniform draw in [-magnitude, magnitude) and imaginary parts a draw
// alone, so with magnitude 0.2 and offset 0.8 the real part lies in [0.6, 1.0).
Trace randomTrace(std::mt19937& random, int n, double magnitude, double offset = 0.0)
{
    std::uniform_real_distribution<double> part(-magnitude, magnitude);
    Trace trace(n);
    for (cd& value : trace)
        value = cd(offset + part(random), part(random));
    return trace;
}

// Traces 1, 2, 5 and 6 end as a falling ramp: magnitude 10^(-10/20) ≈ 0.316 at i = 0 and
// 10^(-30/20) ≈ 0.0316 at i = n/2, with phase 0.01·i radians.
SweepData randomSweep(std::mt19937& random, int n)
{
    SweepData sweep;
    sweep.resize(n);
    for (Trace& trace : sweep.traces)
        trace = randomTrace(random, n, 1.0);
    // Transmission levels from -10 to -50 dB, so the blend takes every branch.
    for (int t : {1, 2, 5, 6})
        for (int i = 0; i < n; ++i)
            sweep.traces[size_t(t)][i] =
                std::polar(std::pow(10.0, -(10.0 + 40.0 * i / n) / 20.0), 0.01 * i);
    return sweep;
}

// The fixed seed gives the same terms on every call; tracking terms get real parts in [0.6, 1.0),
// so none is near zero, while the other terms stay within 0.05 of zero on each axis.
Calibration correctingCalibration(int type, int n)
{
    std::mt19937 random(7);
    Calibration c;
    c.valid = true;
    c.correctionOn = true;
    c.CalType = type;
    for (auto* set : {&c.terms, &c.hdrTerms})
        for (size_t t = 0; t < set->size(); ++t) {
            const bool tracking = t == Calibration::ERF || t == Calibration::ETF ||
                                  t == Calibration::ERR || t == Calibration::ETR;
            (*set)[t] = randomTrace(random, n, tracking ? 0.2 : 0.05, tracking ? 0.8 : 0.0);
        }
    return c;
}

// Calibration and sweep are built before the loop, so only applyCorrection into the reused out is
// timed; 10001 points over 2000 iterations in 1 s reports about 2.0e7 points/s.
void correct(benchmark::State& state, int type)
{
    const int n = int(state.range(0));
    const Calibration c = correctingCalibration(type, n);
    std::mt19937 random(11);
    const SweepData sweep = randomSweep(random, n);
    SParams out;
    for (auto _ : state) {
        c.applyCorrection(out, sweep, false);
        // DoNotOptimize on S21's data keeps the compiler from discarding a correction whose result
        // is otherwise unused.
        benchmark::DoNotOptimize(out.S21.constData());
    }
    state.counters["points/s"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void applyCorrectionSolr(benchmark::State& state)
{
    correct(state, Calibration::Solr);
}
BENCHMARK(applyCorrectionSolr)->Arg(10001);

void applyCorrectionSoltWithHdrBlend(benchmark::State& state)
{
    correct(state, Calibration::Solt);
}
BENCHMARK(applyCorrectionSoltWithHdrBlend)->Arg(10001);

// A SOLT calibration of n points from 10 MHz to 20 GHz: offset short and open, load, flush thru,
// standards measured through smooth error terms.
Calibration soltCalibration(int n)
{
    Calibration c;
    c.valid = true;
    c.CalType = Calibration::Solt;
    c.stimulus.StartFreq = 10e6;
    c.stimulus.StopFreq = 20e9;
    c.stimulus.Span = c.stimulus.StopFreq - c.stimulus.StartFreq;
    c.stimulus.SweepPoints = n;

    CalStandard shortStd;
    shortStd.ID = 1;
    shortStd.Delay = 31.8;
    shortStd.Loss = 2.4;
    shortStd.L0 = 2.1;
    shortStd.L1 = -108.5;
    CalStandard openStd;
    openStd.ID = 2;
    openStd.Type = CalStandard::Open;
    openStd.Delay = 29.2;
    openStd.Loss = 2.2;
    openStd.C0 = 49.4;
    openStd.C1 = -310.1;
    CalStandard load;
    load.ID = 3;
    load.Type = CalStandard::Load;
    CalStandard thru;
    thru.ID = 4;
    thru.Type = CalStandard::Thru;
    c.calKit.standards = {shortStd, openStd, load, thru};
    // The loop reads ids[m] for each map, so stdMaps must hold at most seven; maps 0 to 5 take
    // short, open and load twice and map 6 the thru, each over 0 to 40 GHz, which covers the whole
    // sweep.
    const int ids[] = {1, 2, 3, 1, 2, 3, 4};
    for (size_t m = 0; m < c.stdMaps.size(); ++m)
        c.stdMaps[m] = {StdMapEntry{ids[m], 0, 0.0, 40e9}};

    const QVector<double> f = c.stimulus.frequencies();
    const double reflections[] = {-1.0, 1.0, 0.0};
    // Slots 0 to 5 see −1, +1 and 0 in turn, slots 7 and 8 see 1 and the rest 0; at f = 0 a short
    // reads 0.02 − 0.9/1.05 ≈ −0.837.
    for (size_t k = 0; k < 12; ++k) {
        Trace trace(n);
        for (int i = 0; i < n; ++i) {
            // The delay is 100 ps plus 10 ps per slot; at 10 MHz slot 0 turns by −2π·1e7·1e−10 ≈
            // −0.0063 rad.
            const cd turn = std::polar(1.0, -6.283185307179586 * f[i] * (100e-12 + 10e-12 * k));
            const cd gamma = k < 6 ? cd(reflections[k % 3]) : cd(k == 7 || k == 8 ? 1.0 : 0.0);
            trace[i] = 0.02 * turn + 0.9 * gamma * turn / (1.0 - 0.05 * gamma * turn);
        }
        c.measured[k] = trace;
        c.measuredHdr[k] = trace;
    }
    return c;
}

// The target lies inside the calibration's 10 MHz–20 GHz range with its own point count, so each
// build interpolates; the copy inside the loop gives every build the unbuilt calibration and is
// timed with it.
void buildCorrectionsSolt(benchmark::State& state)
{
    const Calibration calibration = soltCalibration(int(state.range(0)));
    Stimulus target = calibration.stimulus;
    target.StartFreq = 20e6;
    target.StopFreq = 19.99e9;
    target.Span = target.StopFreq - target.StartFreq;
    target.SweepPoints = int(state.range(1));
    for (auto _ : state) {
        Calibration c = calibration;
        c.BuildCorrections(target);
        if (!c.correctionOn || !c.interpolated)
            state.SkipWithError("the build failed");
        benchmark::DoNotOptimize(c.terms[0].constData());
    }
    state.counters["points/s"] = benchmark::Counter(
        double(target.SweepPoints) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(buildCorrectionsSolt)
    ->ArgsProduct({{1601, 10001}, {1001, 10001, 100001}})
    ->Unit(benchmark::kMillisecond);

} // namespace
