// Error terms built from calibrations whose standards were measured through known models, and
// sweeps corrected with them: SOL on either port, SOLT with known thrus and the
// high-dynamic-range blend, the flags of a build, interpolated stimuli, a calibration through
// its INI file, and every way a build can fail to solve.
#include "../session/CaseName.h"
#include "ErrorModel.h"
#include "WarningLog.h"

#include "vnacal/IniSettings.h"
#include "vnacal/StandardModels.h"
#include "vnacal/TraceMath.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

using namespace errormodel;
using vnacal::SParams;
using vnacal::StdMapEntry;

namespace {

// The points a build places: StartFreq + i x stepSize().
QVector<double> buildPoints(const Stimulus& s)
{
    // One frequency per sweep point. The expected terms and the simulated DUT measurements are
    // both taken at these frequencies, so they must match the build's own grid point for point.
    QVector<double> f(s.SweepPoints);
    for (int i = 0; i < f.size(); ++i)
        f[i] = s.StartFreq + i * s.stepSize();
    return f;
}

// Gives one Terms per frequency, in sweep order, drawn from the model. This is the exact answer
// that BuildCorrections' solved terms are compared against.
std::vector<Terms> expectedTerms(const TwelveTermModel& model, const QVector<double>& f)
{
    std::vector<Terms> terms;
    for (double x : f)
        terms.push_back(model.at(x));
    return terms;
}

// The DUT's traces in SParams form.
SParams dutTraces(const std::vector<SParameters>& dut)
{
    // Each SParameters holds S11, S21, S12, S22 at indices 0 to 3. The sweep's first four traces
    // use the same order in this file: trace 1 is compared with S21 and trace 3 with S22.
    SParams s;
    for (const SParameters& point : dut) {
        s.S11 << point[0];
        s.S21 << point[1];
        s.S12 << point[2];
        s.S22 << point[3];
    }
    return s;
}

// The largest absolute error of any corrected parameter.
double dutError(const SParams& got, const std::vector<SParameters>& dut)
{
    const SParams want = dutTraces(dut);
    // Takes the worst of the four parameters, so a single bad trace fails the whole comparison.
    double worst = 0.0;
    for (auto trace : {&SParams::S11, &SParams::S21, &SParams::S12, &SParams::S22})
        worst = std::max(worst, relativeError(got.*trace, want.*trace, 1.0));
    return worst;
}

// ---- SOLT and SOL from models ---------------------------------------------------------------

struct ThruCase
{
    // Names the case in gtest's output through PrintTo and caseName.
    const char* what;
    double delay; // ps
    double loss;  // GOhm/s
    // Passed to offsetKit with the delay and loss. The lossy case uses 50.5 rather than 50, so the
    // thru is also slightly mismatched.
    double z0;
    // Seeds both random models and the DUT, so each case draws the same values on every run.
    unsigned seed;
};

// gtest calls this to print a parameter in failure messages. It prints only the description
// instead of the struct's bytes.
void PrintTo(const ThruCase& c, std::ostream* os)
{
    *os << c.what;
}

// SetUp draws a main and an HDR twelve-term model and measures the kit's standards through them
// into a SOLT calibration at the fixture's stimulus. It then draws a DUT of as many points. Each
// test copies the calibration before building, so the fixture's copy stays as it was measured.
class SoltRoundTrip : public ::testing::TestWithParam<ThruCase>
{
protected:
    void SetUp() override
    {
        // The draw order fixes what each seed yields: main, then HDR, then the DUT. Reordering
        // these draws changes every case's values.
        std::mt19937 random(GetParam().seed);
        main = TwelveTermModel::random(random, true);
        hdr = TwelveTermModel::random(random, true);
        kit = offsetKit(GetParam().delay, GetParam().loss, GetParam().z0);
        // Calibration is measured at `own`, so building against `own` needs no interpolation.
        calibration = soltCalibration(own, kit, main, hdr, true);
        dut = randomDut(random, own.SweepPoints);
    }

