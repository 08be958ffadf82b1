// The receiver phase-noise tests run as the program runs them on the simulated bench: catalogue
// facts, the JDLT-7's carrier measured against each unit's LO profile, the results record and
// file, production limits, the bench's faults failing exactly their points, and aborts.
#include "CaseName.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"
#include "WarningLog.h"

#include "instruments/Bench.h"
#include "session/RizovOziData.h"
#include "suites/receivers/ReceiverPhaseNoiseTest.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace {

using vtsim::SimBench;

// The LO profile of every receiver on the default bench at 1 GHz (dBc/Hz by offset); it rises by
// 20 log10(f / 1 GHz) at other carriers.
const std::map<double, double> kLoProfile = {{10, -80},   {100, -95},  {1e3, -105}, {1e4, -112},
                                             {1e5, -120}, {1e6, -140}, {1e7, -150}};
const double kCloseInOffsets[] = {10, 100, 1e3, 1e4, 1e5, 1e6};
// The padding differs per label and is part of the printed line, so each label must match the
// run's output character for character, for example "  10 kHz: -112.00 dBc/Hz Pass".
const char* const kCloseInLabels[] = {"   10 Hz", " 100 Hz", "    1 kHz",
                                      "  10 kHz", "100 kHz", "   1 MHz"};

// Tests of this fixture act on the SimBench singleton, so helpers that change a source or a fault
// are called before suite() builds the run that will measure them.
class PhaseNoiseBench : public SuiteBenchTest
{
protected:
    // With production true the run loads production limits, which ProductionLimitsOf shows one dB
    // tighter than the file's for every class but the QDX7800.
    static std::unique_ptr<SuiteRun> suite(DeviceName kind, bool production = false)
    {
        return std::make_unique<SuiteRun>(kind, production);
    }

    // The JDLT-7 of the default bench put out at another level.
    static void jdltLevel(double dbm)
    {
        // source() hands back a copy in an optional; the JDLT-7 must exist on the default bench
        // under this id.
        std::optional<vtsim::Source> jdlt = SimBench::instance().source("JDLT:70007");
        ASSERT_TRUE(jdlt.has_value());
        jdlt->levelDbm = dbm;
        // Writing the edited copy back is what changes the bench; the level set on the copy alone
        // would never reach the carrier.
        SimBench::instance().setSource(*jdlt);
    }

    // With both bounds left at zero the fault reaches the 1 GHz carrier as well
    // (NoisierLoFailsEveryOffset); with 19e9 to 21e9 it reaches only the 20 GHz carrier of the
    // high test.
    static void phaseNoiseFault(double db, double minHz = 0.0, double maxHz = 0.0)
    {
        vtsim::Fault f;
        f.name = "phaseNoise";
        f.target = "MZ";
        f.value = db;
        f.minHz = minHz;
        f.maxHz = maxHz;
        SimBench::instance().setFault(f);
    }

    static QStringList linesStarting(const QStringList& lines, const QString& start)
    {
        QStringList found;
        for (const QString& line : lines) {
            if (line.startsWith(start))
                found << line;
        }
        return found;
    }

    // Reads eight bytes at offset as a little-endian IEEE double; offset + 8 must lie within
    // bytes, for example sectionOffset + 16 * k for pair k's frequency and + 8 more for its level.
    static double recordDouble(const QByteArray& bytes, int offset)
    {
        const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + offset);
        double value = 0.0;
        // Copying the bits rather than casting the pointer keeps the reinterpretation within
        // defined behaviour.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// --- Catalogue facts and equipment

struct PhaseNoiseFactsCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* title;
    const char* limitsName;
    int limits;
    const char* missing; // with nothing on the bench
};

// Unlike PhaseNoiseBench this fixture builds no run: each case looks only at the catalogue of a
// bare session.
class PhaseNoiseFacts : public ::testing::TestWithParam<PhaseNoiseFactsCase>
{
protected:
    TestLimitsFolder limitsFolder;
};

