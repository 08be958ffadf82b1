// The XKD900A and XKD80A spectral purity tests run as the program runs them, with the MZ700A
// serving as analyzer. Every output the generator plays costs real stream processing, so the
// runs measure a few chosen points of each list, and the spurious runs sweep a band narrowed to
// those points: a good unit, the unit's named faults in a band, readings that failed, the spur
// dump, an abort; the registered classes' equipment and production limits.
#include "CaseName.h"
#include "XkdBench.h"
#include "XkdBodyOnPoints.h"

#include "suites/generators/XkdFeedthroughTest.h"
#include "suites/generators/XkdHarmonicsTest.h"
#include "suites/generators/XkdImageTest.h"
#include "suites/generators/XkdSpuriousTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace xkd;

// One purity kind: the class-name prefix, the kind a body is built with, and where its results
// start in each model's record.
struct PurityKind
{
    const char* what;
    const char* prefix; // of the class names
    XkdKind kind;
    int section900; // the record's section, XKD900A / XKD80A
    int section80;
};

// Each section holds one 16-byte entry per list index, frequency first and value 8 bytes on, as
// the good-unit run reads back.
const PurityKind kHarmonics{"harmonics", "TestHarmonics_", XkdKind::Harmonics, 49168, 15568};
const PurityKind kNarrow{"image 20 MHz", "TestImageResponseNarrow_", XkdKind::ImageResponseNarrow,
                         51344, 17744};
const PurityKind kFull{"image 40 MHz", "TestImageResponseFull_", XkdKind::ImageResponseFull, 57744,
                       19664};
const PurityKind kFeedthrough{"feedthrough", "TestCarrierFeedthrough_", XkdKind::CarrierFeedthrough,
                              64144, 21584};
const PurityKind kSpurious{"spurious", "TestSpurious_", XkdKind::Spurious, 70544, 23504};

// The spurious sweep narrowed to 2.4 .. 3.6 GHz: the points near 3 GHz with their tones, the
// lines below them and the search bound inside it.
XkdModel narrowedBand(const XkdModelCase& m)
{
    // The row is copied, so only this body sweeps 3 GHz ± 0.6 GHz while the registered class keeps
    // the model's band.
    XkdModel plan = *XkdGeneratorTest::modelOf(className("TestSpurious_", m).c_str());
    plan.fullBandCentreHz = 3e9;
    plan.fullBandSpanHz = 1.2e9;
    return plan;
}

class XkdPurityBench : public XkdSuite
{
protected:
    // The body of the session's class over the entries `only` of its list, with the limits and
    // the record store the session gave that class; the spurious body sweeps the narrowed band.
    std::unique_ptr<XkdPurityTest> body(SuiteRun& run, const PurityKind& k, const XkdModelCase& m,
                                        std::vector<int> only)
    {
        const std::string name = className(k.prefix, m);
        CalTest* registered = run.test(name.c_str());
        // A helper returning a value cannot use ASSERT, so a missing class is recorded with EXPECT
        // and nullptr comes back for the caller to check.
        EXPECT_NE(registered, nullptr) << name;
        if (registered == nullptr)
            return nullptr;
        const XkdModel& row = *XkdGeneratorTest::modelOf(name.c_str());
        Bench* bench = &run.session().bench;
        RizovOziData* record = &run.record();
        std::unique_ptr<XkdPurityTest> test;
        // Harmonics, feedthrough and spurious each build their own class; every other kind builds
        // the image class, which is told which of the two image kinds it runs.
        switch (k.kind) {
        case XkdKind::Harmonics:
            test =
                std::make_unique<XkdHarmonicsTest>(bench, &prefs, record, name.c_str(), row, only);
            break;
        case XkdKind::CarrierFeedthrough:
            test = std::make_unique<XkdFeedthroughTest>(bench, &prefs, record, name.c_str(), row,
                                                        only);
            break;
        case XkdKind::Spurious:
            test = std::make_unique<XkdSpuriousTest>(bench, &prefs, record, name.c_str(),
                                                     narrowedBand(m), only);
            break;
        default:
            test = std::make_unique<XkdImageTest>(bench, &prefs, record, name.c_str(), k.kind, row,
                                                  only);
            break;
        }
        // The finished body is handed to hookAsRegistered together with the class the session
        // registered, before any run uses it.
        xkd::hookAsRegistered(test.get(), registered);
        return test;
    }

