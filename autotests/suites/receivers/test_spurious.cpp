// The receiver spurious tests run as the program runs them, with the generator straight into the
// DUT on the simulated bench: catalogue facts, the blanking search, full runs with their points,
// order, record areas and file, limits, bench faults failing exactly their inputs, the unit left
// as an operator expects it, and aborts.
#include "CaseName.h"
#include "ReceiverBenchCases.h"

#include "instruments/Bench.h"
#include "session/RizovOziData.h"
#include "suites/receivers/ReceiverSpuriousTest.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using vtsim::SimBench;

constexpr const char* kSpurMissing = "Missing DUT\nMissing Signal Generator\n";

// --- Facts

struct SpurFactsCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* title;
    int limits;
    int nth = 0;
};

using SpuriousFacts = BareSessionCases<SpurFactsCase>;

TEST_P(SpuriousFacts, CatalogueTitleLimitsAndMissingList)
{
    const SpurFactsCase& c = GetParam();
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className, c.nth);
    ASSERT_NE(dynamic_cast<ReceiverSpuriousTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_EQ(found->nLimits, c.limits);
    EXPECT_EQ(bare.missing(c.className, c.nth), QString::fromLatin1(kSpurMissing));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, SpuriousFacts,
    ::testing::Values(SpurFactsCase{"QDX_channel_2", DeviceName::QDX7800, "TestSpurious_QDX7800",
                                    "Channel 2 Spurious", 4, 1},
                      SpurFactsCase{"MZ700", DeviceName::MZ700B, "TestSpurious_MZ700", "Spurious",
                                    3},
                      SpurFactsCase{"NV290", DeviceName::NV290, "TestSpurious_NV290", "Spurious",
                                    1},
                      SpurFactsCase{"MZ860_option", DeviceName::MZ860COptIF,
                                    "TestSpurious_MZ860", "Spurious", 2}),
    caseName<SpurFactsCase>);

// --- The blanking search

struct BlankCase
{
    const char* what;
    std::vector<double> values;
    double low;
    double high;
    double span;
    int index;    // expected output (the caller's 7 when untouched)
    double level; // expected output (the caller's -1000 when untouched)
    std::vector<double> after;
};

class FindAndBlankSpur : public ::testing::TestWithParam<BlankCase>
{
};

