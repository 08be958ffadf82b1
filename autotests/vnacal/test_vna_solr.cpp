// Unknown-thru (SOLR) calibrations: terms from an eight-term model with switch terms and a
// reciprocal thru, the choice of the square root, and the builds that cannot go ahead.
#include "ErrorModel.h"
#include "WarningLog.h"

#include "vnacal/TraceMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace errormodel;
using vnacal::SParams;

namespace {

constexpr double kPi = 3.141592653589793;

QVector<double> buildPoints(const Stimulus& s)
{
    QVector<double> f(s.SweepPoints);
    for (int i = 0; i < f.size(); ++i)
        f[i] = s.StartFreq + i * s.stepSize();
    return f;
}

// A reciprocal 100 ps line with a little loss and mismatch: its phase passes through +-pi four
// times up to 40 GHz.
SParameters thruLine(double f)
{
    const cd s21 = 0.97 * std::polar(1.0, -2.0 * kPi * f * 100e-12);
    const cd reflection = 0.03 * std::polar(1.0, -2.0 * kPi * f * 30e-12);
    return {reflection, s21, s21, reflection};
}

class SolrRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::mt19937 random(51);
        model = EightTermModel::random(random);
        model.takePrincipalRootAt(own.StartFreq);
        calibration = solrCalibration(own, offsetKit(0, 0, 50), model, thruLine);
    }

    const Stimulus own = stimulus(40e6, 40e9, 401);
    EightTermModel model;
    Calibration calibration;
};

TEST_F(SolrRoundTrip, RecoversEveryTermAndTheDut)
{
    Calibration c = calibration;
    c.BuildCorrections(own);
    ASSERT_TRUE(c.correctionOn);
    const QVector<double> f = buildPoints(own);
    std::vector<Terms> expected;
    for (double x : f)
        expected.push_back(model.twelveTerms(x));
    EXPECT_LT(termError(c.terms, expected), 1e-12);

    std::mt19937 random(52);
    const std::vector<SParameters> dut = randomDut(random, f.size());
    SweepData sweep;
    sweep.resize(f.size());
    for (int i = 0; i < f.size(); ++i) {
        const EightTermModel::Raw raw = model.measure(f[i], dut[size_t(i)]);
        for (size_t k = 0; k < 4; ++k)
            sweep.traces[k][i] = raw.s[k];
    }
    SParams out;
    c.applyCorrection(out, sweep, false);
    double worst = 0.0;
    for (int i = 0; i < f.size(); ++i) {
        const SParameters& s = dut[size_t(i)];
        worst = std::max({worst, std::abs(out.S11[i] - s[0]), std::abs(out.S21[i] - s[1]),
                          std::abs(out.S12[i] - s[2]), std::abs(out.S22[i] - s[3])});
    }
    EXPECT_LT(worst, 1e-9);
}

TEST_F(SolrRoundTrip, TheCorrectedThruTurnsWithoutJumps)
{
    Calibration c = calibration;
    c.BuildCorrections(own);
    ASSERT_TRUE(c.correctionOn);
    SweepData sweep;
    sweep.resize(own.SweepPoints);
    for (size_t k = 0; k < 4; ++k)
        sweep.traces[k] = c.measured[6 + k];
    SParams out;
    c.applyCorrection(out, sweep, false);
    int wraps = 0;
    for (int i = 1; i < out.S21.size(); ++i) {
        const double step = vnacal::complexArg(out.S21[i]) - vnacal::complexArg(out.S21[i - 1]);
        // 100 ps turn by 0.063 rad per 100 MHz; a wrong root would jump by pi.
        const double turned = std::remainder(step, 2.0 * kPi);
        EXPECT_LT(std::abs(turned), 0.1) << "point " << i;
        wraps += std::abs(step) > kPi ? 1 : 0;
    }
    EXPECT_EQ(wraps, 4);
}

TEST_F(SolrRoundTrip, ShortSwitchTracesCountAsNoSwitch)
{
    // A switch whose idle port reflects nothing: its terms are 0, which a trace of another
    // length also gives.
    model.gammaF = SmoothTerm();
    model.gammaR = SmoothTerm();
    Calibration c = solrCalibration(own, offsetKit(0, 0, 50), model, thruLine);
    for (Trace* trace : {&c.SwitchTermsFwd, &c.SwitchTermsRev, &c.GammaFwd, &c.GammaRev})
        trace->resize(3);
    c.BuildCorrections(own);
    ASSERT_TRUE(c.correctionOn);
    std::vector<Terms> expected;
    for (double x : buildPoints(own))
        expected.push_back(model.twelveTerms(x));
    EXPECT_LT(termError(c.terms, expected), 1e-12);
}

