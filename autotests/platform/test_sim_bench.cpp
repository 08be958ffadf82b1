/*
 * Tests for the simulated bench that every simulated library shares through SimBench::instance():
 * the built-in bench and its plugged models, reading bench text and rejecting bad text, choosing
 * the default bench from VT_SIM_BENCH, faults, power at a port along cabled paths and switches,
 * seeded readings, and use from many threads. Every test works on the same process-wide singleton,
 * so the fixture resets it after each test; tests that need the small bench call loadSmallBench
 * before they query, and others call reset first to start from the built-in bench.
 */
#include "SimBench.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

using vtsim::SimBench;

namespace {

// Bench text with one entry in each section the loader reads. Its numbers drive the results below:
// gen to meter costs 2 dB of loss plus a 10 dB pad, for 12 dB; gen to rx costs 1 dB; the rx port's
// floor is -150 dBm/Hz; the readings' noise comes from seed 7. The first KR unit names no port.
const char* const kSmallBench = R"json({
  "seed": 7,
  "measurementNoiseDb": 0.5,
  "defaultNoiseFloorDbmHz": -170,
  "duts": { "KR": [ { "serial": 111, "type": 3, "firmware": "9.9",
                      "properties": { "tcxoPpm": 0.5 } },
                    { "serial": 112, "type": 1 } ],
            "MZ": [ { "serial": 222, "address": "10.0.0.2", "port": "rx" } ] },
  "instruments": [ { "address": "gpib::7", "kind": "powerMeter", "model": "E4418B",
                     "identity": "Maker,E4418B,S1,F1", "port": "meter" } ],
  "serialPorts": [ { "name": "ttyUSB3", "attached": "TWX:5", "vendorId": 1027 } ],
  "fixtures": { "vorta": { "present": false, "number": 9 } },
  "paths": [ { "from": "gen", "to": "meter", "lossDb": 2.0, "padDb": 10.0 },
             { "from": "gen", "to": "rx", "lossDb": 1.0 } ],
  "noiseFloors": { "rx": -150 },
  "faults": [ { "name": "gainError", "target": "KR", "value": 1.5 } ],
  "prowl": { "port": 5025 }
})json";

// TearDown resets the singleton so that faults, sources, plugged models and loaded text from one
// test never reach the next.
class SimBenchTest : public ::testing::Test
{
protected:
    void TearDown() override { SimBench::instance().reset(); }

    static void loadSmallBench()
    {
        std::string error;
        ASSERT_TRUE(SimBench::instance().load(kSmallBench, &error)) << error;
    }

    // Builds a source with harmonics of order 2, 3 and 4, each 30 dB below the carrier. With a 0
    // dBm carrier and a 1 dB path, each harmonic arrives at -31 dBm, which the power tests rely
    // on.
    static vtsim::Source tone(const std::string& id, const std::string& port, double hz, double dbm)
    {
        vtsim::Source s;
        s.id = id;
        s.port = port;
        s.frequencyHz = hz;
        s.levelDbm = dbm;
        for (const double order : {2.0, 3.0, 4.0})
            s.harmonics.push_back({order, -30.0});
        return s;
    }
};

} // namespace

// The reset rebuilds the built-in bench, because an earlier test may have loaded other text.
TEST_F(SimBenchTest, BuiltInBenchHasEveryFamilyInstrumentRoleAndFixture)
{
    auto& bench = SimBench::instance();
    bench.reset();
    for (const char* family :
         {"KR", "QDX", "ZD", "JDLT", "TWX", "LT", "MZ", "NV", "HW", "YLM700", "XKD37", "XKD"}) {
        const auto units = bench.dutUnits(family);
        ASSERT_FALSE(units.empty()) << family;
        EXPECT_GT(units.front().serial, 0) << family;
        EXPECT_FALSE(units.front().firmware.empty()) << family;
    }
    for (const char* kind :
         {"signalGenerator", "functionGenerator", "powerMeter", "usbPowerSensor", "multimeter",
          "spectrumAnalyzer", "networkAnalyzer", "phaseNoiseAnalyzer", "microwaveSwitch"}) {
        const auto all = bench.instruments();
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [kind](const vtsim::LabInstrument& i) {
            return i.kind == kind;
        })) << kind;
    }
    for (const char* name : {"vorta", "sp6t", "ag8769m"}) {
        const auto f = bench.fixture(name);
        ASSERT_TRUE(f) << name;
        EXPECT_TRUE(f->present) << name;
    }
    // Only the sources the bench keeps on (a reference with no control library).
    for (const vtsim::Source& s : bench.sources())
        EXPECT_EQ(s.id.rfind("JDLT:", 0), 0u) << s.id;
    EXPECT_TRUE(bench.defaultBenchError().empty());
}

