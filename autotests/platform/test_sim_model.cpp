// The bench as one physical model: wiring, noise, renderers, state, faults, DC and networks.
#include "BasebandRenderer.h"
#include "CounterNoise.h"
#include "Fft.h"
#include "KernelClones.h"
#include "RfModel.h"
#include "SimBench.h"
#include "SimCallStatus.h"
#include "SweptTraceRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <thread>
#include <vector>

using vtsim::SimBench;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds a source with the given instrument id, port, frequency and level; the fixed -170 dBc/Hz
// phase noise keeps the tone's own skirt low for the tests that do not set one.
vtsim::Source tone(const std::string& id, const std::string& port, double hz, double dbm)
{
    vtsim::Source s;
    s.id = id;
    s.port = port;
    s.frequencyHz = hz;
    s.levelDbm = dbm;
    s.phaseNoiseDbcHz = -170.0;
    return s;
}

// A unit whose receiver the tests know exactly.
const char* const kReceiverBench = R"json({
  "seed": 11,
  "duts": { "KR": [ { "serial": 5, "port": "rx",
    "receiver": { "danlDbmHz": [[1e6, -150], [1e9, -160], [10e9, -155]], "noiseJitterDb": 0.5,
                  "amplitudeErrorDb": 0.0, "referenceLevelDbm": 0, "iip3Dbm": 10,
                  "iip2Dbm": 60, "compressionDbm": 20, "phaseNoiseDbcHz": -200,
                  "timebasePpm": 0.0 } } ] },
  "setups": { "bench": { "paths": [ { "from": "gen", "to": "rx", "lossDb": [[1e6, 1.0], [10e9, 3.0]] } ] } },
  "setup": "bench"
})json";

// Fixture for tests that share the SimBench singleton. Every test's changes to wiring, sources,
// faults and unit state are cleared on teardown, so no test depends on the order they run in.
class SimModelTest : public ::testing::Test
{
protected:
    void TearDown() override { SimBench::instance().reset(); }

    // Loads a bench description and shows the parser's error text on failure. The ASSERT returns
    // only from this helper, so the calling test goes on after a failed load.
    static void load(const char* text)
    {
        std::string error;
        ASSERT_TRUE(SimBench::instance().load(text, &error)) << error;
    }
};

} // namespace

