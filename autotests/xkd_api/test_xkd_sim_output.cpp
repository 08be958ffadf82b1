// What a simulated generator puts on the bench for hand-built streams sent through the USB
// link: the carrier at the LO plus its offset, at the level the unit's own calibration image
// promises, shifted by the trim DAC; nothing with the RF off; play time at the stream clock.
#include "XkdUsbFixture.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace xkdtest;
using xkd::UsbLink;

std::string portOf(int serial)
{
    return serial == kXkd900 ? "xkdA" : "xkdB";
}

// The strongest line the unit puts out at its port, if any.
std::optional<vtsim::Tone> strongest(int serial)
{
    std::optional<vtsim::Tone> best;
    for (const vtsim::Tone& t : vtsim::SimBench::instance().tonesAt(portOf(serial))) {
        if (t.sourceId == vtsim::dutId("XKD", serial) && (!best || t.levelDbm > best->levelDbm))
            best = t;
    }
    return best;
}

// The image cells a test needs at one grid point (block 0).
struct Cells
{
    float level = 0.0f; // of the gain step
    float dcI = 0.0f;
    float dcQ = 0.0f;
    float iqGain = 1.0f;
};

template <class Image> Cells cellsOf(UsbLink& link, int point, int step)
{
    const std::size_t cell = std::size_t(point);
    Cells c;
    EXPECT_EQ(link.setSpiMode(true), xkdNoError);
    c.level = imageValue<float>(link, offsetof(Image, levelTable) +
                                          (cell * Image::gainSteps + std::size_t(step)) * 4);
    c.dcI = imageValue<float>(link, offsetof(Image, dcOffsetTable) + cell * 8);
    c.dcQ = imageValue<float>(link, offsetof(Image, dcOffsetTable) + cell * 8 + 4);
    c.iqGain = imageValue<float>(link, offsetof(Image, iqGainTable) +
                                           (cell * Image::offsetPoints + 16) * 4);
    EXPECT_EQ(link.setSpiMode(false), xkdNoError);
    return c;
}

TEST_F(XkdUsbTest, CarrierLandsOnFrequencyAtTheCalibratedLevel)
{
    const struct
    {
        int serial;
        double hz;
        int gain;
        int attenuator;
        int step;  // the gain step of gain and attenuator
        int point; // the grid point of the frequency
    } cases[] = {
        {kXkd900, 1e9, 2, 0, 2, 59},
        {kXkd900, 3e9, 1, 4, 17, 159},
        {kXkd80, 1e9, 2, 0, 2, 58},
        {kXkd80, 3e9, 0, 5, 29, 158},
    };
    for (const auto& c : cases) {
        UsbLink link;
        ASSERT_TRUE(link.openBySerial(c.serial));
        const bool xkd900 = c.serial == kXkd900;
        const Cells cells = xkd900 ? cellsOf<Xkd900CalData>(link, c.point, c.step)
                                   : cellsOf<Xkd80CalData>(link, c.point, c.step);
        link.setSampleClock(100e6);
        std::vector<uint32_t> words;
        appendTune(words, xkd900, frontEnd(c.hz, c.gain, c.attenuator));
        // The calibrated DC offsets ride on the samples, as the stream thread adds them.
        const double amplitude = 0.25;
        appendSamples(words, 40000, amplitude, 0.0, int(cells.dcI), int(cells.dcQ));
        play(link, words);
        ASSERT_FALSE(link.stickyError());

        const auto carrier = strongest(c.serial);
        ASSERT_TRUE(carrier.has_value()) << c.serial << " " << c.hz;
        EXPECT_NEAR(carrier->frequencyHz, c.hz, 1.0) << c.serial << " " << c.hz;
        const double expected = cells.level + 20.0 * std::log10(cells.iqGain * amplitude / 0.5);
        EXPECT_NEAR(carrier->levelDbm, expected, 0.1) << c.serial << " " << c.hz;
        EXPECT_EQ(unit(c.serial).attenuation, (2 - c.gain) * 11 + c.attenuator);
    }
}

TEST_F(XkdUsbTest, OffsetToneTrimWordAndRfOffShowOnTheBench)
{
    for (const int serial : {kXkd900, kXkd80}) {
        const bool xkd900 = serial == kXkd900;
        UsbLink link;
        ASSERT_TRUE(link.openBySerial(serial));
        link.setSampleClock(100e6); // a 50 MHz stream clock

        std::vector<uint32_t> words;
        appendTune(words, xkd900, frontEnd(1e9, 2, 0));
        appendSamples(words, 65536, 0.3, 1e6 / 50e6);
        play(link, words);
        auto line = strongest(serial);
        ASSERT_TRUE(line.has_value());
        EXPECT_NEAR(line->frequencyHz, 1.001e9, 1.0) << serial;

        // +1 ppm on the trim DAC moves every line by 1 ppm.
        words.clear();
        for (const uint32_t w : xkd::timebaseTrimWords(42654 + 4196))
            words.push_back(w);
        appendSamples(words, 65536, 0.3, 1e6 / 50e6);
        play(link, words);
        EXPECT_NEAR(unit(serial).trimPpm, 1.0, 1e-9);
        line = strongest(serial);
        ASSERT_TRUE(line.has_value());
        EXPECT_NEAR(line->frequencyHz, 1.001e9 * (1.0 + 1e-6), 1.0) << serial;

        words.clear();
        appendTune(words, xkd900, frontEnd(1e9, 2, 0, true));
        appendSamples(words, 1000, 0.3);
        play(link, words);
        EXPECT_FALSE(unit(serial).rfOn);
        EXPECT_FALSE(strongest(serial).has_value()) << serial;
        EXPECT_FALSE(vtsim::SimBench::instance().source(vtsim::dutId("XKD", serial)));
    }
}