    // The frequency of list entry i of the kind (Hz).
    static double frequencyOf(const PurityKind& k, const XkdModelCase& m, int i)
    {
        // Harmonics indices count into the model's harmonics list, spurious ones go through
        // testFrequency, and feedthrough and image share pointFrequency; the spurious frequency
        // does not depend on the narrowed band.
        if (k.kind == XkdKind::Harmonics)
            return XkdHarmonicsTest::frequencies(
                *XkdGeneratorTest::modelOf(className(k.prefix, m).c_str()))[size_t(i)];
        if (k.kind == XkdKind::Spurious)
            return XkdSpuriousTest::testFrequency(i);
        return XkdGeneratorTest::pointFrequency(i);
    }

    // One Preferences object is passed to every body this fixture builds.
    Preferences prefs;
};

struct GoodCase
{
    const char* what;
    PurityKind kind;
    XkdModelCase model;
    std::vector<int> only;
    int lines; // progress lines of the run
};

class XkdPurityGoodUnit : public XkdPurityBench, public ::testing::WithParamInterface<GoodCase>
{
};

TEST_P(XkdPurityGoodUnit, PassesAndStoresEachPointAtItsPlace)
{
    const GoodCase& c = GetParam();
    SuiteRun run(c.model.kind);
    const auto test = body(run, c.kind, c.model, c.only);
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run.run(test.get()));
    const QStringList lines = run.output(test.get());
    EXPECT_TRUE(test->passed) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.size(), c.lines) << lines.join('\n').toStdString();
    // Every progress line of a good unit must end in PASS, and the line count shows how many
    // readings the run printed.
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QLatin1String(" PASS"))) << line.toStdString();
    ASSERT_EQ(test->testPoints.size(), int(c.only.size()));
    EXPECT_EQ(run.reportRows(test.get()).size(), int(c.only.size()));

    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), c.model.recordBytes);
    const int section = c.model.kind == DeviceName::XKD900A ? c.kind.section900 : c.kind.section80;
    for (size_t j = 0; j < c.only.size(); ++j) {
        const TestPoint& p = test->testPoints[int(j)];
        const double f = frequencyOf(c.kind, c.model, c.only[j]);
        EXPECT_DOUBLE_EQ(p.frequency, f);
        // Each point's maximum is the class's first limit, the one the session loaded.
        EXPECT_DOUBLE_EQ(p.max_val, test->limits.value(0));
        EXPECT_TRUE(p.uses_max && !p.uses_min);
        // The image's worst offset lies below the carrier at a tone's distance; the spur lies
        // in the swept band.
        if (c.kind.kind == XkdKind::ImageResponseNarrow ||
            c.kind.kind == XkdKind::ImageResponseFull)
            EXPECT_TRUE(p.min_val < 0.0 && std::fmod(-p.min_val, 2.5e6) == 0.0) << p.min_val;
        if (c.kind.kind == XkdKind::Spurious)
            EXPECT_TRUE(p.min_val >= 2.4e9 && p.min_val <= 3.6e9) << p.min_val;
        // List entry i sits at section + 16 × i, so index 399 starts 6,384 bytes into its kind's
        // section.
        EXPECT_EQ(doubleAt(file, section + 16 * c.only[j]), f);
        EXPECT_EQ(doubleAt(file, section + 16 * c.only[j] + 8), p.actual_val);
    }
}

