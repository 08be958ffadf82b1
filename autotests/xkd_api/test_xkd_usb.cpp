// The generator library's USB link against the simulated generators of the bench: transfer
// padding, the status read that rides on the bulk slots, vendor requests, enumeration, the
// flash, and the faults that fail each operation.
#include "XkdUsbFixture.h"

#include "UsbEnumeration.h"

#include <UsbBootLoader.h>
#include <UsbDevice.h>
#include <UsbTransfer.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace xkdtest;
using xkd::UsbLink;

// Each row pairs a raw status word with the acknowledge flag, bit-15 flag and temperature it must
// decode to.
TEST(XkdStatusWord, DecodesTemperatureAcknowledgeAndFlag)
{
    const struct
    {
        uint16_t word;
        bool acknowledge;
        bool bit15;
        float temperature;
    } cases[] = {
        {0x4190, true, false, 25.0f},
        {0x1190, false, false, -25.0f},
        {0x8008, false, true, 0.5f},
        {0x5FFF, true, false, -255.9375f},
    };
    for (const auto& c : cases) {
        const xkd::DeviceStatus s = xkd::decodeStatusWord(c.word);
        EXPECT_EQ(s.acknowledge, c.acknowledge) << std::hex << c.word;
        EXPECT_EQ(s.bit15, c.bit15) << std::hex << c.word;
        EXPECT_FLOAT_EQ(s.temperature, c.temperature) << std::hex << c.word;
    }
}

TEST_F(XkdUsbTest, TransfersAreWholeBlocksPaddedWithIdleWords)
{
    UsbLink link;
    ASSERT_TRUE(link.openBySerial(kXkd900));
    const struct
    {
        int words;
        long long bytes;
    } cases[] = {{1, 32768}, {8192, 32768}, {8193, 65536}, {0, 32768}};
    for (const auto& c : cases) {
        const vtsim::SimXkdSnapshot before = unit(kXkd900);
        const std::vector<uint32_t> words(std::size_t(c.words), 0x0040001Fu);
        link.sendWords(words.data(), c.words);
        link.drain();
        const vtsim::SimXkdSnapshot after = unit(kXkd900);
        EXPECT_EQ(after.bytes - before.bytes, c.bytes) << c.words;
        EXPECT_EQ(after.words.paddingWords - before.words.paddingWords, c.bytes / 4 - c.words)
            << c.words;
    }
    EXPECT_FALSE(link.stickyError());
}

TEST_F(XkdUsbTest, StatusReadStartsAtSlotZeroAndIsCollectedAtSlotTwo)
{
    UsbLink link;
    ASSERT_TRUE(link.openBySerial(kXkd80));
    const uint32_t word = 0x0000001F;
    // Request 0xB1 counts the unit's status reads, so the difference afterwards shows how many
    // reads the link made.
    const long long reads = unit(kXkd80).requests[0xB1];
    link.sendWords(&word, 1); // slot 0 begins the read
    EXPECT_TRUE(link.statusPending());
    link.sendWords(&word, 1); // slot 1
    EXPECT_TRUE(link.statusPending());
    link.sendWords(&word, 1); // slot 2 collects it
    EXPECT_FALSE(link.statusPending());
    EXPECT_FLOAT_EQ(link.temperature(), -25.0f);
    EXPECT_EQ(link.nextSlot(), 3);
    // A drain collects any pending read and sets the slot back to 0; that is why the second read,
    // begun at slot 0, is no longer pending after the next drain.
    link.drain();
    EXPECT_EQ(link.nextSlot(), 0);
    link.sendWords(&word, 1); // after a drain slot 0 begins a new one
    EXPECT_TRUE(link.statusPending());
    link.drain();
    EXPECT_FALSE(link.statusPending());
    EXPECT_EQ(unit(kXkd80).requests[0xB1] - reads, 2);
    EXPECT_FALSE(link.stickyError());
}

