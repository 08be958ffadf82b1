/*
 * Runs the receiver spurious test: for each input the generator sets a tone, the unit sweeps, and
 * the spurs left after the tone and the unit's known responses are taken out are judged against
 * their window's limit. BlankedTrace is a view over a trace whose blanked ranges read kBlankedDbm.
 * Its maxIndex skips whole runs of bins by their precomputed maxima. findAndBlankSpur finds a
 * window's peak and blanks 1 MHz around it, so later searches cannot pick that peak again. run
 * calls prepareUnit, then one measure function per input chosen by the plan's detection family,
 * and calls releaseUnit on every exit. It writes each input's record entry and, outside
 * production, sorts the points by spur frequency.
 */
#include "suites/receivers/ReceiverSpuriousTest.h"

#include "core/MeasurementHelpers.h"
#include "core/Preferences.h"
#include "instruments/Bench.h"
#include "instruments/lab/CSignalGenerator.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Defined only for x86-64 GCC/Clang builds; even then the AVX2 path runs only when spurHasAvx2
// reports it at run time.
#define VT_SPUR_SEARCH_AVX2 1
#endif

namespace {

using SpurDetection = RxSpuriousPlan::Detection;

// The blanked level, shared with BlankedTrace so that blanked bins read the same through every
// path.
constexpr double kSpurBlankedDbm = BlankedTrace::kBlankedDbm;
constexpr double kSpurNoneDbm = -1000.0; // a window that yields nothing
// A tone whose level is below this floor, or NaN, counts as no input.
constexpr double kSpurToneFloorDbm = -50.0;
// The blanking width around every found peak. In bins the half-width is trunc(1e6 / bin) / 2; for
// example, a 100 kHz bin gives 10 / 2 = 5 bins on each side.
constexpr double kSpurSpanHz = 1e6;
constexpr int kMz860OptionCopies = 27;

// Bin arithmetic of the spurious runs: the bin of a frequency truncated toward zero, an index
// limited to a range (lower bound first), the first of the greatest values of [from, to).
long long spurBinOf(double x, double start, double bin)
{
    // Truncation toward zero maps a frequency up to one bin below start to bin 0, not -1; for
    // example, start - 0.5·bin gives trunc(-0.5) = 0.
    return static_cast<long long>(std::trunc((x - start) / bin));
}

int spurClamp(long long i, long long lo, long long hi)
{
    // When lo exceeds hi, the result is hi.
    return static_cast<int>(std::min(std::max(i, lo), hi));
}

// The greatest value of [from, to), NaNs passed over; -infinity when there is none.
double spurRunMax(const double* v, int from, int to)
{
    // Starting at -infinity means an empty range returns -infinity, and because v[i] > m is false
    // for NaN, NaN bins never replace m.
    double m = -std::numeric_limits<double>::infinity();
    for (int i = from; i < to; ++i) {
        if (v[i] > m)
            m = v[i];
    }
    return m;
}

#ifdef VT_SPUR_SEARCH_AVX2
__attribute__((target("avx2"))) double spurRunMaxAvx2(const double* v, int from, int to)
{
    // max(x, m) gives m where x is NaN: NaNs are passed over as in the plain loop.
    __m256d m0 = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    __m256d m1 = m0;
    int i = from;
    // Eight bins per step in two independent accumulators of four lanes each.
    for (; i + 8 <= to; i += 8) {
        m0 = _mm256_max_pd(_mm256_loadu_pd(v + i), m0);
        m1 = _mm256_max_pd(_mm256_loadu_pd(v + i + 4), m1);
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, _mm256_max_pd(m0, m1));
    // The fewer than eight bins left over go through the plain loop, so the result equals
    // spurRunMax's.
    const double tail = spurRunMax(v, i, to);
    return std::max({lanes[0], lanes[1], lanes[2], lanes[3], tail});
}

bool spurHasAvx2()
{
    // A function-local static, so the CPU query runs once, on the first call.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

double spurRunMaxOf(const double* v, int from, int to)
{
#ifdef VT_SPUR_SEARCH_AVX2
    return spurHasAvx2() ? spurRunMaxAvx2(v, from, to) : spurRunMax(v, from, to);
#else
    return spurRunMax(v, from, to);
#endif
}

// The scan of BlankedTrace::maxIndex over unblanked bins [from, to) of v, from the index p it
// holds: runs whose greatest value does not pass the held one are skipped whole, a whole run by
// its kept greatest value.
void spurScan(const double* v, const std::vector<double>& runMaxima, int from, int to, int& p,
              double& held)
{
    // Runs are aligned to multiples of kRun. A partial first or last run is maxed directly; each
    // full run uses runMaxima, which is valid because the caller scans only unblanked gaps.
    constexpr int kRun = BlankedTrace::kRun;
    for (int run = from; run < to;) {
        const int end = std::min(to, (run / kRun + 1) * kRun);
        // For example, a scan starting one bin past a run boundary maxes the rest of that run
        // directly, then takes the full runs after it from their kept maxima.
        const bool whole = run % kRun == 0 && end - run == kRun;
        const double runMax = whole ? runMaxima[size_t(run / kRun)] : spurRunMaxOf(v, run, end);
        // A run is opened bin by bin only when its maximum strictly passes the held value; the
        // strict > keeps the earliest of equal maxima.
        if (runMax > held) {
            for (int i = run; i < end; ++i) {
                if (v[i] > held) {
                    p = i;
                    held = v[i];
                }
            }
        }
        run = end;
    }
}

int spurMaxIndex(const BlankedTrace& values, int from, int to)
{
    return values.maxIndex(from, to);
}

// Blanks [a, e), or [a, e] when the end is included.
void spurBlank(BlankedTrace& v, int a, int e, bool endIncluded)
{
    v.blank(a, e + (endIncluded ? 1 : 0));
}

struct SpurCandidate
{
    double frequency = 0.0;
    double level = kSpurNoneDbm;
    double limit = 0.0;
};

} // namespace

// Stores the pointer without copying, so v must outlive the view. Any bins after the last full run
// get no runMaxima entry.
void BlankedTrace::reset(const double* v, int n)
{
    values = v;
    count = n;
    blanked.clear();
    runMaxima.resize(size_t(count / kRun));
    for (int r = 0; r < count / kRun; ++r)
        runMaxima[size_t(r)] = spurRunMaxOf(values, r * kRun, (r + 1) * kRun);
}

double BlankedTrace::operator[](int i) const
{
    // A linear search over every blanked range, so each read costs more as blankings accumulate.
    for (const auto& [from, end] : blanked) {
        if (i >= from && i < end)
            return kBlankedDbm;
    }
    return values[i];
}

void BlankedTrace::blank(int from, int end)
{
    // Empty or reversed ranges are dropped; overlapping ranges are kept as given.
    if (from < end)
        blanked.emplace_back(from, end);
}

int BlankedTrace::maxIndex(int from, int to) const
{
    // A window shorter than two bins returns from without reading any value.
    if (to - from < 2)
        return from;
    // The blanked ranges within the window, in order and merged.
    std::vector<std::pair<int, int>> ranges;
    for (const auto& [a, e] : blanked) {
        if (std::max(a, from) < std::min(e, to))
            ranges.emplace_back(std::max(a, from), std::min(e, to));
    }
    std::sort(ranges.begin(), ranges.end());
    int p = from;
    // The scan starts from the value at from, which may itself read as blanked.
    double held = (*this)[from];
    int i = from + 1;
    for (const auto& [a, e] : ranges) {
        if (i < a)
            spurScan(values, runMaxima, i, a, p, held);
        // A blanked run reads -200 throughout: its first bin, if that passes the held value.
        const int first = std::max(i, a);
        if (first < e && kBlankedDbm > held) {
            p = first;
            held = kBlankedDbm;
        }
        // Advancing i to the furthest end lets overlapping sorted ranges be passed without
        // rescanning.
        i = std::max(i, e);
    }
    if (i < to)
        spurScan(values, runMaxima, i, to, p, held);
    return p;
}

// Only the SigGen role is required; argument picks the QDX7800 channel or the option inputs.
ReceiverSpuriousTest::ReceiverSpuriousTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                                           const char* className, int argument)
    : ReceiverTest(bench, prefs, results, className, argument, rxSpuriousPlan(className).family,
                   {StandardType::SigGen}),
      plan(rxSpuriousPlan(className)), argument(argument)
{
}