// Image runs print 4 lines a point at 20 MHz and 8 at 40 MHz, feedthrough and spurious one a
// point; spurious indices 51, 67 and 60 give 2605, 3405 and 3055 MHz, inside the narrowed 2.4 to
// 3.6 GHz band.
const GoodCase kGoodRuns[] = {
    // 50 MHz: H2..H7; 9997 MHz: H2 only; 10,168 and 19,915 MHz: none, at -1000 dBc.
    {"XKD900A harmonics", kHarmonics, kXkd900A, {0, 77, 78, 135}, 7},
    // 6 GHz: H2 and H3 only.
    {"XKD80A harmonics", kHarmonics, kXkd80A, {0, 135}, 8},
    {"XKD900A feedthrough", kFeedthrough, kXkd900A, {0, 399}, 2},
    {"XKD80A feedthrough", kFeedthrough, kXkd80A, {0, 119}, 2},
    {"XKD900A image 20 MHz", kNarrow, kXkd900A, {0, 399}, 8},
    {"XKD80A image 20 MHz", kNarrow, kXkd80A, {119}, 4},
    {"XKD900A image 40 MHz", kFull, kXkd900A, {0, 399}, 16},
    {"XKD80A image 40 MHz", kFull, kXkd80A, {119}, 8},
    {"XKD900A spurious", kSpurious, kXkd900A, {51, 67}, 2},
    {"XKD80A spurious", kSpurious, kXkd80A, {60}, 1},
};

INSTANTIATE_TEST_SUITE_P(Runs, XkdPurityGoodUnit, ::testing::ValuesIn(kGoodRuns),
                         caseName<GoodCase>);

// XKD900A indices 78 and 135 are 10,168 and 19,915 MHz, with no harmonic up to 20 GHz, so the run
// prints nothing and stores -1000 dBc as a pass.
TEST_F(XkdPurityBench, HarmonicsAbove10GHzPassAtMinus1000AndTheXKD80ATopMeasuresH2AndH3)
{
    {
        SuiteRun run(DeviceName::XKD900A);
        const auto test = body(run, kHarmonics, kXkd900A, {78, 135});
        ASSERT_TRUE(run.run(test.get()));
        EXPECT_TRUE(run.output(test.get()).isEmpty());
        ASSERT_EQ(test->testPoints.size(), 2);
        for (const TestPoint& p : test->testPoints) {
            EXPECT_EQ(p.actual_val, -1000.0);
            EXPECT_TRUE(p.pass);
        }
    }
    // XKD80A index 135 is 6 GHz, where H2 at 12 GHz and H3 at 18 GHz are each measured and printed
    // on a line.
    SuiteRun run(DeviceName::XKD80A);
    const auto test = body(run, kHarmonics, kXkd80A, {135});
    ASSERT_TRUE(run.run(test.get()));
    const QStringList lines = run.output(test.get());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("freq: 12000.00 MHz (H2 of 6000.00) delta: ")));
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("freq: 18000.00 MHz (H3 of 6000.00) delta: ")));
    // The unit's harmonics as the analyzer reads them up there: measured, below the limit.
    EXPECT_GT(test->testPoints[0].actual_val, -60.0);
    EXPECT_TRUE(test->testPoints[0].pass);
}

// A fault set on the unit with its value, the list indices to run, and for each index whether its
// point must fail.
struct FaultCase
{
    const char* what;
    PurityKind kind;
    XkdModelCase model;
    const char* fault;
    double value;
    std::vector<int> only;
    std::vector<bool> fails;
};

class XkdPurityFault : public XkdPurityBench, public ::testing::WithParamInterface<FaultCase>
{
};

// The fault holds over 2.575 .. 3.425 GHz of the unit's tuned frequency: the points inside fail,
// their neighbours outside pass.
TEST_P(XkdPurityFault, FailsExactlyThePointsInsideTheBand)
{
    const FaultCase& c = GetParam();
    // The last two arguments bound the tuned frequencies at which the fault acts.
    fault(c.model.unit, c.fault, c.value, 2.575e9, 3.425e9);
    SuiteRun run(c.model.kind);
    const auto test = body(run, c.kind, c.model, c.only);
    ASSERT_TRUE(run.run(test.get()));
    ASSERT_EQ(test->testPoints.size(), int(c.fails.size()));
    for (size_t j = 0; j < c.fails.size(); ++j)
        EXPECT_EQ(test->testPoints[int(j)].pass, !c.fails[j])
            << test->testPoints[int(j)].frequency << " " << test->testPoints[int(j)].actual_val;
    EXPECT_FALSE(test->passed);
    const QStringList lines = run.output(test.get());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.endsWith(QLatin1String(" FAIL")); }));
}