    // The stimulus the standards are measured at. The first test builds against it unchanged, and
    // the file round trip must load it back equal.
    const Stimulus own = stimulus(10e6, 20e9, 201);
    TwelveTermModel main;
    TwelveTermModel hdr;
    CalKit kit;
    Calibration calibration;
    std::vector<SParameters> dut;
};

TEST_P(SoltRoundTrip, RecoversEveryTermAndTheDut)
{
    // Builds a copy so the fixture's calibration is never modified.
    Calibration c = calibration;
    c.BuildCorrections(own);
    ASSERT_TRUE(c.correctionOn);
    // The target is the calibration's own stimulus, so every term is solved at a measured point.
    EXPECT_FALSE(c.interpolated);
    const QVector<double> f = buildPoints(own);
    // The standards were measured exactly through the models, so only rounding separates the
    // solved terms from the model's, in both receiver sets.
    EXPECT_LT(termError(c.terms, expectedTerms(main, f)), 1e-12);
    EXPECT_LT(termError(c.hdrTerms, expectedTerms(hdr, f)), 1e-12);

    SParams out;
    // `force` may be false here because the terms are not interpolated.
    c.applyCorrection(out, measureDut(dut, f, main, hdr), false);
    EXPECT_LT(dutError(out, dut), 1e-9);
}

// Between the calibration's points the measured standards are interpolated in magnitude and
// phase; with trackings that turn by up to 0.2 rad per 100 MHz step and ripple on top, that
// costs the DUT about 2e-3 at worst.
TEST_P(SoltRoundTrip, CorrectsAnInterpolatedSweepToTheInterpolationError)
{
    // Starts 5 MHz above and stops 100 MHz below the calibration's range, with 157 instead of 201
    // points. Every point therefore lies inside the measured span but between measured points, and
    // the build interpolates.
    const Stimulus target = stimulus(15e6, 19.9e9, 157);
    Calibration c = calibration;
    c.BuildCorrections(target);
    ASSERT_TRUE(c.correctionOn);
    ASSERT_TRUE(c.interpolated);
    const QVector<double> f = buildPoints(target);
    // A separate seed draws a DUT of the target's length, since the fixture's DUT has 201 points.
    std::mt19937 random(5);
    const std::vector<SParameters> dut = randomDut(random, f.size());
    const SweepData sweep = measureDut(dut, f, main, hdr);

    SParams out;
    // The forced correction applies the interpolated terms.
    c.applyCorrection(out, sweep, true);
    EXPECT_LT(dutError(out, dut), 5e-3);
    // A nonzero error shows the terms really came from interpolation rather than an exact solve.
    EXPECT_GT(dutError(out, dut), 1e-12) << "the terms were interpolated";

    // Interpolated terms are used only when forced.
    c.applyCorrection(out, sweep, false);
    // Trace 1 is the main S21 receiver. Unforced, it comes out exactly as measured.
    EXPECT_EQ(out.S21, sweep.traces[1]);
}

// Written to its INI file the measured standards keep single precision only.
TEST_P(SoltRoundTrip, CorrectsTheDutAfterTheCalibrationFileRoundTrip)
{
    // Writes the calibration file by hand: a Calibration group with Version, the stimulus keys,
    // the kit and CalType, then MeasuredStandards holding MS and MS_HDR per standard and one
    // StdMap group per map. load() must accept this layout.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("model.cal.ini"));
    {
        vnacal::IniSettings settings(path);
        settings.beginGroup(QStringLiteral("Calibration"));
        settings.setValue(QStringLiteral("Version"), 1);
        // The six floating-point stimulus fields. SweepPoints and AvgCount are written separately
        // as integers.
        const std::pair<const char*, double> doubles[] = {{"StartFreq", own.StartFreq},
                                                          {"StopFreq", own.StopFreq},
                                                          {"CenterFreq", own.CenterFreq},
                                                          {"Span", own.Span},
                                                          {"IFBW", own.IFBW},
                                                          {"ManualPower", own.ManualPower}};
        for (const auto& [key, value] : doubles)
            settings.setValue(QStringLiteral("Stimulus/") + key, value);
        settings.setValue(QStringLiteral("Stimulus/SweepPoints"), own.SweepPoints);
        settings.setValue(QStringLiteral("Stimulus/AvgCount"), own.AvgCount);
        calibration.calKit.write(settings);
        settings.setValue(QStringLiteral("CalType"), 0);
        settings.beginGroup(QStringLiteral("MeasuredStandards"));
        // All twelve standards are written for both the main and the HDR receivers, since the HDR
        // terms are solved from their own set.
        for (int k = 0; k < 12; ++k) {
            settings.writeComplexVector(QStringLiteral("MS%1").arg(k),
                                        calibration.measured[size_t(k)]);
            settings.writeComplexVector(QStringLiteral("MS_HDR%1").arg(k),
                                        calibration.measuredHdr[size_t(k)]);
        }
        // Only the first entry of each of the seven maps is written, as array element 0. first()
        // requires every map that soltCalibration built to hold at least one entry.
        for (int m = 0; m < 7; ++m) {
            settings.beginGroup(QStringLiteral("StdMap%1").arg(m));
            settings.beginWriteArray(QStringLiteral("Mapping"));
            const StdMapEntry entry = calibration.stdMaps[size_t(m)].first();
            settings.setArrayIndex(0);
            settings.setValue(QStringLiteral("Std"), entry.Std);
            settings.setValue(QStringLiteral("Priority"), entry.Priority);
            settings.setValue(QStringLiteral("StartFreq"), entry.StartFreq);
            settings.setValue(QStringLiteral("StopFreq"), entry.StopFreq);
            settings.endArray();
            settings.endGroup();
        }
        settings.endGroup();
        // Closes MeasuredStandards, then Calibration. The enclosing block then ends `settings`
        // before the file is opened again for reading.
        settings.endGroup();
    }
    vnacal::IniSettings settings(path);
    Calibration c;
    // load() must accept the file, and its stimulus must compare equal to `own`. Otherwise the
    // build below would interpolate, or not build at all.
    ASSERT_TRUE(c.load(settings));
    ASSERT_TRUE(c.stimulus == own);
    c.BuildCorrections(own);
    ASSERT_TRUE(c.correctionOn);
    SParams out;
    c.applyCorrection(out, measureDut(dut, buildPoints(own), main, hdr), false);
    // This bound is three orders looser than the in-memory round trip's 1e-9.
    EXPECT_LT(dutError(out, dut), 1e-6);
}

// A flush 50-ohm thru, and a lossy 50 ps thru of 50.5 ohms. Each has its own seed, so the models
// differ between the cases too.
INSTANTIATE_TEST_SUITE_P(Thrus, SoltRoundTrip,
                         ::testing::Values(ThruCase{"flush thru", 0.0, 0.0, 50.0, 11},
                                           ThruCase{"lossy 50 ps thru", 50.0, 2.5, 50.5, 12}),
                         caseName<ThruCase>);

struct PortCase
{
    const char* what;
    // 0 calibrates the first port and 1 the second.
    int port;
};

void PrintTo(const PortCase& c, std::ostream* os)
{
    *os << c.what;
}

class SolRoundTrip : public ::testing::TestWithParam<PortCase>
{
};

TEST_P(SolRoundTrip, RecoversTheTermsAndCorrectsItsPortOnly)
{
    // A seed per port, so the two cases solve different models.
    std::mt19937 random(21 + GetParam().port);
    // The three terms are directivity, source match and reflection tracking, in that order. This
    // order matches solTerms and measureOnePort's arguments. The tracking term is drawn with its
    // own bounds.
    const std::array<SmoothTerm, 3> model = {SmoothTerm::random(random, 0.1),
                                             SmoothTerm::random(random, 0.1),
                                             SmoothTerm::random(random, 0.3, 0.7)};
    // 301 points from 40 MHz to 26.5 GHz, a different grid from the SOLT cases.
    const Stimulus own = stimulus(40e6, 26.5e9, 301);
    Calibration c = solCalibration(own, offsetKit(0, 0, 50), GetParam().port, model);
    c.BuildCorrections(own);
    ASSERT_TRUE(c.correctionOn);

    const QVector<double> f = buildPoints(own);
    std::vector<Terms> expected;
    for (double x : f)
        expected.push_back(Terms{model[0].at(x), model[1].at(x), model[2].at(x)});
    // termError compares twelve traces. The nine slots SOL does not use hold zeros of the sweep's
    // length, so only the three SOL terms can differ.
    std::array<Trace, 12> got;
    for (size_t t = 0; t < 3; ++t)
        got[t] = c.solTerms[t];
    for (size_t t = 3; t < 12; ++t)
        got[t] = Trace(f.size());
    EXPECT_LT(termError(got, expected), 1e-12);

    const std::vector<SParameters> dut = randomDut(random, f.size());
    SweepData sweep;
    sweep.resize(f.size());
    // Port 0 measures S11 (trace 0) and port 1 measures S22 (trace 3). The DUT's SParameters use
    // the same indices.
    const int trace = GetParam().port == 0 ? 0 : 3;
    // Only the calibrated port's trace is filled with a measurement through the model. Every other
    // trace stays as resize left it.
    for (int i = 0; i < f.size(); ++i)
        sweep.traces[size_t(trace)][i] = measureOnePort(model[0].at(f[i]), model[1].at(f[i]),
                                                        model[2].at(f[i]), dut[size_t(i)][trace]);
    SParams out;
    c.applyCorrection(out, sweep, false);
    const SParams want = dutTraces(dut);
    const Trace zeros(f.size());
    // Only the calibrated port is corrected. The other reflection and both transmissions must come
    // out as zeros.
    if (GetParam().port == 0) {
        EXPECT_LT(relativeError(out.S11, want.S11, 1.0), 1e-9);
        EXPECT_EQ(out.S22, zeros);
    } else {
        EXPECT_LT(relativeError(out.S22, want.S22, 1.0), 1e-9);
        EXPECT_EQ(out.S11, zeros);
    }
    EXPECT_EQ(out.S21, zeros);
    EXPECT_EQ(out.S12, zeros);
}

INSTANTIATE_TEST_SUITE_P(Ports, SolRoundTrip,
                         ::testing::Values(PortCase{"port 1", 0}, PortCase{"port 2", 1}),
                         caseName<PortCase>);

// ---- Flags of a build and of a correction ---------------------------------------------------

Calibration smallSolt()
{
    // A fixed seed, 11 points from 1 to 2 GHz, and one model for both receiver sets. The
    // calibration is small enough to rebuild once for every case.
    std::mt19937 random(3);
    const TwelveTermModel model = TwelveTermModel::random(random, false);
    return soltCalibration(stimulus(1e9, 2e9, 11), offsetKit(0, 0, 50), model, model, false);
}

struct FlagsCase
{
    const char* what;
    // Changes the calibration or the target stimulus before the build. The two flags are the ones
    // expected afterwards.
    std::function<void(Calibration&, Stimulus&)> change;
    bool correctionOn;
    bool interpolated;
};

void PrintTo(const FlagsCase& c, std::ostream* os)
{
    *os << c.what;
}

class BuildFlags : public ::testing::TestWithParam<FlagsCase>
{
};

TEST_P(BuildFlags, SayWhetherAndHowTheTermsWereBuilt)
{
    Calibration c = smallSolt();
    Stimulus target = c.stimulus;
    // Runs after the target is copied, so a case can move the target away from the calibration's
    // stimulus without touching the stimulus itself.
    GetParam().change(c, target);
    c.BuildCorrections(target);
    EXPECT_EQ(c.correctionOn, GetParam().correctionOn);
    EXPECT_EQ(c.interpolated, GetParam().interpolated);
}

// A target must lie inside the calibration's span: moving either end out by 1 Hz turns correction
// off. An IFBW change alone still counts as another stimulus and makes the build interpolate. A
// missing standard in either receiver set turns correction off.
INSTANTIATE_TEST_SUITE_P(
    Builds, BuildFlags,
    ::testing::Values(
        FlagsCase{"own stimulus", [](Calibration&, Stimulus&) {}, true, false},
        FlagsCase{"IFBW only", [](Calibration&, Stimulus& s) { s.IFBW = 100; }, true, true},
        FlagsCase{"start 1 Hz low", [](Calibration&, Stimulus& s) { s.StartFreq -= 1; }, false,
                  false},
        FlagsCase{"stop 1 Hz high", [](Calibration&, Stimulus& s) { s.StopFreq += 1; }, false,
                  false},
        FlagsCase{"never read",
                  [](Calibration& c, Stimulus&) {
                      // A calibration that is not valid must be left alone. Both flags must come
                      // out exactly as set here.
                      c.valid = false;
                      c.correctionOn = true;
                      c.interpolated = true;
                  },
                  true, true},
        FlagsCase{"no builder for the type", [](Calibration& c, Stimulus&) { c.CalType = 5; }, true,
                  false},
        FlagsCase{"missing port 2 short",
                  [](Calibration& c, Stimulus&) { c.measured[Calibration::Port2Short].clear(); },
                  false, false},
        FlagsCase{"missing HDR reverse thru",
                  [](Calibration& c, Stimulus&) { c.measuredHdr[Calibration::ThruS22].clear(); },
                  false, false}),
    caseName<FlagsCase>);

TEST(BuildCorrections, AnIncompleteSoltCalibrationKeepsItsOldTermsAndSaysWhatIsShort)
{
    Calibration c = smallSolt();
    // A first complete build provides terms that the failed one must leave untouched.
    c.BuildCorrections(c.stimulus);
    const std::array<Trace, 12> before = c.terms;
    c.measured[Calibration::Port2Short].clear();
    // Declared before the build so that the build's warnings are collected.
    WarningLog log;
    EXPECT_FALSE(c.buildSoltTerms(c.stimulus));
    EXPECT_FALSE(c.correctionOn);
    EXPECT_EQ(c.terms, before);
    // The warning names the missing standard by its file key, the MS%1 form written above.
    EXPECT_TRUE(log.lines.join(QLatin1Char(' ')).contains(QLatin1String("MS3"))) << log.lines;
}

// A count no standard holds (a corrupt file's): nothing is solved and nothing allocated for it.
TEST(BuildCorrections, ASolCalibrationWhoseStandardsMatchNoPointIsNotBuilt)
{
    std::mt19937 random(6);
    const std::array<SmoothTerm, 3> model = {SmoothTerm::random(random, 0.1),
                                             SmoothTerm::random(random, 0.1),
                                             SmoothTerm::random(random, 0.3, 0.7)};
    Calibration c = solCalibration(stimulus(1e9, 2e9, 11), offsetKit(0, 0, 50), 0, model);
    // No standard holds this many points. A single trace of 2e9 complex doubles would take 32 GB,
    // so the build must refuse before allocating.
    c.stimulus.SweepPoints = 2000000000;
    WarningLog log;
    c.BuildCorrections(c.stimulus);
    EXPECT_FALSE(c.correctionOn);
    // An empty directivity trace shows that no term storage was allocated for the bad count.
    EXPECT_TRUE(c.solTerms[Calibration::Directivity].isEmpty());
    EXPECT_FALSE(log.lines.isEmpty());
}

TEST(BuildCorrections, WithoutIsolationTheLeakageTermsAreZero)
{
    Calibration c = smallSolt();
    // smallSolt measures no isolation standard, which is this test's precondition.
    ASSERT_TRUE(c.measured[Calibration::IsolationFwd].isEmpty());
    c.BuildCorrections(c.stimulus);
    ASSERT_TRUE(c.correctionOn);
    const Trace zeros(c.stimulus.SweepPoints);
    // The forward and reverse leakage terms are filled with zeros of the sweep's length rather
    // than left empty.
    EXPECT_EQ(c.terms[Calibration::EXF], zeros);
    EXPECT_EQ(c.terms[Calibration::EXR], zeros);
}

SweepData randomSweep(int n, unsigned seed)
{
    // Fills every trace with values uniform over the square from -1-1i to 1+1i.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> part(-1.0, 1.0);
    SweepData sweep;
    sweep.resize(n);
    for (Trace& trace : sweep.traces)
        for (cd& value : trace)
            value = cd(part(random), part(random));
    // Above -25 dB and alike in both receiver sets: no blend changes them.
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < n; ++i) {
            cd& value = sweep.traces[size_t(t)][i];
            // Each magnitude becomes 0.2 + 0.5|v|, at least 0.2, which is about -14 dB. The phase
            // is kept. The same value then goes into the HDR trace t + 4.
            value = std::polar(0.2 + 0.5 * std::abs(value), std::arg(value));
            sweep.traces[size_t(t + 4)][i] = value;
        }
    return sweep;
}