double ReceiverSpuriousTest::deriveTestLimit(double fileLimit)
{
    // productionMinusOne selects deriveLimitMinusOne; otherwise the file limit is used unchanged.
    return plan.productionMinusOne ? deriveLimitMinusOne(fileLimit) : fileLimit;
}

void ReceiverSpuriousTest::findAndBlankSpur(std::vector<double>& values, double start, double bin,
                                            double span, double low, double high, int& index,
                                            double& level)
{
    double frequency = 0.0;
    double found = level;
    // When nothing is found, index and level keep the caller's values.
    if (!findAndBlankSpur(values, start, bin, span, low, high, frequency, found))
        return;
    // frequency equals p·bin + start, so rounding recovers p despite floating-point error.
    index = static_cast<int>(std::llround((frequency - start) / bin));
    level = found;
}

bool ReceiverSpuriousTest::findAndBlankSpur(std::vector<double>& values, double start, double bin,
                                            double span, double low, double high, double& frequency,
                                            double& level)
{
    // Computing the run maxima scans the whole vector on every call.
    BlankedTrace view;
    view.reset(values.data(), static_cast<int>(values.size()));
    const bool found = findAndBlankSpur(view, start, bin, span, low, high, frequency, level);
    // Copies the view's blankings into the vector, so the caller's later searches see them.
    for (const auto& [from, end] : view.blankedRanges())
        std::fill(values.begin() + from, values.begin() + end, BlankedTrace::kBlankedDbm);
    return found;
}

