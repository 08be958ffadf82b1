// The calibration station's services through the exports, on the simulated units' flash: sectors,
// the USB controller's firmware, the calibration image, the boot loader, the timebase DAC and its
// history, and flash requests while the unit streams.
#include "BootImages.h"
#include "XkdApiFixture.h"

#include <SimXkdTruth.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace xkdapitest;
using xkdtest::bootImage;
using xkdtest::dataWords;
using xkdtest::putPlaceholder;
using Page = std::vector<uint8_t>;

// Byte offset of each record's DAC history. The image starts at flash page 512, so offset / 1024 +
// 512 is the history's page.
constexpr std::size_t kHistory80 = offsetof(Xkd80CalData, dacHistory);
constexpr std::size_t kHistory900 = offsetof(Xkd900CalData, dacHistory);

// A flash page read through the exports, flash access mode on around it.
Page readPage(int h, int page)
{
    // One 1024-byte flash page.
    Page bytes(1024);
    // Each mode change and the read must return no error; a failure is reported but the bytes are
    // returned anyway.
    EXPECT_EQ(xkdMemSetSpiMode(h, true), xkdNoError);
    EXPECT_EQ(xkdMemReadFlashPage(h, page, bytes.data()), xkdNoError);
    EXPECT_EQ(xkdMemSetSpiMode(h, false), xkdNoError);
    return bytes;
}

// A little-endian 16-bit word at a byte offset of a page.
uint16_t wordAt(const Page& page, std::size_t at)
{
    return uint16_t(page[at] | page[at + 1] << 8);
}

// Erased flash reads 0xFF in every byte.
bool allErased(const Page& page)
{
    return std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0xFF; });
}

// Counts journaled requests whose code, in bits 16 and up, matches. Journaling must be on, or the
// count is 0.
int requestCount(int serial, uint8_t code)
{
    int n = 0;
    for (const auto& e : simUnit(serial)->journal())
        n += e.kind == vtsim::SimXkdEvent::Request && (e.value >> 16) == code ? 1 : 0;
    return n;
}

// Creates the fx3 folder under the program-data folder if needed and overwrites any file of the
// same name; the returned path is what the export is given.
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string folder = vtos::programDataFolder() + "/fx3";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The first bytes of the firmware area.
std::vector<uint8_t> firmwareBytes(int h, std::size_t size)
{
    // Reads whole pages from page 0 until enough bytes are gathered, then cuts to size; e.g. 2048
    // bytes takes pages 0 and 1.
    std::vector<uint8_t> out;
    for (int p = 0; out.size() < size; ++p) {
        const Page page = readPage(h, p);
        out.insert(out.end(), page.begin(), page.end());
    }
    out.resize(size);
    return out;
}

// Clearing sector 2 must erase pages 512 to 767 and leave the pages around it untouched.
TEST_F(XkdApiTest, ClearFlashPageErasesOneSector)
{
    const int h = openUnit(kUnit80);
    // Pages 768 and 0 lie outside the sector; they are saved so they can be compared afterwards.
    const Page page768 = readPage(h, 768);
    const Page page0 = readPage(h, 0);
    // The sector has to hold data before the clear, or the erased check below would prove nothing.
    ASSERT_FALSE(allErased(readPage(h, 512)));
    simUnit(kUnit80)->setJournal(true);
    ASSERT_EQ(xkdMemSetSpiMode(h, true), xkdNoError);
    EXPECT_EQ(xkdMemClearFlashPage(h, 2), xkdNoError);
    const auto events = simUnit(kUnit80)->journal();
    // One sector erase takes one request, and its low 16 bits carry the sector's first page, 512
    // (2 times 256 pages).
    EXPECT_EQ(requestCount(kUnit80, 0xC4), 1);
    for (const auto& e : events) {
        if (e.kind == vtsim::SimXkdEvent::Request && (e.value >> 16) == 0xC4) {
            EXPECT_EQ(e.value & 0xFFFF, 512u);
        }
    }
    // The first, a middle and the last page of the sector.
    for (const int p : {512, 600, 767})
        EXPECT_TRUE(allErased(readPage(h, p))) << p;
    EXPECT_EQ(readPage(h, 768), page768);
    EXPECT_EQ(readPage(h, 0), page0);
    bool has = false;
    EXPECT_EQ(xkdMemHasAdjustments(h, has), xkdNoError);
    EXPECT_TRUE(has); // the other sectors still hold the image
}