// Builds valid, switched-on identity terms. Every tracking term is 1 and every other term is 0, in
// both receiver sets and in SOL, so a correction must give the sweep back unchanged.
Calibration idealCalibration(int type, int n)
{
    Calibration c;
    c.valid = true;
    c.correctionOn = true;
    c.CalType = type;
    for (auto* set : {&c.terms, &c.hdrTerms})
        for (size_t t = 0; t < set->size(); ++t) {
            const bool tracking = t == Calibration::ERF || t == Calibration::ETF ||
                                  t == Calibration::ERR || t == Calibration::ETR;
            (*set)[t].fill(tracking ? 1.0 : 0.0, n);
        }
    c.solTerms[Calibration::Directivity].fill(0.0, n);
    c.solTerms[Calibration::SourceMatch].fill(0.0, n);
    c.solTerms[Calibration::ReflectionTracking].fill(1.0, n);
    return c;
}

TEST(ApplyCorrection, IdealTermsReturnTheSweep)
{
    const SweepData sweep = randomSweep(17, 4);
    // SOLT and SOLR both use the twelve-term sets. SOL is checked separately for each port, since
    // it corrects only its own trace.
    for (int type : {int(Calibration::Solt), int(Calibration::Solr)}) {
        SParams out;
        idealCalibration(type, 17).applyCorrection(out, sweep, false);
        const SParams raw = sweep.toSParams();
        for (auto trace : {&SParams::S11, &SParams::S21, &SParams::S12, &SParams::S22})
            EXPECT_LT(relativeError(out.*trace, raw.*trace), 1e-15) << "type " << type;
    }
    for (int port : {0, 1}) {
        Calibration c = idealCalibration(Calibration::Sol, 17);
        c.CalPort = port;
        SParams out;
        c.applyCorrection(out, sweep, false);
        // Port 0 corrects S11 from trace 0 and port 1 corrects S22 from trace 3.
        EXPECT_EQ(port == 0 ? out.S11 : out.S22, sweep.traces[port == 0 ? 0 : 3]);
    }
}

