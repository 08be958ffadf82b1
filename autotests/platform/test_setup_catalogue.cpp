// The set-up descriptions as the bench reads them: every one reads and stands on bench ports,
// the wiring each step makes, and the faults a description file can hold.
#include "BenchFile.h"
#include "SetupCatalogue.h"
#include "SimBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

using namespace vtsim;

namespace {

BenchConfig defaultBench()
{
    BenchConfig config;
    nlohmann::json document;
    std::string error;
    EXPECT_TRUE(BenchFile::read(BenchFile::builtInText(), config, document, &error)) << error;
    return config;
}

const Setup* setupOf(const BenchConfig& config, const std::string& name)
{
    const auto it = std::find_if(config.setups.begin(), config.setups.end(),
                                 [&](const Setup& s) { return s.name == name; });
    return it == config.setups.end() ? nullptr : &*it;
}

// The loss at 1 GHz between two ports, in either order; NaN when no path joins them.
double lossBetween(const Setup& setup, const std::string& a, const std::string& b)
{
    for (const Path& p : setup.paths) {
        if ((p.from == a && p.to == b) || (p.from == b && p.to == a))
            return p.lossDb.at(1e9);
    }
    return NAN;
}

} // namespace

TEST(SetupCatalogue, EveryDescriptionReadsAndStandsOnPortsOfTheDefaultBench)
{
    const SetupCatalogue& catalogue = SetupCatalogue::builtIn();
    ASSERT_EQ(catalogue.readError(), "");
    EXPECT_GE(catalogue.descriptions().size(), 80u);
    const std::vector<std::string> unknown = catalogue.unknownPorts(defaultBench());
    for (const std::string& line : unknown)
        ADD_FAILURE() << line;
    // Every step of every description is a set-up of the bench.
    const BenchConfig config = defaultBench();
    for (const SetupDescription& d : catalogue.descriptions()) {
        for (int step = 1; step <= d.stepCount(); ++step)
            EXPECT_NE(setupOf(config, d.setupName(step)), nullptr) << d.setupName(step);
    }
}

TEST(SetupCatalogue, EachStepWiresThePortsItsPictureJoins)
{
    struct Case
    {
        const char* setup;
        std::vector<std::tuple<const char*, const char*, double>> joined; // NaN: not joined
        std::map<std::string, std::string> terminations;
    };
    const double none = NAN;
    const std::vector<Case> cases = {
        // A splitter arm of 6 dB to the meter, the other arm and the 10 dB pad to the DUT;
        // the meter and the DUT do not reach each other through the splitter.
        {"splitter_diagram",
         {{"sigGen", "powMet", 6}, {"sigGen", "dut", 16}, {"powMet", "dut", none}},
         {}},
        {"splitter_diagram-mz700",
         {{"sigGen", "usbPowSens", 6}, {"sigGen", "dut", 16}, {"sigGen", "powMet", none}},
         {}},
        {"splitter_diagram-mz700-no-10db-pad-01",
         {{"sigGen", "usbPowSens", 6}, {"sigGen", "dut", 6}},
         {}},
        {"splitter_diagram_2-mz860-no-pad", {{"funcGen", "powMet", 6}, {"funcGen", "dut", 6}}, {}},
        {"splitter_diagram_dc_block", {{"sigGen", "dut", 16}}, {}},
        {"direct", {{"sigGen", "powMet", 0.5}, {"sigGen", "dut", none}}, {}},
        {"direct#2", {{"sigGen", "dut", 0.5}, {"sigGen", "powMet", none}}, {}},
        {"terminated", {}, {{"dut", "load"}}},
        {"2sig-gens",
         {{"sigGen", "dut", 6}, {"sigGen2", "dut", 6}, {"sigGen", "sigGen2", none}},
         {}},
        // The low-range coupler first (main line 1 dB, coupled arm 10 dB), then the divider.
        {"2sig-gens-mz860_coupler-divider", {{"sigGen", "dut", 1}, {"sigGen2", "dut", 10}}, {}},
        {"2sig-gens-mz860_coupler-divider#2", {{"sigGen", "dut", 6}, {"sigGen2", "dut", 6}}, {}},
        // The analyzer's cables are calibrated out.
        {"zd600_vna_p2",
         {{"vna.port1", "dut.out2", 0}, {"dut", "vna.port2", 0}},
         {{"dut.out1", "load"}}},
        {"twx3_vna_p7", {{"vna.port1", "dut.throw7", 0}, {"dut.common", "vna.port2", 0}}, {}},
        // The sensor sits on the port itself.
        {"ylm-p2-pow-sens",
         {{"dut.port2", "usbPowSens", 0}, {"dut.port1", "usbPowSens", none}},
         {}},
        {"mz700_chamber",
         {{"sigGen", "usbPowSens", 6},
          {"sigGen", "sp6t.common", 6},
          {"sp6t.t4", "usbPowSens2", 15.94}}, // the flex cable, mid-window with its throw
         {}},
        {"4-process#3", {{"dut", "powMet", none}, {"dut", "specAn", none}}, {}},
        {"4-process#4", {{"dut", "powMet", 0.3}}, {}},
    };
    const BenchConfig config = defaultBench();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        const vtsim::Setup* setup = setupOf(config, c.setup);
        ASSERT_NE(setup, nullptr);
        for (const auto& [a, b, loss] : c.joined) {
            if (std::isnan(loss))
                EXPECT_TRUE(std::isnan(lossBetween(*setup, a, b))) << a << " - " << b;
            else
                EXPECT_NEAR(lossBetween(*setup, a, b), loss, 0.05) << a << " - " << b;
        }
        EXPECT_EQ(setup->terminations, c.terminations);
    }
}