TEST_P(PhaseNoiseFacts, CatalogueRowAndMissingList)
{
    const PhaseNoiseFactsCase& c = GetParam();
    // The bare session has nothing on the bench, which is why every missing list below starts with
    // the DUT.
    const BareSession bare(c.kind);
    CalTest* found = bare.test(c.className);
    // ASSERT stops the case on a null or foreign class before the fields below are read through
    // it.
    ASSERT_NE(dynamic_cast<ReceiverPhaseNoiseTest*>(found), nullptr) << c.className;
    EXPECT_EQ(found->name, QString::fromLatin1(c.title));
    EXPECT_EQ(found->limitsName, QString::fromLatin1(c.limitsName));
    EXPECT_EQ(found->nLimits, c.limits);
    EXPECT_TRUE(found->required);
    EXPECT_FALSE(found->isInternal || found->reviewOnFail || found->isFrequencyLimited);
    EXPECT_TRUE(found->writesResultsRecord);
    EXPECT_EQ(bare.missing(c.className), QString::fromLatin1(c.missing));
}

// The close-in classes share this list; the MZ860 high test needs the generator instead of the
// standard.
constexpr const char* kMissingStandard = "Missing DUT\nMissing Phase Noise Standard\n";

INSTANTIATE_TEST_SUITE_P(
    Classes, PhaseNoiseFacts,
    ::testing::Values(PhaseNoiseFactsCase{"QDX7800", DeviceName::QDX7800, "TestPhaseNoise_QDX7800",
                                          "Phase Noise", "phase_noise", 6, kMissingStandard},
                      PhaseNoiseFactsCase{"MZ700C", DeviceName::MZ700C, "TestPhaseNoise_MZ700",
                                          "Phase Noise", "phase_noise", 6, kMissingStandard},
                      PhaseNoiseFactsCase{"NV290", DeviceName::NV290, "TestPhaseNoise_NV290",
                                          "Phase Noise", "phase_noise", 6, kMissingStandard},
                      PhaseNoiseFactsCase{"MZ860B_low", DeviceName::MZ860B,
                                          "TestPhaseNoiseLow_MZ860", "Phase Noise \n(10Hz - 1MHz)",
                                          "phase_noise_low", 6, kMissingStandard},
                      PhaseNoiseFactsCase{"MZ860C_option_high", DeviceName::MZ860COptIF,
                                          "TestPhaseNoiseHigh_MZ860",
                                          "Phase Noise \n(1MHz - 10MHz)", "phase_noise_high", 2,
                                          "Missing DUT\nMissing Signal Generator\n"}),
    caseName<PhaseNoiseFactsCase>);

// On the bench, the close-in tests need the phase-noise standard and the high test the
// generator, nothing else.
TEST_F(PhaseNoiseBench, EquipmentIsTheStandardOrTheGenerator)
{
    // The MZ860B carries both the low and the high test, so one run shows how the equipment of
    // each is judged separately.
    const auto run = suite(DeviceName::MZ860B);
    CalTest* low = run->test("TestPhaseNoiseLow_MZ860");
    CalTest* high = run->test("TestPhaseNoiseHigh_MZ860");
    EXPECT_TRUE(low->checkEquipment(true)) << low->missingText.toStdString();
    EXPECT_TRUE(high->checkEquipment(true)) << high->missingText.toStdString();
    // Removing the standard first fails only the low test; the high test still passes until the
    // generator goes too.
    run->removeEquipment(StandardType::PhaseNoiseStandard);
    EXPECT_FALSE(low->checkEquipment(true));
    EXPECT_EQ(low->missingText, QStringLiteral("Missing Phase Noise Standard\n"));
    EXPECT_TRUE(high->checkEquipment(true));
    run->removeEquipment(StandardType::SigGen);
    EXPECT_FALSE(high->checkEquipment(true));
    // By now both the standard and the generator are gone, yet the high test lists only the
    // generator, so it never asks for the standard.
    EXPECT_EQ(high->missingText, QStringLiteral("Missing Signal Generator\n"));
}

// --- Close-in runs on the default bench

struct CloseInCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* section;
    int sectionOffset; // of the record and file
    // The six levels (dBc/Hz) as the run gave them before its captures were rendered faster:
    // printed, they must stay the same to the last digit.
    std::array<double, 6> levels;
};

class CloseInRun : public PhaseNoiseBench, public ::testing::WithParamInterface<CloseInCase>
{
};