TEST_F(SimModelTest, CurvesInterpolateInLogFrequencyAndStayFlatOutside)
{
    // Points are evenly spaced in log frequency. 1e4 lies halfway between 1e3 and 1e5, so it reads
    // -110, midway between -100 and -120. 3.16227766e5 is the geometric mean of 1e5 and 1e6, so it
    // reads -135. Below the first point and above the last, the end values hold.
    const vtsim::Curve curve({{1e3, -100.0}, {1e5, -120.0}, {1e6, -150.0}});
    const struct
    {
        double hz;
        double db;
    } cases[] = {{10.0, -100.0},         {1e3, -100.0}, {1e4, -110.0},
                 {3.16227766e5, -135.0}, {1e6, -150.0}, {1e9, -150.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(curve.at(c.hz), c.db, 1e-6) << c.hz;
    std::vector<double> sampled(4);
    // The arguments are a start, a step and a count: the four values must match at() at 1e4, 2e4,
    // 3e4 and 4e4.
    curve.sample(1e4, 1e4, 4, sampled.data());
    for (size_t i = 0; i < sampled.size(); ++i)
        EXPECT_NEAR(sampled[i], curve.at(1e4 * (i + 1)), 1e-9);
    // A curve built from one number is flat at that value at any frequency.
    EXPECT_EQ(vtsim::Curve(-3.0).at(1e12), -3.0);
}

TEST_F(SimModelTest, AMeterReadsOnlyWhatTheActiveSetupRoutesToIt)
{
    auto& bench = SimBench::instance();
    bench.reset();
    bench.setSource(tone("GPIB0::20::INSTR", "sigGen", 100e6, 0.0));
    bench.setSource(tone("GPIB0::21::INSTR", "sigGen2", 200e6, 0.0));
    bench.setSource(tone("GPIB0::10::INSTR", "funcGen", 1e6, 0.0));
    // Read before any set-up is chosen, this broadband reading (span 0) is the meter's bare noise
    // floor. Later checks compare against it to show that nothing is routed.
    const double floorDbm = bench.powerAt("powMet", 0.0, 0.0);

    // No set-up: nothing reaches the meter but the noise floor.
    EXPECT_TRUE(bench.activeSetup().empty());
    EXPECT_LT(floorDbm, -70.0);
    EXPECT_FALSE(bench.pathLossDb("sigGen", "powMet"));

    // In this set-up the 0 dBm tone on sigGen reaches powMet 6 dB down and the dut port 16 dB
    // down.
    ASSERT_TRUE(bench.useSetup("splitter_diagram_2"));
    EXPECT_NEAR(bench.powerAt("powMet", 0.0, 0.0), -6.0, 0.01);
    EXPECT_NEAR(bench.powerAt("dut", 0.0, 0.0), -16.0, 0.01);
    ASSERT_TRUE(bench.useSetup("splitter_diagram-mz700"));
    // Switching set-ups drops the previous routing: powMet falls back to its floor while the USB
    // sensor takes the 6 dB path.
    EXPECT_NEAR(bench.powerAt("usbPowSens", 0.0, 0.0), -6.0, 0.01);
    EXPECT_NEAR(bench.powerAt("powMet", 0.0, 0.0), floorDbm, 0.01);
    EXPECT_FALSE(bench.useSetup("no such picture"));
    EXPECT_EQ(bench.activeSetup(), "splitter_diagram-mz700");
    // A role's port drawn in the set-up is cabled to the port of the instrument in that role:
    // here the 200 MHz generator (GPIB 21, on sigGen2) is in the function generator's role.
    ASSERT_TRUE(bench.useSetup("splitter_diagram_2", {{"funcGen", "GPIB0::21::INSTR"}}));
    EXPECT_NEAR(bench.powerAt("powMet", 0.0, 0.0), -6.0, 0.01);
    EXPECT_NEAR(bench.powerAt("powMet", 200e6, 1e6), -6.0, 0.01);
    EXPECT_LT(bench.powerAt("powMet", 1e6, 1e5), -60.0);
    EXPECT_FALSE(bench.pathLossDb("funcGen", "powMet"));
    ASSERT_TRUE(bench.useSetup("splitter_diagram-mz700"));

    // Connect and disconnect by hand keep the sources.
    bench.connect("sigGen2", "powMet", 1.0);
    EXPECT_NEAR(bench.powerAt("powMet", 200e6, 1e6), -1.0, 0.01);
    bench.disconnect("powMet");
    EXPECT_NEAR(bench.powerAt("powMet", 0.0, 0.0), floorDbm, 0.01);
    EXPECT_EQ(bench.sources().size(), 4u); // three and the bench's always-on reference
}

TEST_F(SimModelTest, ASwitchThrowMovesAToneFromOnePortToAnother)
{
    auto& bench = SimBench::instance();
    bench.reset();
    bench.setSource(tone("GPIB0::19::INSTR", "sigGen", 1e9, -10.0));
    // The cable carries 0.5 dB. The expected -11 dBm at a selected throw leaves 0.5 dB of the 1 dB
    // total to the switch itself.
    bench.connect("sigGen", "sp6t.common", 0.5);
    // The value -300 stands for "no tone at this port". Selecting throw 0 opens the switch, so
    // neither output carries the tone.
    const struct
    {
        int selected;
        double atT1;
        double atT2;
    } cases[] = {{1, -11.0, -300.0}, {2, -300.0, -11.0}, {0, -300.0, -300.0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(bench.selectThrow("sp6t", c.selected));
        EXPECT_EQ(bench.selectedThrow("sp6t"), c.selected);
        auto level = [&bench](const char* port) {
            const auto tones = bench.tonesAt(port);
            return tones.empty() ? -300.0 : tones.front().levelDbm;
        };
        EXPECT_NEAR(level("sp6t.t1"), c.atT1, 1e-9) << c.selected;
        EXPECT_NEAR(level("sp6t.t2"), c.atT2, 1e-9) << c.selected;
    }
    // Throw 7 is outside this switch's range and an unknown switch name is refused; neither call
    // returns true.
    EXPECT_FALSE(bench.selectThrow("sp6t", 7));
    EXPECT_FALSE(bench.selectThrow("nothing", 1));
    // The TWX unit is a switch of the same kind, its throws named by the one convention.
    ASSERT_TRUE(bench.selectThrow("TWX:30030003", 8));
    bench.connect("sigGen", "twx.common", 0.0);
    EXPECT_NEAR(*bench.pathLossDb("sigGen", vtsim::portName("twx", "throw8")), 0.8, 1e-9);
}

TEST_F(SimModelTest, AReadingsSequenceDoesNotDependOnOtherMeasurersOrThreads)
{
    auto& bench = SimBench::instance();
    bench.reset();
    const std::string meter = "GPIB0::13::INSTR";
    const std::string sensor = "USB0::0x2A8D::0x2C18::MY55410001::0::INSTR";
    // Collects n successive readings of a -10 dBm signal at 1 GHz, as seen by one measurer.
    auto readings = [&bench](const std::string& who, int n) {
        std::vector<double> r;
        for (int i = 0; i < n; ++i)
            r.push_back(bench.reading(-10.0, who, 1e9));
        return r;
    };
    // Reference sequence: 20 readings by the meter with no other measurer active since reset.
    const std::vector<double> alone = readings(meter, 20);

    bench.reset();
    std::vector<double> interleaved;
    for (int i = 0; i < 20; ++i) {
        // Three sensor readings before each meter reading must not move the meter's sequence. The
        // noise each measurer sees depends only on its own count of readings.
        readings(sensor, 3);
        interleaved.push_back(readings(meter, 1).front());
    }
    EXPECT_EQ(interleaved, alone);

    bench.reset();
    std::vector<double> fromThread;
    // Readings from two threads at once: the sensor's 500 readings must not shift the meter's 20.
    std::thread other([&] { readings(sensor, 500); });
    std::thread mine([&] { fromThread = readings(meter, 20); });
    other.join();
    mine.join();
    EXPECT_EQ(fromThread, alone);
    // Consecutive readings differ, which shows the sequence advances rather than repeating one
    // value.
    EXPECT_NE(alone[0], alone[1]);

    // Bulk noise: a block extends a shorter one of the same key.
    std::vector<float> shortBlock(5);
    std::vector<float> longBlock(9);
    // With the same key, 42, the 9-sample block starts with the same 5 values as the 5-sample
    // block. A longer request therefore only appends samples.
    vtsim::CounterNoise::fillGaussian(42, 1.0f, shortBlock.data(), shortBlock.size());
    vtsim::CounterNoise::fillGaussian(42, 1.0f, longBlock.data(), longBlock.size());
    EXPECT_TRUE(std::equal(shortBlock.begin(), shortBlock.end(), longBlock.begin()));
}

TEST_F(SimModelTest, ASweptTraceShowsFloorTonesProductsAndOverflow)
{
    load(kReceiverBench);
    auto& bench = SimBench::instance();
    const std::string unit = vtsim::dutId("KR", 5);
    const double f1 = 1.0e9;
    const double f2 = 1.001e9;
    bench.setSource(tone("gen-a", "gen", f1, -20.0));
    auto second = tone("gen-b", "gen", f2, -20.0);
    bench.setSource(second);

    vtsim::SweepSettings s;
    s.rbwHz = 1e3;
    // Bins of RBW/4.096, about 244 Hz. 32768 intervals then span 8 MHz, from 996.5 MHz to 1004.5
    // MHz. This covers both tones and both third-order products, at 999 MHz and 1002 MHz.
    s.binHz = s.rbwHz / 4.096;
    s.points = 32769;
    s.startHz = 0.9965e9;
    std::vector<double> trace(s.points);
    // Starts true so the assertion below proves that renderSweep cleared the flag.
    bool overflow = true;
    ASSERT_TRUE(bench.renderSweep(unit, "", s, trace.data(), &overflow));
    EXPECT_FALSE(overflow);
    // Nearest bin index to a frequency, counted from startHz.
    auto binOf = [&s](double hz) {
        return static_cast<size_t>(std::llround((hz - s.startHz) / s.binHz));
    };
    // Strongest bin within 8 bins of the frequency's bin (c-8 up to c+8), which absorbs the
    // half-bin offset of a line.
    auto peakNear = [&](double hz) {
        const size_t c = binOf(hz);
        return *std::max_element(trace.begin() + c - 8, trace.begin() + c + 9);
    };

    // Floor: the mean of a stretch without lines, against the curve at the RBW.
    const double loss = bench.pathLossDb("gen", "rx", f1).value();
    double floorMean = 0.0;
    // 2000 bins from 997 MHz cover about 488 kHz, ending below the 999 MHz product, so only noise
    // is averaged.
    const size_t from = binOf(0.997e9);
    for (size_t i = from; i < from + 2000; ++i)
        floorMean += trace[i] / 2000;
    // Adding 30 dB converts dBm/Hz into dBm per 1 kHz RBW: 10*log10(1e3) = 30.
    const double expectedFloor = bench.receiver(unit).danlDbmHz.at(0.997e9) + 30.0;
    EXPECT_NEAR(floorMean, expectedFloor, 1.0);

    // Each tone at its level through the path; its peak may sit up to half a bin off the line.
    EXPECT_NEAR(peakNear(f1), -20.0 - loss, 0.2);
    EXPECT_NEAR(peakNear(f2), -20.0 - bench.pathLossDb("gen", "rx", f2).value(), 0.2);
    // Third-order products where IIP3 puts them: 2 P1 + P2 - 2 IIP3.
    const double p = -20.0 - loss;
    // With IIP3 at 10 dBm and both tones at p after the path loss, the products fall at 2p + p -
    // 2*10 = 3p - 20.
    EXPECT_NEAR(peakNear(2 * f1 - f2), 3 * p - 2 * 10.0, 0.5);
    EXPECT_NEAR(peakNear(2 * f2 - f1), 3 * p - 2 * 10.0, 0.5);

    // 10 dB of attenuation: the products fall by 20 dB, the floor rises by 10.
    s.receiver.attenuationDb = 10.0;
    ASSERT_TRUE(bench.renderSweep(unit, "", s, trace.data(), &overflow));
    EXPECT_NEAR(peakNear(2 * f1 - f2), 3 * p - 2 * 20.0, 1.0);
    EXPECT_NEAR(peakNear(f1), p, 0.2);

    // Above the reference level the converter overflows.
    s.receiver.attenuationDb = 0.0;
    // The tones reach the receiver at about -21 dBm, well above a -30 dBm reference level, so the
    // converter flag must be set.
    s.receiver.referenceLevelDbm = -30.0;
    ASSERT_TRUE(bench.renderSweep(unit, "", s, trace.data(), &overflow));
    EXPECT_TRUE(overflow);
    // An unknown unit makes renderSweep return false.
    EXPECT_FALSE(bench.renderSweep("KR:404", "", s, trace.data(), &overflow));
}

// The built-in bench's analyzers have a mixer's headroom: a tone up to 3 dB above the reference
// level sweeps clean, one beyond it overflows.
TEST_F(SimModelTest, TheBuiltInAnalyzersOverflowOnlyBeyondTheirHeadroom)
{
    auto& bench = SimBench::instance();
    bench.reset();
    for (const char* unit : {"KR:80110", "LT:12045", "MZ:70342", "NV:29011"}) {
        SCOPED_TRACE(unit);
        ASSERT_TRUE(bench.dutUnit(unit).has_value());
        EXPECT_DOUBLE_EQ(bench.receiver(unit).overflowAboveRefDb, 3.0);
        const std::string port = *bench.unitPort(unit);
        bench.connect("gen", port, 0.0);
        vtsim::SweepSettings s;
        s.rbwHz = 10e3;
        s.binHz = s.rbwHz / 4.096;
        s.points = 4097;
        // Centres the 4097-bin sweep on the 1 GHz tone: half of the 4096 intervals lie on each
        // side.
        s.startHz = 1e9 - 0.5 * s.binHz * (s.points - 1);
        s.receiver.referenceLevelDbm = -10.0;
        std::vector<double> trace(s.points);
        // With the reference at -10 dBm and 3 dB of headroom, the limit is -7 dBm. -7.5 sweeps
        // clean; -6.5 and 0 overflow.
        for (const auto& [levelDbm, overflows] : {std::pair{-10.0, false}, std::pair{-7.5, false},
                                                  std::pair{-6.5, true}, std::pair{0.0, true}}) {
            bench.setSource(tone("gen-a", "gen", 1e9, levelDbm));
            // Preset to the opposite of the expected result, so a flag that renderSweep left
            // untouched would fail.
            bool overflow = !overflows;
            ASSERT_TRUE(bench.renderSweep(unit, "", s, trace.data(), &overflow));
            EXPECT_EQ(overflow, overflows) << levelDbm;
        }
        bench.disconnect("gen", port);
    }
}

// Where a line's skirt shows, each bin holds its noise plus the skirt at that offset; where the
// skirt lies far below the floor, the bin is the noise alone, as if the line were not there.
TEST_F(SimModelTest, ALinesSkirtAddsToTheNoiseWhereItShowsAndNowhereElse)
{
    vtsim::ReceiverModel rx;
    rx.danlDbmHz = -160.0;
    rx.compressionDbm = 40.0;
    vtsim::Tone line;
    line.frequencyHz = 1e9;
    line.levelDbm = -20.0;
    // From 30 dB above the floor near the line to 60 dB below it from 4 MHz out.
    line.phaseNoiseDbcHz = vtsim::Curve({{1e3, -100}, {1e5, -130}, {1e6, -150}, {4e6, -200}});
    vtsim::SweepSettings s;
    s.rbwHz = 1e3;
    // 65537 bins of about 244 Hz, with the line in bin 32768, give 8 MHz of span either side.
    s.binHz = s.rbwHz / 4.096;
    s.points = 65537; // 8 MHz either side
    const long long centre = 32768;
    s.startHz = line.frequencyHz - s.binHz * centre;
    s.receiver.referenceLevelDbm = 0.0;
    // The line first: the second sweep starts from what the first left behind.
    std::vector<double> with(s.points);
    std::vector<double> without(s.points);
    // Both renders use seed 77. The "without" trace is therefore exactly the noise the "with"
    // trace starts from, and the difference isolates the line's contribution.
    vtsim::SweptTraceRenderer::render(s, {rx, {line}, 0.0, 77}, with.data());
    vtsim::SweptTraceRenderer::render(s, {rx, {}, 0.0, 77}, without.data());

    // The line as the receiver presents it. Its level and skirt, not the raw source's, set the
    // expected values.
    const vtsim::Tone shown =
        vtsim::ReceiverResponse::lines(rx, s.receiver, {line}, 0.0).lines.at(0);
    // 30 dB for a 1 kHz RBW: the dBc/Hz skirt times the bandwidth gives the power in one bin.
    const double rbwDb = 10.0 * std::log10(s.rbwHz);
    double worstDb = 0.0;
    int showing = 0;
    int untouched = 0;
    for (size_t i = 0; i < s.points; ++i) {
        const long long k = std::llabs(static_cast<long long>(i) - centre);
        // 14 bins is about 3.4 kHz either side, the region shaped by the RBW filter, not the
        // skirt.
        if (k <= 14)
            continue; // the resolution filter's own shape
        const double offsetHz = static_cast<double>(k) * s.binHz;
        // The expected skirt power in a bin is the sum, in milliwatts, of the line's own phase
        // noise and the receiver's LO phase noise at that offset, each scaled to the RBW.
        const double skirt =
            vtsim::dbToLinear(shown.levelDbm + shown.phaseNoiseDbcHz.at(offsetHz) + rbwDb) +
            vtsim::dbToLinear(shown.levelDbm + rx.phaseNoiseDbcHz.at(offsetHz) + rbwDb);
        const double noise = vtsim::dbToLinear(without[i]);
        const double errDb = std::abs(with[i] - 10.0 * std::log10(noise + skirt));
        worstDb = std::max(worstDb, errDb);
        showing += skirt > noise ? 1 : 0;
        // Where the skirt is more than 50 dB below the noise, the bin must equal the noise-only
        // render bit for bit, not just within tolerance.
        if (skirt < noise * 1e-5) {
            ++untouched;
            ASSERT_EQ(with[i], without[i]) << offsetHz;
        }
    }
    // The count thresholds make sure that both regimes, skirt above the noise and skirt
    // negligible, are actually exercised.
    EXPECT_LT(worstDb, 1e-3);
    EXPECT_GT(showing, 1000);
    EXPECT_GT(untouched, 10000);
}

// The "ifRolloff" fault droops a sweep's lines by their squared offset from its centre, relative
// to half the span; a capture (no span) is untouched.
TEST_F(SimModelTest, AnIfRolloffDroopsLinesByTheirOffsetFromTheSweepCentre)
{
    load(kReceiverBench);
    const std::string unit = vtsim::dutId("KR", 5);
    EXPECT_EQ(SimBench::instance().receiver(unit).ifRolloffDb, 0.0);
    // The fault sets the unit's receiver roll-off to 3 dB; reading the receiver back shows it.
    SimBench::instance().setFault("ifRolloff", unit, 3.0);
    const vtsim::ReceiverModel rx = SimBench::instance().receiver(unit);
    EXPECT_EQ(rx.ifRolloffDb, 3.0);

    vtsim::ReceiverSettings settings;
    settings.referenceLevelDbm = 0.0;
    settings.sweepCentreHz = 1e9;
    settings.sweepSpanHz = 200e3;
    // Droop = ifRolloffDb * (offset / (span/2))^2, with span/2 = 100 kHz. For 50 kHz: 3 * 0.5^2 =
    // 0.75 dB. For -80 kHz: 3 * 0.64 = 1.92 dB; the sign does not matter. At the sweep's edge, 100
    // kHz, it is the full 3 dB.
    const struct
    {
        double offsetHz;
        double droopDb;
    } cases[] = {{0.0, 0.0}, {50e3, 0.75}, {-80e3, 1.92}, {100e3, 3.0}};
    for (const auto& c : cases) {
        vtsim::Tone line;
        line.frequencyHz = 1e9 + c.offsetHz;
        line.levelDbm = -40.0;
        // A default receiver model gives the undrooped reference level for the same line and
        // settings.
        const double flat =
            vtsim::ReceiverResponse::lines(vtsim::ReceiverModel{}, settings, {line}, 0.0)
                .lines.at(0)
                .levelDbm;
        vtsim::ReceiverModel drooping;
        drooping.ifRolloffDb = rx.ifRolloffDb;
        EXPECT_NEAR(flat - vtsim::ReceiverResponse::lines(drooping, settings, {line}, 0.0)
                               .lines.at(0)
                               .levelDbm,
                    c.droopDb, 1e-9)
            << c.offsetHz;
        // A span of 0 marks a capture: the same model then leaves the line at its flat level.
        vtsim::ReceiverSettings capture = settings;
        capture.sweepSpanHz = 0.0;
        EXPECT_EQ(
            vtsim::ReceiverResponse::lines(drooping, capture, {line}, 0.0).lines.at(0).levelDbm,
            flat);
    }
}

// A narrow sweep beside a strong line, however far it lies: its bins hold the line's skirt (its
// own and the receiver's LO profile) at their offsets.
TEST_F(SimModelTest, ALinesSkirtReachesANarrowSweepBesideIt)
{
    vtsim::ReceiverModel rx;
    rx.danlDbmHz = -160.0;
    rx.compressionDbm = 40.0;
    rx.phaseNoiseDbcHz =
        vtsim::Curve({{100, -75}, {1e3, -80}, {1e4, -86}, {1e5, -88}, {1e6, -110}});
    // The LO phase-noise curve applies as given at 1 GHz. At other frequencies it is shifted by
    // 20*log10(f / phaseNoiseAtHz), as the expected curve below does.
    rx.phaseNoiseAtHz = 1e9;
    vtsim::Tone line;
    line.frequencyHz = 1e9;
    line.levelDbm = -15.0;
    line.phaseNoiseDbcHz = -170.0;
    // About 4.77 dB for the 3 Hz RBW.
    const double rbwDb = 10.0 * std::log10(3.0);
    for (const double offsetHz : {1e3, 1e4, 1e5, 1e6, -1e5}) {
        vtsim::SweepSettings s;
        s.rbwHz = 3.0;
        s.binHz = 1.2;
        s.points = 167;
        // 167 bins of 1.2 Hz span about 200 Hz. Starting 100 Hz below the offset puts the offset
        // near bin 83, 99.6 Hz in. The -1e5 case tests a sweep below the line.
        s.startHz = line.frequencyHz + offsetHz - 100.0;
        s.receiver.referenceLevelDbm = -10.0;
        std::vector<double> with(s.points);
        std::vector<double> without(s.points);
        vtsim::SweptTraceRenderer::render(s, {rx, {line}, 0.0, 78}, with.data());
        vtsim::SweptTraceRenderer::render(s, {rx, {}, 0.0, 78}, without.data());
        const vtsim::Tone shown =
            vtsim::ReceiverResponse::lines(rx, s.receiver, {line}, 0.0).lines.at(0);
        // Expected LO skirt: the receiver curve shifted to the sweep's centre frequency, bin 83.
        // With phaseNoiseAtHz at 1 GHz and the sweep within 1 MHz of it, the shift is close to 0
        // dB.
        const vtsim::Curve lo = rx.phaseNoiseDbcHz.shifted(
            20.0 * std::log10((s.startHz + s.binHz * 83.0) / rx.phaseNoiseAtHz));
        // Samples bins 0, 41, 82, 123 and 164, across the whole narrow sweep. The distance to the
        // line uses fabs, so sweeps below the line use positive offsets.
        for (size_t i = 0; i < s.points; i += 41) {
            const double at = std::fabs(s.startHz + s.binHz * double(i) - line.frequencyHz);
            const double skirt =
                vtsim::dbToLinear(shown.levelDbm + shown.phaseNoiseDbcHz.at(at) + rbwDb) +
                vtsim::dbToLinear(shown.levelDbm + lo.at(at) + rbwDb);
            const double expected = 10.0 * std::log10(vtsim::dbToLinear(without[i]) + skirt);
            EXPECT_NEAR(with[i], expected, 0.05) << offsetHz << " " << i;
        }
    }
}

TEST_F(SimModelTest, ABasebandBlockReproducesTheSourcesPhaseNoiseProfile)
{
    // The receiver's floor at -220 dBm/Hz and LO noise at -250 dBc/Hz lie far below the source's
    // profile, so the measured skirt is the source's alone.
    load(R"json({ "seed": 3,
      "duts": { "MZ": [ { "serial": 9, "port": "rx",
        "receiver": { "danlDbmHz": -220, "phaseNoiseDbcHz": -250, "compressionDbm": 40 } } ] },
      "setups": { "s": { "paths": [ { "from": "gen", "to": "rx", "lossDb": 0 } ] } },
      "setup": "s" })json");
    auto& bench = SimBench::instance();
    vtsim::Source carrier = tone("gen", "gen", 1e9, 0.0);
    carrier.phaseNoiseDbcHz =
        vtsim::Curve({{100, -90}, {1e3, -105}, {1e4, -115}, {1e5, -125}, {1e6, -140}, {1e7, -150}});
    bench.setSource(carrier);

    // Averaged, Nuttall-windowed periodograms in dBc/Hz (the project's spectrum procedure).
    const size_t n = size_t{1} << 20;
    const double fs = 12.5e6;
    std::vector<double> window(n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double x = 2 * kPi * i / (n - 1);
        window[i] = 0.355768 - 0.487396 * std::cos(x) + 0.144232 * std::cos(2 * x) -
                    0.012604 * std::cos(3 * x);
        sum += window[i];
    }
    double squares = 0.0;
    for (double& w : window) {
        // Scaling the window to a mean of 1 keeps the carrier's power unchanged through windowing.
        // The mean of the squared window is then the equivalent noise bandwidth in bins.
        w *= n / sum;
        squares += w * w;
    }
    const double enbwBins = squares / n;
    std::vector<std::complex<float>> block(n);
    // Order 20 matches n = 2^20. With no scaling, the loop below divides |X|^2 by n twice to give
    // power per bin, then averages over the captures.
    const vtdsp::Fft<float> fft(20, vtdsp::FftScaling::None);
    std::vector<double> power(n, 0.0);
    constexpr int kCaptures = 4;
    vtsim::BasebandSettings settings;
    settings.centreHz = 1e9;
    settings.sampleRateHz = fs;
    for (int c = 0; c < kCaptures; ++c) {
        // The block is centred on the carrier, so the carrier falls in bin 0 and offset k appears
        // at bins k and n-k.
        ASSERT_TRUE(bench.renderBaseband("MZ:9", "", settings, block.data(), n));
        for (size_t i = 0; i < n; ++i)
            block[i] *= static_cast<float>(window[i]);
        fft.forward(block.data());
        for (size_t i = 0; i < n; ++i)
            power[i] += std::norm(block[i]) / double(n) / double(n) / kCaptures;
    }

    const double binHz = fs / n;
    const double carrierPower = power[0];
    EXPECT_NEAR(10 * std::log10(carrierPower), 0.0, 0.1);
    for (const double offset : {1e3, 3e3, 1e4, 3e4, 1e5, 3e5, 1e6}) {
        // Both sidebands, over +-10 % of the offset.
        double band = 0.0;
        int bins = 0;
        // For offset 1e3 this sums bins 75 through 92 on each side, about 900 Hz to 1100 Hz.
        for (auto k = static_cast<size_t>(offset * 0.9 / binHz); k <= offset * 1.1 / binHz; ++k) {
            band += power[k] + power[n - k];
            bins += 2;
        }
        // The mean per-bin power relative to the carrier, divided by the bin width times the
        // window's noise bandwidth, gives a density in dBc/Hz. This is compared with the source's
        // curve.
        const double dbcHz =
            10 * std::log10(band / bins / carrierPower) - 10 * std::log10(binHz * enbwBins);
        EXPECT_NEAR(dbcHz, carrier.phaseNoiseDbcHz.at(offset), 1.0) << offset;
    }
}

// The block's per-sample loops have a baseline, an AVX2 and an AVX-512 build: each gives the
// same bits, over whole blocks and a short last one, with lines, phase noise and the floor.
TEST(BasebandRenderer, ABlockIsTheSameWhicheverBuildOfItsLoopsRuns)
{
    vtsim::ReceiverModel receiver;
    receiver.danlDbmHz = -150.0;
    receiver.phaseNoiseDbcHz = vtsim::Curve({{100, -100}, {1e4, -120}, {1e6, -150}});
    receiver.compressionDbm = 40.0;
    // The last field is the noise seed; both renders below share it, so any difference comes from
    // the loop builds alone.
    vtsim::BasebandRenderer::Input input{receiver, {}, 0.0, 0x5eed};
    vtsim::Tone carrier;
    carrier.frequencyHz = 1e9 + 1234.5;
    carrier.levelDbm = -10.0;
    carrier.phaseNoiseDbcHz = vtsim::Curve({{100, -80}, {1e4, -110}, {1e6, -140}});
    input.tones.push_back(carrier);
    vtsim::Tone spur;
    spur.frequencyHz = 1e9 - 2.1e6;
    spur.levelDbm = -60.0;
    input.tones.push_back(spur);
    vtsim::BasebandSettings settings;
    settings.centreHz = 1e9;
    settings.sampleRateHz = 12.5e6;
    // 3*4096 + 1000 samples: three full 4096-sample stretches and a shorter remainder, so a block
    // ending part-way is compared too.
    const size_t n = 3 * 4096 + 1000;
    const auto render = [&](bool allowWide) {
        // allowWideKernels acts on a global switch. The render with it off gives the baseline
        // loops, and the switch is turned back on afterwards so later code runs as usual.
        vtdsp::allowWideKernels(allowWide);
        std::vector<std::complex<float>> block(n);
        vtsim::BasebandRenderer::render(settings, input, block.data(), n);
        return block;
    };
    const std::vector<std::complex<float>> wide = render(true);
    const std::vector<std::complex<float>> plain = render(false);
    vtdsp::allowWideKernels(true);
    // Compared with memcmp, so even a last-bit difference in any float fails.
    EXPECT_EQ(std::memcmp(wide.data(), plain.data(), n * sizeof wide[0]), 0);
    // A nonzero last sample shows the short remainder was actually written, not left zero in both
    // blocks.
    EXPECT_GT(std::norm(wide[n - 1]), 0.0f);
}

TEST_F(SimModelTest, AWrittenTimebaseCorrectionChangesTheNextReadingAndIsKept)
{
    load(kReceiverBench);
    auto& bench = SimBench::instance();
    const std::string unit = vtsim::dutId("KR", 5);
    // 0.3 ppm at 1 GHz moves the tone by 300 Hz, which shows up 300 bins of 1 Hz above centre in
    // the ±1000 Hz sweep.
    bench.setFault("timebaseError", unit, 0.3);
    bench.setSource(tone("gen", "gen", 1e9, -20.0));
    vtsim::SweepSettings s;
    s.rbwHz = 10.0;
    s.binHz = 1.0;
    s.points = 2001;
    s.startHz = 1e9 - 1000.0;
    std::vector<double> trace(s.points);
    // Renders the sweep and returns the frequency of its highest bin.
    auto peakHz = [&] {
        bench.renderSweep(unit, "", s, trace.data());
        const auto top = std::max_element(trace.begin(), trace.end()) - trace.begin();
        return s.startHz + s.binHz * static_cast<double>(top);
    };
    EXPECT_NEAR(peakHz(), 1e9 + 300.0, 1.0);
    // Writing a 0.3 ppm correction into the unit's state cancels the 0.3 ppm fault: the net error
    // becomes 0 and the next sweep peaks back at 1 GHz.
    bench.state().add(unit, SimBench::kTimebaseCorrection, 0.3);
    EXPECT_NEAR(bench.timebaseErrorPpm(unit), 0.0, 1e-12);
    EXPECT_NEAR(peakHz(), 1e9, 1.0);
    // Wiring and sources change; what the unit keeps does not, until the bench starts afresh.
    bench.useSetup("bench");
    bench.removeSource("gen");
    EXPECT_DOUBLE_EQ(bench.state().number(unit, SimBench::kTimebaseCorrection, 0.0), 0.3);
    // Reloading a bench description clears the unit state, so the correction read without a
    // default comes back empty.
    load(kReceiverBench);
    EXPECT_FALSE(bench.state().number(unit, SimBench::kTimebaseCorrection));
}

TEST_F(SimModelTest, FaultsHoldInTheirBandAndForTheirCalls)
{
    auto& bench = SimBench::instance();
    bench.reset();
    vtsim::Fault band;
    band.name = "gainError";
    band.target = "GPIB0::13::INSTR";
    band.value = 4.0;
    // The band limits are inclusive: readings at exactly 8.05 GHz and 9.05 GHz are faulty. A NaN
    // frequency lies in no band.
    band.minHz = 8.05e9;
    band.maxHz = 9.05e9;
    bench.setFault(band);
    const struct
    {
        double hz;
        bool faulty;
    } bands[] = {{8.0e9, false}, {8.05e9, true}, {8.5e9, true},
                 {9.05e9, true}, {9.1e9, false}, {NAN, false}};
    for (const auto& c : bands) {
        // The 4 dB gain error turns -10 dBm into -6 dBm. The 0.2 dB tolerance allows for the
        // reading noise.
        const double r = bench.reading(-10.0, "GPIB0::13::INSTR", c.hz);
        EXPECT_NEAR(r, c.faulty ? -6.0 : -10.0, 0.2) << c.hz;
    }

    // Three ways to specify a status fault. A "status:function" name aimed at the MZ family fails
    // the first 2 calls with -5. A plain "status" with a function field aimed at MZ:7 returns 2
    // after 3 clean calls. A fault on mzOpen leaves mzSweep at 0.
    const struct
    {
        const char* text;
        std::vector<int> statuses; // of five calls of mzSweep
    } calls[] = {
        {R"json({"faults": [ {"name": "status:mzSweep", "target": "MZ", "value": -5, "firstCalls": 2} ]})json",
         {-5, -5, 0, 0, 0}},
        {R"json({"faults": [ {"name": "status", "function": "mzSweep", "target": "MZ:7", "value": 2, "afterCalls": 3} ]})json",
         {0, 0, 0, 2, 2}},
        {R"json({"faults": [ {"name": "status:mzOpen", "target": "MZ", "value": -1} ]})json",
         {0, 0, 0, 0, 0}},
    };
    for (const auto& c : calls) {
        // Each load replaces the faults and their call counts, so every case starts from call one.
        load(c.text);
        std::vector<int> got;
        for (int i = 0; i < 5; ++i) {
            got.push_back(vtSimCallStatus("MZ:7", "mzSweep"));
            vtSimCallStatus("MZ:7", "mzOther"); // calls of other functions do not count
        }
        EXPECT_EQ(got, c.statuses) << c.text;
    }
}

TEST_F(SimModelTest, SParametersOfCablesAndStandardsComeBackAsModelled)
{
    auto& bench = SimBench::instance();
    bench.reset();
    vtsim::Path cable;
    cable.from = "vna.port1";
    cable.to = "vna.port2";
    cable.lossDb = 2.0;
    // 250 ps one way gives an S21 phase of -2*pi*f*250e-12. Multiplying by the opposite phase
    // should bring the angle to 0.
    cable.delayPs = 250.0;
    bench.connect(cable);
    for (const double hz : {10e6, 1e9, 7.3e9}) {
        const auto s = bench.sParameters("vna.port1", "vna.port2", hz);
        ASSERT_TRUE(s);
        EXPECT_NEAR(20 * std::log10(std::abs(s->s21)), -2.0, 1e-9);
        EXPECT_NEAR(std::arg(s->s21 * std::polar(1.0, 2 * kPi * hz * 250e-12)), 0.0, 1e-9);
        EXPECT_EQ(s->s21, s->s12);
        // The cable is modelled reciprocal and matched: S12 equals S21 and S11 is exactly zero.
        EXPECT_EQ(std::abs(s->s11), 0.0);
    }
    EXPECT_FALSE(bench.sParameters("vna.port1", "nowhere", 1e9));

    const double hz = 2e9;
    // Ideal standards: open +1, short -1, load 0. "open@50" is expected as a unit reflection
    // rotated by a 100 ps round trip.
    const struct
    {
        const char* standard;
        std::complex<double> gamma;
    } standards[] = {
        {"open", 1.0},
        {"short", -1.0},
        {"load", 0.0},
        {"open@50", std::polar(1.0, -2 * kPi * hz * 100e-12)},
    };
    for (const auto& c : standards) {
        // An empty standard removes a termination, so only one port at a time carries the standard
        // under test.
        bench.terminate("vna.port2", "");
        bench.terminate("vna.port1", c.standard);
        EXPECT_LT(std::abs(bench.reflection("vna.port1", hz) - c.gamma), 1e-12) << c.standard;
        // Seen through the cable: twice its loss and delay.
        bench.terminate("vna.port1", "");
        bench.terminate("vna.port2", c.standard);
        // Out and back through the cable: 2 * 2 dB = 4 dB of loss and 2 * 250 ps = 500 ps of
        // delay.
        const std::complex<double> through =
            std::pow(10.0, -4.0 / 20.0) * std::polar(1.0, -2 * kPi * hz * 500e-12);
        EXPECT_LT(std::abs(bench.reflection("vna.port1", hz) - c.gamma * through), 1e-12)
            << c.standard;
    }
}

TEST_F(SimModelTest, ModulationBecomesSidebandsOrASpreadCarrier)
{
    // Level of the line within 1 mHz of hz, or -300 when no line is there.
    auto levelAt = [](const std::vector<vtsim::Tone>& lines, double hz) {
        for (const vtsim::Tone& t : lines) {
            if (std::fabs(t.frequencyHz - hz) < 1e-3)
                return t.levelDbm;
        }
        return -300.0;
    };
    vtsim::Source s = tone("gen", "gen", 1e9, 0.0);
    // AM with depth 0.5 puts each first sideband at amplitude 0.25, about -12.04 dBc. FM with 1
    // kHz deviation at a 1 kHz rate has index 1, so the carrier is J0(1) and the sideband J1(1). A
    // 0.25 duty pulse scales the carrier by the duty and the first sideband by duty * sinc(pi *
    // duty).
    const struct
    {
        vtsim::Modulation modulation;
        double carrierDbc;
        double firstSidebandDbc; // at the carrier + rate
    } cases[] = {
        {{"AM", 1e3, 0.5, 0, 0.0, 0.0}, 0.0, 20 * std::log10(0.25)},
        {{"FM", 1e3, 1e3, 0, 0.0, 0.0},
         20 * std::log10(std::cyl_bessel_j(0.0, 1.0)),
         20 * std::log10(std::cyl_bessel_j(1.0, 1.0))},
        {{"pulse", 1e3, 0.25, 0, 0.0, 0.0},
         20 * std::log10(0.25),
         20 * std::log10(0.25 * std::sin(kPi * 0.25) / (kPi * 0.25))},
    };
    for (const auto& c : cases) {
        s.modulation = c.modulation;
        // The lines are computed directly from the 0 dBm source, so the levels read here are
        // already dBc.
        const auto lines = vtsim::RfModel::linesOf(s, 0.0);
        EXPECT_NEAR(levelAt(lines, 1e9), c.carrierDbc, 1e-9) << c.modulation.kind;
        EXPECT_NEAR(levelAt(lines, 1e9 + 1e3), c.firstSidebandDbc, 1e-9) << c.modulation.kind;
        EXPECT_NEAR(levelAt(lines, 1e9 - 1e3), c.firstSidebandDbc, 1e-9) << c.modulation.kind;
    }

    // A PSK carrier keeps its power, spread over the symbol rate: in a block and in a band.
    load(R"json({ "duts": { "MZ": [ { "serial": 9, "port": "rx",
        "receiver": { "danlDbmHz": -220, "compressionDbm": 40 } } ] },
      "setups": { "s": { "paths": [ { "from": "gen", "to": "rx", "lossDb": 0 } ] } },
      "setup": "s" })json");
    auto& bench = SimBench::instance();
    // The fifth field is checked below as the line's spreadHz of 1 MHz.
    s.modulation = {"PSK", 0.0, 0.0, 4, 1e6, 1.5};
    s.levelDbm = -10.0;
    bench.setSource(s);
    const auto lines = bench.tonesAt("rx");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].spreadHz, 1e6);
    // A 0.5 MHz band centred on the carrier holds half of its 1 MHz spread: -10 dBm - 3.01 dB =
    // -13.01 dBm.
    EXPECT_NEAR(bench.powerAt("rx", 1e9, 0.5e6), -13.01, 0.01);
    std::vector<std::complex<float>> block(1 << 16);
    vtsim::BasebandSettings settings;
    settings.centreHz = 1e9 + 1e6;
    settings.sampleRateHz = 10e6;
    // The block is centred 1 MHz above the carrier and sampled at 10 MHz, so it contains the whole
    // spread carrier. Its mean |v|^2 then equals the full -10 dBm.
    ASSERT_TRUE(bench.renderBaseband("MZ:9", "", settings, block.data(), block.size()));
    double mw = 0.0;
    for (const auto& v : block)
        mw += std::norm(v) / block.size();
    EXPECT_NEAR(10 * std::log10(mw), -10.0, 0.05);
}