bool ReceiverSpuriousTest::findAndBlankSpur(BlankedTrace& values, double start, double bin,
                                            double span, double low, double high, double& frequency,
                                            double& level)
{
    const long long last = static_cast<long long>(values.size()) - 1;
    // An empty trace, or a bin width that is zero, negative or NaN, finds nothing.
    if (last < 0 || !(bin > 0.0))
        return false;
    const int lower = spurClamp(spurBinOf(low, start, bin), 0, last);
    const int upper = spurClamp(spurBinOf(high, start, bin), 0, last);
    // The search covers [lower, upper), so the bin of high itself is excluded.
    if (upper - lower < 1)
        return false;
    const int p = spurMaxIndex(values, lower, upper);
    // Read before blanking; afterwards this bin would read the blanked level.
    const double found = values[p];
    const long long w = static_cast<long long>(std::trunc(span / bin)) / 2;
    const int a = spurClamp(p - w, 0, last);
    const int e = spurClamp(p + w, 0, last);
    // A span under two bins finds nothing and blanks nothing. For example, a 600 kHz bin gives
    // trunc(1.67) = 1 and 1 / 2 = 0, so a equals e.
    if (e - a < 1)
        return false;
    spurBlank(values, a, e, false);
    // Reports the start frequency of the peak's bin.
    frequency = p * bin + start;
    level = found;
    return true;
}

int ReceiverSpuriousTest::inputCount() const
{
    // The option's input count applies only when argument is nonzero and the plan gives such a
    // count.
    return argument != 0 && plan.optionInputs > 0 ? plan.optionInputs : plan.inputs;
}

int ReceiverSpuriousTest::entryDoubles() const
{
    // NV290 entries hold five values (input, reported, image, harmonic, other); the other families
    // hold three.
    return plan.detection == SpurDetection::NV290 ? 5 : 3;
}

void ReceiverSpuriousTest::prepareUnit()
{
    switch (plan.detection) {
    case SpurDetection::QDX7800: {
        AnalyzerDevice::SweepRequest sweep;
        // The QDX7800 sweep is started once here; measureQdx7800 fetches its latest result for
        // each input.
        sweep.centre = 10.025e9;
        sweep.span = 19.95e9;
        sweep.rbw = 30e3;
        sweep.vbw = 10e3;
        sweep.referenceLevel = -20.0;
        dut.startSweep(sweep);
        break;
    }
    case SpurDetection::MZ700:
        // Units without the HMC862 part run with it off, never as an earlier test left it.
        dut.setPreselector(dut.usesHmc862());
        break;
    case SpurDetection::NV290:
    case SpurDetection::MZ860:
        break;
    }
}

void ReceiverSpuriousTest::releaseUnit()
{
    // Undoes prepareUnit's state for the two families that set any.
    if (plan.detection == SpurDetection::QDX7800)
        dut.abortIfOpen();
    else if (plan.detection == SpurDetection::MZ700)
        dut.setPreselector(false);
}