TEST_F(XkdUsbTest, AwaitedAcknowledgeIsReadAfterEverySendUntilItComes)
{
    UsbLink link;
    ASSERT_TRUE(link.openBySerial(kXkd80));
    // Blocks with pattern bit 0, enough that the unit's output is theirs once they are played.
    std::vector<uint32_t> words;
    appendSamples(words, 70000, 0.3, 0.0);
    link.sendWords(words.data(), int(words.size())); // slot 0 begins the round's read
    link.drain();
    ASSERT_FALSE(link.acknowledge());
    // A start waits for bit 1: every send is followed by a read of its own, mid-round too.
    link.awaitAcknowledge(true);
    long long reads = unit(kXkd80).requests[0xB1];
    link.sendWords(words.data(), int(words.size())); // slot 0, bit 0 still
    EXPECT_EQ(unit(kXkd80).requests[0xB1] - reads, 2); // the round's read and its own
    EXPECT_FALSE(link.statusPending());
    EXPECT_FALSE(link.acknowledge());
    reads = unit(kXkd80).requests[0xB1];
    for (uint32_t& w : words) {
        // Uses the same header mask as the stream tests and sets the toggle bit, so these blocks
        // carry the pattern the link waits for.
        if ((w & 0xCF) == 0x0B)
            w |= 0x10; // the new pattern's bit
    }
    link.sendWords(words.data(), int(words.size())); // slot 1
    EXPECT_EQ(unit(kXkd80).requests[0xB1] - reads, 1);
    EXPECT_TRUE(link.acknowledge());
    // Acknowledged: back to one read per round of the slots.
    reads = unit(kXkd80).requests[0xB1];
    for (int k = 0; k < 4; ++k)
        link.sendWords(words.data(), int(words.size())); // slots 2-5
    // Once acknowledged, the link stops reading after every send, and slots 2 to 5 start no new
    // round, so the count stays the same.
    EXPECT_EQ(unit(kXkd80).requests[0xB1], reads);
    link.drain();
    EXPECT_FALSE(link.stickyError());
}

TEST_F(XkdUsbTest, RequestWhileTheStatusReadIsPendingIsRefused)
{
    UsbLink link;
    ASSERT_TRUE(link.openBySerial(kXkd900));
    const uint32_t word = 0x0000001F;
    link.sendWords(&word, 1);
    ASSERT_TRUE(link.statusPending());
    const long long writes = unit(kXkd900).requests[0xB2];
    float t = 0.0f;
    // While a read is pending, readStatus refuses with an invalid-operation code, but a register
    // write fails as a transfer error, sets the sticky error and never reaches the unit as request
    // 0xB2.
    EXPECT_EQ(link.readStatus(&t), xkdInvalidOperation);
    EXPECT_EQ(link.writeRegister(72, 5), xkdUsbTransferError);
    EXPECT_TRUE(link.stickyError());
    EXPECT_EQ(unit(kXkd900).requests[0xB2], writes); // never sent
    // The sticky error stops the stream until the link is opened again.
    const long long bytes = unit(kXkd900).bytes;
    link.sendWords(&word, 1);
    link.drain();
    EXPECT_EQ(unit(kXkd900).bytes, bytes);
    // Only closing and opening the link again clears the sticky error.
    link.close();
    ASSERT_TRUE(link.openBySerial(kXkd900));
    EXPECT_FALSE(link.stickyError());
}

TEST_F(XkdUsbTest, ReadsStatusFirmwareAndSampleClock)
{
    UsbLink link;
    ASSERT_TRUE(link.openBySerial(kXkd80));
    EXPECT_EQ(link.deviceType(), 0);
    float t = 0.0f;
    EXPECT_EQ(link.readStatus(&t), xkdNoError);
    EXPECT_FLOAT_EQ(t, -25.0f);
    uint32_t version = 0;
    EXPECT_EQ(link.readFirmwareVersion(version), xkdNoError);
    EXPECT_EQ(version, 770u);
    // For each of these rates, the clock the unit reports must be within 1 Hz of the request.
    for (const double hz : {100e6, 75e6, 61.44e6}) {
        link.setSampleClock(hz);
        EXPECT_NEAR(unit(kXkd80).sampleClockHz, hz, 1.0) << hz;
    }
    EXPECT_FALSE(link.stickyError());
}