TEST(SetupCatalogue, CablesKeepTheirLossOverFrequencyAndTheirLength)
{
    const BenchConfig config = defaultBench();
    const vtsim::Setup* setup = setupOf(config, "direct-single");
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->paths.size(), 1u);
    EXPECT_NEAR(setup->paths[0].lossDb.at(1e6), 0.1, 1e-9);
    EXPECT_NEAR(setup->paths[0].lossDb.at(50e9), 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(setup->paths[0].delayPs, 500.0);
}

TEST(SetupCatalogue, AUnitPortFollowsTheBenchAndABenchFileKeepsItsOwnCabling)
{
    // The receiver that measures a generator stands wherever this bench has cabled it.
    const char* bench = R"({
      "duts": { "XKD": [ { "serial": 1, "port": "dut" } ], "MZ": [ { "serial": 2, "port": "mz" } ] },
      "setups": { "terminated": { "paths": [ { "from": "dut", "to": "spare", "lossDb": 3 } ] } },
      "setup": "dut-mz700" })";
    BenchConfig config;
    nlohmann::json document;
    std::string error;
    ASSERT_TRUE(BenchFile::read(bench, config, document, &error)) << error;
    EXPECT_EQ(config.setup, "dut-mz700");
    EXPECT_NEAR(lossBetween(*setupOf(config, "dut-mz700"), "dut", "mz"), 0.3, 1e-9);
    const vtsim::Setup* own = setupOf(config, "terminated");
    EXPECT_NEAR(lossBetween(*own, "dut", "spare"), 3.0, 1e-9);
    EXPECT_TRUE(own->terminations.empty());
    EXPECT_EQ(std::count_if(config.setups.begin(), config.setups.end(),
                            [](const vtsim::Setup& s) { return s.name == "terminated"; }),
              1);
}

TEST(SetupCatalogue, ABenchReadsOnlyThroughTheWiringOfTheSetupShown)
{
    SimBench& bench = SimBench::instance();
    bench.reset();
    Source tone;
    tone.id = "GPIB0::19::INSTR";
    tone.port = "sigGen";
    tone.frequencyHz = 1e9;
    tone.levelDbm = 0.0;
    bench.setSource(tone);
    const double floor = bench.powerAt("powMet", 1e9, 1e6);
    ASSERT_TRUE(bench.useSetup("splitter_diagram-nv290-10db"));
    EXPECT_NEAR(bench.powerAt("usbPowSens", 1e9, 1e6), -6.0, 0.01);
    EXPECT_NEAR(bench.powerAt("dut", 1e9, 1e6), -16.0, 0.01);
    // The power meter is not in the picture: it reads nothing.
    EXPECT_NEAR(bench.powerAt("powMet", 1e9, 1e6), floor, 0.01);
    bench.reset();
}

