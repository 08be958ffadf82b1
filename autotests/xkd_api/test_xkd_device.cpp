// The device object against the bench's simulated generators: what a unit receives when it is
// opened, the calibration image and its cache, the blocks and samples of the stream, and how
// the operations end when the unit fails or stalls.
#include "CacheFiles.h"
#include "NcoFraction.h"
#include "OpenSequence.h"
#include "SampleWords.h"
#include "SignalChain.h"
#include "XkdGenerator.h"
#include "XkdUsbFixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace xkdtest;
using vtsim::SimXkdEvent;
using xkd::XkdGenerator;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultBench900 = 90080027;

// What "quick" means for close: under the thread checker every step runs many times slower, so
// there the bound only catches waits of whole time-outs.
#if defined(__SANITIZE_THREAD__)
constexpr double kQuickClose = 3.0;
#else
constexpr double kQuickClose = 1.0;
#endif

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::shared_ptr<vtsim::SimXkdGenerator> simUnit(int serial)
{
    return vtsim::SimBench::instance().xkdGenerator(serial);
}

SimXkdEvent request(uint8_t code, uint16_t value = 0)
{
    return {SimXkdEvent::Request, uint32_t{code} << 16 | value};
}

SimXkdEvent word(uint32_t w)
{
    return {SimXkdEvent::Word, w};
}

bool same(const SimXkdEvent& a, const SimXkdEvent& b)
{
    return a.kind == b.kind && a.value == b.value;
}

// Where the events of want occur, in order, within got; -1 for the first one missing.
int missingFrom(const std::vector<SimXkdEvent>& got, const std::vector<SimXkdEvent>& want)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        while (at < got.size() && !same(got[at], want[i]))
            ++at;
        if (at == got.size())
            return int(i);
        ++at;
    }
    return -1;
}

int countOf(const std::vector<SimXkdEvent>& events, const SimXkdEvent& e)
{
    return int(std::count_if(events.begin(), events.end(),
                             [&](const SimXkdEvent& x) { return same(x, e); }));
}

int pagesRead(const std::vector<SimXkdEvent>& events, int fromPage = 0)
{
    return int(std::count_if(events.begin(), events.end(), [&](const SimXkdEvent& e) {
        return e.kind == SimXkdEvent::Request && (e.value >> 16) == 0xC3 &&
               int(e.value & 0xFFFF) >= fromPage;
    }));
}

std::vector<uint32_t> samplesOf(const std::vector<SimXkdEvent>& events)
{
    std::vector<uint32_t> out;
    for (const SimXkdEvent& e : events) {
        if (e.kind == SimXkdEvent::Sample)
            out.push_back(e.value);
    }
    return out;
}

// The sample counts of the block headers the unit received.
std::vector<int> headersOf(const std::vector<SimXkdEvent>& events)
{
    std::vector<int> out;
    for (const SimXkdEvent& e : events) {
        if (e.kind == SimXkdEvent::Word && (e.value & 0xCF) == 0x0B)
            out.push_back(int((e.value >> 16) & 0x3FFF));
    }
    return out;
}

std::vector<SimXkdEvent> controlEvents(const xkd::FrontEndState& fe, bool xkd900)
{
    uint32_t w[xkd::maxControlWords];
    int n = 0;
    xkd::appendControlWords(n, w, fe, xkd900);
    std::vector<SimXkdEvent> out;
    for (int k = 0; k < n; ++k)
        out.push_back(word(w[k]));
    return out;
}

std::vector<std::complex<float>> tone(int n, double cycles, float amplitude = 0.4f)
{
    std::vector<std::complex<float>> s(n);
    for (int k = 0; k < n; ++k)
        s[k] = std::polar(amplitude, float(2 * 3.14159265358979323846 * cycles * k));
    return s;
}

class XkdDeviceTest : public XkdUsbTest
{
protected:
    void SetUp() override
    {
        XkdUsbTest::SetUp();
        std::error_code error;
        std::filesystem::remove_all(xkd::calFilesFolder(), error);
    }
    void TearDown() override
    {
        XkdGenerator::setPowerSavingCpuMode(false);
        XkdUsbTest::TearDown();
    }
};