TEST_F(XkdUsbTest, EnumerationListsEachUnitAndSkipsOpenOnes)
{
    // This fault hides the serial of one unit from enumeration, and that unit then cannot be
    // opened by serial either.
    vtsim::SimBench::instance().setFault("badSerial", "XKD:20010003");
    auto serials = [](bool skipOpen) {
        std::vector<int> s;
        for (const xkd::UsbDeviceEntry& e : xkd::enumerateDevices(skipOpen))
            s.push_back(e.serial);
        return s;
    };
    const std::vector<xkd::UsbDeviceEntry> all = xkd::enumerateDevices(false);
    ASSERT_EQ(all.size(), 2u); // the unit with a 7-character serial string is invisible
    EXPECT_EQ(all[0].serial, kXkd900);
    EXPECT_EQ(all[0].type, 1);
    EXPECT_EQ(all[1].serial, kXkd80);
    EXPECT_EQ(all[1].type, 0);
    UsbLink hidden;
    EXPECT_FALSE(hidden.openBySerial(kSpare900));

    UsbLink first;
    ASSERT_TRUE(first.openBySerial(kXkd900));
    // With skipOpen set, a unit already open elsewhere is left out of the list; without it, both
    // units are listed in the same order.
    EXPECT_EQ(serials(true), std::vector<int>{kXkd80});
    EXPECT_EQ(serials(false), (std::vector<int>{kXkd900, kXkd80}));
    UsbLink second;
    EXPECT_FALSE(second.openBySerial(kXkd900)); // not opened twice
    EXPECT_FALSE(first.openBySerial(kXkd80));   // one link, one device
    first.close();
    EXPECT_TRUE(second.openBySerial(kXkd900));
}

TEST_F(XkdUsbTest, MissingAndRefusingUnitsDoNotOpen)
{
    // Two units are given faults so that they fail to open, leaving the spare as the one unit that
    // opens and is enumerated.
    vtsim::SimBench::instance().setFault("missing", "XKD:20010001");
    vtsim::SimBench::instance().setFault("refuse", "XKD:20010002");
    EXPECT_TRUE(xkd::enumerateDevices(false).size() == 1);
    UsbLink link;
    EXPECT_FALSE(link.openBySerial(kXkd900));
    EXPECT_FALSE(link.openBySerial(kXkd80));
    EXPECT_TRUE(link.openBySerial(kSpare900));
}

class XkdFlashTest : public XkdUsbTest
{
protected:
    // Every flash test runs on the kXkd900 unit in SPI mode; because the asserts are in SetUp, a
    // failure there stops the test body from running.
    void SetUp() override
    {
        XkdUsbTest::SetUp();
        ASSERT_TRUE(link.openBySerial(kXkd900));
        ASSERT_EQ(link.setSpiMode(true), xkdNoError);
    }
    std::vector<uint8_t> page(int number)
    {
        std::vector<uint8_t> bytes(1024);
        EXPECT_EQ(link.readFlashPage(number, bytes.data()), xkdNoError) << number;
        return bytes;
    }
    // An erased flash byte reads 0xFF, so a page counts as blank only if every byte is 0xFF.
    static bool blank(const std::vector<uint8_t>& bytes)
    {
        return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
    }
    UsbLink link;
};

TEST_F(XkdFlashTest, SectorEraseClearsItsPagesAndProgrammingAnds)
{
    ASSERT_FALSE(blank(page(512)));
    // Sector 2 covers pages 512 to 767, so the erase blanks both ends of that range but not page
    // 768 or the boot page 0.
    EXPECT_EQ(link.eraseSector(2), xkdNoError);
    EXPECT_TRUE(blank(page(512)));
    EXPECT_TRUE(blank(page(767)));
    EXPECT_FALSE(blank(page(768)));
    EXPECT_FALSE(blank(page(0))); // the boot image stays

    std::vector<uint8_t> data(1024);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 3);
    EXPECT_EQ(link.writeFlashPage(600, data.data()), xkdNoError);
    EXPECT_EQ(page(600), data);
    // Programming without an erase can only clear bits.
    std::vector<uint8_t> second(1024, 0xF0);
    // A program can only clear bits, so writing 0xF0 over the data leaves data & 0xF0, checked
    // byte by byte.
    EXPECT_EQ(link.writeFlashPage(600, second.data()), xkdNoError);
    const std::vector<uint8_t> anded = page(600);
    for (std::size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(anded[i], uint8_t(data[i] & 0xF0)) << i;
    EXPECT_FALSE(link.stickyError());
}