const std::vector<int> kAroundTheBand{50, 51, 67, 68}; // 2550, 2600, 3400, 3450 MHz
// Of the four points only 2600 and 3400 MHz lie inside 2.575 to 3.425 GHz, so only the middle two
// must fail.
const std::vector<bool> kInside{false, true, true, false};

// XKD80A harmonics indices 66, 67, 83 and 84 sit at 250 + 46 × 50 = 2550, 2600, 3400 and 3450 MHz,
// the same points the other kinds use; the single-point image cases try each model's other width
// at 2600 MHz.
const FaultCase kFaults[] = {
    // 2473, 2644, 3328, 3499 MHz.
    {"XKD900A harmonic", kHarmonics, kXkd900A, "harmonic", -20.0, {33, 34, 38, 39}, kInside},
    {"XKD80A harmonic", kHarmonics, kXkd80A, "harmonic", -20.0, {66, 67, 83, 84}, kInside},
    {"XKD900A dc offset", kFeedthrough, kXkd900A, "dcOffset", 1000.0, kAroundTheBand, kInside},
    {"XKD80A dc offset", kFeedthrough, kXkd80A, "dcOffset", 1000.0, kAroundTheBand, kInside},
    {"XKD900A imbalance 20 MHz", kNarrow, kXkd900A, "iqImbalance", 0.1, kAroundTheBand, kInside},
    {"XKD80A imbalance 40 MHz", kFull, kXkd80A, "iqImbalance", 0.1, kAroundTheBand, kInside},
    {"XKD900A imbalance 40 MHz", kFull, kXkd900A, "iqImbalance", 0.1, {51}, {true}},
    {"XKD80A imbalance 20 MHz", kNarrow, kXkd80A, "iqImbalance", 0.1, {51}, {true}},
    // Test frequencies 2555, 2605, 3405, 3455 MHz.
    {"XKD900A spur", kSpurious, kXkd900A, "spur", -20.0, kAroundTheBand, kInside},
    {"XKD80A spur", kSpurious, kXkd80A, "spur", -20.0, kAroundTheBand, kInside},
};

INSTANTIATE_TEST_SUITE_P(Bands, XkdPurityFault, ::testing::ValuesIn(kFaults), caseName<FaultCase>);

struct FailedReadingCase
{
    const char* what;
    PurityKind kind;
};

class XkdPurityFailedReading : public XkdPurityBench,
                               public ::testing::WithParamInterface<FailedReadingCase>
{
};

// With nothing reaching the analyzer every reading is the failed level: the differences of two
// of them, or a trace without a tone, never pass.
TEST_P(XkdPurityFailedReading, FailsThePointAndEveryLine)
{
    const FailedReadingCase& c = GetParam();
    // The analyzer is disconnected, and each kind runs one XKD80A point, index 51.
    fault(kMz, "disconnected", 1.0);
    SuiteRun run(DeviceName::XKD80A);
    const auto test = body(run, c.kind, kXkd80A, {51});
    ASSERT_TRUE(run.run(test.get()));
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_FALSE(test->testPoints[0].pass) << test->testPoints[0].actual_val;
    const QStringList lines = run.output(test.get());
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QLatin1String(" FAIL"))) << line.toStdString();
}

const FailedReadingCase kFailedReadings[] = {
    {"harmonics", kHarmonics}, {"feedthrough", kFeedthrough}, {"image 20 MHz", kNarrow},
    {"image 40 MHz", kFull},   {"spurious", kSpurious},
};