// Bins of 1 Hz from 100 Hz: the bin of x is trunc(x - 100).
TEST_P(FindAndBlankSpur, FindsTheFirstMaximumAndBlanksAroundIt)
{
    const BlankCase& c = GetParam();
    std::vector<double> values = c.values;
    int index = 7;
    double level = -1000.0;
    ReceiverSpuriousTest::findAndBlankSpur(values, 100.0, 1.0, c.span, c.low, c.high, index,
                                           level);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(values, c.after);

    // The frequency form: the same search, the bin's frequency, and whether it found one.
    values = c.values;
    double frequency = -1.0;
    level = -1000.0;
    const bool found = ReceiverSpuriousTest::findAndBlankSpur(values, 100.0, 1.0, c.span, c.low,
                                                              c.high, frequency, level);
    EXPECT_EQ(found, c.index != 7);
    EXPECT_EQ(frequency, found ? 100.0 + c.index : -1.0);
    EXPECT_EQ(values, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindAndBlankSpur,
    ::testing::Values(
        // The window's upper bin is not searched; the blanking leaves its end bin.
        BlankCase{"window_end_excluded",
                  {-90, -80, -50, -70, -40, -60},
                  100.0,
                  104.0,
                  4.0,
                  2,
                  -50,
                  {-200, -200, -200, -200, -40, -60}},
        BlankCase{"first_of_equal_maxima",
                  {-90, -60, -80, -60, -90, -90},
                  100.0,
                  106.0,
                  2.0,
                  1,
                  -60,
                  {-200, -200, -80, -60, -90, -90}},
        // Windows and blanking ranges are clamped to the trace.
        BlankCase{"clamped_below_the_start",
                  {-30, -80, -90, -90},
                  10.0,
                  102.5,
                  6.0,
                  0,
                  -30,
                  {-200, -200, -200, -90}},
        BlankCase{"window_without_bins", {-90, -10, -90}, 101.2, 101.9, 2.0, 7, -1000,
                  {-90, -10, -90}},
        BlankCase{"window_past_the_end", {-90, -10, -90}, 500.0, 900.0, 2.0, 7, -1000,
                  {-90, -10, -90}},
        // A span under two bins blanks nothing and finds nothing.
        BlankCase{"span_below_two_bins", {-90, -10, -90}, 100.0, 103.0, 1.5, 7, -1000,
                  {-90, -10, -90}},
        BlankCase{"empty_trace", {}, 100.0, 103.0, 2.0, 7, -1000, {}}),
    caseName<BlankCase>);

// The view finds what a scan of a blanked copy finds: the first of the greatest values, a NaN at
// the window's start kept, other NaNs passed over, blanked bins reading -200 (overlapping ranges,
// ties with -200, windows starting inside a range), on runs long enough to be skipped whole.
TEST(BlankedTraceView, FindsWhatAScanOfABlankedCopyFinds)
{
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + int(random() % 5000);
        std::vector<double> values(static_cast<size_t>(n), 0.0);
        for (double& v : values) {
            const unsigned kind = random() % 50;
            v = kind == 0   ? std::nan("")
                : kind == 1 ? -200.0
                            : -210.0 + double(random() % 400) * 0.05;
        }
        BlankedTrace view;
        view.reset(values.data(), static_cast<int>(values.size()));
        std::vector<double> copy = values;
        for (int k = int(random() % 5); k > 0; --k) {
            const int a = int(random() % unsigned(n));
            const int e = std::min(n, a + int(random() % 300));
            view.blank(a, e);
            std::fill(copy.begin() + a, copy.begin() + e, -200.0);
        }
        const int from = int(random() % unsigned(n));
        const int to = std::min(n, from + int(random() % 5000));
        int expected = from;
        for (int i = from + 1; i < to; ++i) {
            if (copy[size_t(i)] > copy[size_t(expected)])
                expected = i;
        }
        ASSERT_EQ(view.maxIndex(from, to), expected) << round;
        for (int i = 0; i < n; i += 97) {
            const double seen = view[i];
            const double blanked = copy[size_t(i)];
            ASSERT_TRUE(seen == blanked || (std::isnan(seen) && std::isnan(blanked)))
                << round << " bin " << i;
        }
    }
}

// --- Full runs on the default bench

// What the run gave for one input before its sweeps were rendered faster: its output line, its
// report row (cells joined by '|') and its record entry. A renderer change must keep them all.
struct SpurPin
{
    int input; // in input order
    const char* line;
    const char* row;
    std::vector<double> entry;
};

struct SpurRunCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    int points;
    int entryBytes;
    int areaEnd; // where the next section begins
    double lastInputHz;
    std::vector<SpurPin> pins;
};

using SpuriousRuns = ReceiverBenchCases<SpurRunCase>;