TEST_F(XkdDeviceTest, OpenSendsTheSequenceAndLeavesTheDefaults)
{
    vtsim::SimBench::instance().reset();
    for (const int serial : {kDefaultBench900, kXkd80}) {
        if (serial == kXkd80)
            ASSERT_TRUE(vtsim::SimBench::instance().load(kBench));
        const bool xkd900 = serial != kXkd80;
        simUnit(serial)->setJournal(true);
        XkdGenerator generator;
        ASSERT_TRUE(generator.open(serial));
        EXPECT_FALSE(generator.open(serial)); // already open
        const auto events = simUnit(serial)->journal();

        std::vector<SimXkdEvent> want = {request(0xB7), request(0xB4, 1), request(0xC3, 512),
                                         request(0xB4, 0)};
        for (std::size_t k = 0; k < xkd::clockSynthInitTable.size(); ++k)
            want.push_back(request(0xB2));
        for (const uint32_t w : xkd::openStreamWords)
            want.push_back(word(w));
        xkd::FrontEndState fe = frontEnd(1e9, 2, 8); // the state before the first level
        if (xkd900) {
            for (const auto& e : controlEvents(fe, true))
                want.push_back(e);
        }
        want.push_back(request(0xB1));
        const uint16_t dac = generator.tables().currentTimebaseDac();
        for (const uint32_t w : xkd::timebaseTrimWords(dac))
            want.push_back(word(w));
        fe.rfOff = true;
        for (const auto& e : controlEvents(fe, xkd900))
            want.push_back(e);
        for (int k = 0; k < 8; ++k)
            want.push_back(request(0xB2));
        fe.rfOff = false;
        for (const auto& e : controlEvents(fe, xkd900))
            want.push_back(e);
        for (const uint32_t w : {0x29u, 0x4E170009u, 0x0040001Fu})
            want.push_back(word(w));
        want.push_back(word(0x19)); // end of the retune
        want.push_back(word(0x29)); // the level group
        want.push_back(word(xkd900 ? 0x619F0009u : 0x03DF0009u));
        want.push_back(word(0x19));
        EXPECT_EQ(missingFrom(events, want), -1) << serial;
        // No cache yet: every page of the image was read.
        EXPECT_EQ(pagesRead(events), xkd900 ? 5120 : 1536) << serial;
        // The clock is programmed only after the RF went off for it.
        EXPECT_EQ(countOf(events, request(0xB2)), 12 + 8) << serial;

        EXPECT_TRUE(generator.rfOn());
        EXPECT_EQ(generator.frequency(), 1e9);
        EXPECT_EQ(generator.sampleRate(), 50e6);
        EXPECT_EQ(generator.level(), -100.0);
        EXPECT_EQ(generator.timebaseDac(), dac);
        const auto u = unit(serial);
        EXPECT_TRUE(u.rfOn) << serial;
        EXPECT_EQ(u.trimDacWord, dac);
        EXPECT_DOUBLE_EQ(u.sampleClockHz, 100e6);
        EXPECT_NEAR(u.loHz, 1e9, 1e6);

        ASSERT_TRUE(generator.close());
        EXPECT_FALSE(unit(serial).rfOn) << serial;
        EXPECT_FALSE(generator.close());
        // The serial is free again.
        xkd::UsbLink link;
        EXPECT_TRUE(link.openBySerial(serial));
    }
}