void ReceiverSpuriousTest::run()
{
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section("Spurious");
    const int count = inputCount();
    const int perEntry = entryDoubles();
    // QDX7800 channels share one section: for example, channel 1 starts at entry inputs·1, that is
    // at double inputs·3.
    const int firstEntry = plan.detection == SpurDetection::QDX7800 ? argument * plan.inputs : 0;
    auto* generator =
        dynamic_cast<CSignalGenerator*>(bench->equipmentForRole(StandardType::SigGen));
    QVector<TestPoint> points;
    // Reset per run; measureMz860 updates it only when the tone is blanked, so otherwise an input
    // reuses the previous input's reference.
    toneReferenceDbm = 0.0;

    prepareUnit();
    for (int i = 0; i < count; ++i) {
        if (consumeAbortRequest()) {
            releaseUnit();
            return;
        }
        const double f = plan.inputFrequency(i);
        // The generator's answer is not judged: a tone that is not there shows as none.
        if (generator != nullptr)
            generator->setFrequencyAndLevel(float(f), float(plan.generatorDbm));
        // An abort cuts the settling short: the input is not measured.
        if (consumeAbortRequest()) {
            releaseUnit();
            return;
        }

        Evaluation e;
        Outcome outcome = Outcome::Measured;
        switch (plan.detection) {
        case SpurDetection::QDX7800:
            outcome = measureQdx7800(f, e);
            break;
        case SpurDetection::MZ700:
            outcome = measureMz700(f, e);
            break;
        case SpurDetection::NV290:
            outcome = measureNv290(f, e);
            break;
        case SpurDetection::MZ860:
            outcome = measureMz860(f, e);
            break;
        }
        // A missing tone ends the run with no points and without calling completeRun, after the
        // unit is released.
        if (outcome == Outcome::NoInput) {
            releaseUnit();
            // A tone lost to an abort ends the run as the abort does.
            if (consumeAbortRequest())
                return;
            emit addText(QString::fromLatin1(plan.noInputText));
            testPoints.clear();
            emit testJustFinished();
            return;
        }

        TestPoint point;
        point.frequency = f;
        point.min_val = e.spurHz;
        point.max_val = e.limit;
        point.actual_val = e.dbc;
        // Strictly below the limit; a NaN dbc or a failed reading fails the point.
        point.pass = !e.readingFailed && e.dbc < e.limit;
        point.uses_min = false;
        point.uses_max = true;
        points.append(point);
        record.setValues(section, (firstEntry + i) * perEntry, e.entry);
        emit addText(QString::asprintf(plan.lineFormat, f / 1e6, e.dbc, e.spurHz / 1e6,
                                       point.pass ? "Pass" : "Fail"));
    }
    releaseUnit();

    if (!prefs->isProduction) {
        // The stable sort orders points by spur frequency and keeps input order among equal
        // frequencies; production keeps input order.
        std::stable_sort(points.begin(), points.end(), [](const TestPoint& a, const TestPoint& b) {
            return a.min_val < b.min_val;
        });
    }
    if (count < plan.inputs) {
        // The option's sweeps stop below the last inputs: the section still holds every entry.
        std::vector<double> lastEntry(size_t(perEntry), 0.0);
        for (int k = 0; k < perEntry; ++k)
            lastEntry[size_t(k)] = record.value(section, (count - 1) * perEntry + k);
        // For example, with count 30 and 40 inputs, entries 30 to 39 receive entry 29's values;
        // the copies stop at kMz860OptionCopies or at the last input.
        for (int i = count; i < count + kMz860OptionCopies && i < plan.inputs; ++i)
            record.setValues(section, i * perEntry, lastEntry);
    }
    completeRun(std::move(points));
}

bool ReceiverSpuriousTest::takeTrace(const Trace& trace)
{
    values.reset(trace.max.data(), trace.size());
    start = trace.startFrequency();
    bin = trace.binSize();
    // An empty trace, or a bin width that is zero, negative or NaN, counts as no input.
    return values.size() > 0 && bin > 0.0;
}

