// The XKD spectral purity tests as pure functions of their plan and their traces: the harmonics
// list and orders of both models, the spurious test frequencies, the spur search on small traces
// (the tone, the feedthrough and the image blanked, the search bound, failed traces), the dump
// file, and the rule every point and progress line is judged by.
#include "CaseName.h"

#include "instruments/dut/Trace.h"
#include "suites/generators/XkdHarmonicsTest.h"
#include "suites/generators/XkdSpuriousTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Looks the XKD900A row up through its harmonics class name and hands back the row the lookup
// points to, so each plan test below reads that row.
const XkdModel& xkd900()
{
    return *XkdGeneratorTest::modelOf("TestHarmonics_XKD900A");
}
const XkdModel& xkd80()
{
    return *XkdGeneratorTest::modelOf("TestHarmonics_XKD80A");
}

// The list steps 10 MHz from 50 MHz to 240 MHz at index 19, then from 250 MHz at index 20 in the
// model's harmonic step: index 135 is 250 + 115 × 171 = 19,915 MHz for the XKD900A and 250 + 115 ×
// 50 = 6,000 MHz for the XKD80A.
TEST(XkdPurityPlan, TheHarmonicsListsHold136FrequenciesInTheirModelsSteps)
{
    const struct
    {
        const XkdModel& model;
        double lastMHz;
    } lists[] = {{xkd900(), 19915.0}, {xkd80(), 6000.0}};
    for (const auto& l : lists) {
        const std::vector<double> f = XkdHarmonicsTest::frequencies(l.model);
        ASSERT_EQ(f.size(), 136u) << l.model.name;
        EXPECT_DOUBLE_EQ(f[0], 50e6);
        EXPECT_DOUBLE_EQ(f[1], 60e6);
        EXPECT_DOUBLE_EQ(f[19], 240e6);
        EXPECT_DOUBLE_EQ(f[20], 250e6);
        EXPECT_DOUBLE_EQ(f[21], 250e6 + l.model.harmonicStepHz);
        EXPECT_NEAR(f[135], l.lastMHz * 1e6, 1e-3) << l.model.name;
    }
}

// The spurious band is a centre and a span: 10.3005 GHz ± 10.2995 GHz covers 1 MHz to 20.6 GHz for
// the XKD900A, and 6.0005 GHz ± 5.9995 GHz covers 1 MHz to 12 GHz for the XKD80A.
TEST(XkdPurityPlan, TheModelRowsCarryTheSpuriousBandAndTheDumpFlag)
{
    EXPECT_DOUBLE_EQ(xkd900().harmonicStepHz, 171e6);
    EXPECT_DOUBLE_EQ(xkd900().fullBandCentreHz, 10.3005e9);
    EXPECT_DOUBLE_EQ(xkd900().fullBandSpanHz, 20.599e9);
    EXPECT_TRUE(xkd900().dumpsSpurs);
    EXPECT_DOUBLE_EQ(xkd80().harmonicStepHz, 50e6);
    EXPECT_DOUBLE_EQ(xkd80().fullBandCentreHz, 6.0005e9);
    EXPECT_DOUBLE_EQ(xkd80().fullBandSpanHz, 11.999e9);
    EXPECT_FALSE(xkd80().dumpsSpurs);
}

struct OrdersCase
{
    const char* what;
    double carrierHz;
    std::vector<int> orders;
};

class XkdHarmonicOrders : public ::testing::TestWithParam<OrdersCase>
{
};

// Harmonics 2 .. 7, none above 20 GHz, the same bound for both models.
TEST_P(XkdHarmonicOrders, AreThoseUpTo20GHz)
{
    // The orders are the n from 2 to 7 with n × carrier at most 20 GHz: 3157 MHz × 6 = 18,942 MHz
    // stays and × 7 = 22,099 MHz goes, 10 GHz × 2 = 20 GHz stays because the bound is inclusive,
    // and 10,168 MHz × 2 = 20,336 MHz leaves nothing.
    EXPECT_EQ(XkdHarmonicsTest::orders(GetParam().carrierHz), GetParam().orders);
}

// At 50 MHz the cap of 7 ends the list rather than the bound, since 7 × 50 MHz is only 350 MHz.
const OrdersCase kOrders[] = {
    {"lowest", 50e6, {2, 3, 4, 5, 6, 7}}, {"XKD900A 3157 MHz", 3157e6, {2, 3, 4, 5, 6}},
    {"XKD80A top", 6e9, {2, 3}},          {"second exactly at 20 GHz", 10e9, {2}},
    {"XKD900A 9997 MHz", 9997e6, {2}},    {"XKD900A 10168 MHz", 10168e6, {}},
    {"XKD900A top", 19915e6, {}},
};

INSTANTIATE_TEST_SUITE_P(Carriers, XkdHarmonicOrders, ::testing::ValuesIn(kOrders),
                         caseName<OrdersCase>);