TEST_F(XkdApiTest, FirmwareIsWrittenPatchedAndVerified)
{
    const int h = openUnit(kUnit900);
    bool has = false;
    ASSERT_EQ(xkdMemHasFX3(h, has), xkdNoError);
    EXPECT_TRUE(has); // as the unit left the factory

    // A missing file: nothing written.
    simUnit(kUnit900)->setJournal(true);
    // A file that cannot be opened gives xkdFileIoError before any page is written; 0xC2 is the
    // code counted once per page written.
    EXPECT_EQ(xkdMemWriteFX3(h, "/nonexistent/fx3.img", kUnit900), xkdFileIoError);
    EXPECT_EQ(requestCount(kUnit900, 0xC2), 0);

    // A 100-byte file: all 512 pages, zero beyond the file.
    ASSERT_EQ(xkdMemClearFX3(h), xkdNoError);
    ASSERT_EQ(xkdMemHasFX3(h, has), xkdNoError);
    EXPECT_FALSE(has);
    // Each byte is k * 7, so a byte at the wrong position shows up in the comparison.
    std::vector<uint8_t> small(100);
    for (std::size_t k = 0; k < small.size(); ++k)
        small[k] = uint8_t(k * 7);
    simUnit(kUnit900)->setJournal(true);
    EXPECT_EQ(xkdMemWriteFX3(h, writeFile("small.img", small).c_str(), kUnit900), xkdNoError);
    // All 512 pages of the firmware area are written, however short the file.
    EXPECT_EQ(requestCount(kUnit900, 0xC2), 512);
    std::vector<uint8_t> want = small;
    // Past the 100 bytes of the file, the pages hold zeros, not the erased 0xFF.
    want.resize(2048, 0);
    EXPECT_EQ(firmwareBytes(h, 2048), want);
    EXPECT_EQ(readPage(h, 511), Page(1024, 0));
    ASSERT_EQ(xkdMemHasFX3(h, has), xkdNoError);
    EXPECT_TRUE(has);

    // A boot image without the placeholder goes in unpatched.
    const std::vector<uint8_t> data = dataWords(4096, 5);
    const std::vector<uint8_t> plain = bootImage({data});
    ASSERT_EQ(xkdMemClearFX3(h), xkdNoError);
    EXPECT_EQ(xkdMemWriteFX3(h, writeFile("plain.img", plain).c_str(), kUnit900), xkdNoError);
    EXPECT_EQ(firmwareBytes(h, plain.size()), plain);

    // With the placeholder: the serial's digits go in, and the checksum still holds.
    std::vector<uint8_t> withPlaceholder = data;
    // The placeholder is placed at byte 200 of the data.
    putPlaceholder(withPlaceholder, 200);
    const std::vector<uint8_t> image = bootImage({withPlaceholder});
    ASSERT_EQ(xkdMemClearFX3(h), xkdNoError);
    EXPECT_EQ(xkdMemWriteFX3(h, writeFile("serial.img", image).c_str(), kUnit900), xkdNoError);
    const std::vector<uint8_t> written = firmwareBytes(h, image.size());
    // The unit's own checksum rule must still accept the image after the serial was put in.
    EXPECT_TRUE(vtsim::SimXkdTruth::firmwareChecksumValid(written.data(), written.size()));
    const std::string digits = std::to_string(kUnit900);
    // Each of the eight digits of the serial lands on every second byte, starting at the
    // placeholder's position in the written image.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(written[4 + 8 + 200 + 2 * std::size_t(c)], uint8_t(digits[std::size_t(c)]));

    // A unit whose programmed bits stick: the read-back differs.
    vtsim::SimBench::instance().setFault("stuckBits", unitId(kUnit900));
    ASSERT_EQ(xkdMemClearFX3(h), xkdNoError);
    EXPECT_EQ(xkdMemWriteFX3(h, writeFile("small.img", small).c_str(), kUnit900), xkdMemoryError);
}