INSTANTIATE_TEST_SUITE_P(Kinds, XkdPurityFailedReading, ::testing::ValuesIn(kFailedReadings),
                         caseName<FailedReadingCase>);

// The dump goes to the working folder: a temporary one here.
class XkdSpurDumpRun : public XkdPurityBench
{
protected:
    void SetUp() override
    {
        // The base SetUp runs before the folder switch and the base TearDown after the folder is
        // restored, so the switch nests inside the base fixture.
        XkdPurityBench::SetUp();
        ASSERT_TRUE(folder.isValid());
        saved = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    void TearDown() override
    {
        QDir::setCurrent(saved);
        XkdPurityBench::TearDown();
    }

    static int lineCount(const QString& name)
    {
        QFile file(name);
        // A missing file gives -1; otherwise counting newlines gives one for the header plus one
        // per dumped bin.
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : -1;
    }

    QTemporaryDir folder;
    QString saved;
};

TEST_F(XkdSpurDumpRun, TheXKD900AKeepsTheTracesOfItsFailingPointsTheXKD80ANone)
{
    fault(kXkd900A.unit, "spur", -20.0, 2.575e9, 3.425e9);
    fault(kXkd80A.unit, "spur", -20.0, 2.575e9, 3.425e9);
    {
        SuiteRun run(DeviceName::XKD900A);
        const auto test = body(run, kSpurious, kXkd900A, kAroundTheBand);
        ASSERT_TRUE(run.run(test.get()));
    }
    // Only the two failing points, 2605 and 3405 MHz, leave a dump, each with 4000 bin rows after
    // its header.
    EXPECT_EQ(QDir(QStringLiteral("badspur")).entryList(QDir::Files),
              (QStringList{"badspur_2605.csv", "badspur_3405.csv"}));
    EXPECT_EQ(lineCount(QStringLiteral("badspur/badspur_2605.csv")), 4001);
    EXPECT_EQ(lineCount(QStringLiteral("badspur/badspur_3405.csv")), 4001);

    // The folder is removed first, so its absence after the XKD80A run shows that model wrote
    // nothing although two of its points failed.
    QDir(QStringLiteral("badspur")).removeRecursively();
    SuiteRun run(DeviceName::XKD80A);
    const auto test = body(run, kSpurious, kXkd80A, kAroundTheBand);
    ASSERT_TRUE(run.run(test.get()));
    EXPECT_EQ(SuiteRun::failedPoints(test.get()), 2);
    EXPECT_FALSE(QDir(QStringLiteral("badspur")).exists());
}

TEST_F(XkdSpurDumpRun, OnlyASpurAboveMinus30dBcIsDumped)
{
    const struct
    {
        double dbc;
        bool dumped;
    } cases[] = {{-29.95, true}, {-30.05, false}};
    for (const auto& c : cases) {
        // Each case resets the simulated bench and removes the earlier dump, so the second case
        // checks only its own file.
        vtsim::SimBench::instance().reset();
        QDir(QStringLiteral("badspur")).removeRecursively();
        // The band 2.6 to 2.61 GHz covers only index 51, whose test frequency is 2605 MHz.
        fault(kXkd900A.unit, "spur", c.dbc, 2.6e9, 2.61e9);
        SuiteRun run(DeviceName::XKD900A);
        const auto test = body(run, kSpurious, kXkd900A, {51});
        ASSERT_TRUE(run.run(test.get()));
        EXPECT_NEAR(test->testPoints[0].actual_val, c.dbc, 0.05) << test->testPoints[0].actual_val;
        EXPECT_EQ(QFile::exists(QStringLiteral("badspur/badspur_2605.csv")), c.dumped) << c.dbc;
    }
}

class XkdPurityAbort : public XkdPurityBench, public ::testing::WithParamInterface<PurityKind>
{
};

std::string purityKindName(const ::testing::TestParamInfo<PurityKind>& info)
{
    // The GoodCase exists only to reuse caseName's naming from the kind's label and the index.
    return caseName(::testing::TestParamInfo<GoodCase>(
        GoodCase{info.param.what, info.param, kXkd80A, {}, 0}, info.index));
}

// Abort after the first point: the earlier points, the record and the file stay as they were.
TEST_P(XkdPurityAbort, MidRunKeepsThePointsRecordAndFile)
{
    const PurityKind& k = GetParam();
    SuiteRun run(DeviceName::XKD80A);
    const auto test = body(run, k, kXkd80A, {51, 52, 53});
    TestPoint earlier;
    earlier.frequency = 1.0;
    // A point placed before the run stands for earlier results; the abort must leave it as the
    // only point.
    test->testPoints = {earlier};
    const QByteArray record = run.record().bytes();
    // The run is aborted as soon as the body has printed a line, while the first of its three
    // points is in progress.
    ASSERT_TRUE(run.abortWhen(test.get(), [&] { return !run.output(test.get()).isEmpty(); }));
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_EQ(test->testPoints[0].frequency, 1.0);
    // The record bytes taken before the run must come back unchanged, and no results file may be
    // written.
    EXPECT_EQ(run.record().bytes(), record);
    EXPECT_TRUE(run.resultsFile().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, XkdPurityAbort,
                         ::testing::Values(kHarmonics, kFeedthrough, kNarrow, kFull, kSpurious),
                         purityKindName);

struct ClassCase
{
    const char* what;
    const char* className;
    DeviceName kind;
    double productionLimit; // the file's less 1
};

class XkdPurityClasses : public XkdSuite, public ::testing::WithParamInterface<ClassCase>
{
};

TEST_P(XkdPurityClasses, AreRegisteredWithTheAnalyzerCheckAndTheMinusOneRule)
{
    const ClassCase& c = GetParam();
    {
        BareSession bare(c.kind);
        EXPECT_NE(dynamic_cast<XkdPurityTest*>(bare.test(c.className)), nullptr);
        // In the bare session the class reports the DUT and the MZ700A missing, one per line.
        EXPECT_EQ(bare.missing(c.className),
                  QStringLiteral("Missing DUT\nMissing MZ700A Spectrum Analyzer\n"));
    }
    SuiteRun run(c.kind, true);
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    // The loaded limit is one below the file's: -31 dBc for harmonics, -41 for 20 MHz image and
    // feedthrough, -36 for 40 MHz image and -51 for spurious.
    EXPECT_DOUBLE_EQ(test->limits.value(0), c.productionLimit);
    EXPECT_TRUE(test->checkEquipment(true)) << test->missingText.toStdString();
}

const ClassCase kClasses[] = {
    {"XKD900A harmonics", "TestHarmonics_XKD900A", DeviceName::XKD900A, -31.0},
    {"XKD80A harmonics", "TestHarmonics_XKD80A", DeviceName::XKD80A, -31.0},
    {"XKD900A image 20 MHz", "TestImageResponseNarrow_XKD900A", DeviceName::XKD900A, -41.0},
    {"XKD80A image 20 MHz", "TestImageResponseNarrow_XKD80A", DeviceName::XKD80A, -41.0},
    {"XKD900A image 40 MHz", "TestImageResponseFull_XKD900A", DeviceName::XKD900A, -36.0},
    {"XKD80A image 40 MHz", "TestImageResponseFull_XKD80A", DeviceName::XKD80A, -36.0},
    {"XKD900A feedthrough", "TestCarrierFeedthrough_XKD900A", DeviceName::XKD900A, -41.0},
    {"XKD80A feedthrough", "TestCarrierFeedthrough_XKD80A", DeviceName::XKD80A, -41.0},
    {"XKD900A spurious", "TestSpurious_XKD900A", DeviceName::XKD900A, -51.0},
    {"XKD80A spurious", "TestSpurious_XKD80A", DeviceName::XKD80A, -51.0},
};

INSTANTIATE_TEST_SUITE_P(Classes, XkdPurityClasses, ::testing::ValuesIn(kClasses),
                         caseName<ClassCase>);

} // namespace
