// The pieces under the exports: the auto pattern on a device object, the boot image's checksum
// and serial patch, and the timebase trim word.
#include "BootImages.h"
#include "Fx3Image.h"
#include "PatternSlot.h"
#include "TimebaseTrim.h"
#include "XkdGenerator.h"
#include "XkdUsbFixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace xkdtest;
using xkd::Fx3Image;
using xkd::PatternSlot;
using xkd::XkdGenerator;

// Calls done at least once, then polls it every 2 ms. Returns false once 20 seconds pass without
// it holding.
bool waitUntil(const std::function<bool()>& done)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class XkdPatternTest : public XkdUsbTest
{
protected:
    // Sample words the simulated kXkd900 has played so far, used to see that playback advanced.
    long long played() { return unit(kXkd900).words.sampleWords; }
};

TEST_F(XkdPatternTest, ShortPatternsAreDoubledToTenMilliseconds)
{
    const struct
    {
        double rate;
        int count; // 0: the carrier
        std::size_t length;
    } cases[] = {{50e6, 20, 655360}, {25e6, 0, 262144}, {50e6, 600000, 600000}, {12500, 3, 192}};
    for (const auto& c : cases) {
        XkdGenerator g;
        ASSERT_TRUE(g.open(kXkd900));
        ASSERT_EQ(g.setSampleRate(c.rate, false), xkdNoError);
        PatternSlot p;
        // Stopping a slot that never started reports xkdWaveformInactive.
        EXPECT_EQ(p.stop(g), xkdWaveformInactive);
        if (c.count == 0) {
            p.setCarrier();
        } else {
            std::vector<float> iq(2 * std::size_t(c.count), 0.25f);
            p.setSamples(iq.data(), c.count);
        }
        const long long before = played();
        ASSERT_EQ(p.start(g), xkdNoError);
        EXPECT_TRUE(p.active());
        // A second start while the slot is active is refused with xkdPatternActive.
        EXPECT_EQ(p.start(g), xkdPatternActive);
        EXPECT_TRUE(waitUntil([&] { return played() > before + 1000; }));
        EXPECT_EQ(p.stop(g), xkdNoError) << c.rate;
        EXPECT_FALSE(p.active());
        EXPECT_EQ(p.sampleCount(), c.length) << c.rate << " " << c.count;
        EXPECT_TRUE(g.isIdle()); // the stop aborted the stream
    }
}

TEST_F(XkdPatternTest, StopReturnsTheStatusOfTheLastSubmission)
{
    XkdGenerator g;
    ASSERT_TRUE(g.open(kXkd900));
    PatternSlot p;
    p.setCarrier();
    ASSERT_EQ(p.start(g), xkdNoError);
    vtsim::SimBench::instance().setFault("shortTransfer", vtsim::dutId("XKD", kXkd900), 4);
    // Waits for the injected fault to set the link's sticky error before stopping.
    ASSERT_TRUE(waitUntil([&] { return g.link().stickyError(); }));
    EXPECT_TRUE(p.active()); // until stopped
    EXPECT_EQ(p.stop(g), xkdUsbTransferError);
    // A start on a failed link returns at once: no acknowledge can come.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p.start(g), xkdNoError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_TRUE(p.active());
    p.stop(g);
}

TEST(Fx3ImageTest, ChecksumWalksTheSectionsWithinTheImage)
{
    // A boot image with two sections of 64 and 128 data words.
    const std::vector<uint8_t> good = bootImage({dataWords(64, 1), dataWords(128, 2)});
    EXPECT_TRUE(Fx3Image(good).checksum(true));
    // Every shorter image fails, and none is read past its end.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(Fx3Image({good.begin(), good.begin() + long(n)}).checksum(true)) << n;
    const struct
    {
        const char* name;
        std::size_t at;
        uint8_t value;
    } faults[] = {{"header", 1, 'X'},
                  {"checksum", good.size() - 1, 0x01},
                  {"data", 20, 0x77},
                  {"length", 7, 0x7F}};
    for (const auto& f : faults) {
        std::vector<uint8_t> bad = good;
        bad[f.at] ^= f.value;
        EXPECT_FALSE(Fx3Image(bad).checksum(true)) << f.name;
    }
    // Without verify the sum is stored.
    std::vector<uint8_t> stale = good;
    // The last four bytes hold the checksum, so this damages only the stored sum. checksum(false)
    // recomputes it and writes it back, which restores the good bytes.
    stale[good.size() - 2] ^= 0x55;
    Fx3Image image(stale);
    EXPECT_TRUE(image.checksum(false));
    EXPECT_EQ(image.bytes(), good);
}