// Regrowth of a spread carrier: a shoulder flat over one spread width either side, in a band
// reading and in a swept trace; none without it.
TEST_F(SimModelTest, ASpreadCarriersShouldersShowInABandAndInATrace)
{
    load(R"json({ "duts": { "MZ": [ { "serial": 9, "port": "rx",
        "receiver": { "danlDbmHz": -200, "noiseJitterDb": 0, "compressionDbm": 40 } } ] },
      "setups": { "s": { "paths": [ { "from": "gen", "to": "rx", "lossDb": 0 } ] } },
      "setup": "s" })json");
    auto& bench = SimBench::instance();
    vtsim::Source s = tone("gen", "gen", 1e9, -10.0);
    s.modulation.kind = "QAM";
    s.modulation.symbolRateHz = 4e6;
    // The floor density is read once and used to add the noise in each band to the expected power.
    const double floorDbmHz = bench.noiseFloorDbmHz("rx", 1e9);
    // The carrier, 0.1 mW, spreads flat over 1e9 ± 2 MHz. Each shoulder carries 1e-3 of that and
    // spans the next 4 MHz out. For example, a 5 MHz band centred 5 MHz below the carrier runs
    // from -7.5 to -2.5 MHz and holds 3.5 MHz of the lower shoulder's 4. A 4 MHz band centred 1
    // MHz above runs from -1 to +3 MHz: 3/4 of the carrier and 1/4 of the upper shoulder.
    const struct
    {
        double shoulderDbc;
        double centreHz;
        double bandwidthHz; // 0: broadband
        double carrierShare;
        double shoulderShare; // of one shoulder's power inside the band
    } cases[] = {
        {-300.0, 1e9 + 4e6, 4e6, 0.0, 0.0}, // no shoulder: the floor alone
        {-30.0, 1e9 + 4e6, 4e6, 0.0, 1.0},  // the upper shoulder whole
        {-30.0, 1e9 - 4e6, 4e6, 0.0, 1.0},  // the lower one
        {-30.0, 1e9 - 5e6, 5e6, 0.0, 3.5 / 4.0},
        {-30.0, 1e9 + 1e6, 4e6, 0.75, 0.25},
        {-30.0, 1e9 + 9e6, 2e6, 0.0, 0.0}, // beyond it
        {-30.0, 1e9, 0.0, 1.0, 2.0},       // broadband: the carrier and both shoulders
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shoulderDbc << " " << c.centreHz);
        s.modulation.shoulderDbc = c.shoulderDbc;
        bench.setSource(s);
        // A bandwidth of 0 means a broadband reading, whose noise is taken over
        // RfModel::kBroadbandNoiseHz.
        const double noiseBandHz =
            c.bandwidthHz > 0.0 ? c.bandwidthHz : vtsim::RfModel::kBroadbandNoiseHz;
        // The carrier's and shoulders' shares in milliwatts, plus the floor density times the
        // noise bandwidth.
        const double mw = 0.1 * (c.carrierShare + c.shoulderShare * 1e-3) +
                          vtsim::dbToLinear(floorDbmHz) * noiseBandHz;
        EXPECT_NEAR(bench.powerAt("rx", c.centreHz, c.bandwidthHz), 10 * std::log10(mw), 0.001);
    }

    // The trace: per bin the carrier's or a shoulder's power per RBW.
    s.modulation.shoulderDbc = -30.0;
    bench.setSource(s);
    // 8193 bins of about 2.44 kHz cover 990 to 1010 MHz, taking in the carrier, both shoulders and
    // the quiet regions beyond.
    vtsim::SweepSettings settings;
    settings.rbwHz = 10e3;
    settings.binHz = 20e6 / 8192;
    settings.points = 8193;
    settings.startHz = 1e9 - 10e6;
    std::vector<double> trace(settings.points);
    ASSERT_TRUE(bench.renderSweep("MZ:9", "", settings, trace.data()));
    auto at = [&](double hz) {
        return trace[static_cast<size_t>(std::llround((hz - settings.startHz) / settings.binHz))];
    };
    // The carrier's share in one 10 kHz RBW out of 4 MHz: -10 + 10*log10(1/400), about -36.02 dBm.
    const double carrierPerRbw = -10.0 + 10 * std::log10(10e3 / 4e6);
    EXPECT_NEAR(at(1e9 + 1e6), carrierPerRbw, 0.01);
    EXPECT_NEAR(at(1e9 - 4e6), carrierPerRbw - 30.0, 0.01);
    EXPECT_NEAR(at(1e9 + 5e6), carrierPerRbw - 30.0, 0.01);
    // 7 MHz out lies beyond each shoulder's outer edge at 6 MHz, so only the -200 dBm/Hz floor
    // remains there.
    EXPECT_LT(at(1e9 + 7e6), -150.0);
    EXPECT_LT(at(1e9 - 7e6), -150.0);
}

