// The XKD80A/XKD900A wrapper over xkd_api and the default bench's simulated XKD900A: open and
// release, the due-date check of the generator serving as lab equipment, the samples it plays
// and what the bench then sees, and the timebase trim stored in flash.
#include "BenchFile.h"
#include "BenchPowerMeter.h"
#include "DueDateCases.h"
#include "Wait.h"
#include "ScriptedPrompts.h"
#include "SimBench.h"
#include "core/AppSettings.h"
#include "instruments/dut/XKDDevice.h"
#include "instruments/lab/QDateDialog.h"
#include "vt_os.h"

#include "xkd_api.h"

#include <QCalendarWidget>
#include <gtest/gtest.h>
#include <visa.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <optional>
#include <vector>

using vtsim::SimBench;

namespace {

constexpr int kSerial = 90080027; // the default bench's XKD900A
const QString kSerialText = QStringLiteral("90080027");
constexpr double kPi = 3.14159265358979323846;

std::string unitId()
{
    return vtsim::dutId("XKD", kSerial);
}

vtsim::SimXkdSnapshot unit()
{
    const auto s = SimBench::instance().xkdUnit(kSerial);
    return s ? *s : vtsim::SimXkdSnapshot{};
}

// Whether xkd_api offers the generator: opens and releases it at once.
bool libraryOffersTheGenerator()
{
    int h = -1;
    if (xkdOpenDevice(&h) != xkdNoError)
        return false;
    xkdCloseDevice(h);
    return true;
}

// Waits (real time) until done says so; see pollUntil. The predicates here read the simulated
// unit's history, so they are checked less often.
bool waitFor(const std::function<bool()>& done, double limitS = 20.0)
{
    return pollUntil(done, limitS, 50);
}

// The DFT bin k of a block of samples.
std::complex<double> bin(const std::vector<std::complex<float>>& s, int k)
{
    std::complex<double> sum;
    const double n = double(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        sum += std::complex<double>(s[i]) * std::polar(1.0, -2 * kPi * k * double(i) / n);
    return sum;
}

// The shipped bench with its XKD900A alone: the rack's XKD80A put away, so that the library
// has one generator to offer.
void loadOneGeneratorBench()
{
    nlohmann::json doc = nlohmann::json::parse(vtsim::BenchFile::builtInText());
    doc["duts"]["XKD"] = nlohmann::json::array({doc["duts"]["XKD"][0]});
    SimBench::instance().load(doc.dump());
}

class XkdDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scale = vtos::timeScale();
        vtos::setTimeScale(0.0);
        loadOneGeneratorBench();
        DueDateSettings().clear();
    }
    void TearDown() override
    {
        vtos::setTimeScale(0.0);
        for (int h = 0; h < 8; ++h)
            xkdCloseDevice(h);
        SimBench::instance().reset();
        vtos::setTimeScale(scale);
    }

    ScriptedPrompts prompts;
    double scale = 1.0;
};

} // namespace

TEST_F(XkdDeviceTest, OpenReadsTheIdentityAndEveryReleaseLetsTheGeneratorOpenAgain)
{
    const struct
    {
        const char* what;
        std::function<void(std::optional<XKDDevice>&)> release;
    } releases[] = {
        {"close", [](std::optional<XKDDevice>& d) { d->close(); }},
        {"destructor", [](std::optional<XKDDevice>& d) { d.reset(); }},
    };
    for (const auto& r : releases) {
        SCOPED_TRACE(r.what);
        prompts.clear();
        std::optional<XKDDevice> generator(std::in_place);
        EXPECT_EQ(generator->modelName(), "No Device Attached");
        ASSERT_TRUE(generator->open());
        EXPECT_TRUE(generator->isConnected());
        EXPECT_EQ(generator->serialNumber(), kSerial);
        EXPECT_EQ(generator->deviceType(), 1);
        EXPECT_EQ(generator->modelName(), "XKD900A");
        EXPECT_EQ(generator->firmwareVersion(), unit().firmware);
        EXPECT_GT(generator->firmwareVersion(), 0);

        // While the wrapper holds it, no second open finds it.
        XKDDevice second;
        EXPECT_FALSE(second.open());
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().title, "XKD80A Error");
        EXPECT_EQ(prompts.last().text, "Cannot connect XKD80A");
        EXPECT_FALSE(second.isOpen());

        r.release(generator);
        if (generator) {
            EXPECT_FALSE(generator->isOpen());
            EXPECT_EQ(generator->serialNumber(), -1);
        }
        ASSERT_TRUE(second.open());
        EXPECT_EQ(second.serialNumber(), kSerial);
        second.close();
    }
}