// One cache case: what the cache file holds before the open, and what the open must do.
TEST_F(XkdDeviceTest, CalibrationImageComesFromFlashOrCache)
{
    const std::string name = xkd::cacheFileName(kXkd80, false);
    ASSERT_FALSE(name.empty());
    const auto readFile = [&] {
        std::ifstream in(name, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    const auto writeFile = [&](const std::vector<char>& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    };
    const auto openAndLog = [&](XkdGenerator& g) {
        simUnit(kXkd80)->setJournal(true);
        EXPECT_TRUE(g.open(kXkd80));
        return simUnit(kXkd80)->journal();
    };

    // None: every page read, the cache written whole.
    int32_t flashDate = 0;
    std::vector<char> image;
    {
        XkdGenerator g;
        const auto events = openAndLog(g);
        EXPECT_EQ(pagesRead(events), 1536);
        image = readFile();
        ASSERT_EQ(image.size(), sizeof(Xkd80CalData));
        flashDate = g.tables().calDate();
        EXPECT_NE(flashDate, 0);
        EXPECT_EQ(std::memcmp(image.data(), &g.tables().xkd80Image(), image.size()), 0);
    }
    // Same date: the cache is used (a marked cell shows it), no page past 512 read.
    {
        std::vector<char> marked = image;
        const float mark = 99.5f;
        std::memcpy(marked.data() + offsetof(Xkd80CalData, temperatures), &mark, 4);
        writeFile(marked);
        XkdGenerator g;
        const auto events = openAndLog(g);
        EXPECT_EQ(pagesRead(events, 513), 0);
        EXPECT_EQ(g.tables().xkd80Image().temperatures[0], mark);
    }
    // Older, or of the wrong size, or not a file: reread and rewritten.
    const auto older = [&] {
        std::vector<char> bytes = image;
        const int32_t date = flashDate - 1;
        std::memcpy(bytes.data(), &date, 4);
        writeFile(bytes);
    };
    const auto shorter = [&] { writeFile(std::vector<char>(image.begin(), image.end() - 1)); };
    const auto longer = [&] {
        std::vector<char> bytes = image;
        bytes.push_back(0);
        writeFile(bytes);
    };
    const auto link = [&] {
        std::filesystem::remove(name);
        const std::string elsewhere = name + ".elsewhere";
        std::ofstream(elsewhere, std::ios::binary)
            .write(image.data(), std::streamsize(image.size()));
        std::filesystem::create_symlink(elsewhere, name);
    };
    for (const auto& prepare : {std::function<void()>(older), std::function<void()>(shorter),
                                std::function<void()>(longer), std::function<void()>(link)}) {
        prepare();
        XkdGenerator g;
        const auto events = openAndLog(g);
        EXPECT_EQ(pagesRead(events), 1536);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
        EXPECT_EQ(readFile(), image);
        EXPECT_EQ(g.tables().calDate(), flashDate);
    }
    // Failing reads: defaults, the cache left as it was.
    {
        const std::vector<char> before = readFile();
        vtsim::SimBench::instance().setFault("shortFlashRead", vtsim::dutId("XKD", kXkd80));
        XkdGenerator g;
        EXPECT_TRUE(g.open(kXkd80));
        EXPECT_EQ(g.tables().calDate(), 0);
        EXPECT_EQ(g.timebaseDac(), 42654); // the default image's word
        EXPECT_EQ(readFile(), before);
        vtsim::SimBench::instance().clearFault("shortFlashRead", vtsim::dutId("XKD", kXkd80));
    }
}

TEST_F(XkdDeviceTest, BlankCalibrationAreaKeepsTheWrittenTrim)
{
    // Units are made at their first enumeration: both blank from the start.
    for (const int serial : {kXkd80, kXkd900})
        vtsim::SimBench::instance().setFault("blankCal", vtsim::dutId("XKD", serial));
    for (const int serial : {kXkd80, kXkd900}) {
        const bool xkd900 = serial == kXkd900;
        {
            XkdGenerator g;
            ASSERT_TRUE(g.open(serial));
            EXPECT_EQ(g.tables().calDate(), 0);
            EXPECT_EQ(g.timebaseDac(), 42654);
            // What the trim store does: the default image's history page with entry 1 written.
            std::vector<uint8_t> bytes(xkd900 ? sizeof(Xkd900CalData) : sizeof(Xkd80CalData));
            std::memcpy(bytes.data(),
                        xkd900 ? static_cast<const void*>(&g.tables().xkd900Image())
                               : static_cast<const void*>(&g.tables().xkd80Image()),
                        bytes.size());
            const std::size_t history =
                xkd900 ? offsetof(Xkd900CalData, dacHistory) : offsetof(Xkd80CalData, dacHistory);
            const uint16_t trim = 45000;
            std::memcpy(bytes.data() + history + 2, &trim, 2);
            const std::size_t page = (history + 2) / 1024;
            ASSERT_EQ(g.link().setSpiMode(true), xkdNoError);
            ASSERT_EQ(g.link().writeFlashPage(int(512 + page), bytes.data() + page * 1024),
                      xkdNoError);
            ASSERT_EQ(g.link().setSpiMode(false), xkdNoError);
        }
        XkdGenerator g;
        ASSERT_TRUE(g.open(serial));
        EXPECT_EQ(g.tables().calDate(), 0) << serial;
        EXPECT_EQ(g.timebaseDac(), 45000) << serial;
        EXPECT_EQ(unit(serial).trimDacWord, 45000) << serial;
        EXPECT_TRUE(std::filesystem::is_empty(xkd::calFilesFolder())) << serial;
    }
}

TEST_F(XkdDeviceTest, SamplesGoInBlocksOfOneMillisecond)
{
    struct Case
    {
        double rate;
        int count;
        int blockOutput; // output samples of one 1 ms block
    } const cases[] = {{50e6, 1000000, 50000}, {1e6, 20000, 32000}};
    for (const Case& c : cases) {
        XkdGenerator g;
        ASSERT_TRUE(g.open(kXkd900));
        EXPECT_EQ(g.flush(), xkdNoPendingOperations); // nothing submitted since the open
        ASSERT_EQ(g.setSampleRate(c.rate, false), xkdNoError);
        const int interpolation = g.ratePlan().interpolation();
        const int dropped = g.ratePlan().filterDelay + 7;
        simUnit(kXkd900)->setJournal(true);
        const auto samples = tone(c.count, 0.01);
        ASSERT_EQ(g.submitIq(samples.data(), c.count), xkdNoError);
        EXPECT_EQ(g.flush(), xkdNoError);
        EXPECT_EQ(g.flush(), xkdNoPendingOperations);
        ASSERT_EQ(g.flushAndWait(), xkdNoError);
        // A header never spans two blocks: the running total meets every block's end.
        long long total = dropped;
        std::vector<long long> ends;
        for (const int h : headersOf(simUnit(kXkd900)->journal())) {
            total += h;
            ends.push_back(total);
        }
        const long long output = (long long)c.count * interpolation;
        for (long long end = c.blockOutput; end <= output; end += c.blockOutput)
            EXPECT_TRUE(std::binary_search(ends.begin(), ends.end(), end)) << c.rate << " " << end;
        // Everything submitted, then the flush's filter delay + 7, less the 7 + delay dropped.
        EXPECT_EQ(total, output + dropped) << c.rate;
    }
}

TEST_F(XkdDeviceTest, HeldWordsGoOutPaddedAfter16MsWithoutCommands)
{
    XkdGenerator g;
    ASSERT_TRUE(g.open(kXkd900));
    const auto before = unit(kXkd900);
    const auto samples = tone(100, 0.01);
    ASSERT_EQ(g.submitIq(samples.data(), 100), xkdNoError);
    const auto start = Clock::now();
    while (unit(kXkd900).transfers == before.transfers && secondsSince(start) < 5.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(secondsSince(start), 0.010);
    const auto after = unit(kXkd900);
    EXPECT_EQ(after.transfers, before.transfers + 1);
    EXPECT_EQ(after.bytes - before.bytes, 32768);
    EXPECT_EQ(after.words.sampleWords - before.words.sampleWords, 100 - 7);
    EXPECT_FALSE(g.isIdle()); // the transfer is still to be collected
    ASSERT_EQ(g.flushAndWait(), xkdNoError);
    EXPECT_TRUE(g.isIdle());
}

// The unit decodes exactly what the processing thread made of the submitted samples, in order,
// none lost or repeated, at any time scale.
TEST_F(XkdDeviceTest, RepeatedStreamArrivesWhole)
{
    for (const double scale : {0.0, 0.05}) {
        for (const double rate : {50e6, 10e6}) {
            vtos::setTimeScale(0.0);
            XkdGenerator g;
            ASSERT_TRUE(g.open(kXkd80));
            ASSERT_EQ(g.setSampleRate(rate, false), xkdNoError);
            ASSERT_EQ(g.tune(1.5e9), xkdNoError);
            ASSERT_EQ(g.flushAndWait(), xkdNoError);
            vtos::setTimeScale(scale);
            simUnit(kXkd80)->setJournal(true);
            const int n = 70001;
            const auto pattern = tone(n, 0.013, 0.7f);
            for (int repeat = 0; repeat < 3; ++repeat)
                ASSERT_EQ(g.submitIq(pattern.data(), n), xkdNoError);
            ASSERT_EQ(g.flushAndWait(), xkdNoError);
            const auto got = samplesOf(simUnit(kXkd80)->journal());

            // The same chain, run here over the same blocks.
            const xkd::RatePlan plan = g.ratePlan();
            xkd::CorrectionTaps t1, t2;
            g.tables().designCorrectionFilters(t1, t2, plan.streamClock);
            xkd::SignalChain chain(plan, t1, t2);
            chain.retune(g.digitalScale(), t1, t2,
                         xkd::ncoFraction(1.5e9, plan.streamClock, false, true));
            const int factor = plan.interpolation();
            const int block = int(plan.streamClock / 1000 / factor);
            std::vector<std::complex<float>> out;
            std::vector<std::complex<float>> buffer(std::size_t(block) * factor);
            const auto run = [&](const std::complex<float>* in, int count, int keep) {
                chain.process(in, count, buffer.data(), keep);
                out.insert(out.end(), buffer.begin(), buffer.begin() + keep);
            };
            for (int repeat = 0; repeat < 3; ++repeat) {
                for (int done = 0; done < n; done += block) {
                    const int m = std::min(block, n - done);
                    run(pattern.data() + done, m, m * factor);
                }
            }
            const int tail = plan.filterDelay + 7;
            const std::vector<std::complex<float>> zeros((tail + factor - 1) / factor);
            run(zeros.data(), int(zeros.size()), tail);
            std::vector<uint32_t> want(out.size());
            const xkd::DcOffsets dc = g.tables().calibratedDcOffsets();
            xkd::packSampleWords(out.data(), want.data(), int(out.size()), dc.i, dc.q);
            want.erase(want.begin(), want.begin() + tail);
            ASSERT_EQ(got.size(), want.size()) << scale << " " << rate;
            EXPECT_TRUE(got == want) << scale << " " << rate;
            vtos::setTimeScale(0.0);
        }
    }
}

TEST_F(XkdDeviceTest, RfSwitchAndTimebaseSendTheModelsOwnControlWords)
{
    for (const int serial : {kXkd900, kXkd80}) {
        const bool xkd900 = serial == kXkd900;
        XkdGenerator g;
        ASSERT_TRUE(g.open(serial));
        simUnit(serial)->setJournal(true);
        ASSERT_EQ(g.setRfOutput(false), xkdNoError);
        EXPECT_FALSE(unit(serial).rfOn);
        ASSERT_EQ(g.setTimebaseReference(1), xkdNoError);
        ASSERT_EQ(g.setRfOutput(true), xkdNoError);
        EXPECT_TRUE(unit(serial).rfOn);
        xkd::FrontEndState fe = frontEnd(1e9, g.gainIndex(), g.attenuatorStep(), true);
        std::vector<SimXkdEvent> want = controlEvents(fe, xkd900);
        fe.reference = 1;
        for (const auto& e : controlEvents(fe, xkd900))
            want.push_back(e);
        fe.rfOff = false;
        for (const auto& e : controlEvents(fe, xkd900))
            want.push_back(e);
        const auto events = simUnit(serial)->journal();
        EXPECT_EQ(missingFrom(events, want), -1) << serial;
        // Nothing else but status reads and the idle words of the drain.
        const auto others = std::count_if(events.begin(), events.end(), [&](const SimXkdEvent& e) {
            return !same(e, request(0xB1)) && !same(e, word(0xC350001F));
        });
        EXPECT_EQ(std::size_t(others), want.size()) << serial;
    }
}

TEST_F(XkdDeviceTest, StalledUnitRefusesRetunesAndRfChangesAndClosesQuickly)
{
    XkdGenerator g;
    ASSERT_TRUE(g.open(kXkd80));
    vtos::setTimeScale(30.0); // transfers time out after a minute: the stall outlasts the test
    vtsim::SimBench::instance().setFault("stall", vtsim::dutId("XKD", kXkd80));
    XkdStatus status = xkdNoError;
    int pendingBefore = 0;
    double lastCall = 0.0;
    for (int k = 0; k < 100000 && status == xkdNoError; ++k) {
        pendingBefore = g.pendingRetunes();
        const auto start = Clock::now();
        status = g.tune(1e9 + 1e3 * (k % 1000));
        lastCall = secondsSince(start);
    }
    ASSERT_EQ(status, xkdInvalidOperation);
    EXPECT_GE(lastCall, 0.99);
    EXPECT_GT(pendingBefore, 511);
    EXPECT_EQ(g.pendingRetunes(), pendingBefore); // nothing queued
    EXPECT_EQ(g.setRfOutput(false), xkdInvalidOperation);
    EXPECT_TRUE(g.rfOn());
    const auto start = Clock::now();
    EXPECT_TRUE(g.close());
    EXPECT_LT(secondsSince(start), kQuickClose);
}

TEST_F(XkdDeviceTest, AbortOnAStalledUnitEndsAfterOneTimeOut)
{
    XkdGenerator g;
    ASSERT_TRUE(g.open(kXkd900));
    vtos::setTimeScale(0.4); // 0.8 s per transfer time-out
    vtsim::SimBench::instance().setFault("stall", vtsim::dutId("XKD", kXkd900));
    const auto samples = tone(20000, 0.01);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(g.submitIq(samples.data(), 20000), xkdNoError);
        // The stream sends what it holds after 16 ms without commands.
        const auto sent = Clock::now();
        while (!g.link().anySlotPending() && secondsSince(sent) < 10.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ASSERT_TRUE(g.link().anySlotPending());
    auto start = Clock::now();
    EXPECT_EQ(g.abort(), xkdUsbTransferError);
    const double took = secondsSince(start);
    EXPECT_GE(took, 0.75);
    EXPECT_LT(took, 1.4);
    start = Clock::now();
    EXPECT_TRUE(g.close());
    EXPECT_LT(secondsSince(start), kQuickClose);
}

TEST_F(XkdDeviceTest, ShortTransferFailsDrainAndAbort)
{
    XkdGenerator g;
    ASSERT_TRUE(g.open(kXkd900));
    vtsim::SimBench::instance().setFault("shortTransfer", vtsim::dutId("XKD", kXkd900), 4);
    const auto samples = tone(5000, 0.01);
    ASSERT_EQ(g.submitIq(samples.data(), 5000), xkdNoError);
    EXPECT_EQ(g.flushAndWait(), xkdUsbTransferError);
    EXPECT_EQ(g.submitIq(samples.data(), 5000), xkdUsbTransferError);
    EXPECT_EQ(g.abort(), xkdUsbTransferError);
    EXPECT_EQ(g.tune(2e9), xkdNoError); // queued; the stream sends nothing more
    EXPECT_EQ(g.flushAndWait(), xkdUsbTransferError);
    const auto start = Clock::now();
    EXPECT_TRUE(g.close());
    EXPECT_LT(secondsSince(start), kQuickClose);
}

TEST_F(XkdDeviceTest, CloseWithFullRingsIsQuickAndTurnsTheRfOff)
{
    XkdGenerator g;
    ASSERT_TRUE(g.open(kXkd900));
    vtos::setTimeScale(1.0); // the unit plays in real time
    const auto samples = tone(1 << 20, 0.01);
    for (int k = 0; k < 12; ++k)
        ASSERT_EQ(g.submitIq(samples.data(), int(samples.size())), xkdNoError);
    EXPECT_FALSE(g.isIdle());
    EXPECT_EQ(g.setRfOutput(false), xkdInvalidOperation);
    const auto start = Clock::now();
    EXPECT_TRUE(g.close());
    EXPECT_LT(secondsSince(start), kQuickClose);
    EXPECT_FALSE(unit(kXkd900).rfOn);
}

TEST_F(XkdDeviceTest, AbortComputesNoBlockQueuedBeforeIt)
{
    // At the lowest rate every millisecond block is a dozen input samples interpolated to 50,000
    // output samples: queued in a moment, computed over tens of milliseconds. The abort drops
    // what is still queued without computing it, and every ring span comes back.
    XkdGenerator g;
    ASSERT_TRUE(g.open(kXkd900));
    ASSERT_EQ(g.setSampleRate(12500, false), xkdNoError);
    const int block = int(std::floor(g.ratePlan().streamClock / 1000.0 / g.ratePlan().interpolation()));
    const auto samples = tone(200 * block, 0.01);
    const long long before = g.blocksProcessed() + g.blocksSkipped();
    ASSERT_EQ(g.submitIq(samples.data(), int(samples.size())), xkdNoError);
    const long long computedBefore = g.blocksProcessed();
    ASSERT_EQ(g.abort(), xkdNoError);
    // At most the block in hand when the abort came, and one more across the two reads.
    EXPECT_LE(g.blocksProcessed() - computedBefore, 2);
    EXPECT_GT(g.blocksSkipped(), 0);
    EXPECT_EQ(g.blocksProcessed() + g.blocksSkipped() - before, 200);
    EXPECT_TRUE(g.isIdle());
    EXPECT_EQ(g.queuedBlocks(), 0);
    // The stream goes on from there: the next samples are computed and sent.
    const long long sent = unit(kXkd900).words.sampleWords;
    ASSERT_EQ(g.submitIq(samples.data(), block), xkdNoError);
    ASSERT_EQ(g.flushAndWait(), xkdNoError);
    EXPECT_GT(unit(kXkd900).words.sampleWords, sent);
}

// Opens, streams, aborts and closes, two units streaming at once on two threads (opening and
// closing, which share the record of open serials, stay on one thread): the thread checker's
// test.
TEST_F(XkdDeviceTest, OpenStreamAbortCloseLoops)
{
    const auto samples = tone(30000, 0.02);
    const auto stream = [&](XkdGenerator& g, int round) {
        g.setUserOffsets(int16_t(round), int16_t(-round));
        g.setTriggerLength(2e-5);
        auto imp = std::make_shared<xkd::Impairments>();
        imp->additive = {{0.01f, 0.0f}};
        g.setImpairments(imp);
        EXPECT_EQ(g.submitIq(samples.data(), 30000), xkdNoError);
        EXPECT_EQ(g.trigger(), xkdNoError);
        EXPECT_EQ(g.tune(2e9 + round * 1e6), xkdNoError);
        EXPECT_EQ(g.submitIq(samples.data(), 30000), xkdNoError);
        g.setImpairments(nullptr);
        g.togglePatternBit();
        EXPECT_EQ(g.abort(), xkdNoError);
        EXPECT_EQ(g.setLevel(-20), xkdNoError);
        EXPECT_EQ(g.submitIq(samples.data(), 30000), xkdNoError);
        if (round != 2)
            EXPECT_EQ(g.flushAndWait(), xkdNoError);
    };
    for (int round = 0; round < 3; ++round) {
        XkdGenerator a;
        XkdGenerator b;
        ASSERT_TRUE(a.open(kXkd900));
        ASSERT_TRUE(b.open(kXkd80));
        XkdGenerator::setPowerSavingCpuMode(round == 1);
        std::thread other([&] { stream(b, round); });
        stream(a, round);
        other.join();
        EXPECT_TRUE(a.close());
        EXPECT_TRUE(b.close());
    }
}

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// Resident set of the process in bytes.
long long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

TEST_F(XkdDeviceTest, IdleOpenDeviceStaysSmall)
{
    XkdGenerator g;
    const long long before = residentBytes();
    ASSERT_TRUE(g.open(kXkd900));
    EXPECT_LT(residentBytes() - before, 64ll << 20);
}
#endif

} // namespace