// A peak-detecting bin wider than the resolution filter shows the strongest response within
// it: a line anywhere between two bin centres reads at its level in the nearer bin.
TEST_F(SimModelTest, AWidePeakDetectedBinShowsALineAnywhereInIt)
{
    load(kReceiverBench);
    auto& bench = SimBench::instance();
    const std::string unit = vtsim::dutId("KR", 5);
    vtsim::SweepSettings s;
    s.rbwHz = 10e3;
    // About 19.53 kHz per bin, nearly twice the 10 kHz RBW, so a line between bin centres lies
    // outside the RBW filter's main response of both neighbouring bins.
    s.binHz = 20.599e9 / 1054668.0; // the full-band sweep's 19.5 kHz bins
    s.points = 4097;
    // Bin 2048 sits exactly on 1 GHz, and each fraction moves the tone further toward bin 2049.
    s.startHz = 1e9 - 2048 * s.binHz;
    s.detector = vtsim::SweepSettings::Detector::Peak;
    std::vector<double> trace(s.points);
    const double loss = bench.pathLossDb("gen", "rx", 1e9).value();
    for (const double fraction : {0.0, 0.25, 0.5, 0.75}) {
        SCOPED_TRACE(fraction);
        bench.setSource(tone("gen", "gen", 1e9 + fraction * s.binHz, -20.0));
        ASSERT_TRUE(bench.renderSweep(unit, "", s, trace.data()));
        // Searches bins 2040 through 2056, which include both bins the tone lies between.
        const double peak = *std::max_element(trace.begin() + 2040, trace.begin() + 2057);
        EXPECT_NEAR(peak, -20.0 - loss, 0.1);
    }
}