// The operator plugs a model from the rack into its family's DUT position: the libraries that
// open "the first unit" come upon it first; the family's other units stay on the bench.
TEST_F(SimBenchTest, APluggedModelIsTheFirstUnitItsFamilyLists)
{
    auto& bench = SimBench::instance();
    bench.reset();
    const struct
    {
        const char* model;
        const char* family;
        long long serial;
        int type;
    } rows[] = {{"KR80C", "KR", 80231, 2},     {"LT390B", "LT", 39128, 4},
                {"HW380A", "HW", 38009, 2},    {"MZ860C Opt. IF Output", "MZ", 86364, 4},
                {"TWX70", "TWX", 70070005, 1}, {"XKD80A", "XKD", 80080014, 0}};
    // Plugging in a model moves it to the front of its family's list without adding a unit, so the
    // count stays the same and the front unit takes on the row's serial, type and model.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        const size_t count = bench.dutUnits(row.family).size();
        ASSERT_TRUE(bench.plugIn(row.model));
        const auto units = bench.dutUnits(row.family);
        ASSERT_EQ(units.size(), count);
        EXPECT_EQ(units.front().serial, row.serial);
        EXPECT_EQ(units.front().type, row.type);
        EXPECT_EQ(units.front().model, row.model);
        EXPECT_EQ(bench.pluggedUnit(row.family)->serial, row.serial);
    }
    // The TWX's port is the position's cable.
    const auto ports = bench.serialPorts();
    // The TWX position's cable shows up as COM7, attached to the plugged unit by its
    // "family:serial" id.
    const auto com7 = std::find_if(ports.begin(), ports.end(), [](const vtsim::SerialPortEntry& p) {
        return p.name == "COM7";
    });
    ASSERT_NE(com7, ports.end());
    EXPECT_EQ(com7->attached, "TWX:70070005");

    // A model the rack does not hold leaves the position as it was; a new bench starts afresh.
    EXPECT_FALSE(bench.plugIn("KR99Z"));
    EXPECT_EQ(bench.dutUnits("KR").front().serial, 80231);
    // After reset each family's front unit is again the built-in one, and nothing plugged in
    // earlier remains.
    bench.reset();
    EXPECT_EQ(bench.dutUnits("KR").front().serial, 80110);
    EXPECT_EQ(bench.dutUnits("MZ").front().model, "MZ700A");
}