struct PassCase
{
    const char* what;
    std::function<void(Calibration&, SweepData&)> change;
    bool force;
};

void PrintTo(const PassCase& c, std::ostream* os)
{
    *os << c.what;
}

class RawSweepPasses : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(RawSweepPasses, Uncorrected)
{
    // Nine points, matching randomSweep(9, ...) below.
    Calibration c = idealCalibration(Calibration::Solt, 9);
    // Terms that would change every point.
    c.terms[Calibration::EDF].fill(0.5, 9);
    SweepData sweep = randomSweep(9, 8);
    // Each case breaks one condition of the correction. The raw sweep must then come out
    // unchanged, parameter for parameter.
    GetParam().change(c, sweep);
    SParams out;
    c.applyCorrection(out, sweep, GetParam().force);
    const SParams raw = sweep.toSParams();
    EXPECT_EQ(out.S11, raw.S11);
    EXPECT_EQ(out.S21, raw.S21);
    EXPECT_EQ(out.S12, raw.S12);
    EXPECT_EQ(out.S22, raw.S22);
}

// Cases that leave the sweep raw: correction off even when forced, interpolated terms not forced,
// an unknown type, a sweep one point longer than the terms, one HDR term one point short, and one
// HDR sweep trace (trace 6) cut to 3 points.
INSTANTIATE_TEST_SUITE_P(
    Corrections, RawSweepPasses,
    ::testing::Values(
        PassCase{"correction off", [](Calibration& c, SweepData&) { c.correctionOn = false; },
                 true},
        PassCase{"interpolated not forced",
                 [](Calibration& c, SweepData&) { c.interpolated = true; }, false},
        PassCase{"another type", [](Calibration& c, SweepData&) { c.CalType = 4; }, true},
        PassCase{"sweep longer than the terms", [](Calibration&, SweepData& s) { s.resize(10); },
                 true},
        PassCase{"a short HDR term",
                 [](Calibration& c, SweepData&) { c.hdrTerms[Calibration::ETR].resize(8); }, true},
        PassCase{"a short sweep trace", [](Calibration&, SweepData& s) { s.traces[6].resize(3); },
                 true}),
    caseName<PassCase>);

TEST(ApplyCorrection, InterpolatedTermsAreUsedWhenForced)
{
    Calibration c = idealCalibration(Calibration::Solt, 9);
    // These are the same terms and sweep as the "interpolated not forced" case. Only `force`
    // differs.
    c.terms[Calibration::EDF].fill(0.5, 9);
    c.interpolated = true;
    const SweepData sweep = randomSweep(9, 8);
    SParams out;
    c.applyCorrection(out, sweep, true);
    EXPECT_NE(out.S11, sweep.traces[0]);
}

// Main S21 and S12 at a level, HDR ones of another magnitude and phase.
TEST(ApplyCorrection, SoltBlendsTheHdrReceiversBelowMinus25Db)
{
    // The HDR weight t runs from 0 at -25 dB to 1 at -35 dB, as t = (-dB - 25) / 10 clamped to [0,
    // 1]. For example, -33 dB gives 8 / 10 = 0.8.
    struct Level
    {
        double db;
        double t; // 0 main, 1 HDR
    };
    const Level levels[] = {{-20, 0.0}, {-25, 0.0}, {-30, 0.5}, {-33, 0.8}, {-35, 1.0}, {-40, 1.0}};
    const int n = int(std::size(levels));
    Calibration c = idealCalibration(Calibration::Solt, n);
    SweepData sweep = randomSweep(n, 9);
    for (int i = 0; i < n; ++i) {
        const double magnitude = std::pow(10.0, levels[i].db / 20.0);
        for (int t : {1, 2}) {
            // The main value sits at phase 0.3k. The HDR value is 1.5 times larger at -0.5k, so
            // the blend's effect on magnitude and on phase can be told apart.
            sweep.traces[size_t(t)][i] = std::polar(magnitude, 0.3 * t);
            sweep.traces[size_t(t + 4)][i] = std::polar(1.5 * magnitude, -0.5 * t);
        }
    }
    SParams out;
    c.applyCorrection(out, sweep, false);
    for (int i = 0; i < n; ++i) {
        const double magnitude = std::pow(10.0, levels[i].db / 20.0);
        const double t = levels[i].t;
        const std::pair<const Trace*, int> traces[] = {{&out.S21, 1}, {&out.S12, 2}};
        for (const auto& [trace, k] : traces) {
            // Magnitude is blended linearly, m(1 + 0.5t), and so is phase, 0.3k + t(-0.8k). For
            // example, at -30 dB t = 0.5 gives magnitude 1.25m and phase -0.1k.
            const cd expected = std::polar(magnitude * (1.0 + 0.5 * t), (0.3 - 0.8 * t) * k);
            EXPECT_LT(std::abs((*trace)[i] - expected), 1e-12 * magnitude)
                << levels[i].db << " dB, trace " << k;
        }
        // Reflections are not blended. They come out exactly as the main receivers measured them.
        EXPECT_EQ(out.S11[i], sweep.traces[0][i]);
        EXPECT_EQ(out.S22[i], sweep.traces[3][i]);
    }
}