TEST_P(CloseInRun, PassesNearTheUnitsProfileAndStoresItsPairs)
{
    const CloseInCase& c = GetParam();
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    ASSERT_NE(test, nullptr);
    // run() returning true means the run finished; whether it passed is read from test->passed.
    ASSERT_TRUE(run->run(test));
    const QStringList out = run->output(test);
    EXPECT_TRUE(test->passed) << out.join('\n').toStdString();
    // Eighteen lines are two header lines, ten sweep lines and six results; checking the floor
    // first keeps the indexing below in range, and the exact count is checked after the loop.
    ASSERT_GE(out.size(), 18);
    EXPECT_EQ(out[0], QStringLiteral("JDLT level 10.00 dBm"));
    EXPECT_EQ(out[1], QStringLiteral("Using reference level 10.00 dBm"));
    // Sweep lines sit at out[2] to out[11], so the results start at out[12].
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(out[1 + n], QString::asprintf("Completed sweep %d / 10", n));

    ASSERT_EQ(test->testPoints.size(), 6);
    const RizovOziData& record = run->record();
    const RizovOziSection section = record.section(c.section);
    // Each class keeps its pairs at its own offset, 162112 for the QDX7800 and 184656 for the
    // MZ860B low test.
    EXPECT_EQ(record.sectionOffset(section), c.sectionOffset);
    const QByteArray file = run->resultsFile();
    // The saved file must be the record byte for byte, so reading pairs from the file also checks
    // the record.
    ASSERT_EQ(file, record.bytes());
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const double offset = kCloseInOffsets[k];
        const TestPoint& p = test->testPoints[k];
        EXPECT_EQ(p.frequency, offset);
        EXPECT_EQ(p.max_val, test->limits.value(k));
        EXPECT_TRUE(p.uses_max);
        EXPECT_FALSE(p.uses_min);
        // The tolerance widens at the close offsets: 3 dB below 100 Hz, 2 dB below 1 kHz, 1 dB
        // above; the QDX7800's -81.42 at 10 Hz lies 1.42 dB from the profile's -80.
        EXPECT_NEAR(p.actual_val, kLoProfile.at(offset),
                    offset < 100   ? 3.0
                    : offset < 1e3 ? 2.0
                                   : 1.0);
        EXPECT_EQ(out[12 + k],
                  QString::asprintf("%s: %.02f dBc/Hz Pass", kCloseInLabels[k], p.actual_val));
        // Pairs take 16 bytes each, frequency then level; the QDX7800's pair 2 starts at 162112 +
        // 32 = 162144.
        EXPECT_EQ(recordDouble(file, c.sectionOffset + 16 * k), offset);
        EXPECT_EQ(recordDouble(file, c.sectionOffset + 16 * k + 8), p.actual_val);
        // Both the two-decimal text and a 1e-4 window must hold: -81.419276 prints as -81.42 like
        // its pinned value.
        EXPECT_EQ(QString::asprintf("%.2f", p.actual_val), QString::asprintf("%.2f", c.levels[k]));
        EXPECT_NEAR(p.actual_val, c.levels[k], 1e-4);
    }
    EXPECT_EQ(out.size(), 18);

    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), 6);
    // The first cell of a row is the offset with a unit, 10 Hz as "10.00 Hz" and 1e6 as "1.00
    // MHz".
    EXPECT_EQ(rows.first().first(), QStringLiteral("10.00 Hz"));
    EXPECT_EQ(rows.last().first(), QStringLiteral("1.00 MHz"));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, CloseInRun,
    ::testing::Values(CloseInCase{"QDX7800",
                                  DeviceName::QDX7800,
                                  "TestPhaseNoise_QDX7800",
                                  "Phase Noise",
                                  162112,
                                  {-81.419276352513052, -96.083730412250787, -105.00072112592883,
                                   -111.98544453700353, -120.10278948590921, -139.7360762512856}},
                      CloseInCase{"MZ700A",
                                  DeviceName::MZ700A,
                                  "TestPhaseNoise_MZ700",
                                  "Phase Noise",
                                  83824,
                                  {-80.479907111080394, -95.23206342677102, -104.96566073019649,
                                   -112.00750566132065, -120.06541016316271, -139.68571639439816}},
                      CloseInCase{"NV290",
                                  DeviceName::NV290,
                                  "TestPhaseNoise_NV290",
                                  "Phase Noise",
                                  32952,
                                  {-80.340685515061836, -95.337467546385142, -105.00148571471611,
                                   -112.00328334156117, -120.05220307443282, -139.9570670098411}},
                      CloseInCase{"MZ860B_low",
                                  DeviceName::MZ860B,
                                  "TestPhaseNoiseLow_MZ860",
                                  "Phase Noise (Low)",
                                  184656,
                                  {-80.419658441232087, -94.363425816366828, -105.11884337126318,
                                   -112.03094746788388, -120.05140873422779, -139.95520007820983}}),
    caseName<CloseInCase>);