TEST_F(SimBenchTest, ReadsEverySectionOfABenchText)
{
    loadSmallBench();
    auto& bench = SimBench::instance();

    const auto kr = bench.dutUnits("KR");
    ASSERT_EQ(kr.size(), 2u);
    EXPECT_EQ(kr[0].serial, 111);
    EXPECT_EQ(kr[0].type, 3);
    EXPECT_EQ(kr[0].firmware, "9.9");
    // The text gives this unit no port, so it gets "dut".
    EXPECT_EQ(kr[0].port, "dut");
    // Properties are kept as text, so the number 0.5 reads back as the string "0.5".
    EXPECT_EQ(kr[0].properties.at("tcxoPpm"), "0.5");
    EXPECT_EQ(bench.dutUnits("MZ").at(0).address, "10.0.0.2");
    EXPECT_TRUE(bench.dutUnits("LT").empty());

    // Addresses are matched in the resource manager's canonical form.
    const auto meter = bench.instrument("GPIB0::7::INSTR");
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->address, "GPIB0::7::INSTR");
    EXPECT_EQ(meter->identity, "Maker,E4418B,S1,F1");
    EXPECT_TRUE(bench.instrument("gpib0::7::instr"));
    EXPECT_FALSE(bench.instrument("GPIB0::8::INSTR"));

    ASSERT_EQ(bench.serialPorts().size(), 1u);
    EXPECT_EQ(bench.serialPorts()[0].attached, "TWX:5");
    EXPECT_EQ(bench.serialPorts()[0].vendorId, 1027);
    ASSERT_TRUE(bench.fixture("vorta"));
    EXPECT_FALSE(bench.fixture("vorta")->present);
    EXPECT_EQ(bench.fixture("vorta")->number, 9);
    EXPECT_FALSE(bench.fixture("sp6t"));

    // Sections the bench does not model are kept as JSON objects for the code that asks for them
    // by name.
    const auto prowl = bench.section("prowl");
    ASSERT_TRUE(prowl);
    EXPECT_EQ(prowl->value("port", 0), 5025);

    // A fault on a family reaches each of its units.
    EXPECT_EQ(bench.fault("gainError", vtsim::dutId("KR", 112)).value_or(0), 1.5);
    EXPECT_FALSE(bench.fault("gainError", vtsim::dutId("MZ", 222)));
}

TEST_F(SimBenchTest, BadBenchTextIsReportedAndTheBenchStaysAsItWas)
{
    loadSmallBench();
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"{ \"duts\": { \"KR\": [ { \"serial\": 1 } ] ", "line 1, column 39"},
        {"{\n\"seed\": 1,\n\"duts\": nope }", "line 3, column 10"},
        {R"({"duts": {"KR": [ {"serial": 1, "receiver": {"danlDbmHz": [[0, -150]]}} ]}})",
         "/duts/KR[0]/receiver/danlDbmHz[0]"},
        {R"({"setup": "nowhere"})", "names no set-up"},
        {R"({"switches": [ {"name": "s", "common": "c", "throws": [], "selected": 2} ]})",
         "names no throw"},
        {"[1, 2]", "one JSON object"},
        {R"({"duts": {"KR": [ {"type": 2} ]}})", "serial"},
        {R"({"instruments": [ {"address": "GPIB0::3::INSTR", "kind": "toaster"} ]})",
         "unknown \"kind\""},
        {R"({"instruments": [ {"address": "GPIB0::3::INSTR", "kind": "multimeter"},
                              {"address": "gpib::3", "kind": "powerMeter"} ]})",
         "two instruments"},
        {R"({"paths": [ {"from": "a"} ]})", "\"to\""},
        {R"({"faults": [ {"target": "KR"} ]})", "\"name\""},
        {R"({"seed": 1444444444444444444444444444448888888444})", "/seed"},
        {R"({"seed": -1})", "/seed"},
        // Serials and codes are whole numbers a double and an int hold.
        {R"({"duts": {"KR": [ {"serial": 1.5e78} ]}})", "/duts/KR[0]/serial: must be a whole"},
        {R"({"duts": {"KR": [ {"serial": 7.5} ]}})", "/duts/KR[0]/serial: must be a whole"},
        {R"({"duts": {"KR": [ {"serial": 1, "type": 3e9} ]}})", "/duts/KR[0]/type"},
        {R"({"faults": [ {"name": "x", "target": "KR", "speed": 1e300} ]})", "speed"},
    };
    // Each bad text must fail, and its error must contain the expected part. Syntax errors are
    // reported by line and column; errors in a value are reported by a path through the document
    // such as /duts/KR[0]/serial.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SimBench::instance().load(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A failed load leaves the bench as it was, so the small bench's two KR units and the meter
    // are still there.
    EXPECT_EQ(SimBench::instance().dutUnits("KR").size(), 2u);
    EXPECT_TRUE(SimBench::instance().instrument("GPIB0::7::INSTR"));
}