// ---- The HDR blend's values, pinned to those it gave when it compared levels in dB ----------

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// S21 and S12 corrected through ideal terms, which give every value back to the bit, from main
// and HDR receivers that measured `points`.
SParams blendedThroughIdealTerms(const std::vector<std::pair<cd, cd>>& points)
{
    // randomSweep supplies the reflection traces. Both receiver sets' S21 and S12 are then
    // overwritten with each point's pair.
    const int n = int(points.size());
    SweepData sweep = randomSweep(n, 12);
    for (int i = 0; i < n; ++i)
        for (int t : {1, 2}) {
            sweep.traces[size_t(t)][i] = points[size_t(i)].first;
            sweep.traces[size_t(t + 4)][i] = points[size_t(i)].second;
        }
    SParams out;
    idealCalibration(Calibration::Solt, n).applyCorrection(out, sweep, false);
    return out;
}

// The old blend and the new one round differently between the bounds: the old one's phase takes
// up to six roundings of half a unit in the last place of 2 pi (2.7e-15 rad), the new one's angle
// and turn up to 4 units in the last place each, and the magnitudes a few of 1.1e-16.
constexpr double kBlendTolerance = 5e-15;

void expectBlended(cd got, cd expected, bool exact, const std::string& what)
{
    // A NaN expectation needs both parts of the result to be NaN. An exact one compares each part
    // bit for bit. Otherwise the error is bounded relative to the expected magnitude.
    if (std::isnan(expected.real())) {
        EXPECT_TRUE(std::isnan(got.real()) && std::isnan(got.imag())) << what << ": " << got;
    } else if (exact) {
        EXPECT_EQ(got.real(), expected.real()) << what;
        EXPECT_EQ(got.imag(), expected.imag()) << what;
    } else {
        EXPECT_LE(std::abs(got - expected), kBlendTolerance * std::abs(expected))
            << what << ": " << got << " for " << expected;
    }
}

struct BlendCase
{
    const char* what;
    // The value measured by the main receivers, the value measured by the HDR receivers, and the
    // expected result.
    cd main;
    cd hdr;
    cd blended;
    bool exact; // the main or HDR value, or blended as before: the same bits
};

TEST(HdrBlend, KeepsItsValuesAboveBetweenAndBelowItsBoundsAndOnThem)
{
    // Values as the blend gave them before it compared powers; the bounds' main values have the
    // least power at -25 dB and the greatest at -35 dB, and their neighbours the next powers.
    const BlendCase cases[] = {
        {"-20 dB: the main value",
         {0.095533648912560609, 0.029552020666133955},
         {0.13163738428355592, -0.071913830790630462},
         {0.095533648912560609, 0.029552020666133955},
         true},
        {"on the main bound: the main value",
         {0.054196657278547888, -0.014999999999999999},
         {0.043224184469451185, 0.067317678784631726},
         {0.054196657278547888, -0.014999999999999999},
         true},
        {"a unit below the main bound: blended",
         {0.056234132519034891, 0},
         {0.043224184469451185, 0.067317678784631726},
         {0.056234132519034898, 1.9978377181585536e-17},
         false},
        {"-27 dB",
         {-0.018588596381113723, 0.040616824094812293},
         {-0.035713747985918795, 0.039971313943295207},
         {-0.021830322225359532, 0.041006252589176118},
         false},
        {"-30 dB, an HDR value ten times larger a quarter turn away",
         {0.017085859115842809, -0.026609648969378966},
         {0.26609648969378963, 0.17085859115842805},
         {0.16993564540948561, -0.037038850134170784},
         false},
        {"-33 dB, the short way across the negative real axis",
         {-0.022367849812034456, 0.00093087507945081892},
         {-0.017730537033307701, -0.0025274267609484737},
         {-0.018701776294071541, -0.0019700953007169772},
         false},
        {"-31 dB, a hair short of half a turn",
         {0.025959025841512027, 0.010975300090839989},
         {-0.02595902584150105, -0.010975300090865951},
         {0.002416350527259384, -0.028080054929677304},
         true},
        {"-29 dB, half a turn away",
         {0.035481338923357551, 0},
         {-0.053222008385036323, 0},
         {0.013157204052593742, 0.040493710307923279},
         true},
        {"-28 dB, an HDR value of 0",
         {-0.031894101799238864, -0.023825605194431106},
         {0, 0},
         {-0.0049672723013858364, -0.027421230282207085},
         true},
        {"-32 dB, an HDR value whose square is beyond a double",
         {0.013571780310235189, 0.021136795492479588},
         {3.6235775447667365e+129, 9.3203908596722629e+129},
         {2.923161527708507e+129, 6.3604344728111817e+129},
         true},
        {"-26 dB, an HDR value whose square loses digits",
         {0.027079261800048923, 0.042173451505348604},
         {3.6235775447667364e-141, 9.3203908596722629e-141},
         {0.023607389995426803, 0.038435909604516739},
         true},
        {"-30 dB, an HDR value that is not a number",
         {0.017085859115842809, 0.026609648969378966},
         {kNan, 0},
         {kNan, kNan},
         true},
        {"a unit above the HDR bound: blended",
         {0.017782794100389233, 0},
         {-0.012484405096414271, -0.027278922804770449},
         {-0.012484405096414231, -0.027278922804770459},
         false},
        {"on the HDR bound: the HDR value",
         {0.014704685172312873, 0.01},
         {-0.012484405096414271, -0.027278922804770449},
         {-0.012484405096414271, -0.027278922804770449},
         true},
        {"-40 dB: the HDR value",
         {0.0076484218728448848, 0.0064421768723769103},
         {0.019900083305560517, 0.0019966683329365629},
         {0.019900083305560517, 0.0019966683329365629},
         true},
        {"0: the HDR value",
         {0, 0},
         {9.9500416527802585e-05, 9.9833416646828154e-06},
         {9.9500416527802585e-05, 9.9833416646828154e-06},
         true},
        {"a power below the least double: the HDR value",
         {9.9999999999999998e-171, -9.9999999999999998e-171},
         {9.9500416527802585e-05, 9.9833416646828154e-06},
         {9.9500416527802585e-05, 9.9833416646828154e-06},
         true},
        {"a subnormal power: the HDR value",
         {9.9999999999999999e-161, 0},
         {9.9500416527802585e-05, 9.9833416646828154e-06},
         {9.9500416527802585e-05, 9.9833416646828154e-06},
         true},
        {"a main value that is not a number",
         {kNan, kNan},
         {9.9500416527802585e-05, 9.9833416646828154e-06},
         {kNan, kNan},
         true},
    };
    // One point per case, all in a single sweep. S21 and S12 both get the same pair, so both paths
    // are checked.
    std::vector<std::pair<cd, cd>> points;
    for (const BlendCase& c : cases)
        points.emplace_back(c.main, c.hdr);
    const SParams out = blendedThroughIdealTerms(points);
    for (size_t i = 0; i < std::size(cases); ++i) {
        expectBlended(out.S21[int(i)], cases[i].blended, cases[i].exact,
                      std::string("S21, ") + cases[i].what);
        expectBlended(out.S12[int(i)], cases[i].blended, cases[i].exact,
                      std::string("S12, ") + cases[i].what);
    }
}