// An XKD900A point reaches 10,168 MHz at 250 + (i − 20) × 171 MHz with i = 78, so indices 78 to
// 135 give 58 points with no order; the XKD80A list tops out at 6 GHz, where H2 still fits.
TEST(XkdPurityPlan, XKD900AHarmonicsPointsAbove10GHzMeasureNoHarmonic)
{
    int none = 0;
    for (double f : XkdHarmonicsTest::frequencies(xkd900()))
        none += XkdHarmonicsTest::orders(f).empty() ? 1 : 0;
    // 10,168 MHz .. 19,915 MHz.
    EXPECT_EQ(none, 58);
    for (double f : XkdHarmonicsTest::frequencies(xkd80()))
        EXPECT_FALSE(XkdHarmonicsTest::orders(f).empty()) << f;
}

// From 6 GHz on the frequency is (k + 1) × 50 MHz and below it 5 MHz more, so k = 118 gives 5,955
// MHz and k = 119 gives 6,000 MHz.
TEST(XkdPurityPlan, SpuriousTestFrequenciesMoveUp5MHzBelow6GHz)
{
    const struct
    {
        int k;
        double mhz;
    } cases[] = {{0, 55.0},     {1, 105.0},    {118, 5955.0},
                 {119, 6000.0}, {120, 6050.0}, {399, 20000.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(XkdSpuriousTest::testFrequency(c.k), c.mhz * 1e6) << c.k;
}

struct RuleCase
{
    const char* what;
    double value;
    bool measured;
    bool pass;
};

class XkdPurityRule : public ::testing::TestWithParam<RuleCase>
{
};

// Limit -40 dBc: strictly below passes; a value that rests on no reading fails whatever it is.
TEST_P(XkdPurityRule, ThePointAndItsProgressLineAgree)
{
    const RuleCase& c = GetParam();
    const TestPoint p = XkdPurityTest::judged(1e9, -40.0, c.value, c.measured);
    EXPECT_EQ(p.pass, c.pass);
    EXPECT_TRUE(p.uses_max);
    EXPECT_FALSE(p.uses_min);
    EXPECT_EQ(p.max_val, -40.0);
    // The progress line is judged from the same value, limit and flag, so for every case below a
    // line and its point give one verdict.
    EXPECT_STREQ(XkdPurityTest::lineVerdict(c.value, -40.0, c.measured), c.pass ? "PASS" : "FAIL");
}

// -1000 dBc marked measured passes as the no-harmonic value, -960 dBc on a failed reading fails
// though far below the limit, and NaN fails because it is not strictly below -40.
const RuleCase kRules[] = {
    {"below", -40.01, true, true},
    {"at the limit", -40.0, true, false},
    {"above", -39.0, true, false},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), true, false},
    {"far below on a failed reading", -960.0, false, false},
    {"no harmonic up to 20 GHz", -1000.0, true, true},
};

INSTANTIATE_TEST_SUITE_P(Values, XkdPurityRule, ::testing::ValuesIn(kRules), caseName<RuleCase>);

// n bins of 10 kHz from 1 GHz at -100 dBm, with levels set at some bins.
Trace spurTrace(int n, std::vector<std::pair<int, double>> lines, double binHz = 10e3)
{
    Trace t;
    t.resize(n);
    // Every bin starts at the -100 dBm floor, so a level differs from it only where a case lists
    // one.
    std::fill(t.max.begin(), t.max.end(), -100.0);
    t.setBinSize(binHz);
    t.setStartFrequency(1e9);
    for (const auto& [bin, dbm] : lines)
        t.max[size_t(bin)] = dbm;
    return t;
}

// toneBin is -1 where no tone could be taken from the trace; spurDbc and spurBin are checked only
// for a measured reading.
struct SpurCase
{
    const char* what;
    Trace trace;
    bool measured;
    long long toneBin;
    double spurDbc;
    int spurBin;
};

class XkdSpurSearch : public ::testing::TestWithParam<SpurCase>
{
};

TEST_P(XkdSpurSearch, FindsTheWorstOtherSpurBelowTheBound)
{
    const SpurCase& c = GetParam();
    Trace trace = c.trace;
    const XkdSpuriousTest::SpurReading r = XkdSpuriousTest::findSpur(trace);
    EXPECT_EQ(r.measured, c.measured);
    EXPECT_EQ(r.toneBin, c.toneBin);
    if (c.measured) {
        EXPECT_NEAR(r.spurDbc, c.spurDbc, 1e-9);
        // The spur's frequency is the trace start plus its bin times the 10 kHz bin: bin 700 reads
        // 1 GHz + 7 MHz.
        EXPECT_NEAR(r.spurHz, 1e9 + c.spurBin * 10e3, 1e-3);
    }
}

