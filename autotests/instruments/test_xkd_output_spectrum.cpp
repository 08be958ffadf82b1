// What the default bench's simulated XKD900A puts out as the generator tests play it through the
// wrapper: a modulated waveform as one spread carrier with its EVM, the regrowth, harmonics and
// spur its faults add, each fault by the frequency the unit puts out.
#include "BenchFile.h"
#include "SimBench.h"
#include "Wait.h"
#include "core/MeasurementHelpers.h"
#include "instruments/dut/XKDDevice.h"
#include "vt_os.h"

#include "xkd_api.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using vtsim::SimBench;

namespace {

constexpr int kXkd900Serial = 90080027; // the default bench's XKD900A
constexpr const char* kMeterPort = "powMet"; // cabled to the unit's port without loss
constexpr const char* kXkdPort = "xkd";       // where the default bench's XKD units stand

std::string xkd900Id()
{
    return vtsim::dutId("XKD", kXkd900Serial);
}

// The shipped bench with its XKD900A alone, the unit's properties (if any) replaced.
void loadXkd900Bench(const nlohmann::json& properties = nlohmann::json())
{
    nlohmann::json doc = nlohmann::json::parse(vtsim::BenchFile::builtInText());
    doc["duts"]["XKD"] = nlohmann::json::array({doc["duts"]["XKD"][0]});
    if (!properties.is_null())
        doc["duts"]["XKD"][0]["properties"] = properties;
    ASSERT_TRUE(SimBench::instance().load(doc.dump()));
}

// The source once the unit plays what was last sent: once it is spread or not, as asked, and
// near the frequency (real time, within 20 s).
std::optional<vtsim::Source> playedSource(bool spread, double nearHz)
{
    std::optional<vtsim::Source> source;
    pollUntil(
        [&] {
            source = SimBench::instance().source(xkd900Id());
            return source && (source->modulation.kind == "QAM") == spread &&
                   std::fabs(source->frequencyHz - nearHz) < 2e6;
        },
        20.0, 50);
    return source;
}

std::vector<std::complex<float>> waveform(const char* resource)
{
    std::vector<std::complex<float>> iq;
    EXPECT_TRUE(loadIqWaveform(QString::fromUtf8(resource), iq, 2.0)) << resource;
    return iq;
}

class XkdOutputSpectrumTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scale = vtos::timeScale();
        vtos::setTimeScale(0.0);
        loadXkd900Bench();
        SimBench::instance().connect(kXkdPort, kMeterPort, 0.0);
    }
    void TearDown() override
    {
        generator.close();
        for (int h = 0; h < 8; ++h)
            xkdCloseDevice(h);
        SimBench::instance().reset();
        vtos::setTimeScale(scale);
    }

    // The waveform repeated at the rate, the carrier at hz, -10 dBm.
    void playWaveform(const char* resource, double samplesPerSecond, double hz)
    {
        generator.setFrequency(hz);
        generator.setLevel(-10.0);
        generator.setSampleRate(samplesPerSecond);
        generator.repeatWaveform(waveform(resource));
    }

    XKDDevice generator;
    double scale = 1.0;
};

// A ranged fault on the unit (the EVM tests' band around 3 GHz).
void setBandFault(const std::string& name, double value)
{
    vtsim::Fault f;
    f.name = name;
    f.target = xkd900Id();
    f.value = value;
    f.minHz = 2.575e9;
    f.maxHz = 3.425e9;
    SimBench::instance().setFault(f);
}

} // namespace

TEST_F(XkdOutputSpectrumTest, AModulatedWaveformIsOneSpreadCarrierAtItsSymbolRate)
{
    ASSERT_TRUE(generator.open());
    const struct
    {
        const char* resource;
        double samplesPerSecond;
        double hz;
        double symbolRateHz; // 4 samples a symbol
    } cases[] = {
        {":/qam16.bin", 16e6, 2.0503e9, 4e6},
        {":/qpsk.bin", 16e6, 19.9503e9, 4e6},
        {":/qam16_1ghz.bin", 4e6, 1e9, 1e6},
        {":/qpsk.bin", 16e6, 80e6, 4e6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.resource << " " << c.hz);
        playWaveform(c.resource, c.samplesPerSecond, c.hz);
        const auto source = playedSource(true, c.hz);
        ASSERT_TRUE(source.has_value());
        EXPECT_NEAR(source->frequencyHz, c.hz, 0.02 * c.symbolRateHz);
        EXPECT_NEAR(source->modulation.symbolRateHz, c.symbolRateHz, 0.05 * c.symbolRateHz);
        EXPECT_DOUBLE_EQ(source->modulation.evmPercent, 1.0);
        EXPECT_TRUE(source->tones.empty());
        // Its power is spread: a band of half the symbol rate holds about half of it.
        auto& bench = SimBench::instance();
        const double whole = bench.powerAt(kMeterPort, c.hz, 2 * c.symbolRateHz);
        EXPECT_GT(whole, -40.0);
        EXPECT_NEAR(bench.powerAt(kMeterPort, c.hz, c.symbolRateHz / 2), whole - 3.0, 0.5);
    }
    // A CW after it is a line again.
    generator.outputCw(1e9, -10.0);
    const auto cw = playedSource(false, 1e9);
    ASSERT_TRUE(cw.has_value());
    EXPECT_NEAR(cw->frequencyHz, 1e9, 1.0);
}