// The reference level follows the initial sweep's overflow, but for the QDX7800, whose captures
// are always at 10 dBm. The run is stopped once the level is shown.
struct ReferenceCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    // Set on the JDLT-7 before the run is built.
    double jdltDbm;
    // The text expected after "Using reference level ".
    const char* reference;
};

class ReferenceLevels : public PhaseNoiseBench, public ::testing::WithParamInterface<ReferenceCase>
{
};

TEST_P(ReferenceLevels, FollowTheInitialSweep)
{
    const ReferenceCase& c = GetParam();
    // Changing the source before suite() makes the run's initial sweep see the new level.
    jdltLevel(c.jdltDbm);
    const auto run = suite(c.kind);
    CalTest* test = run->test(c.className);
    const QString shown = QStringLiteral("Using reference level ") + c.reference;
    // The run is aborted as soon as the reference line appears, so only the level choice is
    // exercised and no point is measured.
    EXPECT_TRUE(run->abortWhen(test, [&] { return run->output(test).contains(shown); }))
        << run->output(test).join('\n').toStdString();
    // The first line reads 10.00 dBm whether the source was set to 0 or 15 dBm, so it does not
    // follow the carrier's set level.
    EXPECT_EQ(run->output(test).value(0), QStringLiteral("JDLT level 10.00 dBm"));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ReferenceLevels,
    ::testing::Values(
        ReferenceCase{"MZ700_at_0dBm", DeviceName::MZ700A, "TestPhaseNoise_MZ700", 0.0, "5.00 dBm"},
        ReferenceCase{"NV290_at_0dBm", DeviceName::NV290, "TestPhaseNoise_NV290", 0.0, "5.00 dBm"},
        ReferenceCase{"QDX7800_at_0dBm", DeviceName::QDX7800, "TestPhaseNoise_QDX7800", 0.0,
                      "10.00 dBm"},
        ReferenceCase{"QDX7800_at_15dBm", DeviceName::QDX7800, "TestPhaseNoise_QDX7800", 15.0,
                      "10.00 dBm"}),
    caseName<ReferenceCase>);

// --- The MZ860's high test

TEST_F(PhaseNoiseBench, HighTestPassesAtTwentyGigahertz)
{
    const auto run = suite(DeviceName::MZ860C);
    CalTest* test = run->test("TestPhaseNoiseHigh_MZ860");
    ASSERT_TRUE(run->run(test));
    const QStringList out = run->output(test);
    EXPECT_TRUE(test->passed) << out.join('\n').toStdString();
    // Fourteen lines: generator and reference lines, ten sweeps and the two results.
    ASSERT_EQ(out.size(), 14);
    EXPECT_EQ(out[0], QStringLiteral("Using generator level 0.00 dBm"));
    EXPECT_EQ(out[1], QStringLiteral("Using reference level 0.00 dBm"));
    EXPECT_EQ(out[11], QStringLiteral("Completed sweep 10 / 10"));

    ASSERT_EQ(test->testPoints.size(), 2);
    // The profile rises by 20 log10(20) = 26.02 dB at 20 GHz, so 1 MHz is expected near -140 +
    // 26.02 = -113.98 dBc/Hz.
    const double rise = 20.0 * std::log10(20.0);
    const QByteArray file = run->resultsFile();
    ASSERT_EQ(file, run->record().bytes());
    const char* const labels[] = {"1 MHz", "10 MHz"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const double offset = k == 0 ? 1e6 : 1e7;
        const TestPoint& p = test->testPoints[k];
        EXPECT_EQ(p.frequency, offset);
        EXPECT_NEAR(p.actual_val, kLoProfile.at(offset) + rise, 1.0);
        EXPECT_EQ(out[12 + k], QString::asprintf("%s: %.02f dBc/Hz Pass", labels[k], p.actual_val));
        // Two pairs of 16 bytes from 184752 end at 184784, the offset the DANL section is checked
        // against below.
        EXPECT_EQ(recordDouble(file, 184752 + 16 * k), offset);
        EXPECT_EQ(recordDouble(file, 184752 + 16 * k + 8), p.actual_val);
    }
    // The section ends where the DANL area begins.
    const RizovOziData& record = run->record();
    EXPECT_EQ(record.sectionOffset(record.section("DANL")), 184784);

    EXPECT_TRUE(run->reportText(test).startsWith(QStringLiteral("\nTested at 20.0 GHz\n")))
        << run->reportText(test).toStdString();
    const QVector<QStringList> rows = run->reportRows(test);
    ASSERT_EQ(rows.size(), 2);
    // Row cells are offset, value, limit and verdict; -105.00 is the file's first limit, as
    // ProductionLimitsOf records.
    EXPECT_EQ(rows[0],
              QStringList({"1.00 MHz", QString::asprintf("%.2f", test->testPoints[0].actual_val),
                           "-105.00", "Pass"}));
    EXPECT_EQ(rows[1].first(), QStringLiteral("10.00 MHz"));
}