ReceiverSpuriousTest::Outcome ReceiverSpuriousTest::measureQdx7800(double f, Evaluation& e)
{
    if (!takeTrace(dut.fetchSweep()))
        return Outcome::NoInput;
    const long long last = static_cast<long long>(values.size()) - 1;
    const long long half = static_cast<long long>(std::trunc(kSpurSpanHz / bin)) / 2;
    // The tone is the strongest bin of the whole trace; it is blanked before its level is checked.
    const int p = spurMaxIndex(values, 0, int(values.size()));
    const double tone = values[p];
    const int a = spurClamp(p - half, 0, last);
    const int end = spurClamp(p + half, 0, last);
    // A span under two bins gives no blanking window, so the input counts as missing.
    if (end - a < 1)
        return Outcome::NoInput;
    spurBlank(values, a, end, false);
    // A reading that is no level (NaN) is no tone either.
    if (!(float(tone) >= float(kSpurToneFloorDbm)))
        return Outcome::NoInput;
    judgeImageAndWindows(f, e);
    return Outcome::Measured;
}

ReceiverSpuriousTest::Outcome ReceiverSpuriousTest::measureMz700(double f, Evaluation& e)
{
    AnalyzerDevice::SweepRequest check;
    check.centre = f;
    check.span = 10e6;
    check.rbw = 30e3;
    check.vbw = 10e3;
    check.referenceLevel = -20.0;
    check.detector = 1;
    check.videoUnits = 2;
    // A 10 MHz check sweep about the input; !(x >= floor) also treats a NaN peak as no tone.
    if (!(dut.sweepPeakLevel(check) >= kSpurToneFloorDbm))
        return Outcome::NoInput;

    // Copies the check sweep's settings, then widens it to the full range.
    AnalyzerDevice::SweepRequest full = check;
    full.centre = 10.0005e9;
    full.span = 19.999e9;
    full.speed = 1;
    full.window = 2;
    if (!takeTrace(dut.sweepTrace(full)))
        return Outcome::NoInput;
    const long long last = static_cast<long long>(values.size()) - 1;
    const long long half = static_cast<long long>(std::trunc(kSpurSpanHz / bin)) / 2;
    const int p = spurMaxIndex(values, 0, int(values.size()));
    const int a = spurClamp(p - half, 0, last);
    const int end = spurClamp(p + half, 0, last);
    // The tone is blanked only when the span allows; there is no floor check on this sweep.
    if (end - a >= 1)
        spurBlank(values, a, end, false);
    judgeImageAndWindows(f, e);
    return Outcome::Measured;
}

void ReceiverSpuriousTest::judgeImageAndWindows(double f, Evaluation& e)
{
    const long long last = static_cast<long long>(values.size()) - 1;
    const long long half = static_cast<long long>(std::trunc(kSpurSpanHz / bin)) / 2;
    auto limitOf = [this](int window) { return limits.value(plan.windows[size_t(window)].limit); };

    // The image: the strongest bin from 140 to 10 MHz below the input.
    SpurCandidate image{0.0, kSpurBlankedDbm};
    const int lower = spurClamp(spurBinOf(f - 140e6, start, bin), 0, last);
    const int upper = spurClamp(spurBinOf(f - 10e6, start, bin), 0, last);
    if (upper - lower >= 1) {
        const int pi = spurMaxIndex(values, lower, upper);
        const double level = values[pi];
        // The blanking is clamped inside the image range, [lower, upper-1].
        const int a = spurClamp(pi - half, lower, upper - 1);
        const int end = spurClamp(pi + half, lower, upper - 1);
        if (end - a < 1) {
            image = {0.0, kSpurNoneDbm};
        } else {
            spurBlank(values, a, end, false);
            image = {pi * bin + start, level};
        }
    }
    // The image is judged by the first window whose high edge lies above its frequency, or by the
    // last window; a frequency of 0 selects window 0.
    int imageWindow = int(plan.windows.size()) - 1;
    for (int k = 0; k < int(plan.windows.size()); ++k) {
        if (image.frequency < plan.windows[size_t(k)].high) {
            imageWindow = k;
            break;
        }
    }
    image.limit = limitOf(imageWindow);

    // The windows in order on the blanked trace; the worst by margin, the first on a tie.
    const double reference = plan.generatorDbm;
    SpurCandidate worst;
    for (int k = 0; k < int(plan.windows.size()); ++k) {
        // A window that yields nothing keeps the trace's start and none.
        double frequency = start;
        double level = kSpurNoneDbm;
        findAndBlankSpur(values, start, bin, kSpurSpanHz, plan.windows[size_t(k)].low,
                         plan.windows[size_t(k)].high, frequency, level);
        const SpurCandidate c{frequency, level, limitOf(k)};
        // Each window's margin is (level - reference) - limit; for example, -80 dBm against -10
        // dBm with a -60 dBc limit gives -70 - (-60) = -10.
        if (k == 0 || (c.level - reference) - c.limit > (worst.level - reference) - worst.limit)
            worst = c;
    }
    // A window that yielded nothing stores and prints as none, not as a level against the tone.
    e.entry = {f, levelDifference(image.level, reference), levelDifference(worst.level, reference)};
    // The image is reported only when its margin is strictly the larger one, so a tie goes to the
    // window spur.
    const SpurCandidate& reported =
        (image.level - reference) - image.limit > (worst.level - reference) - worst.limit ? image
                                                                                          : worst;
    e.spurHz = reported.frequency;
    e.dbc = levelDifference(reported.level, reference);
    e.limit = reported.limit;
}