// A bench file without ports has every unit on "dut": the DUT box and the receiver stand on one
// port and their cable is kept.
TEST(SetupCatalogue, TwoConnectorsOnOnePortKeepTheirCable)
{
    BenchConfig config;
    nlohmann::json document;
    std::string error;
    ASSERT_TRUE(
        BenchFile::read(R"({ "duts": { "MZ": [ { "serial": 2 } ] } })", config, document, &error))
        << error;
    const vtsim::Setup* setup = setupOf(config, "dut-mz700");
    ASSERT_NE(setup, nullptr);
    EXPECT_NEAR(lossBetween(*setup, "dut", "dut"), 0.3, 1e-9);
}

// The default bench cables what a set-up shows and nothing else: every family stands on a port of
// its own and the set-up's DUT box on the port of the family under test, so a unit the set-up
// does not cable hears nothing. Into the DUT (a receiver's input) and out of it (a generator's
// output to the serving receiver) alike.
TEST(SetupCatalogue, ASetUpCablesItsUnitsAndNoOther)
{
    struct Case
    {
        const char* setup;
        const char* dut;    // the family under test
        const char* from;   // a lab port, or "@<family>" for that family's unit
        const char* hearer; // the family whose unit alone hears it, through the set-up's cable
    };
    const std::vector<Case> cases = {
        {"direct-single", "KR", "sigGen", "KR"},
        {"direct-single", "LT", "sigGen", "LT"},
        {"direct-single-QDX7800", "QDX", "sigGen", "QDX"},
        {"direct-single-mz700", "MZ", "sigGen", "MZ"},
        {"direct-single-nv290", "NV", "sigGen", "NV"},
        {"jdlt7-QDX7800", "QDX", "@JDLT", "QDX"},
        {"QDX7800-VSG-mz700", "QDX", "@QDX", "MZ"},
        {"lo_leakage-QDX7800", "QDX", "@QDX", "MZ"},
        {"xkd900-mz", "XKD", "@XKD", "MZ"},
        {"dut-mz700", "HW", "@HW", "MZ"},
        {"xkd_kr", "XKD37", "@XKD37", "KR"},
    };
    const char* families[] = {"KR", "QDX", "ZD",  "JDLT",   "LT",    "MZ",
                              "NV", "HW",  "TWX", "YLM700", "XKD37", "XKD"};
    const BenchConfig config = defaultBench();
    SimBench& bench = SimBench::instance();
    bench.reset();
    auto portOf = [&bench](const std::string& family) {
        return bench.dutUnits(family).front().port;
    };
    std::set<std::string> ports;
    for (const char* family : families)
        ports.insert(portOf(family));
    EXPECT_EQ(ports.size(), std::size(families)) << "a port of its own for every family";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " @" + c.dut);
        const vtsim::Setup* setup = setupOf(config, c.setup);
        ASSERT_NE(setup, nullptr);
        ASSERT_EQ(setup->paths.size(), 1u);
        bench.reset();
        ASSERT_TRUE(bench.useSetup(c.setup, {{"dut", std::string("@") + c.dut}}));
        const std::string from = c.from[0] == '@' ? portOf(c.from + 1) : c.from;
        for (const char* family : families) {
            if (portOf(family) == from)
                continue;
            const std::optional<double> loss = bench.pathLossDb(from, portOf(family), 1e9);
            if (std::string(family) == c.hearer) {
                ASSERT_TRUE(loss.has_value()) << family;
                EXPECT_NEAR(*loss, setup->paths[0].lossDb.at(1e9), 1e-9) << family;
            } else {
                EXPECT_FALSE(loss.has_value()) << family;
            }
        }
    }
    bench.reset();
}