TEST_P(SpuriousRuns, PassSortedBySpurFrequencyWithTheRecordAreaFilled)
{
    const SpurRunCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run->run(test));
    EXPECT_TRUE(test->passed)
        << run->output(test).filter(QStringLiteral("Fail")).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), c.points);
    EXPECT_EQ(run->output(test).size(), c.points);
    for (int i = 1; i < test->testPoints.size(); ++i) {
        const TestPoint& a = test->testPoints[i - 1];
        const TestPoint& b = test->testPoints[i];
        ASSERT_LE(a.min_val, b.min_val) << i;
        // Equal spur frequencies keep their input order (inputs ascend).
        if (a.min_val == b.min_val)
            ASSERT_LT(a.frequency, b.frequency) << i;
    }
    for (const TestPoint& p : test->testPoints) {
        EXPECT_FALSE(p.uses_min);
        EXPECT_TRUE(p.uses_max);
        EXPECT_LT(p.actual_val, p.max_val);
    }
    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), c.points);
    EXPECT_EQ(rows.first().at(1),
              QString::asprintf("%.2f", test->testPoints.first().min_val / 1e6));
    for (const QStringList& row : rows)
        EXPECT_EQ(row.last(), QStringLiteral("Pass"));

    // The file is the record; the area ends where the next section begins, with the last input.
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    const RizovOziData& record = run->record();
    const RizovOziSection section = record.section("Spurious");
    EXPECT_EQ(record.sectionOffset(section) + record.sectionValueCount(section) * 8, c.areaEnd);
    const int last = c.areaEnd - c.entryBytes;
    if (c.kind != DeviceName::QDX7800)
        EXPECT_EQ(recordDouble(file, last), c.lastInputHz);

    // The QDX7800's channel 0 writes the first entries of the section, as the others write theirs.
    const int areaStart = record.sectionOffset(section);
    const QStringList lines = run->output(test);
    for (const SpurPin& pin : c.pins) {
        SCOPED_TRACE(pin.input);
        EXPECT_EQ(lines.value(pin.input), QString::fromLatin1(pin.line));
        const int at = areaStart + pin.input * c.entryBytes;
        const double input = recordDouble(file, at);
        QString row;
        for (int k = 0; k < test->testPoints.size(); ++k) {
            if (test->testPoints[k].frequency == input)
                row = rows.value(k).join(QLatin1Char('|'));
        }
        EXPECT_EQ(row, QString::fromLatin1(pin.row));
        ASSERT_EQ(int(pin.entry.size()) * 8, c.entryBytes);
        for (size_t k = 0; k < pin.entry.size(); ++k)
            EXPECT_NEAR(recordDouble(file, at + 8 * int(k)), pin.entry[k], 1e-9) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, SpuriousRuns,
    ::testing::Values(
        SpurRunCase{"QDX_channel_0",
                    DeviceName::QDX7800,
                    "TestSpurious_QDX7800",
                    220,
                    24,
                    172768 + 2 * 5280,
                    19900e6,
                    {{0,
                      "Frequency 70.00 MHz Spur -69.90 dBc @ 140.00 MHz Pass",
                      "70.00|140.00|-69.90|-60.00|Pass",
                      {70000000, -82.892463684082031, -69.901847839355469}},
                     {73,
                      "Frequency 5300.00 MHz Spur -74.76 dBc @ 5300.50 MHz Pass",
                      "5300.00|5300.50|-74.76|-60.00|Pass",
                      {5300000000, -78.851242065429688, -74.762802124023438}},
                     {146,
                      "Frequency 12600.00 MHz Spur -68.17 dBc @ 12600.50 MHz Pass",
                      "12600.00|12600.50|-68.17|-50.00|Pass",
                      {12600000000, -78.104545593261719, -68.167427062988281}},
                     {219,
                      "Frequency 19900.00 MHz Spur -64.55 dBc @ 19900.49 MHz Pass",
                      "19900.00|19900.49|-64.55|-50.00|Pass",
                      {19900000000, -77.212104797363281, -64.549331665039063}}}},
        SpurRunCase{"MZ700A",
                    DeviceName::MZ700A,
                    "TestSpurious_MZ700",
                    226,
                    24,
                    89344,
                    20000e6,
                    {{0,
                      "Frequency 10.00 MHz Spur -69.77 dBc @ 20.00 MHz Pass",
                      "10.00|20.00|-69.77|-60.00|Pass",
                      {10000000, -170, -69.765625}},
                     {113,
                      "Frequency 8800.00 MHz Spur -70.75 dBc @ 8800.49 MHz Pass",
                      "8800.00|8800.49|-70.75|-55.00|Pass",
                      {8800000000, -78.207649230957031, -70.746047973632813}},
                     {150,
                      "Frequency 12500.00 MHz Spur -77.99 dBc @ 1.01 MHz Pass",
                      "12500.00|1.01|-77.99|-60.00|Pass",
                      {12500000000, -77.793693542480469, -77.985618591308594}},
                     {225,
                      "Frequency 20000.00 MHz Spur -64.59 dBc @ 19999.49 MHz Pass",
                      "20000.00|19999.49|-64.59|-50.00|Pass",
                      {20000000000, -76.829498291015625, -64.593490600585938}}}},
        SpurRunCase{
            "NV290",
            DeviceName::NV290,
            "TestSpurious_NV290",
            171,
            40,
            39888,
            14500e6,
            {{0,
              "Frequency 10.00 MHz Spur -69.82 dBc @ 20.00 MHz Pass",
              "10.00|20.00|-69.82|-55.00|Pass",
              {10000000, -69.820907592773438, -168, -69.820907592773438, -80.588592529296875}},
             {57,
              "Frequency 3200.00 MHz Spur -70.17 dBc @ 6400.00 MHz Pass",
              "3200.00|6400.00|-70.17|-55.00|Pass",
              {3200000000, -70.168952941894531, -78.174507141113281, -70.168952941894531,
               -77.800682067871094}},
             {114,
              "Frequency 8900.00 MHz Spur -70.82 dBc @ 8900.50 MHz Pass",
              "8900.00|8900.50|-70.82|-55.00|Pass",
              {8900000000, -70.819709777832031, -78.229522705078125, -168, -70.819709777832031}},
             {170,
              "Frequency 14500.00 MHz Spur -67.23 dBc @ 14499.49 MHz Pass",
              "14500.00|14499.49|-67.23|-55.00|Pass",
              {14500000000, -67.227081298828125, -77.398681640625, -168, -67.227081298828125}}}},
        SpurRunCase{"MZ860B",
                    DeviceName::MZ860B,
                    "TestSpurious_MZ860",
                    435,
                    24,
                    264872,
                    43420e6,
                    {{0,
                      "Input Freq 20.00 MHz, Spur -67.11 dBc @ 60.00 MHz, Pass",
                      "20.00|60.00|-67.11|-60.00|Pass",
                      {20000000, 0, -67.105026245117188}},
                     {145,
                      "Input Freq 14520.00 MHz, Spur -65.80 dBc @ 14520.50 MHz, Pass",
                      "14520.00|14520.50|-65.80|-50.00|Pass",
                      {14520000000, 0, -65.797935485839844}},
                     {290,
                      "Input Freq 29020.00 MHz, Spur -59.46 dBc @ 29020.49 MHz, Pass",
                      "29020.00|29020.49|-59.46|-50.00|Pass",
                      {29020000000, 0, -59.45500373840332}},
                     {434,
                      "Input Freq 43420.00 MHz, Spur -55.96 dBc @ 43420.49 MHz, Pass",
                      "43420.00|43420.49|-55.96|-50.00|Pass",
                      {43420000000, 0, -55.958080291748047}}}},
        SpurRunCase{"MZ860C_option",
                    DeviceName::MZ860COptIF,
                    "TestSpurious_MZ860",
                    408,
                    24,
                    264872,
                    40720e6,
                    {{0,
                      "Input Freq 20.00 MHz, Spur -67.10 dBc @ 60.00 MHz, Pass",
                      "20.00|60.00|-67.10|-60.00|Pass",
                      {20000000, 0, -67.104331970214844}},
                     {136,
                      "Input Freq 13620.00 MHz, Spur -66.26 dBc @ 13620.50 MHz, Pass",
                      "13620.00|13620.50|-66.26|-50.00|Pass",
                      {13620000000, 0, -66.258358001708984}},
                     {272,
                      "Input Freq 27220.00 MHz, Spur -59.84 dBc @ 27220.49 MHz, Pass",
                      "27220.00|27220.49|-59.84|-50.00|Pass",
                      {27220000000, 0, -59.839750289916992}},
                     {407,
                      "Input Freq 40720.00 MHz, Spur -56.66 dBc @ 40720.49 MHz, Pass",
                      "40720.00|40720.49|-56.66|-50.00|Pass",
                      {40720000000, 0, -56.658811569213867}}}}),
    caseName<SpurRunCase>);