ReceiverSpuriousTest::Outcome ReceiverSpuriousTest::measureNv290(double f, Evaluation& e)
{
    AnalyzerDevice::SweepRequest check;
    check.centre = f;
    check.span = 10e6;
    check.rbw = 30e3;
    check.vbw = 10e3;
    check.referenceLevel = -20.0;
    check.detector = 1;
    check.videoUnits = 2;
    if (!(dut.sweepPeakLevel(check) >= kSpurToneFloorDbm))
        return Outcome::NoInput;

    AnalyzerDevice::SweepRequest full = check;
    full.centre = 7.2505e9;
    full.span = 14.499e9;
    full.window = 1;
    if (!takeTrace(dut.sweepTrace(full)))
        return Outcome::NoInput;
    // Every blanking of this family covers its end bin as well.
    const long long last = static_cast<long long>(values.size()) - 1;
    const long long half = static_cast<long long>(std::trunc(kSpurSpanHz / bin)) / 2;
    constexpr double kTopHz = 14.5e9;

    const int p = spurMaxIndex(values, 0, int(values.size()));
    int a = spurClamp(p - half, 0, last);
    int end = spurClamp(p + half, 0, last);
    if (end - a >= 1)
        spurBlank(values, a, end, true);

    SpurCandidate image{0.0, kSpurBlankedDbm};
    const int lower = spurClamp(spurBinOf(f - 140e6, start, bin), 0, last);
    const int upper = spurClamp(spurBinOf(f - 10e6, start, bin), 0, last);
    if (upper - lower >= 1) {
        const int pi = spurMaxIndex(values, lower, upper);
        const double level = values[pi];
        a = spurClamp(pi - half, lower, upper - 1);
        end = spurClamp(pi + half, lower, upper - 1);
        // When the span is under two bins the image stays at frequency 0 with the blanked level.
        if (end - a >= 1) {
            spurBlank(values, a, end, true);
            image = {pi * bin + start, level};
        }
    }

    SpurCandidate harmonic{0.0, kSpurBlankedDbm};
    // Harmonics 2 to 4 stop at 14.5 GHz: a 5 GHz input checks only 10 GHz, while a 3 GHz input
    // checks 6, 9 and 12 GHz.
    for (int k = 2; k <= 4 && k * f <= kTopHz; ++k) {
        const int hl = spurClamp(spurBinOf(k * f - 0.5e6, start, bin), 0, last);
        const int hu = spurClamp(spurBinOf(k * f + 0.5e6, start, bin), 0, last);
        if (hu - hl < 1)
            continue;
        const int q = spurMaxIndex(values, hl, hu);
        const double level = values[q];
        // Every harmonic window is blanked whole, whether or not it holds the strongest harmonic.
        spurBlank(values, hl, hu, true);
        // Keeps the strongest harmonic; the strict > favours the lowest order on a tie.
        if (level > harmonic.level)
            harmonic = {q * bin + start, level};
    }

    SpurCandidate other{start, kSpurBlankedDbm};
    const int p2 = spurMaxIndex(values, 0, int(values.size()));
    const double otherLevel = values[p2];
    a = spurClamp(p2 - half, 0, last);
    end = spurClamp(p2 + half, 0, last);
    if (end - a >= 1) {
        spurBlank(values, a, end, true);
        other = {p2 * bin + start, otherLevel};
    }

    // The family reports the highest level, not the worst margin, and judges it against the single
    // limit 0.
    SpurCandidate reported = image;
    if (harmonic.level > reported.level)
        reported = harmonic;
    if (other.level > reported.level)
        reported = other;
    const double reference = plan.generatorDbm;
    e.spurHz = reported.frequency;
    e.dbc = levelDifference(reported.level, reference);
    e.limit = limits.value(0);
    e.entry = {f, e.dbc, levelDifference(image.level, reference),
               levelDifference(harmonic.level, reference), levelDifference(other.level, reference)};
    return Outcome::Measured;
}