// A main value of exactly the given power (im^2 + re^2 as the blend sums it), or none.
std::optional<cd> mainOfPower(double power)
{
    // Tries several imaginary parts. For each, it starts at sqrt(power - im^2) and walks the real
    // part up to 8 units in the last place toward the target, testing each value and its two
    // neighbours. It returns the first whose sum hits `power` exactly, and nullopt if none does.
    for (double im : {0.0, 0.01, -0.015, 0.005, 0.0123, -0.007, 0.0031}) {
        double re = std::sqrt(power - im * im);
        for (int step = 0; step < 8; ++step) {
            for (double candidate : {re, std::nextafter(re, 1.0), std::nextafter(re, 0.0)})
                if (candidate * candidate + im * im == power)
                    return cd(candidate, im);
            // Steps up when the sum falls short of `power`, and down otherwise.
            re = std::nextafter(re, re * re + im * im < power ? 1.0 : 0.0);
        }
    }
    return std::nullopt;
}

// Around each bound the logarithm rounds several powers onto the bound itself: every power within
// 8 units in the last place of 10^-2.5 and 10^-3.5 takes the branch its level in dB gives it, and
// the value that level gives.
TEST(HdrBlend, TakesTheBranchOfTheLevelInDbAtEveryPowerAroundItsBounds)
{
    std::vector<std::pair<cd, cd>> points;
    // 10^-2.5 and 10^-3.5 are the powers of -25 dB and -35 dB.
    for (double bound : {std::pow(10.0, -2.5), std::pow(10.0, -3.5)}) {
        double power = bound;
        // Starts 8 units in the last place below the bound and takes 17 consecutive powers: 8
        // below, the bound itself, and 8 above.
        for (int step = 0; step < 8; ++step)
            power = std::nextafter(power, 0.0);
        for (int step = 0; step <= 16; ++step, power = std::nextafter(power, 1.0)) {
            const std::optional<cd> main = mainOfPower(power);
            ASSERT_TRUE(main) << "no main value of power " << power;
            // The HDR value is 1.3 times larger and 0.4 rad further round, so a blended point
            // differs from both inputs.
            points.emplace_back(*main, std::polar(1.3 * std::abs(*main), std::arg(*main) + 0.4));
        }
    }
    const SParams out = blendedThroughIdealTerms(points);
    int mains = 0;
    int hdrs = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [main, hdr] = points[i];
        // The expectation uses the level in dB and the same clamp as the blend. The main value is
        // used alone up to 25 dB below, the HDR value alone once t reaches 1, and a
        // magnitude-phase interpolation between them.
        const double level = vnacal::complexDb(main);
        const double t = std::clamp((-level - 25.0) / 10.0, 0.0, 1.0);
        const bool mainAlone = !(-level > 25.0);
        const bool hdrAlone = !mainAlone && t >= 1.0;
        mains += mainAlone;
        hdrs += hdrAlone;
        const cd expected = mainAlone  ? main
                            : hdrAlone ? hdr
                                       : vnacal::interpolateMagPhase(main, hdr, t);
        std::ostringstream what;
        what.precision(17);
        what << "power " << std::norm(main) << " at " << level << " dB";
        expectBlended(out.S21[int(i)], expected, mainAlone || hdrAlone, what.str());
        if (!mainAlone && !hdrAlone)
            EXPECT_NE(out.S21[int(i)], main) << what.str();
    }
    // Both bounds lie inside the scanned powers.
    EXPECT_GT(mains, 0);
    // Fewer than 17 on each side means some scanned power fell on the other side of the bound.
    EXPECT_LT(mains, 17);
    EXPECT_GT(hdrs, 0);
    EXPECT_LT(hdrs, 17);
}