TEST_F(SimBenchTest, VtSimBenchNamesTheDefaultBench)
{
    // The bench file goes under the test environment's root, and reset reads whichever file
    // VT_SIM_BENCH names.
    const std::string path = TestEnvironment::current().root().toStdString() + "/bench.json";
    {
        std::ofstream out(path);
        out << kSmallBench;
    }
    ::setenv("VT_SIM_BENCH", path.c_str(), 1);
    SimBench::instance().reset();
    EXPECT_EQ(SimBench::instance().dutUnits("KR").size(), 2u);
    EXPECT_TRUE(SimBench::instance().defaultBenchError().empty());

    // A file that does not parse is reported and the built-in bench is used.
    {
        std::ofstream out(path);
        out << "{ \"duts\": ";
    }
    // The half-written file fails to parse. The error names the file, and the built-in bench is
    // loaded in its place.
    SimBench::instance().reset();
    EXPECT_NE(SimBench::instance().defaultBenchError().find(path), std::string::npos);
    EXPECT_EQ(SimBench::instance().dutUnits("KR").size(), 3u); // the KR80A, KR80C and KR80D
    EXPECT_FALSE(SimBench::instance().dutUnits("XKD").empty());

    ::unsetenv("VT_SIM_BENCH");
    SimBench::instance().reset();
    EXPECT_TRUE(SimBench::instance().defaultBenchError().empty());
}

TEST_F(SimBenchTest, MissingFaultHidesUnitsInstrumentsAndFixtures)
{
    auto& bench = SimBench::instance();
    bench.reset();
    const auto kr = bench.dutUnits("KR").at(0);
    const size_t units = bench.dutUnits("KR").size();
    // "missing" can be set on a single unit's id, on an instrument address or on a fixture name.
    bench.setFault("missing", vtsim::dutId("KR", kr.serial));
    // The short address form is set here and the full GPIB0::13::INSTR form is cleared below, so
    // both forms name the same instrument.
    bench.setFault("missing", "gpib::13");
    bench.setFault("missing", "vorta");
    const auto left = bench.dutUnits("KR");
    EXPECT_EQ(left.size(), units - 1);
    EXPECT_TRUE(std::none_of(left.begin(), left.end(),
                             [&](const vtsim::DutUnit& u) { return u.serial == kr.serial; }));
    EXPECT_FALSE(bench.dutUnit(vtsim::dutId("KR", kr.serial)));
    EXPECT_FALSE(bench.instrument("GPIB0::13::INSTR"));
    // A missing fixture is still returned, but with present set to false.
    EXPECT_FALSE(bench.fixture("vorta")->present);

    bench.clearFault("missing", "GPIB0::13::INSTR");
    EXPECT_TRUE(bench.instrument("GPIB0::13::INSTR"));
    // clearFaults removes every fault at once, so the hidden KR unit and the fixture come back.
    bench.clearFaults();
    EXPECT_EQ(bench.dutUnits("KR").size(), units);
    EXPECT_TRUE(bench.fixture("vorta")->present);
}

// clearFault takes the name setFault was given, in each of its forms.
TEST_F(SimBenchTest, ClearFaultRemovesWhatSetFaultMadeFromTheSameName)
{
    struct Case
    {
        const char* cleared;
        int openStatus; // what mzOpen and mzSweep return afterwards
        int sweepStatus;
    };
    // Clearing "status" without a call name removes both status faults. Clearing "status:mzClose"
    // matches neither of them. Clearing "gainError" leaves both status faults in place.
    const Case cases[] = {
        {"status:mzOpen", 0, -5},   {"status:mzSweep", -1, 0}, {"status", 0, 0},
        {"status:mzClose", -1, -5}, {"gainError", -1, -5},
    };
    auto& bench = SimBench::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cleared);
        // Each case starts from a fresh bench so that a fault cleared by an earlier case does not
        // change this one.
        bench.reset();
        bench.setFault("status:mzOpen", "MZ", -1);
        bench.setFault("status:mzSweep", "MZ", -5);
        bench.setFault("gainError", "MZ", 1.0);
        bench.clearFault(c.cleared, "MZ");
        // checkCall gives the value of a matching status fault and 0 when there is none. A fault
        // on the family "MZ" also reaches the id "MZ:1".
        EXPECT_EQ(bench.checkCall("MZ:1", "mzOpen"), c.openStatus);
        EXPECT_EQ(bench.checkCall("MZ:1", "mzSweep"), c.sweepStatus);
        EXPECT_EQ(bench.hasFault("gainError", "MZ:1"), std::string(c.cleared) != "gainError");
    }
}