TEST_F(ReceiverBench, AQdxSpuriousChannelWritesOnlyItsEntries)
{
    const auto run = suite(DeviceName::QDX7800);
    const QByteArray before = run->record().bytes();
    ASSERT_TRUE(run->run(run->test("TestSpurious_QDX7800", 1)));
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    ASSERT_EQ(file.size(), before.size());
    int first = -1;
    int last = -1;
    for (int i = 0; i < file.size(); ++i) {
        if (file[i] != before[i]) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    EXPECT_GE(first, 167488);
    EXPECT_LE(last, 172767);
    EXPECT_EQ(recordDouble(file, 167488), 70e6);
    EXPECT_EQ(recordDouble(file, 172768 - 24), 19900e6);
}

// Above 7.25 GHz no harmonic of the NV290's input fits below 14.5 GHz: the entry keeps the empty
// harmonic, {0 Hz, -200 dBm}, as -168 dBc.
TEST_F(ReceiverBench, TheNv290EmptyHarmonicIsStoredAsMinus168Dbc)
{
    const auto run = suite(DeviceName::NV290);
    ASSERT_TRUE(run->run(run->test("TestSpurious_NV290")));
    const QByteArray file = run->resultsFile();
    constexpr int kArea = 39888 - 171 * 40;
    for (int i = 0; i < 171; ++i) {
        const double harmonic = recordDouble(file, kArea + i * 40 + 24);
        if (i >= 98)
            EXPECT_EQ(harmonic, -168.0) << i;
        else
            EXPECT_NE(harmonic, -168.0) << i;
    }
}

TEST_F(ReceiverBench, TheMz860OptionRepeatsItsLastEntry)
{
    const auto run = suite(DeviceName::MZ860BOptIF);
    ASSERT_TRUE(run->run(run->test("TestSpurious_MZ860")));
    const QByteArray file = run->resultsFile();
    constexpr int kArea = 264872 - 435 * 24;
    const QByteArray last = file.mid(kArea + 407 * 24, 24);
    EXPECT_EQ(recordDouble(last, 0), 40720e6);
    EXPECT_EQ(recordDouble(last, 8), 0.0);
    for (int i = 408; i < 435; ++i)
        ASSERT_EQ(file.mid(kArea + i * 24, 24), last) << i;
}

// --- Limits and production

struct SpurProductionCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    double production; // of a file limit of -50
};