ReceiverSpuriousTest::Outcome ReceiverSpuriousTest::measureMz860(double f, Evaluation& e)
{
    // The sweep covers 1 MHz to top: at 43.5 GHz the centre is 21.7505 GHz and the span 43.499
    // GHz.
    const double top = argument != 0 ? 40.8e9 : 43.5e9;
    AnalyzerDevice::SweepRequest full;
    full.centre = (top + 1e6) / 2;
    full.span = top - 1e6;
    full.rbw = 30e3;
    full.vbw = 10e3;
    full.referenceLevel = -20.0;
    full.speed = 1;
    full.detector = 1;
    full.videoUnits = 2;
    if (!takeTrace(dut.sweepTrace(full))) {
        // No trace: the input fails; nothing is read outside one.
        e.spurHz = 0.0;
        e.dbc = kSpurNoneDbm;
        e.limit = limits.value(0);
        e.readingFailed = true;
        // The failure is recorded as a none level, with 0 in the middle slot.
        e.entry = {f, 0.0, e.dbc};
        return Outcome::Measured;
    }
    const long long last = static_cast<long long>(values.size()) - 1;
    const long long m = static_cast<long long>(std::trunc(kSpurSpanHz / bin));

    // The unit's own responses to the tone, taken out unmeasured.
    std::vector<double> blanked{2.0 * f, 0.5 * f};
    // Each response window starts 0.5 MHz below it and is m bins wide; 1.5·f is added only for
    // inputs from 26.5 to 30 GHz.
    if (f >= 26.5e9 && f <= 30e9)
        blanked.push_back(1.5 * f);
    for (double x : blanked) {
        const long long lo = spurBinOf(x - 0.5e6, start, bin);
        const int lower = spurClamp(lo, 0, last);
        const int upper = spurClamp(lower + m, 0, last);
        if (upper - lower >= 1)
            spurBlank(values, lower, upper, false);
    }

    const int p = spurMaxIndex(values, 0, int(values.size()));
    const double tone = values[p];
    const int a = spurClamp(p - m / 2, 0, last);
    const int end = spurClamp(p + m / 2, 0, last);
    if (end - a >= 1) {
        spurBlank(values, a, end, false);
        // The reference is the tone's level rounded to float precision.
        toneReferenceDbm = double(float(tone));
    }

    SpurCandidate w[2];
    for (int k = 0; k < 2; ++k) {
        w[k] = {start, kSpurNoneDbm, limits.value(plan.windows[size_t(k)].limit)};
        findAndBlankSpur(values, start, bin, kSpurSpanHz, plan.windows[size_t(k)].low,
                         plan.windows[size_t(k)].high, w[k].frequency, w[k].level);
    }
    const double margin0 = (w[0].level - toneReferenceDbm) - w[0].limit;
    const double margin1 = (w[1].level - toneReferenceDbm) - w[1].limit;
    // A tie in margin goes to window 1.
    const SpurCandidate& reported = margin0 > margin1 ? w[0] : w[1];
    e.spurHz = reported.frequency;
    e.dbc = levelDifference(reported.level, toneReferenceDbm);
    e.limit = reported.limit;
    e.entry = {f, 0.0, e.dbc};
    return Outcome::Measured;
}

void ReceiverSpuriousTest::writeReport(ReportDocument* document)
{
    // The shared spurious report, with an input-frequency column heading.
    writeSpurReport(*this, document, QStringLiteral("Input Freq\n(MHz)"));
}