TEST_F(SimBenchTest, PowerAtAPortFollowsPathsBandsAndFaults)
{
    loadSmallBench();
    auto& bench = SimBench::instance();
    // A 0 dBm, 100 MHz tone with harmonics at 200, 300 and 400 MHz is fed into the gen port.
    bench.setSource(tone("GPIB0::19::INSTR", "gen", 100e6, 0.0));

    // Loss and pad of the listed path; no default path on this bench.
    EXPECT_NEAR(*bench.pathLossDb("meter", "gen"), 12.0, 1e-12);
    // Both cabled to the generator's port: they meet there.
    EXPECT_NEAR(*bench.pathLossDb("meter", "rx"), 13.0, 1e-12);
    EXPECT_FALSE(bench.pathLossDb("meter", "elsewhere"));
    EXPECT_NEAR(bench.powerAt("meter", 100e6, 1e6), -12.0, 0.01);
    EXPECT_NEAR(bench.powerAt("rx", 100e6, 1e6), -1.0, 0.01);
    // The second harmonic in its own band; the band without tones shows the noise floor.
    EXPECT_NEAR(bench.powerAt("rx", 200e6, 1e6), -31.0, 0.01);
    // No tone lies in a 1 MHz band at 150 MHz, so the result is the floor: -150 dBm/Hz plus
    // 10*log10(1e6) = 60 dB, or -90 dBm.
    EXPECT_NEAR(bench.powerAt("rx", 150e6, 1e6), -150.0 + 60.0, 0.01);
    // A broadband reading sums the carrier and its harmonics.
    const double sum = 10 * std::log10(std::pow(10, -0.1) + 3 * std::pow(10, -3.1));
    // Bandwidth 0 means a broadband reading: the carrier at -1 dBm and three harmonics at -31 dBm
    // each, summed as powers.
    EXPECT_NEAR(bench.powerAt("rx", 0, 0), sum, 0.01);

    // A 10 ppm timebase error moves 100 MHz up by 100e6 * 10e-6 = 1000 Hz. The -2 dB gain error
    // brings the -1 dBm tone at rx down to -3 dBm.
    bench.setFault("timebaseError", "GPIB0::19::INSTR", 10.0);
    bench.setFault("gainError", "GPIB0::19::INSTR", -2.0);
    const auto tones = bench.tonesAt("rx");
    ASSERT_FALSE(tones.empty());
    EXPECT_NEAR(tones[0].frequencyHz, 100e6 + 1000.0, 1e-3);
    EXPECT_NEAR(tones[0].levelDbm, -3.0, 1e-9);

    // Disconnecting rx takes away every tone there, while the source itself stays on until the
    // next line removes it.
    bench.setFault("disconnected", "rx");
    EXPECT_TRUE(bench.tonesAt("rx").empty());
    bench.removeSource("GPIB0::19::INSTR");
    EXPECT_TRUE(bench.tonesAt("meter").empty());
}