using SpuriousProduction = ReceiverBenchCases<SpurProductionCase>;

TEST_P(SpuriousProduction, KeepsInputOrderAndTheClassLimitRule)
{
    const SpurProductionCase& c = GetParam();
    const auto run = suite(c.kind, true);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(loadEvenLimits(test, QStringLiteral("spurious"), -50.0));
    for (double limit : test->limits)
        EXPECT_EQ(limit, c.production);
    ASSERT_TRUE(run->run(test));
    ASSERT_FALSE(test->testPoints.isEmpty());
    for (int i = 1; i < test->testPoints.size(); ++i)
        ASSERT_LT(test->testPoints[i - 1].frequency, test->testPoints[i].frequency) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Classes, SpuriousProduction,
    ::testing::Values(
        SpurProductionCase{"QDX", DeviceName::QDX7800, "TestSpurious_QDX7800", -50.0},
        SpurProductionCase{"MZ700", DeviceName::MZ700A, "TestSpurious_MZ700", -51.0},
        SpurProductionCase{"NV290", DeviceName::NV290, "TestSpurious_NV290", -51.0},
        SpurProductionCase{"MZ860", DeviceName::MZ860B, "TestSpurious_MZ860", -51.0}),
    caseName<SpurProductionCase>);

// The NV290 reports the strongest candidate whatever the limit.
TEST_F(ReceiverBench, ASpurEqualToItsLimitFails)
{
    expectAReadingAtItsLimitFails(DeviceName::NV290, "TestSpurious_NV290");
}