// The QDX7800's generator reaches the MZ700A that serves its tests only through the set-up's
// 0.3 dB link: nothing before it is cabled, and the receiver set-up that follows takes it away.
TEST(SetupCatalogue, TheQdxGeneratorReachesTheServingReceiverThroughItsLinkOnly)
{
    SimBench& bench = SimBench::instance();
    bench.reset();
    ASSERT_TRUE(bench.plugIn("QDX7800"));
    bench.setUnitVsg("QDX:78001", 1e9, -10.0);
    const std::string receiver = *bench.unitPort("MZ:70342");
    auto levelAt = [&bench](const std::string& port) {
        for (const Tone& t : bench.tonesAt(port)) {
            if (t.frequencyHz == 1e9)
                return t.levelDbm;
        }
        return -1000.0;
    };
    EXPECT_EQ(levelAt(receiver), -1000.0);
    ASSERT_TRUE(bench.useSetup("QDX7800-VSG-mz700", {{"dut", "@QDX"}}));
    EXPECT_NEAR(levelAt(receiver), -10.3, 1e-9);
    ASSERT_TRUE(bench.useSetup("direct-single-QDX7800", {{"dut", "@QDX"}}));
    EXPECT_EQ(levelAt(receiver), -1000.0);
    bench.reset();
}

TEST(SetupCatalogue, AFileThatDoesNotHoldIsRefusedWithWhereAndWhy)
{
    struct Case
    {
        const char* text;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"{", "does not parse"},
        {"[]", "one JSON object"},
        {R"({"a": {"parts": [{"id": "p", "kind": "amplifier"}]}})", "/a/parts/0/kind"},
        {R"({"a": {"boxes": [{"id": "g", "connectors": [["OUT", "sigGen"]]}],
                   "links": [{"from": "g.OUT", "to": "g.IN"}]}})",
         "names no connector \"g.IN\""},
        {R"({"a": {"boxes": [{"id": "g", "connectors": [["OUT", "sigGen"]]}, {"id": "g"}]}})",
         "/a/boxes/1/id"},
        {R"({"a": {"steps": ["one", "two"], "boxes": [{"id": "g", "connectors": [["A", "x"], ["B", "y"]]}],
                   "links": [{"from": "g.A", "to": "g.B", "step": 3}]}})",
         "/a/links/0/step"},
        {R"({"a": {"links": [{"from": "x", "to": "y", "lossDb": [[0, 1]]}]}})", "lossDb"},
        {R"({"p%d": {"caption": "no values"}})", "/p%d/values"},
        {R"({"p%d": {"values": [1, 1]}})", "described twice"},
        {R"({"a": {"boxes": [{"id": "g", "kind": "robot"}]}})", "/a/boxes/0/kind"},
    };
    for (const Case& c : cases) {
        SetupCatalogue catalogue;
        std::string error;
        EXPECT_FALSE(SetupCatalogue::read(c.text, catalogue, &error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(SetupCatalogue, APortNoBenchHasIsNamed)
{
    SetupCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(SetupCatalogue::read(
        R"({"odd": {"boxes": [{"id": "g", "connectors": [["OUT", "sigGen"], ["AUX", "sigGen.aux"], ["X", "nowhere"]]}]}})",
        catalogue, &error))
        << error;
    const std::vector<std::string> unknown = catalogue.unknownPorts(defaultBench());
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_NE(unknown[0].find("g.AUX"), std::string::npos);
    EXPECT_NE(unknown[1].find("\"nowhere\""), std::string::npos);
}

TEST(SetupCatalogue, PictureNamesAndSetupNamesMeetTheSameDescription)
{
    const SetupCatalogue& catalogue = SetupCatalogue::builtIn();
    ASSERT_NE(catalogue.find(":/ylm-p2-mz860.png"), nullptr);
    EXPECT_EQ(catalogue.find(":/ylm-p2-mz860.png"), catalogue.find("ylm-p2-mz860"));
    EXPECT_EQ(catalogue.find(":/ylm-p3-mz860.png"), nullptr);
    EXPECT_EQ(SetupCatalogue::setupName(":/a.b.png"), "a.b");
}