TEST_F(XkdOutputSpectrumTest, ModulatorFaultsRaiseTheEvmAndRegrowthAddsShoulders)
{
    ASSERT_TRUE(generator.open());
    auto& bench = SimBench::instance();
    const struct
    {
        const char* fault;
        double value;
        bool ranged; // by the output's frequency, else on the unit throughout
        double evmAt3GHz;
        double shoulderAt3GHz; // dBc of a shoulder's band
    } cases[] = {
        {nullptr, 0.0, false, 1.0, -300.0},
        {"iqImbalance", 0.1, false, 4.5, -300.0},
        {"dcOffset", 1000.0, false, 4.5, -300.0},
        {"regrowth", -30.0, true, 1.0, -30.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "none");
        bench.clearFaults();
        if (c.fault && c.ranged)
            setBandFault(c.fault, c.value);
        else if (c.fault)
            bench.setFault(c.fault, xkd900Id(), c.value);
        for (const double hz : {3.0003e9, 1.0003e9}) {
            SCOPED_TRACE(hz);
            playWaveform(":/qpsk.bin", 16e6, hz);
            const auto source = playedSource(true, hz);
            ASSERT_TRUE(source.has_value());
            const bool holds = !c.ranged || hz > 2.575e9;
            if (holds && c.evmAt3GHz > 1.0)
                EXPECT_GT(source->modulation.evmPercent, c.evmAt3GHz);
            else
                EXPECT_DOUBLE_EQ(source->modulation.evmPercent, 1.0);
            // 1 MHz in the middle of the carrier and of its upper shoulder.
            const double carrier = bench.powerAt(kMeterPort, source->frequencyHz, 1e6);
            const double upper = bench.powerAt(kMeterPort, source->frequencyHz + 5e6, 1e6);
            if (holds && c.shoulderAt3GHz > -300.0) {
                EXPECT_EQ(source->modulation.shoulderDbc, c.shoulderAt3GHz);
                EXPECT_NEAR(upper - carrier, c.shoulderAt3GHz, 0.5);
            } else {
                EXPECT_LT(upper - carrier, -60.0);
            }
        }
    }
}

TEST_F(XkdOutputSpectrumTest, EveryOutputCarriesTheUnitsHarmonicsAndItsFaultsLines)
{
    struct Harmonics
    {
        double second;
        double third;
    };
    const struct
    {
        const char* what;
        nlohmann::json properties;
        const char* fault;
        Harmonics at3GHz;
        Harmonics at1GHz;
        double spurAt3GHz; // dBc 10 MHz above the tone; 0: none
    } cases[] = {
        {"default", nlohmann::json(), nullptr, {-45, -55}, {-45, -55}, 0.0},
        {"property",
         nlohmann::json{
             {"harmonics", {{{"order", 2}, {"dbc", -60}}, {{"order", 3}, {"dbc", -70}}}}},
         nullptr,
         {-60, -70},
         {-60, -70},
         0.0},
        {"harmonic fault", nlohmann::json(), "harmonic", {-20, -55}, {-45, -55}, 0.0},
        {"spur fault", nlohmann::json(), "spur", {-45, -55}, {-45, -55}, -20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        generator.close();
        loadXkd900Bench(c.properties);
        SimBench::instance().connect(kXkdPort, kMeterPort, 0.0);
        if (c.fault)
            setBandFault(c.fault, -20.0);
        ASSERT_TRUE(generator.open());
        for (const double hz : {3e9, 1e9}) {
            SCOPED_TRACE(hz);
            generator.outputOffsetTone(hz, 0.0, 0.02);
            const auto source = playedSource(false, hz + 1e6);
            ASSERT_TRUE(source.has_value());
            const Harmonics expected = hz > 2e9 ? c.at3GHz : c.at1GHz;
            ASSERT_EQ(source->harmonics.size(), 2u);
            EXPECT_EQ(source->harmonics[0].order, 2.0);
            EXPECT_EQ(source->harmonics[0].dbc, expected.second);
            EXPECT_EQ(source->harmonics[1].order, 3.0);
            EXPECT_EQ(source->harmonics[1].dbc, expected.third);
            const bool spur = c.spurAt3GHz != 0.0 && hz > 2e9;
            ASSERT_EQ(source->spurs.size(), spur ? 1u : 0u);
            if (!spur)
                continue;
            // The line 10 MHz above the tone, as the bench's ports see it.
            double toneDbm = -300.0;
            double spurDbm = -300.0;
            for (const vtsim::Tone& t : SimBench::instance().tonesAt(kMeterPort)) {
                if (t.sourceId != xkd900Id())
                    continue;
                if (std::fabs(t.frequencyHz - (hz + 1e6)) < 1e3)
                    toneDbm = t.levelDbm;
                if (std::fabs(t.frequencyHz - (hz + 11e6)) < 1e3)
                    spurDbm = t.levelDbm;
            }
            EXPECT_NEAR(spurDbm - toneDbm, c.spurAt3GHz, 0.01);
        }
    }
}