// The twelve-term correction of every processor's build gives the bits it gave before it ran on
// vectors: a multiply-add fused by the compiler would move most of them.
TEST(ApplyCorrection, TwelveTermsGiveTheirValuesToTheBit)
{
    // SOLR uses the twelve-term sets.
    const int n = 37;
    Calibration c = idealCalibration(Calibration::Solr, n);
    // Every term varies with its index and with the point, so each point's algebra differs.
    // Trackings start near 0.8 and the other terms near 0.02, which keeps every divisor well away
    // from zero.
    for (size_t t = 0; t < c.terms.size(); ++t) {
        const bool tracking = t == Calibration::ERF || t == Calibration::ETF ||
                              t == Calibration::ERR || t == Calibration::ETR;
        for (int i = 0; i < n; ++i)
            c.terms[t][i] = cd((tracking ? 0.8 : 0.02) + 0.01 * double(t) - 0.003 * i,
                               0.05 * double(t % 5) - 0.002 * i);
    }
    SweepData sweep;
    sweep.resize(n);
    // Each measured parameter gets its own slope in both parts.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < n; ++i)
            sweep.traces[size_t(k)][i] = cd(0.3 - 0.1 * k + 0.01 * i, 0.2 * k - 0.007 * i);
    SParams out;
    c.applyCorrection(out, sweep, false);
    // S11, S21, S12, S22 at the first point, inside the first block, at the end of a whole one
    // and in the last part block.
    const std::pair<int, std::array<cd, 4>> pinned[] = {
        {0,
         {{{0.33261610643907269, -0.059013414434214359},
           {0.21901058472078047, 0.18887137550458274},
           {0.0091844553753900431, 0.39581754014968362},
           {0.11086558611272571, 0.64142003840189643}}}},
        {5,
         {{{0.41096263303445224, -0.10508542246234609},
           {0.28775940116800269, 0.14335207343306991},
           {0.073775430887053683, 0.3594935752450184},
           {0.16569388625991849, 0.59012971410650727}}}},
        {31,
         {{{0.96609099912010277, -0.35263878441043117},
           {0.77517690541883255, -0.083661745283821962},
           {0.45876408081390602, 0.22480653548062118},
           {0.50480244979397004, 0.37764917044165758}}}},
        {36,
         {{{1.1260555265989745, -0.40432453207402508},
           {0.9155343464148461, -0.12864223963440066},
           {0.55447774433294994, 0.20809660783641709},
           {0.59153550993518444, 0.34462205626931591}}}},
    };
    const Trace* traces[] = {&out.S11, &out.S21, &out.S12, &out.S22};
    // Complex equality compares both parts exactly, so a single rounding difference fails the
    // point.
    for (const auto& [i, values] : pinned)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ((*traces[k])[i], values[k]) << "point " << i << ", parameter " << k;
}

TEST(ApplyCorrection, AZeroDivisorSpoilsItsPointOnlyAndIsLoggedOnce)
{
    Calibration c = idealCalibration(Calibration::Solr, 5);
    // A zero forward reflection tracking at point 2 only.
    c.terms[Calibration::ERF][2] = 0.0;
    const SweepData sweep = randomSweep(5, 10);
    WarningLog log;
    SParams out;
    c.applyCorrection(out, sweep, false);
    for (int i = 0; i < 5; ++i) {
        // S11 and S21 are the parameters that the forward terms reach.
        const bool nan = std::isnan(out.S11[i].real()) || std::isnan(out.S21[i].real());
        EXPECT_EQ(nan, i == 2) << "point " << i;
    }
    // One warning for the whole sweep, naming the point.
    ASSERT_EQ(log.lines.size(), 1) << log.lines;
    EXPECT_TRUE(log.lines.first().contains(QLatin1String("point 2"))) << log.lines;
}

struct TermTraceCase
{
    const char* what;
    // The calibration type set before termTrace.
    int type;
    // 0 asks for a measured standard by channel, and 1 for an error term by term index. Other
    // kinds hand out nothing.
    int kind;
    int channel;
    int term;
    // The trace handed out: a measured one (0) or a term (1) by index, -1 for none.
    int from;
    int index;
};

void PrintTo(const TermTraceCase& c, std::ostream* os)
{
    *os << c.what;
}

class TermTrace : public ::testing::TestWithParam<TermTraceCase>
{
};

TEST_P(TermTrace, HandsOutTheTableTrace)
{
    const TermTraceCase& p = GetParam();
    Calibration c;
    c.valid = true;
    c.CalType = p.type;
    // Every trace tells itself apart by its first value.
    for (int k = 0; k < 12; ++k) {
        c.measured[size_t(k)] = {cd(k, 0)};
        c.terms[size_t(k)] = {cd(k, 1)};
        c.measuredHdr[size_t(k)] = {cd(k, 2)};
        c.hdrTerms[size_t(k)] = {cd(k, 3)};
    }
    for (int k = 0; k < 3; ++k) {
        c.solMeasured[size_t(k)] = {cd(k, 4)};
        c.solTerms[size_t(k)] = {cd(k, 5)};
    }
    const Trace untouched = {cd(-1, -1)};
    Trace out = untouched;
    c.termTrace(out, p.kind, p.channel, p.term);
    Trace expected = untouched;
    if (p.from >= 0) {
        const bool sol = p.type == Calibration::Sol;
        // A SOL calibration hands out its SOL sets. The other types hand out the main ones, never
        // HDR.
        expected = {cd(p.index, sol ? 4 + p.from : p.from)};
    }
    EXPECT_EQ(out, expected);

    // A calibration not marked valid hands out nothing and leaves `out` as it was.
    c.valid = false;
    out = untouched;
    c.termTrace(out, p.kind, p.channel, p.term);
    EXPECT_EQ(out, untouched) << "not read";
}

// SOL maps channels 1, 2 and 5 to its three standards, and terms 6, 1 and 9 to its three terms.
// The twelve-term types hand out a channel's or term's own index up to 11. Term 12, kind 2 and
// type 3 hand out nothing.
INSTANTIATE_TEST_SUITE_P(
    Calibrations, TermTrace,
    ::testing::Values(TermTraceCase{"sol short channel 1", Calibration::Sol, 0, 1, 0, 0, 0},
                      TermTraceCase{"sol open channel 2", Calibration::Sol, 0, 2, 0, 0, 1},
                      TermTraceCase{"sol load channel 5", Calibration::Sol, 0, 5, 0, 0, 2},
                      TermTraceCase{"sol channel 6", Calibration::Sol, 0, 6, 0, -1, 0},
                      TermTraceCase{"sol directivity term 6", Calibration::Sol, 1, 0, 6, 1, 0},
                      TermTraceCase{"sol source match term 1", Calibration::Sol, 1, 0, 1, 1, 1},
                      TermTraceCase{"sol tracking term 9", Calibration::Sol, 1, 0, 9, 1, 2},
                      TermTraceCase{"sol term 2", Calibration::Sol, 1, 0, 2, -1, 0},
                      TermTraceCase{"solt port 2 short", Calibration::Solt, 0, 1, 0, 0, 3},
                      TermTraceCase{"solt port 1 open", Calibration::Solt, 0, 2, 0, 0, 1},
                      TermTraceCase{"solt port 2 load", Calibration::Solt, 0, 5, 0, 0, 5},
                      TermTraceCase{"solt thru s21", Calibration::Solt, 0, 7, 0, 0, 7},
                      TermTraceCase{"solr isolation", Calibration::Solr, 0, 11, 0, 0, 11},
                      TermTraceCase{"solt load match", Calibration::Solt, 1, 0, 2, 1, 2},
                      TermTraceCase{"solr reverse load match", Calibration::Solr, 1, 0, 8, 1, 8},
                      TermTraceCase{"solt term 12", Calibration::Solt, 1, 0, 12, -1, 0},
                      TermTraceCase{"solt kind 2", Calibration::Solt, 2, 0, 0, -1, 0},
                      TermTraceCase{"another type", 3, 1, 0, 0, -1, 0}),
    caseName<TermTraceCase>);