// Checks that the flash image equals the record, that clearing it leaves all bytes 0xFF, and that
// writing the record back restores it, with xkdMemHasAdjustments following each step.
template <class Image> void roundTrip(int serial)
{
    const int h = openUnit(serial);
    // Held on the heap through unique_ptr; memcmp compares the two records byte for byte.
    auto record = std::make_unique<Image>();
    auto read = std::make_unique<Image>();
    ASSERT_EQ(xkdGetCalData(h, *record), xkdNoError);
    bool has = false;
    ASSERT_EQ(xkdMemHasAdjustments(h, has), xkdNoError);
    EXPECT_TRUE(has) << serial;
    ASSERT_EQ(xkdMemReadAdjustments(h, *read), xkdNoError);
    EXPECT_EQ(std::memcmp(read.get(), record.get(), sizeof(Image)), 0) << serial;

    ASSERT_EQ(xkdMemClearAdjustments(h), xkdNoError);
    ASSERT_EQ(xkdMemHasAdjustments(h, has), xkdNoError);
    EXPECT_FALSE(has) << serial;
    ASSERT_EQ(xkdMemReadAdjustments(h, *read), xkdNoError);
    const auto* bytes = reinterpret_cast<const uint8_t*>(read.get());
    // Reading a cleared image gives every byte as 0xFF.
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(Image), [](uint8_t b) { return b == 0xFF; }));

    ASSERT_EQ(xkdMemWriteAdjustments(h, *record), xkdNoError);
    ASSERT_EQ(xkdMemHasAdjustments(h, has), xkdNoError);
    EXPECT_TRUE(has) << serial;
    ASSERT_EQ(xkdMemReadAdjustments(h, *read), xkdNoError);
    EXPECT_EQ(std::memcmp(read.get(), record.get(), sizeof(Image)), 0) << serial;
    // Closing frees the slot before the next family's round trip.
    EXPECT_EQ(xkdCloseDevice(h), xkdNoError);
}

TEST_F(XkdApiTest, AdjustmentsRoundTripForBothRecords)
{
    roundTrip<Xkd80CalData>(kUnit80);
    roundTrip<Xkd900CalData>(kUnit900);
}

class XkdApiBootLoaderTest : public XkdApiTest
{
protected:
    // A single unit whose controller runs its boot loader, so it cannot be opened as a generator
    // yet.
    const char* benchText() const override
    {
        return R"json({ "duts": { "XKD": [
          { "serial": 20050001, "type": 1, "firmware": "1030", "port": "b",
            "properties": { "bootLoader": true } } ] } })json";
    }
};

TEST_F(XkdApiBootLoaderTest, BootStrapLoadsTheControllerRunningItsBootLoader)
{
    const std::vector<uint8_t> firmware = vtsim::SimXkdTruth::firmwareImage(20050001);
    std::vector<uint8_t> corrupt = firmware;
    // Flips one bit of byte 20, so the image no longer checks out.
    corrupt[20] ^= 0x40;
    int handle = -1;
    // Not a generator yet: not listed, not opened.
    EXPECT_EQ(xkdOpenDeviceBySerial(&handle, 20050001), xkdUnableToOpenDevice);
    // ok is set to true before each failing call, so false proves the call wrote it. The status
    // stays xkdNoError throughout: failure shows only in ok.
    bool ok = true;
    EXPECT_EQ(xkdBootStrapDevice("/nonexistent/fw.img", ok), xkdNoError);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(xkdBootStrapDevice(nullptr, ok), xkdNoError);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(xkdBootStrapDevice(writeFile("corrupt.img", corrupt).c_str(), ok), xkdNoError);
    EXPECT_FALSE(ok);
    const std::string path = writeFile("fw.img", firmware);
    EXPECT_EQ(xkdBootStrapDevice(path.c_str(), ok), xkdNoError);
    EXPECT_TRUE(ok);
    // It runs as a generator now; no other controller runs its boot loader.
    EXPECT_EQ(xkdOpenDeviceBySerial(&handle, 20050001), xkdNoError);
    // The loaded unit no longer runs its boot loader, so a second bootstrap finds no unit to load.
    EXPECT_EQ(xkdBootStrapDevice(path.c_str(), ok), xkdNoError);
    EXPECT_FALSE(ok);
}