TEST_F(XkdUsbTest, OutputGoesWithTheLastCloseAndWithABenchReset)
{
    UsbLink link;
    ASSERT_TRUE(link.openBySerial(kXkd900));
    std::vector<uint32_t> words;
    appendTune(words, true, frontEnd(2e9, 2, 0));
    appendSamples(words, 4096, 0.3);
    play(link, words);
    EXPECT_TRUE(strongest(kXkd900).has_value());
    link.close();
    EXPECT_FALSE(strongest(kXkd900).has_value());

    // With nothing more sent, the output goes three seconds after the last transfer ended.
    ASSERT_TRUE(link.openBySerial(kXkd900));
    play(link, words);
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    EXPECT_FALSE(strongest(kXkd900).has_value());
    link.close();

    ASSERT_TRUE(link.openBySerial(kXkd900));
    play(link, words);
    EXPECT_TRUE(strongest(kXkd900).has_value());
    vtsim::SimBench::instance().load(kBench);
    EXPECT_FALSE(strongest(kXkd900).has_value());
}

TEST_F(XkdUsbTest, PlayTimeFollowsTheStreamClock)
{
    UsbLink link;
    ASSERT_TRUE(link.openBySerial(kXkd80));
    const struct
    {
        double sampleClockHz;
        bool lowClock;
        double streamClockHz;
    } cases[] = {{100e6, false, 50e6}, {100e6, true, 100e6 / 3}, {80e6, false, 40e6}};
    for (const auto& c : cases) {
        link.setSampleClock(c.sampleClockHz);
        std::vector<uint32_t> words;
        appendTune(words, false, frontEnd(1e9, 2, 0, false, c.lowClock));
        appendSamples(words, 50000, 0.25);
        words.push_back(0x0100001Fu);         // idle, 256 sample-clock cycles
        words.push_back((91u << 16) | 0x09u); // wait, 100 cycles
        const double before = unit(kXkd80).playedSeconds;
        play(link, words);
        const vtsim::SimXkdSnapshot after = unit(kXkd80);
        EXPECT_NEAR(after.streamClockHz, c.streamClockHz, 1e-3);
        EXPECT_NEAR(after.playedSeconds - before, 50000 / c.streamClockHz + 356 / c.sampleClockHz,
                    1e-12)
            << c.sampleClockHz << " " << c.lowClock;
    }
}

TEST_F(XkdUsbTest, TrueErrorsTheImageDoesNotHoldShowAsLines)
{
    UsbLink link;
    ASSERT_TRUE(link.openBySerial(kXkd900));
    const Cells cells = cellsOf<Xkd900CalData>(link, 59, 2);
    link.setSampleClock(100e6);
    std::vector<uint32_t> words;
    appendTune(words, true, frontEnd(1e9, 2, 0));
    appendSamples(words, 65536, 0.3, 2e6 / 50e6, int(cells.dcI), int(cells.dcQ));
    // The stream keeps playing, as a repeated pattern would, so that the output stays on
    // however long each reading takes.
    auto lineAt = [&](double hz) {
        play(link, words);
        for (const vtsim::Tone& t : vtsim::SimBench::instance().tonesAt("xkdA")) {
            if (std::fabs(t.frequencyHz - hz) < 100.0)
                return std::optional<double>(t.levelDbm);
        }
        return std::optional<double>();
    };
    const auto carrier = lineAt(1.002e9);
    ASSERT_TRUE(carrier.has_value());
    // The calibrated offsets cancel the unit's DC: no line at the LO.
    EXPECT_FALSE(lineAt(1e9).has_value());
    vtsim::SimBench::instance().setFault("dcOffset", "XKD:20010001", 60);
    const auto feedthrough = lineAt(1e9);
    ASSERT_TRUE(feedthrough.has_value());
    EXPECT_NEAR(*feedthrough - *carrier, 20 * std::log10(std::hypot(60.0, 60.0) / 32768 / 0.3),
                0.5);
    // An I/Q phase error the image does not hold raises the image line.
    const auto image = lineAt(0.998e9);
    ASSERT_TRUE(image.has_value());
    vtsim::SimBench::instance().setFault("iqImbalance", "XKD", 0.05);
    const auto worse = lineAt(0.998e9);
    ASSERT_TRUE(worse.has_value());
    EXPECT_GT(*worse, *image + 10.0);
    // A gain error of the unit moves every line; a timebase error shifts them.
    vtsim::SimBench::instance().setFault("gainError", "XKD", 1.5);
    EXPECT_NEAR(*lineAt(1.002e9) - *carrier, 1.5, 0.01);
    vtsim::SimBench::instance().setFault("timebaseError", "XKD:20010001", 2.0);
    EXPECT_FALSE(lineAt(1.002e9).has_value());
    EXPECT_TRUE(lineAt(1.002e9 * (1.0 + 2e-6)).has_value());
}

TEST_F(XkdUsbTest, StreamingAndReadingTheBenchOnTwoThreads)
{
    UsbLink link;
    ASSERT_TRUE(link.openBySerial(kXkd900));
    link.setSampleClock(100e6);
    std::vector<uint32_t> words;
    appendTune(words, true, frontEnd(1e9, 2, 0));
    appendSamples(words, 20000, 0.3, 0.01);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            vtsim::SimBench::instance().tonesAt("xkdA");
            vtsim::SimBench::instance().xkdUnit(kXkd900);
            (void)link.stickyError();
        }
    });
    for (int round = 0; round < 40; ++round) {
        link.sendWords(words.data(), int(words.size()));
        if (round % 8 == 7)
            link.drain();
    }
    link.drain();
    done = true;
    reader.join();
    EXPECT_FALSE(link.stickyError());
    EXPECT_EQ(unit(kXkd900).transfers, 40);
}

} // namespace