TEST(Fx3ImageTest, SerialGoesIntoThePlaceholder)
{
    std::vector<uint8_t> data = dataWords(1024, 3);
    putPlaceholder(data, 100);
    const std::vector<uint8_t> original = bootImage({data});
    Fx3Image image(original);
    ASSERT_TRUE(image.patchSerial(20030001));
    EXPECT_TRUE(image.checksum(true));
    const char* digits = "20030001";
    // The serial's eight digits go into every other byte of the 16 bytes starting here. For
    // example, byte at+2 gets digits[1], '0'; the odd bytes in between keep their values.
    const std::size_t at = 12 + 100; // header, length and address before the data
    for (std::size_t k = 0; k < original.size(); ++k) {
        const bool digit = k >= at && k < at + 16 && (k - at) % 2 == 0;
        // The checksum bytes are skipped because the patch rewrites them; checksum(true) above
        // already confirmed the new sum.
        const bool checksum = k + 4 >= original.size();
        if (digit) {
            EXPECT_EQ(image.bytes()[k], uint8_t(digits[(k - at) / 2])) << k;
        } else if (!checksum) {
            EXPECT_EQ(image.bytes()[k], original[k]) << k;
        }
    }

    // Nothing changes without a placeholder, with a serial of another length, with a bad
    // checksum, or with the placeholder beyond the first 256 KB.
    std::vector<uint8_t> far = dataWords(270000, 4);
    putPlaceholder(far, 262144);
    std::vector<uint8_t> badSum = original;
    badSum.back() ^= 1;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int serial;
    } refused[] = {{"no placeholder", bootImage({dataWords(1024, 3)}), 20030001},
                   {"seven digits", original, 2003000},
                   {"negative", original, -2003000},
                   {"bad checksum", badSum, 20030001},
                   {"beyond 256 KB", bootImage({far}), 20030001},
                   {"too short", {'C', 'Y', '1', 0, '1'}, 20030001}};
    // Each refusal returns false and leaves the bytes untouched.
    for (const auto& r : refused) {
        Fx3Image i(r.bytes);
        EXPECT_FALSE(i.patchSerial(r.serial)) << r.name;
        EXPECT_EQ(i.bytes(), r.bytes) << r.name;
    }
}

TEST(Fx3ImageTest, FilesAreReadWholeAndOnlyWhenTheyFit)
{
    const std::string folder = vtos::programDataFolder() + "/fx3read";
    std::filesystem::create_directories(folder);
    const std::string small = folder + "/small.img";
    std::ofstream(small, std::ios::binary).write("abcdef", 6);
    const std::string large = folder + "/large.img";
    std::ofstream(large, std::ios::binary) << std::string(Fx3Image::flashBytes + 1, 'x');
    // Set to true beforehand so the first call shows that it clears the flag.
    bool tooLarge = true;
    EXPECT_EQ(Fx3Image::readFileBytes(small.c_str(), Fx3Image::flashBytes, &tooLarge),
              std::vector<uint8_t>({'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_FALSE(tooLarge);
    // A file one byte larger than flashBytes gives no bytes and sets tooLarge.
    EXPECT_TRUE(Fx3Image::readFileBytes(large.c_str(), Fx3Image::flashBytes, &tooLarge).empty());
    EXPECT_TRUE(tooLarge);
    // A directory, a missing file and a null path each give an empty result.
    EXPECT_TRUE(Fx3Image::readFileBytes(folder.c_str(), Fx3Image::flashBytes).empty());
    EXPECT_TRUE(Fx3Image::readFileBytes((folder + "/none").c_str(), Fx3Image::flashBytes).empty());
    EXPECT_TRUE(Fx3Image::readFileBytes(nullptr, Fx3Image::flashBytes).empty());
}

TEST(TimebaseTrimTest, OffsetsBecomeWordsFromTheCalibratedOne)
{
    const struct
    {
        uint16_t calibrated;
        int steps;
        double ppm;
        uint16_t word;
        bool clamped;
    } cases[] = {{42654, 4196, 1.0, 46850, false},  {46850, 4196, 0.5, 48948, false},
                 {42654, 4196, -0.1, 42235, false}, {42654, -4196, 1.0, 38458, false},
                 {1000, 4196, -2.0, 0, true},       {65000, 4196, 2.0, 65535, true}};
    for (const auto& c : cases) {
        const xkd::TrimWord t = xkd::trimWordForOffset(c.calibrated, c.steps, c.ppm);
        EXPECT_EQ(t.word, c.word) << c.calibrated << " " << c.ppm;
        EXPECT_EQ(t.clamped, c.clamped) << c.calibrated << " " << c.ppm;
    }
}

} // namespace