// --- Faults fail exactly their inputs

struct SpurFaultCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* family;
    int inputs;
    double imageFirstHz; // the first input the image fault fails
};

using SpuriousFaults = ReceiverBenchCases<SpurFaultCase>;

// A line the unit makes itself at 7.5 GHz, 30 dB above the input: it is the spur of every input
// but the one on it, whose tone takes it out (the MZ860's tone lies beside it: every input fails).
TEST_P(SpuriousFaults, AResidualLineFailsEveryInputButTheOneOnIt)
{
    const SpurFaultCase& c = GetParam();
    const auto run = suite(c.kind, false, [&](nlohmann::json& bench) {
        for (auto& unit : bench["duts"][c.family])
            unit["receiver"]["residuals"] =
                nlohmann::json::array({{{"frequencyHz", 7.5e9}, {"levelDbm", -60.0}}});
    });
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    const bool mz860 = c.kind == DeviceName::MZ860B;
    EXPECT_EQ(failedPoints(test), mz860 ? c.inputs : c.inputs - 1);
    for (const TestPoint& p : test->testPoints) {
        EXPECT_EQ(p.pass, !mz860 && p.frequency == 7500e6) << p.frequency;
        if (!p.pass)
            EXPECT_NEAR(p.min_val, 7.5e9, 30e3) << p.frequency;
    }
}

// Images 60 dB stronger for inputs from 8.05 to 9.05 GHz fail exactly those ten inputs.
TEST_P(SpuriousFaults, AStrongImageFailsTheInputsOfItsBand)
{
    const SpurFaultCase& c = GetParam();
    const auto run = suite(c.kind);
    vtsim::Fault f;
    f.name = "image";
    f.target = c.family;
    f.value = 60.0;
    f.minHz = 8.05e9;
    f.maxHz = 9.05e9;
    SimBench::instance().setFault(f);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    EXPECT_EQ(failedPoints(test), 10);
    for (const TestPoint& p : test->testPoints) {
        const bool inBand = p.frequency >= c.imageFirstHz && p.frequency <= c.imageFirstHz + 900e6;
        EXPECT_EQ(p.pass, !inBand) << p.frequency;
        if (inBand)
            EXPECT_NEAR(p.min_val, p.frequency - 78e6, 30e3);
    }
}

// The cable off the DUT's input after a passing run: the families with a tone test end with no
// points and leave the file as it was; the MZ860 judges noise against noise and fails every input.
TEST_P(SpuriousFaults, ADisconnectedInputEndsTheRunOrFailsEveryInput)
{
    const SpurFaultCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    ASSERT_TRUE(test->passed);
    const QByteArray file = run->resultsFile();
    SimBench::instance().setFault("disconnected",
                                  SimBench::instance().dutUnits(c.family).front().port);
    const bool finished = run->run(test);
    if (c.kind == DeviceName::MZ860B) {
        EXPECT_TRUE(finished);
        EXPECT_EQ(failedPoints(test), c.inputs);
        return;
    }
    EXPECT_TRUE(finished); // the no-input ending reports the run finished
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(run->output(test).last(), c.kind == DeviceName::QDX7800
                                            ? QStringLiteral("No RF input detected, aborting.")
                                            : QStringLiteral("No RF input detected"));
    EXPECT_EQ(run->resultsFile(), file);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, SpuriousFaults,
    ::testing::Values(SpurFaultCase{"QDX", DeviceName::QDX7800, "TestSpurious_QDX7800", "QDX", 220,
                                    8100e6},
                      SpurFaultCase{"MZ700", DeviceName::MZ700A, "TestSpurious_MZ700", "MZ", 226,
                                    8100e6},
                      SpurFaultCase{"NV290", DeviceName::NV290, "TestSpurious_NV290", "NV", 171,
                                    8100e6},
                      SpurFaultCase{"MZ860", DeviceName::MZ860B, "TestSpurious_MZ860", "MZ", 435,
                                    8120e6}),
    caseName<SpurFaultCase>);