TEST_F(XkdApiTest, BootStrapWithoutABootLoaderFindsNone)
{
    // A valid image, but no unit on this bench runs its boot loader, so ok comes back false.
    const std::string path = writeFile("fw.img", vtsim::SimXkdTruth::firmwareImage(kUnit900));
    bool ok = true;
    EXPECT_EQ(xkdBootStrapDevice(path.c_str(), ok), xkdNoError);
    EXPECT_FALSE(ok);
}

TEST_F(XkdApiTest, FlashRequestsWaitForTheStreamAndAreRefusedWhileAPatternPlays)
{
    const int h = openUnit(kUnit900);
    // Streamed I/Q still in flight: the request goes once the stream has drained.
    const std::vector<float> iq = toneIq(400000, 0.01);
    // 400000 samples are still in flight when the flash requests are made.
    ASSERT_EQ(xkdSubmitIQ(h, iq.data(), 400000), xkdNoError);
    EXPECT_EQ(xkdMemSetSpiMode(h, true), xkdNoError);
    Page page(1024);
    EXPECT_EQ(xkdMemReadFlashPage(h, 512, page.data()), xkdNoError);
    EXPECT_EQ(xkdMemSetSpiMode(h, false), xkdNoError);
    EXPECT_EQ(xkdGetUSBStatus(h), xkdNoError);

    // At real time, the CW pattern keeps streaming while the refusals are checked.
    vtos::setTimeScale(1.0);
    ASSERT_EQ(xkdOutputCW(h), xkdNoError);
    // Journaling starts after xkdOutputCW, so its own requests are not counted.
    simUnit(kUnit900)->setJournal(true);
    auto image = std::make_unique<Xkd900CalData>();
    bool has = false;
    const std::function<int()> calls[] = {
        [&] { return xkdMemSetSpiMode(h, true); },
        [&] { return xkdMemReadFlashPage(h, 512, page.data()); },
        [&] { return xkdMemWriteFlashPage(h, 4000, page.data()); },
        [&] { return xkdMemClearFlashPage(h, 30); },
        [&] { return xkdMemReadAdjustments(h, *image); },
        [&] { return xkdMemWriteAdjustments(h, *image); },
        [&] { return xkdMemClearAdjustments(h); },
        [&] { return xkdMemHasAdjustments(h, has); },
        [&] { return xkdMemWriteFX3(h, "/nonexistent/fx3.img", kUnit900); },
        [&] { return xkdMemClearFX3(h); },
        [&] { return xkdMemHasFX3(h, has); },
        [&] { return xkdWriteNewDACToFlash(h, 45000); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(call(), xkdPatternActive);
    // None of these request codes reached the unit while the pattern played.
    for (const uint8_t code : {0xB4, 0xC2, 0xC3, 0xC4})
        EXPECT_EQ(requestCount(kUnit900, code), 0) << int(code);
    const long long before = unit(kUnit900).words.sampleWords;
    // The pattern kept streaming through the refusals: over 100000 more sample words arrived.
    EXPECT_TRUE(waitFor([&] { return unit(kUnit900).words.sampleWords > before + 100000; }));
    EXPECT_EQ(xkdGetUSBStatus(h), xkdNoError);
    int available = 0;
    // Reading the number of free DAC history entries is not refused while the pattern plays.
    EXPECT_EQ(xkdGetAvailableDACWrites(h, available), xkdNoError);
    EXPECT_EQ(available, 511);
    // Back to zero, the time scale the later tests rely on.
    vtos::setTimeScale(0.0);
}

TEST_F(XkdApiTest, TimebaseOffsetIsTakenFromTheCalibratedWord)
{
    const int h = openUnit(kUnit80);
    unsigned short word = 0;
    ASSERT_EQ(xkdCalGetDAC(h, &word), xkdNoError);
    // 42654 is this unit's calibrated word.
    EXPECT_EQ(word, 42654);
    EXPECT_EQ(xkdSetTimebaseOffset(h, 1.0), xkdNoError);
    ASSERT_EQ(xkdCalGetDAC(h, &word), xkdNoError);
    // 1 ppm moves the word by 46850 - 42654 = 4196.
    EXPECT_EQ(word, 46850);
    EXPECT_EQ(unit(kUnit80).trimDacWord, 46850);
    // Not from the word last written.
    EXPECT_EQ(xkdSetTimebaseOffset(h, 0.5), xkdNoError);
    // 0.5 ppm adds half of that, 2098, to the calibrated word, not to the 46850 written last.
    EXPECT_EQ(unit(kUnit80).trimDacWord, 42654 + 2098);
    // A raw word is written as it is; the offset setting stays.
    EXPECT_EQ(xkdCalSetDAC(h, 40000), xkdNoError);
    EXPECT_EQ(unit(kUnit80).trimDacWord, 40000);
    double ppm = 0;
    EXPECT_EQ(xkdGetTimebaseOffset(h, &ppm), xkdNoError);
    EXPECT_EQ(ppm, 0.5);
}

TEST_F(XkdApiTest, NewDacWordsFillTheHistoryEntryByEntry)
{
    const int h = openUnit(kUnit80);
    const uint16_t words[] = {43000, 43100, 43200};
    for (const uint16_t w : words)
        ASSERT_EQ(xkdWriteNewDACToFlash(h, w), xkdNoError);
    int available = 0;
    ASSERT_EQ(xkdGetAvailableDACWrites(h, available), xkdNoError);
    // 42654 sits in entry 0, so three writes use entries 1 to 3; 508 + 4 = 512 entries in all.
    EXPECT_EQ(available, 508); // entries 0..3 in use
    ASSERT_EQ(xkdWriteNewDACToFlash(h, 43300), xkdNoError);
    ASSERT_EQ(xkdGetAvailableDACWrites(h, available), xkdNoError);
    EXPECT_EQ(available, 507);
    auto image = std::make_unique<Xkd80CalData>();
    ASSERT_EQ(xkdGetCalData(h, *image), xkdNoError);
    EXPECT_EQ(image->dacHistory[4], 43300);
    // 0xFFFF marks an unused entry.
    EXPECT_EQ(image->dacHistory[5], 0xFFFF);
    // The XKD80A's history is page 2047 on its own.
    const Page page = readPage(h, 2047);
    // The history starts on a page boundary.
    EXPECT_EQ(kHistory80 % 1024, 0u);
    const uint16_t want[] = {42654, 43000, 43100, 43200, 43300, 0xFFFF};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(wordAt(page, 2 * k), want[k]) << k;
    // The word written is not sent to the DAC: the caller has applied it before.
    EXPECT_EQ(unit(kUnit80).trimDacWord, 42654);
}

TEST_F(XkdApiTest, StoredTrimBecomesTheCalibratedWord)
{
    const int h = openUnit(kUnit900);
    // Saved to show that writing entry 1 leaves this page unchanged.
    const Page before5630 = readPage(h, 5630);
    ASSERT_EQ(xkdSetTimebaseOffset(h, 1.0), xkdNoError);
    unsigned short word = 0;
    ASSERT_EQ(xkdCalGetDAC(h, &word), xkdNoError);
    // 46850 is the word for 1 ppm from the calibrated 42654; it is then stored as entry 1.
    ASSERT_EQ(word, 46850);
    ASSERT_EQ(xkdWriteNewDACToFlash(h, word), xkdNoError);
    // Entry 1 lies on page 5631; entry 0 and the page before are as they were.
    EXPECT_EQ((kHistory900 + 2) / 1024 + 512, 5631u);
    EXPECT_EQ(wordAt(readPage(h, 5631), (kHistory900 + 2) % 1024), 46850);
    EXPECT_EQ(readPage(h, 5630), before5630);
    // The unit runs the calibrated word now: no offset from it, and the next moves from it.
    double ppm = 1;
    ASSERT_EQ(xkdGetTimebaseOffset(h, &ppm), xkdNoError);
    EXPECT_EQ(ppm, 0.0);
    ASSERT_EQ(xkdSetTimebaseOffset(h, 0.5), xkdNoError);
    // 46850 + 2098: the offset now moves from the stored word.
    EXPECT_EQ(unit(kUnit900).trimDacWord, 48948);
    ASSERT_EQ(xkdCloseDevice(h), xkdNoError);

    // Every later open applies it (read from flash again: the cache went).
    simUnit(kUnit900)->setJournal(true);
    const int again = openUnit(kUnit900);
    // The count of 0xC3 requests shows that the open read the flash again rather than a kept copy.
    EXPECT_GT(requestCount(kUnit900, 0xC3), 5000);
    ASSERT_EQ(xkdCalGetDAC(again, &word), xkdNoError);
    EXPECT_EQ(word, 46850);
    EXPECT_EQ(unit(kUnit900).trimDacWord, 46850);
    int available = 0;
    ASSERT_EQ(xkdGetAvailableDACWrites(again, available), xkdNoError);
    // Entries 0 and 1 are in use: 512 - 2 = 510.
    EXPECT_EQ(available, 510);
    ASSERT_EQ(xkdGetTimebaseOffset(again, &ppm), xkdNoError);
    EXPECT_EQ(ppm, 0.0);
}

TEST_F(XkdApiTest, TrimIsProgrammedIntoFlashAsItReadsBack)
{
    const int h = openUnit(kUnit900);
    auto image = std::make_unique<Xkd900CalData>();
    ASSERT_EQ(xkdGetCalData(h, *image), xkdNoError);
    // An unchanged copy, loaded again later to make entry 1 free in memory.
    auto original = std::make_unique<Xkd900CalData>(*image);
    // The station changed the image in memory only: entry 1 and the spare bytes after it.
    image->dacHistory[1] = 0x1234;
    image->tailSpare[0] = 0x00;
    ASSERT_EQ(xkdSetCalData(h, *image), xkdNoError);
    const Page before = readPage(h, 5631);
    ASSERT_EQ(xkdWriteNewDACToFlash(h, 45000), xkdNoError);
    Page want = before;
    // Entry 2 starts 4 bytes into the history; its bytes are stored little-endian.
    const std::size_t entry2 = (kHistory900 + 4) % 1024;
    want[entry2] = uint8_t(45000 & 0xFF);
    want[entry2 + 1] = uint8_t(45000 >> 8);
    // Entry 1 holds 0x1234 in memory, so the new word goes to entry 2. Only those two bytes change
    // on flash; neither 0x1234 nor the changed spare byte is written.
    EXPECT_EQ(readPage(h, 5631), want);

    // An entry free in memory but used on flash cannot take a word: refused, flash unchanged.
    ASSERT_EQ(xkdSetCalData(h, *original), xkdNoError);
    ASSERT_EQ(xkdWriteNewDACToFlash(h, 46000), xkdNoError); // entry 1
    const Page written = readPage(h, 5631);
    // Memory shows entry 1 as free again, while flash already holds 46000 there.
    ASSERT_EQ(xkdSetCalData(h, *original), xkdNoError);
    EXPECT_EQ(xkdWriteNewDACToFlash(h, 47000), xkdInvalidOperation);
    EXPECT_EQ(readPage(h, 5631), written);
}

TEST_F(XkdApiTest, FullHistoryTakesNoMoreWords)
{
    // The simulated unit's DAC history is full from the start.
    vtsim::SimBench::instance().setFault("dacHistoryFull", unitId(kUnit80));
    const int h = openUnit(kUnit80);
    int available = -1;
    ASSERT_EQ(xkdGetAvailableDACWrites(h, available), xkdNoError);
    EXPECT_EQ(available, 0);
    simUnit(kUnit80)->setJournal(true);
    EXPECT_EQ(xkdWriteNewDACToFlash(h, 45000), xkdInvalidOperation);
    // No page was written for the refused word.
    EXPECT_EQ(requestCount(kUnit80, 0xC2), 0);
}

} // namespace
