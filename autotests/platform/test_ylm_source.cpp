// The YLM700's generator as the bench puts it out: the tone at the unit's own estimate, its
// harmonics and (from 10 GHz) sub-harmonics, and the unit's faults moving what it puts out by
// the tone's frequency.
#include "SimBench.h"
#include "ylm_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using vtsim::SimBench;

namespace {

constexpr const char* kYlmSourceUnit = "YLM700:70015";
constexpr const char* kYlmProbe = "ylmProbe";

// One line expected at the probe, relative to the tone's frequency and level.
struct ExpectedLine
{
    double multiple;
    double offsetHz;
    double dbc;
};

struct YlmSourceCase
{
    const char* what;
    double toneHz;
    std::vector<vtsim::Fault> faults;
    double toneErrorDb;              // the tone over the unit's estimate
    double tonePpm;                  // the tone's frequency error
    std::vector<ExpectedLine> lines; // besides the tone, every one there is
};

vtsim::Fault ylmFault(const char* name, double value, double minHz = 0.0, double maxHz = 0.0)
{
    vtsim::Fault f;
    f.name = name;
    f.target = kYlmSourceUnit;
    f.value = value;
    f.minHz = minHz;
    f.maxHz = maxHz;
    return f;
}

const std::vector<ExpectedLine> kHarmonics = {{2, 0, -45}, {3, 0, -50}, {4, 0, -55},
                                              {5, 0, -55}, {6, 0, -55}, {7, 0, -55}};

std::vector<ExpectedLine> withLines(std::vector<ExpectedLine> more)
{
    std::vector<ExpectedLine> all = kHarmonics;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Lines that a gain error of the tone's band does not reach, relative to the raised tone.
std::vector<ExpectedLine> lowered(std::vector<ExpectedLine> lines, double db)
{
    for (ExpectedLine& line : lines)
        line.dbc -= db;
    return lines;
}

const std::vector<ExpectedLine> kSubHarmonics = {{0.25, 0, -60}, {0.5, 0, -60}, {0.75, 0, -60}};

class YlmSource : public ::testing::TestWithParam<YlmSourceCase>
{
protected:
    void SetUp() override
    {
        SimBench::instance().reset();
        ASSERT_EQ(ylmOpenDevice(&handle), 0);
        SimBench::instance().connect("ylm.port1", kYlmProbe, 0.0);
    }
    void TearDown() override
    {
        ylmCloseDevice(handle);
        SimBench::instance().reset();
    }

    int handle = -1;
};

const YlmSourceCase kYlmSourceCases[] = {
    {"below_10_GHz_harmonics_only", 1e9, {}, 0.0, 0.0, kHarmonics},
    {"from_10_GHz_sub_harmonics_too", 10e9, {}, 0.0, 0.0, withLines(kSubHarmonics)},
    {"just_below_10_GHz", 9.99e9, {}, 0.0, 0.0, kHarmonics},
    {"spur_in_its_band",
     8.5e9,
     {ylmFault("spur", -40.0, 8.05e9, 9.05e9)},
     0.0,
     0.0,
     withLines({{1, 123.4e6, -40}})},
    {"spur_outside_its_band",
     9.1e9,
     {ylmFault("spur", -40.0, 8.05e9, 9.05e9)},
     0.0,
     0.0,
     kHarmonics},
    // A gain error holds by the frequency of each line: the harmonics lie outside its band.
    {"gain_error_in_its_band",
     8.5e9,
     {ylmFault("gainError", 3.0, 8.05e9, 9.05e9)},
     3.0,
     0.0,
     lowered(kHarmonics, 3.0)},
    {"gain_error_outside_its_band",
     1e9,
     {ylmFault("gainError", 3.0, 8.05e9, 9.05e9)},
     0.0,
     0.0,
     kHarmonics},
    {"timebase_error", 1e9, {ylmFault("timebaseError", 1.5)}, 0.0, 1.5, kHarmonics},
};

TEST_P(YlmSource, TheGeneratorPutsOutItsToneWithItsProducts)
{
    const YlmSourceCase& c = GetParam();
    for (const vtsim::Fault& f : c.faults)
        SimBench::instance().setFault(f);
    ASSERT_EQ(ylmSetGenerator(handle, 0, c.toneHz, 10), 0);
    float estimate = 0.0f;
    ASSERT_EQ(ylmEstimatePowerFromAtten(handle, 0, c.toneHz, 10, &estimate), 0);
    // The unit's own table: 5 dBm at 0 Hz less 0.1 dB per GHz, less the attenuation.
    EXPECT_NEAR(estimate, 5.0 - 10.0 - 0.1 * c.toneHz / 1e9, 1e-4);

    const std::vector<vtsim::Tone> tones = SimBench::instance().tonesAt(kYlmProbe);
    ASSERT_EQ(tones.size(), 1 + c.lines.size());
    const double toneHz = c.toneHz * (1.0 + c.tonePpm * 1e-6);
    EXPECT_NEAR(tones[0].frequencyHz, toneHz, 1e-3);
    EXPECT_NEAR(tones[0].levelDbm, estimate + c.toneErrorDb, 1e-4);
    for (const ExpectedLine& line : c.lines) {
        const double hz = line.multiple * toneHz + line.offsetHz * (1.0 + c.tonePpm * 1e-6);
        std::optional<double> level;
        for (const vtsim::Tone& t : tones) {
            if (std::fabs(t.frequencyHz - hz) < 1.0)
                level = t.levelDbm;
        }
        ASSERT_TRUE(level.has_value()) << line.multiple << " x + " << line.offsetHz;
        EXPECT_NEAR(*level - (estimate + c.toneErrorDb), line.dbc, 1e-4) << line.multiple;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, YlmSource, ::testing::ValuesIn(kYlmSourceCases),
                         [](const ::testing::TestParamInfo<YlmSourceCase>& info) {
                             return std::string(info.param.what);
                         });

TEST(YlmSourceBenchFile, AUnitsEntryReplacesItsProducts)
{
    std::string error;
    ASSERT_TRUE(SimBench::instance().load(R"json({
      "duts": { "YLM700": [ { "serial": 70015, "port": "dut" } ] },
      "vnaModels": { "YLM700:70015": { "sourceHarmonics": [[2, -30]],
                                       "sourceSubHarmonics": [[0.5, -70]],
                                       "subHarmonicsFromHz": 1e9 } }
    })json",
                                          &error))
        << error;
    const auto model = SimBench::instance().vnaModel(kYlmSourceUnit);
    ASSERT_TRUE(model.has_value());
    const auto products = model->generatorProducts(2e9);
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].multiple, 2.0);
    EXPECT_EQ(products[0].dbc, -30.0);
    EXPECT_EQ(products[1].multiple, 0.5);
    EXPECT_EQ(products[1].dbc, -70.0);
    EXPECT_EQ(model->generatorProducts(0.5e9).size(), 1u);

    // A malformed list is refused, naming the member.
    vtsim::VnaModel refused;
    EXPECT_FALSE(vtsim::VnaModel::fromJson(
        nlohmann::json::parse(R"({"sourceHarmonics": [[0, -30]]})"), refused, &error));
    EXPECT_NE(error.find("sourceHarmonics"), std::string::npos);
    SimBench::instance().reset();
}

} // namespace