// --- Faults

TEST_F(PhaseNoiseBench, NoisierLoFailsEveryOffset)
{
    // Only the level is given, so the fault reaches all six offsets of the 1 GHz test and every
    // one must fail.
    phaseNoiseFault(40.0);
    const auto run = suite(DeviceName::MZ700B);
    CalTest* test = run->test("TestPhaseNoise_MZ700");
    ASSERT_TRUE(run->run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(SuiteRun::failedPoints(test), 6);
    const QStringList out = run->output(test);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(out.contains(QString::asprintf("%s: %.02f dBc/Hz Fail", kCloseInLabels[k],
                                                   test->testPoints[k].actual_val)))
            << k;
    // Every report row's last cell carries the verdict, so none may read Pass.
    for (const QStringList& row : run->reportRows(test))
        EXPECT_EQ(row.last(), QStringLiteral("Fail"));
}

// A noisier LO near 20 GHz only: the high test fails both offsets, the close-in test at 1 GHz
// passes.
TEST_F(PhaseNoiseBench, ABandLimitedFaultFailsOnlyTheHighTest)
{
    // The band 19 to 21 GHz holds the high test's 20 GHz carrier but not the close-in test's 1
    // GHz.
    phaseNoiseFault(20.0, 19e9, 21e9);
    const auto run = suite(DeviceName::MZ860B);
    CalTest* high = run->test("TestPhaseNoiseHigh_MZ860");
    ASSERT_TRUE(run->run(high));
    EXPECT_EQ(SuiteRun::failedPoints(high), 2);
    // Row 1 is the 10 MHz point; value(1).value(3) yields an empty string instead of crashing if
    // the row is missing.
    EXPECT_EQ(run->reportRows(high).value(1).value(3), QStringLiteral("Fail"));
    CalTest* low = run->test("TestPhaseNoiseLow_MZ860");
    ASSERT_TRUE(run->run(low));
    EXPECT_TRUE(low->passed) << run->output(low).join('\n').toStdString();
}

// The input is cut after six spectra (each takes a settling capture and its own): the run ends
// without points and without saving; the file keeps the high test's save.
TEST_F(PhaseNoiseBench, ACarrierLostInTheSeventhCaptureEndsWithoutPoints)
{
    const auto run = suite(DeviceName::MZ860B);
    // A finished high test first gives the file a save to compare against after the cut.
    ASSERT_TRUE(run->run(run->test("TestPhaseNoiseHigh_MZ860")));
    const QByteArray saved = run->resultsFile();
    ASSERT_FALSE(saved.isEmpty());

    vtsim::Fault cut;
    cut.name = "disconnected";
    cut.target = "MZ";
    cut.function = "capture";
    cut.afterCalls = 20 + 2 * 6; // the high test's ten spectra, then six
    SimBench::instance().setFault(cut);
    CalTest* test = run->test("TestPhaseNoiseLow_MZ860");
    // The no-input ending still counts as finished, so run() returns true while the test fails
    // without points.
    EXPECT_TRUE(run->run(test));
    const QStringList out = run->output(test);
    ASSERT_GE(out.size(), 2);
    // The sixth sweep completed; the seventh spectrum's first capture is the 33rd capture call,
    // the first to fail.
    EXPECT_EQ(out[out.size() - 2], QStringLiteral("Completed sweep 6 / 10"));
    EXPECT_EQ(out.last(), QStringLiteral("No RF input detected"));
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_FALSE(test->passed);
    // Nothing was saved: the file is still the high test's save.
    EXPECT_EQ(run->resultsFile(), saved);
}

// A carrier above the higher reference level overflows every capture: the overflow is shown
// and logged, and every point fails with its value kept.
TEST_F(PhaseNoiseBench, OverflowInTheCapturesFailsEveryPoint)
{
    // 15 dBm lies above the 10 dBm reference, the higher of the two levels the ReferenceLevels
    // cases show.
    jdltLevel(15.0);
    const auto run = suite(DeviceName::NV290);
    CalTest* test = run->test("TestPhaseNoise_NV290");
    // Debug messages are collected during the run so the overflow report can be found in them.
    WarningLog debugLines(QtDebugMsg);
    ASSERT_TRUE(run->run(test));
    EXPECT_FALSE(debugLines.lines.filter(QStringLiteral("NV290 ADC OVERFLOW")).isEmpty());
    const QStringList out = run->output(test);
    // The reference does not rise past 10.00 dBm to follow the 15 dBm carrier.
    EXPECT_EQ(out.value(1), QStringLiteral("Using reference level 10.00 dBm"));
    EXPECT_TRUE(out.contains(QStringLiteral("ADC overflow in sweep 1")))
        << out.join('\n').toStdString();
    EXPECT_EQ(SuiteRun::failedPoints(test), 6);
    // Overflowed points still keep a finite value, which is what fails them.
    for (const TestPoint& p : test->testPoints)
        EXPECT_TRUE(std::isfinite(p.actual_val));
}

// --- Production limits and the strict comparison

struct ProductionCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    double fileFirst; // the shipped file's first limit
    double productionFirst;
};