// ---- Builds that cannot solve, and those that only look as if they could not -----------------

struct DivisorCase
{
    const char* what;
    // Changes the kit, maps or stimulus before the standards are measured.
    std::function<void(CalKit&, Stimulus&)> setUp;
    // Alters the calibration after its standards were measured through the model.
    std::function<void(Calibration&)> afterMeasuring;
    // Whether the build must solve.
    bool solved;
};

void PrintTo(const DivisorCase& c, std::ostream* os)
{
    *os << c.what;
}

class ZeroDivisors : public ::testing::TestWithParam<DivisorCase>
{
};

TEST_P(ZeroDivisors, GiveTheirDecidedResultAndNoNan)
{
    std::mt19937 random(31);
    const TwelveTermModel model = TwelveTermModel::random(random, false);
    CalKit kit = offsetKit(0, 0, 50);
    Stimulus own = stimulus(1e9, 5e9, 41);
    // setUp runs before the standards are measured, so the measurements follow the changed kit or
    // stimulus.
    GetParam().setUp(kit, own);
    Calibration c = soltCalibration(own, kit, model, model, false);
    GetParam().afterMeasuring(c);
    WarningLog log;
    c.BuildCorrections(own);
    EXPECT_EQ(c.correctionOn, GetParam().solved);

    const QVector<double> f = buildPoints(own);
    const std::vector<SParameters> dut = randomDut(random, f.size());
    const SweepData sweep = measureDut(dut, f, model, model);
    SParams out;
    c.applyCorrection(out, sweep, false);
    // The correction must produce no NaN whether or not the build solved.
    EXPECT_FALSE(anyNan(out));
    if (GetParam().solved) {
        EXPECT_LT(dutError(out, dut), 1e-9);
        // A build that solves must warn about nothing.
        EXPECT_EQ(log.lines, QStringList());
    } else {
        // An unsolved build leaves the correction off, so the raw S21 passes through. The warning
        // must give where it first failed.
        EXPECT_EQ(out.S21, sweep.traces[1]);
        EXPECT_TRUE(log.lines.join(QLatin1Char(' ')).contains(QLatin1String("first at")))
            << log.lines;
    }
}

// Finds the standard with the given ID. It throws rather than touching some other standard when
// none matches. The cases ask for 2 as the open and 4 as the thru.
vnacal::CalStandard& standard(CalKit& kit, int id)
{
    for (vnacal::CalStandard& s : kit.standards)
        if (s.ID == id)
            return s;
    throw std::logic_error("no such standard");
}

// An open without capacitance and a sweep from 0 Hz only look degenerate, and both must solve. An
// open measured as the short, and a thru that transmits nothing, leave nothing to solve.
INSTANTIATE_TEST_SUITE_P(
    Builds, ZeroDivisors,
    ::testing::Values(DivisorCase{"open without capacitance",
                                  [](CalKit& kit, Stimulus&) {
                                      vnacal::CalStandard& open = standard(kit, 2);
                                      open.C0 = open.C1 = open.C2 = open.C3 = 0.0;
                                  },
                                  [](Calibration&) {}, true},
                      DivisorCase{"start at 0 Hz",
                                  [](CalKit&, Stimulus& s) {
                                      s.StartFreq = 0.0;
                                      // Keeps Span equal to StopFreq - StartFreq after moving the
                                      // start.
                                      s.Span = s.StopFreq;
                                  },
                                  [](Calibration&) {}, true},
                      DivisorCase{"open measured with the short", [](CalKit&, Stimulus&) {},
                                  [](Calibration& c) {
                                      // Copies the short's map and both receiver sets'
                                      // measurements onto the open, so two of the reflect
                                      // standards coincide.
                                      c.stdMaps[Calibration::Port1Open] =
                                          c.stdMaps[Calibration::Port1Short];
                                      c.measured[Calibration::Port1Open] =
                                          c.measured[Calibration::Port1Short];
                                      c.measuredHdr[Calibration::Port1Open] =
                                          c.measuredHdr[Calibration::Port1Short];
                                  },
                                  false},
                      DivisorCase{"reflect-only data thru",
                                  [](CalKit& kit, Stimulus&) {
                                      vnacal::CalStandard& thru = standard(kit, 4);
                                      thru.Type = vnacal::CalStandard::Data;
                                      // Two points, at 0 Hz and 10 GHz, span the 1 to 5 GHz sweep.
                                      // The thru reflects 0.1 and transmits nothing either way.
                                      thru.DataFreqs = {0.0, 10e9};
                                      thru.data.S11 = {0.1, 0.1};
                                      thru.data.S21 = thru.data.S12 = thru.data.S22 = {0.0, 0.0};
                                  },
                                  [](Calibration&) {}, false}),
    caseName<DivisorCase>);

TEST(OpenStandard, WithoutCapacitanceIsAnIdealOpenBehindItsOffset)
{
    CalKit kit = offsetKit(0, 0, 50);
    vnacal::CalStandard open = standard(kit, 2);
    open.C0 = open.C1 = open.C2 = open.C3 = 0.0;
    open.Loss = 0.0;
    for (double f : {0.0, 1e9, 17.3e9}) {
        const cd gamma = vnacal::reflectionOf(open, vnacal::ReflectionModel::Open, f);
        // With no capacitance and no loss, the open reflects 1 delayed twice through its offset:
        // phase -2 x 2 pi f x Delay, with Delay in ps. For example, at 1 GHz the phase is about
        // -0.01257 rad per ps of delay.
        const cd expected = std::polar(1.0, -2.0 * 6.283185307179586 * f * open.Delay * 1e-12);
        EXPECT_LT(std::abs(gamma - expected), 1e-12) << f;
    }
}

// A sweep of 200,001 points interpolated from a calibration of as many: a scan for each point's
// segment would take minutes.
TEST(BuildCorrections, LargeCalibrationsBuildInSeconds)
{
    std::mt19937 random(41);
    const TwelveTermModel model = TwelveTermModel::random(random, false);
    // 200,001 points from 10 MHz to 40 GHz.
    const Stimulus own = stimulus(10e6, 40e9, 200001);
    const Calibration calibration = soltCalibration(own, offsetKit(0, 0, 50), model, model, false);
    // The target starts 0.1 MHz higher and stops 10 MHz lower. It lies inside the calibration, so
    // every point is interpolated.
    const Stimulus target = stimulus(10.1e6, 39.99e9, 200001);
    Calibration c = calibration;
    QElapsedTimer timer;
    timer.start();
    c.BuildCorrections(target);
    const qint64 elapsed = timer.elapsed();
    EXPECT_TRUE(c.correctionOn);
    // The whole build must finish within 30 s.
    EXPECT_LT(elapsed, 30000);
}

} // namespace