TEST_F(SimBenchTest, ExtraLossOnAPortActsOnEveryWayThroughItInItsBand)
{
    loadSmallBench();
    auto& bench = SimBench::instance();
    // An extraLoss fault on the gen port, with a band from 1 to 6 GHz.
    vtsim::Fault f;
    f.name = "extraLoss";
    f.target = "gen";
    f.value = 0.25;
    f.minHz = 1e9;
    f.maxHz = 6e9;
    bench.setFault(f);
    // Through the port and at its end alike; outside the band nothing changes.
    EXPECT_NEAR(*bench.pathLossDb("meter", "rx", 2e9), 13.25, 1e-12);
    // The band includes its top edge, so 6 GHz takes on the 0.25 dB; 7 GHz and 0.5 GHz do not.
    EXPECT_NEAR(*bench.pathLossDb("meter", "gen", 6e9), 12.25, 1e-12);
    EXPECT_NEAR(*bench.pathLossDb("meter", "rx", 7e9), 13.0, 1e-12);
    EXPECT_NEAR(*bench.pathLossDb("meter", "rx", 0.5e9), 13.0, 1e-12);
}

TEST_F(SimBenchTest, ASwitchWithEveryChannelOpenLeadsToItsOpenWay)
{
    auto& bench = SimBench::instance();
    bench.reset();
    bench.connect({"ag8769m.open", "far", 1.0});
    bench.connect({"ag8769m.ch4", "near", 2.0});
    // Throw 0 opens every channel and joins common to the switch's ".open" node. Throw 4 joins
    // common to ch4 instead. In both cases the switch itself adds 0.4 dB to the cable's 1.0 dB or
    // 2.0 dB.
    bench.selectThrow("ag8769m", 0);
    EXPECT_NEAR(*bench.pathLossDb("ag8769m.common", "far", 1e9), 1.4, 1e-9);
    EXPECT_FALSE(bench.pathLossDb("ag8769m.common", "near", 1e9));
    bench.selectThrow("ag8769m", 4);
    EXPECT_FALSE(bench.pathLossDb("ag8769m.common", "far", 1e9));
    EXPECT_NEAR(*bench.pathLossDb("ag8769m.common", "near", 1e9), 2.4, 1e-9);
}

TEST_F(SimBenchTest, ReadingsCarrySeededNoiseAndTheMeasurersGainError)
{
    loadSmallBench();
    auto& bench = SimBench::instance();
    std::vector<double> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(bench.reading(-10.0, "GPIB0::7::INSTR"));
    // Loading the text again seeds the noise again from 7, so the same five readings repeat in
    // order.
    loadSmallBench();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bench.reading(-10.0, "GPIB0::7::INSTR"), first[i]);
    // Readings in a row differ, but with 0.5 dB of measurement noise they all stay within 3 dB of
    // the true -10 dBm.
    EXPECT_NE(first[0], first[1]);
    for (double r : first)
        EXPECT_NEAR(r, -10.0, 3.0);

    // A 3 dB gain error on the meter raises -10 dBm to -7 dBm. The noise is averaged over 200
    // readings so the mean can be held to 0.2 dB.
    bench.setFault("gainError", "GPIB0::7::INSTR", 3.0);
    double mean = 0;
    for (int i = 0; i < 200; ++i)
        mean += bench.reading(-10.0, "GPIB0::7::INSTR") / 200;
    EXPECT_NEAR(mean, -7.0, 0.2);
}

TEST_F(SimBenchTest, ManyThreadsMayUseTheBenchAtOnce)
{
    auto& bench = SimBench::instance();
    bench.reset();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread sets, reads, records and removes only under its own source id, so the checks
        // after the join can be exact.
        threads.emplace_back([t, &bench]() {
            const std::string id = "source" + std::to_string(t);
            for (int i = 0; i < 500; ++i) {
                bench.setSource(tone(id, "sigGen", 1e6 * (i + 1), -10.0));
                bench.powerAt("dut", 1e6, 1e5);
                bench.gaussian(id, "level", 1.0);
                bench.recordCommand("GPIB0::1::INSTR", "X");
                bench.removeSource(id);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Each thread removed its own source, so no id that begins with "source" is left.
    for (const vtsim::Source& s : bench.sources())
        EXPECT_EQ(s.id.rfind("source", 0), std::string::npos) << s.id;
    // 4 threads times 500 commands is 2000: every command is recorded, none lost and none doubled.
    EXPECT_EQ(bench.commands("GPIB0::1::INSTR").size(), 2000u);
}