class ProductionLimitsOf : public PhaseNoiseBench,
                           public ::testing::WithParamInterface<ProductionCase>
{
};

TEST_P(ProductionLimitsOf, FileOrOneDbTighter)
{
    const ProductionCase& c = GetParam();
    // Each mode builds its own run, so the limits come fresh from loading, not from the previous
    // pass.
    for (const bool production : {false, true}) {
        const auto run = suite(c.kind, production);
        CalTest* test = run->test(c.className);
        ASSERT_NE(test, nullptr);
        ASSERT_EQ(test->limits.size(), test->nLimits);
        // For example the MZ700A's -50 becomes -51 in production; the QDX7800's -50 stays -50.
        EXPECT_EQ(test->limits.value(0), production ? c.productionFirst : c.fileFirst);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ProductionLimitsOf,
    ::testing::Values(
        ProductionCase{"QDX7800", DeviceName::QDX7800, "TestPhaseNoise_QDX7800", -50.0, -50.0},
        ProductionCase{"MZ700A", DeviceName::MZ700A, "TestPhaseNoise_MZ700", -50.0, -51.0},
        ProductionCase{"NV290", DeviceName::NV290, "TestPhaseNoise_NV290", -50.0, -51.0},
        ProductionCase{"MZ860B_low", DeviceName::MZ860B, "TestPhaseNoiseLow_MZ860", -50.0, -51.0},
        ProductionCase{"MZ860C_high", DeviceName::MZ860C, "TestPhaseNoiseHigh_MZ860", -105.0,
                       -106.0}),
    caseName<ProductionCase>);

// The same run twice on a fresh bench measures the same values: a limit equal to its value fails
// the point, one a little above passes it.
TEST_F(PhaseNoiseBench, AValueEqualToItsLimitFails)
{
    double measured[2] = {0.0, 0.0};
    {
        const auto run = suite(DeviceName::MZ860B);
        CalTest* test = run->test("TestPhaseNoiseHigh_MZ860");
        ASSERT_TRUE(run->run(test));
        ASSERT_EQ(test->testPoints.size(), 2);
        measured[0] = test->testPoints[0].actual_val;
        measured[1] = test->testPoints[1].actual_val;
    }
    SimBench::instance().reset();
    const auto run = suite(DeviceName::MZ860B);
    CalTest* test = run->test("TestPhaseNoiseHigh_MZ860");
    // The first limit equals its measured value and the second lies 1e-9 above its value, so only
    // the strictness of the comparison decides the two verdicts.
    test->limits = {measured[0], measured[1] + 1e-9};
    ASSERT_TRUE(run->run(test));
    ASSERT_EQ(test->testPoints.size(), 2);
    // The value is exactly the first run's, so the failure below comes from the equal limit alone.
    EXPECT_EQ(test->testPoints[0].actual_val, measured[0]);
    EXPECT_FALSE(test->testPoints[0].pass);
    EXPECT_TRUE(test->testPoints[1].pass);
}

// --- Aborts

// An abort among the captures keeps the last run's points, the record and the file.
TEST_F(PhaseNoiseBench, AbortKeepsTheLastRunsPointsRecordAndFile)
{
    const auto run = suite(DeviceName::MZ860B);
    CalTest* test = run->test("TestPhaseNoiseHigh_MZ860");
    ASSERT_TRUE(run->run(test));
    const QVector<TestPoint> before = test->testPoints;
    const QByteArray record = run->record().bytes();
    const QByteArray file = run->resultsFile();

    vtos::setTimeScale(1.0);
    // Counting the lines already shown lets the predicate look only at lines added after them, so
    // the earlier run's own sweep 9 line cannot end the wait at once.
    const int shown = run->output(test).size();
    EXPECT_TRUE(run->abortWhen(test, [&] {
        return run->output(test).mid(shown).contains(QStringLiteral("Completed sweep 9 / 10"));
    }));
    // The aborted run leaves the two points as the finished run left them.
    ASSERT_EQ(test->testPoints.size(), 2);
    EXPECT_EQ(test->testPoints[0].actual_val, before[0].actual_val);
    EXPECT_EQ(test->testPoints[1].actual_val, before[1].actual_val);
    EXPECT_EQ(run->record().bytes(), record);
    EXPECT_EQ(run->resultsFile(), file);
}

// At full time scale an abort during a close-in capture ends the run within a second: the
// second capture runs in real time, and Abort comes once the first is done.
TEST_F(PhaseNoiseBench, AbortInACaptureEndsWithinASecond)
{
    const auto run = suite(DeviceName::MZ700A);
    CalTest* test = run->test("TestPhaseNoise_MZ700");
    const QString firstDone = QStringLiteral("Completed sweep 1 / 10");
    // Real time starts from the line that completes the first sweep, so the second capture takes
    // real time while the abort arrives.
    const RealTimeFromLine realTime(test, [&](const QString& line) { return line == firstDone; });
    // abortWhen fills in how long the run took to end after the abort.
    double withinMs = 0.0;
    EXPECT_TRUE(run->abortWhen(
        test, [&] { return run->output(test).contains(firstDone); }, &withinMs));
    EXPECT_LT(withinMs, 1000.0);
    // This is the run's first attempt, so the abort leaves no points and no saved file.
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_TRUE(run->resultsFile().isEmpty());
}

// The carrier's bin: the highest value, the lowest bin of a tie; none in an empty trace or one
// of NaN.
TEST(PhaseNoiseCarrier, HighestBinLowestOnATie)
{
    Trace t;
    // An empty trace has no bin, hence -1.
    EXPECT_EQ(ReceiverPhaseNoiseTest::carrierBin(t), -1);
    t.resize(5);
    // Bins 1 and 3 tie at 3.0 and the NaN in bin 2 is passed over, so bin 1 is the carrier.
    t.max = {-50.0, 3.0, NAN, 3.0, -1.0};
    EXPECT_EQ(ReceiverPhaseNoiseTest::carrierBin(t), 1);
    // With every value NaN no bin qualifies and the answer is -1, as for the empty trace.
    t.max = {NAN, NAN, NAN, NAN, NAN};
    EXPECT_EQ(ReceiverPhaseNoiseTest::carrierBin(t), -1);
}

} // namespace