TEST_F(SolrRoundTrip, IsNotBuiltWithoutTheReverseThruReflection)
{
    for (bool hdr : {false, true}) {
        Calibration c = calibration;
        (hdr ? c.measuredHdr : c.measured)[Calibration::ThruS22].clear();
        WarningLog log;
        c.BuildCorrections(own);
        EXPECT_FALSE(c.correctionOn);
        EXPECT_TRUE(c.terms[Calibration::EDF].isEmpty());
        EXPECT_TRUE(log.lines.join(QLatin1Char(' ')).contains(hdr ? "MS_HDR9" : "MS9"))
            << log.lines;
    }
}

// Ideal ports; the thru reads 1 at the first point and j at the second, so that the corrected
// thru of either root lies a quarter turn from the first point's.
Calibration tieCalibration()
{
    Calibration c;
    c.valid = true;
    c.CalType = Calibration::Solr;
    c.stimulus = stimulus(1e9, 2e9, 2);
    vnacal::CalStandard shortStd;
    shortStd.ID = 1;
    vnacal::CalStandard openStd;
    openStd.ID = 2;
    openStd.Type = vnacal::CalStandard::Open;
    vnacal::CalStandard load;
    load.ID = 3;
    load.Type = vnacal::CalStandard::Load;
    c.calKit.standards = {shortStd, openStd, load};
    mapKit(c);
    const cd reflections[] = {-1.0, 1.0, 0.0, -1.0, 1.0, 0.0};
    for (size_t k = 0; k < 6; ++k)
        c.measured[k] = {reflections[k], reflections[k]};
    c.measured[Calibration::ThruS11] = c.measured[Calibration::ThruS22] = {0.0, 0.0};
    c.measured[Calibration::ThruS21] = c.measured[Calibration::ThruS12] = {1.0, cd(0.0, 1.0)};
    c.measuredHdr = c.measured;
    return c;
}

TEST(SolrRoots, ATieTakesTheNegativeRoot)
{
    Calibration c = tieCalibration();
    c.BuildCorrections(c.stimulus);
    ASSERT_TRUE(c.correctionOn);
    EXPECT_EQ(c.terms[Calibration::ETF][0], cd(1.0));
    EXPECT_EQ(c.terms[Calibration::ETF][1], cd(-1.0));
    EXPECT_EQ(c.terms[Calibration::ETR][1], cd(-1.0));
}

// Point 1 cannot be solved; point 2 is compared with point 0, where its principal root
// continues the phase.
TEST(SolrRoots, AreChosenAgainstTheLastSolvedPoint)
{
    Calibration c = tieCalibration();
    c.stimulus = stimulus(1e9, 3e9, 3);
    for (size_t k = 0; k < 6; ++k)
        c.measured[k] << c.measured[k][0];
    c.measured[Calibration::ThruS11] = c.measured[Calibration::ThruS22] = {0.0, 0.0, 0.0};
    const cd turned = std::polar(1.0, 0.3);
    c.measured[Calibration::ThruS21] = c.measured[Calibration::ThruS12] = {1.0, 0.0, turned};
    c.measuredHdr = c.measured;
    EXPECT_FALSE(c.buildSolrTerms(c.stimulus));
    EXPECT_LT(std::abs(c.terms[Calibration::ETF][2] - cd(1.0)), 1e-15);
}

TEST(SolrRoots, AThruWithoutTransmissionIsNotBuilt)
{
    Calibration c = tieCalibration();
    c.measured[Calibration::ThruS21] = c.measured[Calibration::ThruS12] = {0.0, 0.0};
    WarningLog log;
    c.BuildCorrections(c.stimulus);
    EXPECT_FALSE(c.correctionOn);
    EXPECT_TRUE(log.lines.join(QLatin1Char(' ')).contains(QLatin1String("2 of 2 points")))
        << log.lines;

    SweepData sweep;
    sweep.resize(2);
    sweep.traces[1] = {0.5, 0.25};
    SParams out;
    c.applyCorrection(out, sweep, false);
    EXPECT_EQ(out.S21, sweep.traces[1]);
}

} // namespace