// --- The unit as an operator expects it

// Whether the MZ unit's preselector is in: a tone put straight onto its input reads 20 dB high
// only with the preselector in.
bool mzPreselectorIn(SuiteRun& run)
{
    SimBench& bench = SimBench::instance();
    vtsim::Fault f;
    f.name = "gainError";
    f.target = "MZ";
    f.value = 20.0;
    f.preselector = 1;
    bench.setFault(f);
    vtsim::Source tone;
    tone.id = "preselector-probe";
    tone.port = "mz";
    tone.frequencyHz = 1e9;
    tone.levelDbm = -30.0;
    bench.setSource(tone);
    ReceiverDut unit(run.session().bench, ReceiverDut::Family::MZ);
    AnalyzerDevice::SweepRequest sweep{1e9, 100e3, 1e3, 1e3, -10.0, 1, 0, 1, 2, 0, 0};
    const double level = unit.sweepPeakLevel(sweep);
    bench.removeSource(tone.id);
    bench.clearFault("gainError", "MZ");
    return level > -20.0;
}

// The MZ700 runs with the preselector in only on units with the HMC862 part (a plain unit left
// with it in runs with it out), and takes it out at the end either way.
TEST_F(ReceiverBench, TheMz700PreselectorIsInOnlyForHmc862UnitsAndOutAfterwards)
{
    for (bool hmc862 : {false, true}) {
        const auto run = suite(DeviceName::MZ700A, false, [&](nlohmann::json& bench) {
            if (hmc862)
                firstUnit(bench, "MZ")["properties"]["hmc862"] = "1";
        });
        ReceiverDut(run->session().bench, ReceiverDut::Family::MZ).setPreselector(true);
        // With the preselector in, every level reads 20 dB high against the generator's -30 dBm.
        vtsim::Fault f;
        f.name = "gainError";
        f.target = "MZ";
        f.value = 20.0;
        f.preselector = 1;
        SimBench::instance().setFault(f);
        CalTest* test = run->test("TestSpurious_MZ700");
        ASSERT_TRUE(run->run(test));
        EXPECT_EQ(test->passed, !hmc862);
        SimBench::instance().clearFault("gainError", "MZ");
        EXPECT_FALSE(mzPreselectorIn(*run)) << hmc862;
    }
}

// --- Aborts keep the last run

struct SpurAbortCase
{
    const char* what;
    DeviceName kind;
    const char* className;
};

using SpuriousAborts = ReceiverBenchCases<SpurAbortCase>;

TEST_P(SpuriousAborts, KeepTheLastRunAndLeaveTheUnitStopped)
{
    const SpurAbortCase& c = GetParam();
    const auto run = suite(c.kind, false, [](nlohmann::json& bench) {
        firstUnit(bench, "MZ")["properties"]["hmc862"] = "1";
    });
    CalTest* test = run->test(c.className);
    ASSERT_TRUE(run->run(test));
    const KeptRun kept = keptRun(*run, test);
    SimBench::instance().clearCommands();
    expectAbortKeeps(*run, test, kept, 20);
    if (c.kind == DeviceName::QDX7800)
        EXPECT_EQ(SimBench::instance().commands("QDX:78001"), std::vector<std::string>{"qdxAbort"});
    if (c.kind == DeviceName::MZ700A)
        EXPECT_FALSE(mzPreselectorIn(*run));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, SpuriousAborts,
    ::testing::Values(SpurAbortCase{"QDX", DeviceName::QDX7800, "TestSpurious_QDX7800"},
                      SpurAbortCase{"MZ700", DeviceName::MZ700A, "TestSpurious_MZ700"},
                      SpurAbortCase{"NV290", DeviceName::NV290, "TestSpurious_NV290"},
                      SpurAbortCase{"MZ860", DeviceName::MZ860B, "TestSpurious_MZ860"}),
    caseName<SpurAbortCase>);

} // namespace