TEST_F(XkdFlashTest, FactoryImageHoldsTheUnitsCalibration)
{
    // imageValue reads a field at its offset in the calibration struct; the second DAC history
    // entry reads 0xFFFF, which is the erased value.
    EXPECT_EQ(imageValue<int32_t>(link, offsetof(Xkd900CalData, calDate)), 20240301);
    EXPECT_EQ(imageValue<uint16_t>(link, offsetof(Xkd900CalData, dacStepsPerPpm)), 4196);
    EXPECT_EQ(imageValue<uint16_t>(link, offsetof(Xkd900CalData, dacHistory)), 42654);
    EXPECT_EQ(imageValue<uint16_t>(link, offsetof(Xkd900CalData, dacHistory) + 2), 0xFFFF);
    // Minus the unit's own DC, which the default unit has.
    EXPECT_EQ(imageValue<float>(link, offsetof(Xkd900CalData, dcOffsetTable)), -14.0f);
    const std::vector<uint8_t> boot = page(0);
    // The boot page still begins with the bytes 'C' and 'Y' after the other sectors have been
    // read.
    EXPECT_EQ(boot[0], 'C');
    EXPECT_EQ(boot[1], 'Y');
}

TEST_F(XkdFlashTest, FlashFaults)
{
    vtsim::SimBench& bench = vtsim::SimBench::instance();
    // A bit that programming cannot clear.
    bench.setFault("stuckBits", "XKD:20010001", 1);
    EXPECT_EQ(link.eraseSector(3), xkdNoError);
    const std::vector<uint8_t> zeros(1024, 0x00);
    EXPECT_EQ(link.writeFlashPage(768, zeros.data()), xkdNoError);
    EXPECT_NE(page(768), zeros);
    bench.clearFault("stuckBits", "XKD:20010001");

    // A short bulk read fails the page read without the sticky error.
    bench.setFault("shortFlashRead", "XKD");
    uint8_t out[1024];
    EXPECT_EQ(link.readFlashPage(512, out), xkdUsbTransferError);
    EXPECT_FALSE(link.stickyError());
    bench.clearFault("shortFlashRead", "XKD");
    EXPECT_EQ(link.readFlashPage(512, out), xkdNoError);

    // Outside flash access mode the device fails the request: the sticky error is set.
    EXPECT_EQ(link.setSpiMode(false), xkdNoError);
    // Outside SPI mode the unit itself fails the request, and that failure does set the sticky
    // error.
    EXPECT_EQ(link.readFlashPage(512, out), xkdUsbTransferError);
    EXPECT_TRUE(link.stickyError());
}

TEST_F(XkdUsbTest, UnitsMadeWithABlankCalibrationOrAFullDacHistory)
{
    vtsim::SimBench::instance().setFault("blankCal", "XKD:20010001");
    vtsim::SimBench::instance().setFault("dacHistoryFull", "XKD:20010002");
    UsbLink blankUnit;
    ASSERT_TRUE(blankUnit.openBySerial(kXkd900));
    ASSERT_EQ(blankUnit.setSpiMode(true), xkdNoError);
    // Under the blankCal fault, pages throughout the calibration area, from 512 up to 5631, read
    // as erased.
    for (const int p : {512, 2000, 5631}) {
        uint8_t bytes[1024];
        ASSERT_EQ(blankUnit.readFlashPage(p, bytes), xkdNoError);
        EXPECT_TRUE(std::all_of(bytes, bytes + 1024, [](uint8_t b) { return b == 0xFF; })) << p;
    }
    UsbLink fullUnit;
    ASSERT_TRUE(fullUnit.openBySerial(kXkd80));
    ASSERT_EQ(fullUnit.setSpiMode(true), xkdNoError);
    // The DAC history holds uint16_t entries, so entry 511 is at 2·511 bytes from its start; under
    // the dacHistoryFull fault even that last entry is written.
    const std::size_t last = offsetof(Xkd80CalData, dacHistory) + 2 * 511;
    EXPECT_EQ(imageValue<uint16_t>(fullUnit, last), 42654);
}