// The tone at bin 500 (0 dBm), its feedthrough 100 bins (1 MHz) and its image 200 bins below.
const SpurCase kSpurs[] = {
    {"only the floor around the blanked lines",
     spurTrace(1000, {{500, 0.0}, {503, -10.0}, {400, -20.0}, {300, -30.0}}), true, 500, -100.0, 0},
    {"a spur inside the bound", spurTrace(1000, {{500, 0.0}, {400, -20.0}, {700, -60.0}}), true,
     500, -60.0, 700},
    {"a spur past 1.75 times the tone's bin",
     spurTrace(1000, {{500, 0.0}, {400, -20.0}, {875, -10.0}, {874, -70.0}}), true, 500, -70.0,
     874},
    {"a line just outside the tone window", spurTrace(1000, {{500, 0.0}, {506, -45.0}}), true, 500,
     -45.0, 506},
    {"the first of equal maxima is the tone", spurTrace(1000, {{300, 0.0}, {500, 0.0}}), true, 300,
     0.0, 500},
    {"a tone near the start clamps its windows", spurTrace(1000, {{60, 0.0}, {100, -50.0}}), true,
     60, -50.0, 100},
    {"the bound clamped to the trace", spurTrace(1000, {{900, 0.0}, {998, -50.0}, {999, -40.0}}),
     true, 900, -50.0, 998},
    {"an empty trace", Trace{}, false, -1, 0.0, 0},
    {"no bin size", spurTrace(1000, {{500, 0.0}}, 0.0), false, -1, 0.0, 0},
    {"bins too coarse for the tone window", spurTrace(1000, {{500, 0.0}}, 60e3), false, 500, 0.0,
     0},
    {"a flat trace leaves no bin below its tone", spurTrace(1000, {}), false, 0, 0.0, 0},
};

INSTANTIATE_TEST_SUITE_P(Traces, XkdSpurSearch, ::testing::ValuesIn(kSpurs), caseName<SpurCase>);

TEST(XkdSpurSearchFailed, ATraceAtTheFailedLevelHasNoTone)
{
    Trace trace = spurTrace(1000, {});
    // With every bin at kNoLevel no level can serve as a tone, so the reading is not measured.
    std::fill(trace.max.begin(), trace.max.end(), Trace::kNoLevel);
    EXPECT_FALSE(XkdSpuriousTest::findSpur(trace).measured);
}

// The dump goes to the working folder; each case runs in a temporary one.
class XkdSpurDump : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current folder is saved before switching, so TearDown can restore it for the tests
        // that follow.
        ASSERT_TRUE(folder.isValid());
        saved = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    void TearDown() override { QDir::setCurrent(saved); }

    static QList<QByteArray> lines(const QString& name)
    {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> all = file.readAll().split('\n');
        // The file ends in a newline, which split turns into a last empty element; dropping it
        // leaves one entry per written line.
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }

    QTemporaryDir folder;
    QString saved;
};

// With 10 kHz bins from 1 GHz the dump holds bins tone − 2000 to tone + 1999, clipped to the
// trace: tone 3000 gives bins 1000 to 4999 from 1010 MHz, tone 100 gives 0 to 2099 and tone 4900
// gives 2900 to 4999, 2100 rows each.
TEST_F(XkdSpurDump, HoldsUpTo4000BinsAroundTheToneAsSwept)
{
    const struct
    {
        int toneBin;
        int rows;
        const char* first;
    } cases[] = {
        {3000, 4000, "1010.000000,-100.00"},
        {100, 2100, "1000.000000,-100.00"},
        {4900, 2100, "1029.000000,-100.00"},
    };
    for (const auto& c : cases) {
        const Trace trace = spurTrace(5000, {{c.toneBin, -3.256}});
        // The file takes the whole MHz of the tuned frequency, 2605.7 MHz giving badspur_2605.csv,
        // and rows print MHz to six places and dBm to two, so -3.256 appears as -3.26.
        ASSERT_TRUE(XkdSpuriousTest::writeDump(2605.7e6, trace, c.toneBin));
        const QList<QByteArray> rows = lines(QStringLiteral("badspur/badspur_2605.csv"));
        ASSERT_EQ(rows.size(), c.rows + 1) << c.toneBin;
        EXPECT_EQ(rows[0], "freq_mhz,ampl");
        EXPECT_EQ(rows[1], c.first);
        EXPECT_TRUE(
            rows.contains(QString::asprintf("%.6f,-3.26", 1000.0 + c.toneBin * 0.01).toLatin1()));
    }
}

TEST_F(XkdSpurDump, AFolderThatCannotBeMadeSkipsTheDump)
{
    // A plain file already named badspur keeps the folder from being made, and writeDump then
    // reports false.
    QFile blocker(QStringLiteral("badspur"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(XkdSpuriousTest::writeDump(3e9, spurTrace(100, {{50, 0.0}}), 50));
}

} // namespace