TEST_F(XkdDeviceTest, ConnectAsEquipmentChecksTheDueDateAndARefusalReleasesTheGenerator)
{
    for (const DueDateCase& c : dueDateCases()) {
        SCOPED_TRACE(c.what);
        QString dialogTitle;
        prepareDueDateCase(c, kSerialText, prompts, dialogTitle);
        XKDDevice generator;
        generator.setUsedAsSignalGenerator(true);
        EXPECT_EQ(generator.connectAsEquipment(), c.connects);
        EXPECT_EQ(generator.isOpen(), c.connects);
        EXPECT_EQ(generator.calDueDate(), c.result);
        // Held by the wrapper when connected, else given back to the library.
        EXPECT_EQ(libraryOffersTheGenerator(), !c.connects);
        expectDueDateOutcome(c, kSerialText, QStringLiteral("XKD80A"), prompts, dialogTitle);
        if (c.connects) {
            EXPECT_EQ(generator.serialNumber(), kSerial);
        }
    }

    // No generator at all: false without a box.
    SimBench::instance().setFault("missing", "XKD");
    prompts.clear();
    XKDDevice generator;
    EXPECT_FALSE(generator.connectAsEquipment());
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(XkdDeviceTest, MultiToneHasFullScaleOneAndEnergyOnlyInItsTones)
{
    for (const bool four : {true, false}) {
        SCOPED_TRACE(four ? "four tones" : "eight tones");
        const int tones = four ? 4 : 8;
        const std::vector<std::complex<float>> s = XKDDevice::makeMultiTone(four);
        ASSERT_EQ(s.size(), 20u);
        float largest = 0;
        for (const auto& x : s)
            largest = std::max({largest, std::fabs(x.real()), std::fabs(x.imag())});
        EXPECT_EQ(largest, 1.0f);
        // Bins 1..N carry equal tones (k x 2.5 MHz at 50e6 samples/s); every other bin is empty.
        const double toneAmplitude = std::abs(bin(s, 1));
        EXPECT_GT(toneAmplitude, 1.0);
        for (int k = 0; k < 20; ++k) {
            SCOPED_TRACE(k);
            if (k >= 1 && k <= tones)
                EXPECT_NEAR(std::abs(bin(s, k)), toneAmplitude, 1e-5 * toneAmplitude);
            else
                EXPECT_LT(std::abs(bin(s, k)), 1e-5 * toneAmplitude);
        }
    }
}

TEST_F(XkdDeviceTest, OffsetToneOfRatioTwoHundredthsIsOneWholeCyclePerFiftySamples)
{
    const std::vector<std::complex<float>> s = XKDDevice::offsetTone(0.02);
    ASSERT_EQ(s.size(), 50u);
    // Every step turns by 2 pi / 50, also the one from the last sample back to the first, so the
    // repeated pattern is one unbroken tone.
    const std::complex<double> step = std::polar(1.0, 2 * kPi / 50);
    for (std::size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i);
        const std::complex<double> from(s[i]);
        const std::complex<double> to(s[(i + 1) % s.size()]);
        EXPECT_NEAR(std::abs(from), 1.0, 1e-6);
        EXPECT_NEAR(std::abs(to - from * step), 0.0, 1e-6);
    }
}

TEST_F(XkdDeviceTest, TheBenchSeesWhatTheWrapperPlays)
{
    auto& bench = SimBench::instance();
    const double loss = 1.5;
    bench.connect("xkd", "powMet", loss); // the default bench's XKD port
    XKDDevice generator;
    ASSERT_TRUE(generator.open());
    const struct
    {
        const char* what;
        std::function<void()> play;
        std::vector<double> offsetsHz; // of the lines from 1 GHz
    } cases[] = {
        {"CW", [&] { generator.outputCw(1e9, -10); }, {0}},
        {"offset tone", [&] { generator.outputOffsetTone(1e9, -10, 0.02); }, {1e6}},
        {"four tones",
         [&] { generator.outputMultiTone(1e9, -10, true); },
         {2.5e6, 5e6, 7.5e6, 10e6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.play();
        // The lines within 20 dB of the strongest, once the unit plays the new samples.
        std::vector<double> lines;
        const auto shown = [&] {
            lines.clear();
            const std::optional<vtsim::Source> source = bench.source(unitId());
            if (!source)
                return false;
            lines.push_back(source->frequencyHz - 1e9);
            for (const auto& t : source->tones) {
                if (t.dbc > -20)
                    lines.push_back(source->frequencyHz - 1e9 + t.offsetHz);
            }
            std::sort(lines.begin(), lines.end());
            if (lines.size() != c.offsetsHz.size())
                return false;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (std::fabs(lines[i] - c.offsetsHz[i]) > 1e3)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(waitFor(shown)) << ::testing::PrintToString(lines);
    }
    generator.outputCw(1e9, -10);
    // The bench sees the output for a quarter of a second after the unit played its last
    // transfer. Played at once, a buffer must follow within that time, which the sanitizer
    // builds' slow processing misses: there the unit now plays 100 times slower than real time,
    // so that the host keeps ahead of it while the meter reads. Only transfers begun from now
    // on play slowly: the meter reads once the unit holds several of them.
    if (testSlowdown() > 1) {
        vtos::setTimeScale(10.0 * testSlowdown());
        const long long before = unit().transfers;
        ASSERT_TRUE(waitFor([&] { return unit().transfers >= before + 8; }));
    }
    ASSERT_TRUE(waitFor([&] { return bench.source(unitId()).has_value(); }));
    EXPECT_NEAR(benchPowerMeterDbm(), -10.0 - loss, 0.2);
    // Closing ends the output.
    generator.close();
    EXPECT_TRUE(waitFor([&] { return !bench.source(unitId()).has_value(); }));
}

TEST_F(XkdDeviceTest, AStoredTrimIsTheGeneratorsStartUpValue)
{
    const struct
    {
        const char* what;
        bool store;
    } cases[] = {{"stored", true}, {"not stored", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadOneGeneratorBench();
        uint16_t startWord = 0;
        uint16_t trimmedWord = 0;
        {
            XKDDevice generator;
            ASSERT_TRUE(generator.open());
            startWord = unit().trimDacWord;
            const double startPpm = unit().trimPpm;
            // Two moves add up: 0.75 ppm faster than the start-up trim.
            generator.adjustTimebaseOffset(0.5);
            generator.adjustTimebaseOffset(0.25);
            EXPECT_NEAR(unit().trimPpm - startPpm, 0.75, 0.01);
            trimmedWord = unit().trimDacWord;
            if (c.store)
                generator.storeTimebaseDac();
        }
        XKDDevice reopened;
        ASSERT_TRUE(reopened.open());
        EXPECT_EQ(unit().trimDacWord, c.store ? trimmedWord : startWord);
    }
}