TEST_F(XkdUsbTest, ShortAndStalledTransfersSetTheStickyError)
{
    for (const char* fault : {"shortTransfer", "stall"}) {
        // Each fault is set with a count on one unit and cleared afterwards; a single one-word
        // send and drain must leave the sticky error set.
        vtsim::SimBench::instance().setFault(fault, "XKD:20010001", 4);
        UsbLink link;
        ASSERT_TRUE(link.openBySerial(kXkd900)) << fault;
        const uint32_t word = 0x0000001F;
        link.sendWords(&word, 1);
        link.drain();
        EXPECT_TRUE(link.stickyError()) << fault;
        vtsim::SimBench::instance().clearFault(fault, "XKD:20010001");
    }
}

TEST_F(XkdUsbTest, AbortFromAnotherThreadEndsAStalledWaitAtOnce)
{
    // The time scale is set to 1.0 so that the stall and the 20 ms sleep run in real time, which
    // is what the elapsed-time check measures.
    vtos::setTimeScale(1.0);
    vtsim::SimBench::instance().setFault("stall", "XKD");
    vtusb::UsbDevice kit;
    ASSERT_GT(kit.deviceCount(), 0);
    ASSERT_TRUE(kit.open(0));
    vtusb::UsbTransfer transfer;
    std::vector<uint8_t> block(32768, 0x1F);
    ASSERT_TRUE(kit.bulkOutEndPoint()->beginWrite(block.data(), long(block.size()), transfer));
    std::thread aborter([&transfer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        transfer.abort();
    });
    const auto start = std::chrono::steady_clock::now();
    // The wait is given a long limit, yet the abort on the other thread ends it within 10 seconds,
    // it reports failure, and finish() reports 0.
    EXPECT_FALSE(transfer.wait(60000.0));
    const auto waited = std::chrono::steady_clock::now() - start;
    aborter.join();
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(transfer.finish(), 0);
}

TEST_F(XkdUsbTest, BootLoaderTakesOneValidFirmwareDownload)
{
    std::string error;
    // A bench holding a single unit that runs its boot loader, so it is not listed as a generator
    // until firmware is loaded.
    ASSERT_TRUE(vtsim::SimBench::instance().load(R"json({ "duts": { "XKD": [
        { "serial": 20010009, "type": 1, "firmware": "1030",
          "properties": { "bootLoader": true } } ] } })json",
                                                 &error))
        << error;
    EXPECT_TRUE(xkd::enumerateDevices(false).empty()); // a boot loader is no generator yet
    vtusb::UsbBootLoader loader;
    ASSERT_EQ(loader.deviceCount(), 1);
    ASSERT_TRUE(loader.open(0));
    EXPECT_TRUE(loader.bootLoaderRunning());
    std::vector<uint8_t> image = vtsim::SimXkdTruth::firmwareImage(20010009);
    std::vector<uint8_t> corrupt = image;
    // Flipping one bit of the image makes the download fail; the unchanged image is then accepted,
    // the boot loader stops, and a second download is refused.
    corrupt[20] ^= 0x01;
    EXPECT_FALSE(loader.downloadToRam(corrupt.data(), corrupt.size()));
    EXPECT_TRUE(loader.downloadToRam(image.data(), image.size()));
    EXPECT_FALSE(loader.bootLoaderRunning());
    EXPECT_FALSE(loader.downloadToRam(image.data(), image.size()));
    loader.close();
    // After the download the unit enumerates as one generator.
    ASSERT_EQ(xkd::enumerateDevices(false).size(), 1u);
}

} // namespace
