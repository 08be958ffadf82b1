// The stream's words for each command, against the word formats and the generator's timing
// rules, through a recording sink; and the sample ring's reservations.
#include "ControlWords.h"
#include "LoSynthWords.h"
#include "SampleRing.h"
#include "StreamEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <complex>
#include <thread>
#include <vector>

namespace {

using xkd::DeviceCommand;
using xkd::StreamEncoder;
using xkd::StreamSettings;

class RecordingSink : public xkd::StreamSink
{
public:
    void send(const uint32_t* words, int count) override
    {
        sends.emplace_back(words, words + count);
    }
    void drain() override { ++drains; }

    std::vector<uint32_t> all() const
    {
        std::vector<uint32_t> out;
        for (const auto& s : sends)
            out.insert(out.end(), s.begin(), s.end());
        return out;
    }

    std::vector<std::vector<uint32_t>> sends;
    int drains = 0;
};

// The upper 16 bits of this idle word hold the cycle count (0xC350 is 50,000), so the low byte
// 0x1F marks an idle word, as the 0x32C7001F settle wait further down also shows; a fresh encoder
// and one just drained both begin with two of these.
constexpr uint32_t kIdleAfterDrain = 0xC350001F; // 50,000 cycles of the 100 MHz sample clock

// Builds a retune command; the calibration offsets default to zero so that most tests see only the
// user offsets in the sample words.
DeviceCommand retune(double hz, int gain, int step, int16_t calI = 0, int16_t calQ = 0)
{
    DeviceCommand c;
    c.type = xkd::commandRetune;
    c.frequency = hz;
    c.gainIndex = gain;
    c.attenuatorStep = step;
    c.calibratedI = calI;
    c.calibratedQ = calQ;
    return c;
}

// Reuses retune() and changes only the type, so a level command carries the same frequency, gain
// and attenuator step fields.
DeviceCommand level(double hz, int gain, int step)
{
    DeviceCommand c = retune(hz, gain, step);
    c.type = xkd::commandLevel;
    return c;
}

// The command points into the caller's vector rather than holding samples, so each test keeps its
// vector alive across encode() and idle(); output and input counts are set equal.
DeviceCommand iq(std::vector<std::complex<float>>& samples)
{
    DeviceCommand c;
    c.type = xkd::commandIqBlock;
    c.output = samples.data();
    c.outputCount = static_cast<int>(samples.size());
    c.inputCount = c.outputCount;
    return c;
}

DeviceCommand ofType(int type)
{
    DeviceCommand c;
    c.type = type;
    return c;
}

// Ramp samples whose I part is the index in LSBs (bit 0 cleared by the stream), so that every
// sample word names its position.
std::vector<std::complex<float>> ramp(int n, int first = 0)
{
    std::vector<std::complex<float>> s(n);
    for (int k = 0; k < n; ++k)
        s[k] = {float((2 * (first + k)) % 65536 - 32768) / 32768.0f, 0.25f};
    return s;
}

struct Block
{
    int count;
    bool gate;
    bool toggle;
    std::vector<uint32_t> samples;
};

// The sample blocks in a word sequence (control words between them skipped).
std::vector<Block> blocks(const std::vector<uint32_t>& words)
{
    std::vector<Block> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if ((words[i] & 0xCF) != 0x0B)
            continue;
        Block b{int((words[i] >> 16) & 0x3FFF), bool(words[i] & 0x20), bool(words[i] & 0x10), {}};
        b.samples.assign(words.begin() + long(i) + 1, words.begin() + long(i) + 1 + b.count);
        // Skips past the block's samples so that a sample word is never read as a header.
        i += std::size_t(b.count);
        out.push_back(std::move(b));
    }
    return out;
}

// Asks the library for the control words of one front-end state, so the expected sequences follow
// the library's own word format rather than copies of it.
std::vector<uint32_t> controlWords(const xkd::FrontEndState& fe, bool xkd900)
{
    uint32_t w[xkd::maxControlWords];
    int n = 0;
    xkd::appendControlWords(n, w, fe, xkd900);
    return {w, w + n};
}

xkd::FrontEndState frontEnd(double hz, int gain, int step, bool rfOff)
{
    xkd::FrontEndState fe;
    fe.frequencyHz = hz;
    fe.gainIndex = gain;
    fe.attenuatorStep = step;
    fe.rfOff = rfOff;
    return fe;
}

TEST(XkdStreamEncoder, RetuneGroupThenSevenSamplesDropped)
{
    // The same group is checked for both models because the control and LO synthesiser words
    // depend on the model flag.
    for (const bool xkd900 : {false, true}) {
        RecordingSink sink;
        StreamEncoder encoder(sink);
        StreamSettings s; // 50e6 stream clock, 100 MHz sample clock, filter delay 0
        s.xkd900 = xkd900;
        s.userOffsetI = 5;
        s.userOffsetQ = -3000;
        encoder.encode(retune(1e9, 2, 0, 12, -40), s);
        auto samples = ramp(20);
        encoder.encode(iq(samples), s);
        encoder.idle();

        // The two leading idle words are those of a fresh encoder; the group then opens with 0x29,
        // while its RF-off words, LO words, settle wait, RF-on words and DC word follow in that
        // order, and 0x19 closes it.
        std::vector<uint32_t> want = {kIdleAfterDrain, kIdleAfterDrain, 0x00000029, 0x4E170009,
                                      0x0040001F};
        const auto off = controlWords(frontEnd(1e9, 2, 0, true), xkd900);
        want.insert(want.end(), off.begin(), off.end());
        uint32_t lo[xkd::maxLoSynthWords];
        int n = 0;
        double mhz = 1000.0;
        xkd::loSynthWords(n, lo, mhz, true, xkd900);
        want.insert(want.end(), lo, lo + n);
        want.push_back(0x32C7001F); // (int)(100e6 x 1.3e-4) truncates 12,999.99...
        const auto on = controlWords(frontEnd(1e9, 2, 0, false), xkd900);
        want.insert(want.end(), on.begin(), on.end());
        // I = 5 + 12; Q = -3000 - 40 clamped to -2048.
        want.push_back((17u << 8) | (0x800u << 20) | 0x3Fu);
        want.push_back(0x00000019);
        // 20 samples less the 7 the retune drops leaves a header of 13.
        want.push_back((13u << 16) | 0x0Bu);
        ASSERT_EQ(sink.sends.size(), 1u);
        const auto& got = sink.sends[0];
        ASSERT_EQ(got.size(), want.size() + 13) << xkd900;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << xkd900;
        // The first sample sent is sample 7, with the summed offsets.
        const auto first = static_cast<int16_t>(got[want.size()] & 0xFFFF);
        EXPECT_EQ(first, int16_t(((2 * 7 - 32768) + 17) & ~1)) << xkd900;
        // The encoder keeps the command's own calibration, 12, and not its sum with the user
        // offset.
        EXPECT_EQ(encoder.calibratedOffsets().i, 12);
    }
}

TEST(XkdStreamEncoder, ChangesDropTheFilterDelayPlusSevenAtEveryPlan)
{
    // Delays of 0, 40 and 133 check that the drop is the filter delay plus 7 for every kind of
    // change, not a fixed count.
    for (const int delay : {0, 40, 133}) {
        for (const int type : {xkd::commandReconfigure, xkd::commandLevel, xkd::commandDrain}) {
            RecordingSink sink;
            StreamEncoder encoder(sink);
            StreamSettings s;
            s.filterDelay = delay;
            encoder.encode(type == xkd::commandLevel ? level(1e9, 2, 0) : ofType(type), s);
            auto samples = ramp(400);
            encoder.encode(iq(samples), s);
            encoder.idle();
            const auto b = blocks(sink.all());
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(b[0].count, 400 - delay - 7) << delay << " " << type;
            EXPECT_EQ(b[0].samples[0] & 0xFFFF, uint32_t(uint16_t(2 * (delay + 7) - 32768)));
        }
    }
}

TEST(XkdStreamEncoder, LevelGroupWaitsByModel)
{
    for (const bool xkd900 : {true, false}) {
        RecordingSink sink;
        StreamEncoder encoder(sink);
        StreamSettings s;
        s.xkd900 = xkd900;
        encoder.encode(level(2e9, 1, 3), s);
        encoder.idle();
        // The group matches a retune's frame, but the word after 0x29 is a wait whose value
        // depends on the model, and there are no RF-off or LO words.
        std::vector<uint32_t> want = {kIdleAfterDrain, kIdleAfterDrain, 0x29,
                                      xkd900 ? 0x619F0009u : 0x03DF0009u};
        const auto cw = controlWords(frontEnd(2e9, 1, 3, false), xkd900);
        want.insert(want.end(), cw.begin(), cw.end());
        want.push_back(0x19);
        ASSERT_EQ(sink.sends.size(), 1u);
        EXPECT_EQ(sink.sends[0], want) << xkd900;
    }
}

TEST(XkdStreamEncoder, IdleWordsOnlyAfterADrain)
{
    RecordingSink sink;
    StreamEncoder encoder(sink);
    StreamSettings s;
    // A trigger adds no words of its own; only the drain sends what is held and restarts the
    // encoder with two idle words, which idle() then sends.
    encoder.encode(ofType(xkd::commandTrigger), s);
    encoder.encode(ofType(xkd::commandDrain), s);
    encoder.encode(ofType(xkd::commandTrigger), s);
    encoder.idle();
    EXPECT_EQ(sink.drains, 1);
    ASSERT_EQ(sink.sends.size(), 2u);
    EXPECT_EQ(sink.sends[0], (std::vector<uint32_t>{kIdleAfterDrain, kIdleAfterDrain}));
    EXPECT_EQ(sink.sends[1], (std::vector<uint32_t>{kIdleAfterDrain, kIdleAfterDrain}));
}

TEST(XkdStreamEncoder, LongBlockSplitsIntoHeadersOfAtMost16383)
{
    RecordingSink sink;
    StreamEncoder encoder(sink);
    StreamSettings s;
    s.toggleBit = true;
    // 40000 = 16383 + 16383 + 7234, so three headers are expected; the toggle bit is set on each
    // of them and the gate on none.
    auto samples = ramp(40000);
    encoder.encode(iq(samples), s);
    encoder.idle();
    const auto b = blocks(sink.all());
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].count, 16383);
    EXPECT_EQ(b[1].count, 16383);
    EXPECT_EQ(b[2].count, 7234);
    EXPECT_TRUE(b[0].toggle && b[2].toggle);
    EXPECT_FALSE(b[0].gate);
}

TEST(XkdStreamEncoder, TriggerGateHasBlockEdgesAndCountsDroppedSamples)
{
    for (const bool retuneBetween : {false, true}) {
        RecordingSink sink;
        StreamEncoder encoder(sink);
        // The gate lasts 500 samples and opens 7 samples after the trigger; without a retune those
        // 7 go out in an ungated block, and with one they are the retune's dropped samples, so the
        // gated block starts at the same place either way.
        StreamSettings s; // 1e-5 s at 50 MHz: 500 samples
        auto before = ramp(2000);
        auto after = ramp(2000, 2000);
        encoder.encode(iq(before), s);
        encoder.encode(ofType(xkd::commandTrigger), s);
        if (retuneBetween)
            encoder.encode(retune(1e9, 2, 0), s); // its 7 dropped samples still count
        encoder.encode(iq(after), s);
        encoder.idle();
        const auto b = blocks(sink.all());
        std::vector<std::pair<int, bool>> got;
        for (const Block& x : b)
            got.emplace_back(x.count, x.gate);
        // In both cases the samples after the trigger add up to 2000: 7 + 500 + 1493, or 7 dropped
        // + 500 + 1493.
        const std::vector<std::pair<int, bool>> want =
            retuneBetween
                ? std::vector<std::pair<int, bool>>{{2000, false}, {500, true}, {1493, false}}
                : std::vector<std::pair<int, bool>>{
                      {2000, false}, {7, false}, {500, true}, {1493, false}};
        EXPECT_EQ(got, want) << retuneBetween;
    }
}

TEST(XkdStreamEncoder, IdleSendsWhatIsHeldAndNothingWhenEmpty)
{
    RecordingSink sink;
    StreamEncoder encoder(sink);
    encoder.idle();
    EXPECT_TRUE(sink.sends.empty());
    StreamSettings s;
    auto samples = ramp(10);
    encoder.encode(iq(samples), s);
    EXPECT_TRUE(sink.sends.empty());
    // 13 words: the two leading idle words, one header and 10 samples, all still held in the
    // buffer.
    EXPECT_EQ(encoder.wordCount(), 2 + 1 + 10);
    encoder.idle();
    ASSERT_EQ(sink.sends.size(), 1u);
    EXPECT_EQ(encoder.wordCount(), 0);
}

TEST(XkdStreamEncoder, CommandWordsNeverStraddleASend)
{
    RecordingSink sink;
    StreamEncoder encoder(sink);
    StreamSettings s;
    // 2 idle words + 16 headers + 262,116 samples leave 10 words of the 1 MB buffer.
    auto samples = ramp(262116);
    encoder.encode(iq(samples), s);
    ASSERT_EQ(encoder.wordCount(), StreamEncoder::bufferWords - 10);
    // The retune group does not fit in the 10 words left, so the held buffer is sent first and the
    // whole group, from 0x29 to 0x19, starts the next send.
    encoder.encode(retune(1e9, 2, 0), s);
    encoder.idle();
    ASSERT_EQ(sink.sends.size(), 2u);
    EXPECT_EQ(sink.sends[0].size(), std::size_t(StreamEncoder::bufferWords - 10));
    EXPECT_EQ(sink.sends[1].front(), 0x29u);
    EXPECT_EQ(sink.sends[1].back(), 0x19u);
    // Samples fill a buffer to its last word but one, then it goes out whole.
    RecordingSink full;
    StreamEncoder filler(full);
    auto many = ramp(600000);
    filler.encode(iq(many), s);
    ASSERT_GE(full.sends.size(), 2u);
    // A send of samples alone may be one word short of the buffer size, but it may not exceed it.
    EXPECT_GE(full.sends[0].size(), std::size_t(StreamEncoder::bufferWords - 1));
    EXPECT_LE(full.sends[0].size(), std::size_t(StreamEncoder::bufferWords));
}

TEST(XkdStreamEncoder, TwentyFiveRetunesBoundTheBufferToThe32KbBlock)
{
    RecordingSink sink;
    StreamEncoder encoder(sink);
    StreamSettings s;
    // 24 retune groups do not yet switch the encoder to sends bounded by one block; the 25th does.
    for (int k = 0; k < 24; ++k)
        encoder.encode(retune(1e9 + k * 1e6, 2, 0), s);
    EXPECT_FALSE(encoder.blockBoundedFill());
    encoder.encode(retune(2e9, 2, 0), s);
    EXPECT_TRUE(encoder.blockBoundedFill());
    auto samples = ramp(20000);
    encoder.encode(iq(samples), s);
    ASSERT_FALSE(sink.sends.empty());
    // In bounded mode the first send is exactly one block, and the flag clears after it.
    EXPECT_EQ(sink.sends[0].size(), std::size_t(StreamEncoder::blockWords));
    EXPECT_FALSE(encoder.blockBoundedFill());
    // Nothing lost across the send.
    encoder.idle();
    int sent = 0;
    for (const Block& b : blocks(sink.all()))
        sent += b.count;
    // Only the retune right before the samples drops any, so all but 7 of the 20000 arrive across
    // the block-sized send.
    EXPECT_EQ(sent, 20000 - 7);
}

TEST(XkdStreamEncoder, AbortKeepsSettingsAndDropsSamples)
{
    RecordingSink sink;
    StreamEncoder encoder(sink);
    StreamSettings s;
    // While aborting, the retune and level groups are still written, each with its 0x29 opener and
    // 0x19 closer, but neither sample command writes a block.
    s.aborting = true;
    auto samples = ramp(1000);
    encoder.encode(iq(samples), s);
    encoder.encode(retune(1e9, 2, 0), s);
    encoder.encode(level(1e9, 1, 2), s);
    encoder.encode(iq(samples), s);
    encoder.encode(ofType(xkd::commandDrain), s);
    const auto words = sink.all();
    EXPECT_TRUE(blocks(words).empty());
    EXPECT_EQ(std::count(words.begin(), words.end(), 0x29u), 2);
    EXPECT_EQ(std::count(words.begin(), words.end(), 0x19u), 2);
    EXPECT_EQ(sink.drains, 1);
}

TEST(XkdStreamEncoder, AnAbortedBlockMovesTheImpairmentsOnAsAnAppliedOne)
{
    // Vectors of 2 and 3 elements, blocks of lengths that leave both positions in every place;
    // the block after an aborted one meets the same elements as after a written one.
    auto imp = std::make_shared<xkd::Impairments>();
    imp->multiplicative = {{2.0f, 0.0f}, {0.5f, 0.0f}};
    imp->additive = {{0.01f, 0.0f}, {0.02f, 0.0f}, {0.03f, 0.0f}};
    for (const int first : {1, 2, 3, 5, 6, 7}) {
        std::vector<std::vector<uint32_t>> after;
        for (const bool abort : {false, true}) {
            RecordingSink sink;
            StreamEncoder encoder(sink);
            StreamSettings s;
            s.impairments = imp;
            std::vector<std::complex<float>> dropped(std::size_t(first), {0.1f, 0.0f});
            // The first command's samples are aborted in one run and written in the other; the
            // following 12 samples must come out the same, which shows that aborted samples still
            // move on the impairment vector positions.
            s.aborting = abort;
            encoder.encode(iq(dropped), s);
            s.aborting = false;
            std::vector<std::complex<float>> samples(12, {0.1f, 0.0f});
            encoder.encode(iq(samples), s);
            encoder.idle();
            const auto b = blocks(sink.all());
            ASSERT_FALSE(b.empty()) << first;
            after.push_back(b.back().samples);
        }
        EXPECT_EQ(after[0], after[1]) << first;
    }
}

TEST(XkdStreamEncoder, TheFirstBlockOfANewPatternGoesOutAtOnce)
{
    // The unit acknowledges a pattern from the blocks it plays: the first block with the flipped
    // pattern bit is sent as soon as it is written, not when the buffer is full. Blocks of an
    // unchanged bit wait for a full buffer or the idle time.
    RecordingSink sink;
    StreamEncoder encoder(sink);
    StreamSettings s;
    auto samples = ramp(1000);
    encoder.encode(iq(samples), s);
    EXPECT_TRUE(sink.sends.empty());
    // Flipping toggleBit makes the second block the first of a new pattern, so the held first
    // block and this one go out together in a single send.
    s.toggleBit = true;
    encoder.encode(iq(samples), s);
    ASSERT_EQ(sink.sends.size(), 1u);
    const auto b = blocks(sink.sends[0]);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_FALSE(b[0].toggle);
    EXPECT_TRUE(b[1].toggle);
    // The bit is unchanged here, so nothing more is sent.
    encoder.encode(iq(samples), s);
    EXPECT_EQ(sink.sends.size(), 1u);
    // An encoder that starts where the device's bit stands sends nothing early for it.
    RecordingSink second;
    // The second constructor argument starts the encoder with the bit already set, so a toggled
    // block is not the first of a new pattern.
    StreamEncoder started(second, true);
    started.encode(iq(samples), s);
    EXPECT_TRUE(second.sends.empty());
}

TEST(XkdStreamEncoder, OffsetsSaturateOnSamplesAndClampOnTheDcWord)
{
    RecordingSink sink;
    StreamEncoder encoder(sink);
    StreamSettings s;
    s.userOffsetI = 32000;
    s.userOffsetQ = -32000;
    encoder.encode(retune(1e9, 2, 0, 1000, -1000), s);
    std::vector<std::complex<float>> samples(20, {0.9f, -0.9f});
    encoder.encode(iq(samples), s);
    encoder.idle();
    const auto words = sink.all();
    const auto dc =
        std::find_if(words.begin(), words.end(), [](uint32_t w) { return (w & 0xFF) == 0x3F; });
    ASSERT_NE(dc, words.end());
    // The DC word clamps to 12 bits: I = 32000 + 1000 becomes 0x7FF (2047) and Q = -33000 becomes
    // 0x800 (-2048).
    EXPECT_EQ(*dc, (0x7FFu << 8) | (0x800u << 20) | 0x3Fu);
    const auto b = blocks(words);
    ASSERT_EQ(b.size(), 1u);
    // The samples saturate instead: I = 0.9·32768 + 33000 tops out at 32767 and, with bit 0
    // cleared, becomes 0x7FFE in the low half; Q bottoms out at -32768, which is 0x8000 in the
    // high half.
    EXPECT_EQ(b[0].samples[0], 0x80007FFEu);
}

TEST(XkdStreamEncoder, ImpairmentsApplyInTurnAndWrapPerVector)
{
    RecordingSink sink;
    StreamEncoder encoder(sink);
    StreamSettings s;
    auto imp = std::make_shared<xkd::Impairments>();
    imp->multiplicative = {{2.0f, 0.0f}, {0.0f, 0.0f}};
    imp->additive = {{0.01f, 0.0f}, {0.02f, 0.0f}, {0.03f, 0.0f}};
    s.impairments = imp;
    std::vector<std::complex<float>> samples(12, {0.1f, 0.0f});
    encoder.encode(iq(samples), s);
    encoder.idle();
    const auto b = blocks(sink.all());
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].count, 12); // nothing is dropped before the first change
    for (int k = 0; k < 12; ++k) {
        // The multiplier is applied first, then the offset is added, each vector indexed by k
        // modulo its own length: k = 0 gives 2·0.1 + 0.01 = 0.21, while k = 1 gives 0·0.1 + 0.02 =
        // 0.02.
        const float want = (k % 2 == 0 ? 0.2f : 0.0f) + 0.01f * float(k % 3 + 1);
        EXPECT_EQ(int16_t(b[0].samples[k] & 0xFFFF), int16_t(std::lround(want * 32768.0f)) & ~1)
            << k;
    }
}

TEST(XkdSampleRing, ReservesSkipTheTailAndGiveItBack)
{
    // Each reservation is a contiguous run; its release count also covers any skipped tail, so
    // releasing it returns those slots as well.
    xkd::SampleRing ring(100);
    const auto a = ring.reserve(50); // 0..49
    EXPECT_EQ(a.release, 50);
    const auto b = ring.reserve(30); // 50..79
    EXPECT_EQ(b.samples, a.samples + 50);
    EXPECT_EQ(ring.freeCount(), 20);
    ring.release(a.release);
    // With 20 free at the end but 30 asked for, the run starts over at the front, and release
    // becomes 30 + 20 skipped = 50.
    const auto c = ring.reserve(30); // the 20 left at the end are skipped
    EXPECT_EQ(c.samples, a.samples);
    EXPECT_EQ(c.release, 50);
    EXPECT_EQ(ring.freeCount(), 20);
    const auto d = ring.reserve(20); // fills 30..49 exactly
    EXPECT_EQ(d.samples, a.samples + 30);
    EXPECT_EQ(ring.freeCount(), 0);
    // A reservation of zero, or of more than the capacity, gives a null pointer instead of
    // waiting.
    EXPECT_EQ(ring.reserve(0).samples, nullptr);
    EXPECT_EQ(ring.reserve(101).samples, nullptr);
    // With nothing out the ring starts again at its front.
    for (const auto& block : {b, c, d})
        ring.release(block.release);
    EXPECT_EQ(ring.freeCount(), 100);
    const auto e = ring.reserve(10);
    EXPECT_EQ(e.samples, a.samples);
    EXPECT_EQ(e.release, 10);
}

TEST(XkdSampleRing, ReserveWaitsForRelease)
{
    xkd::SampleRing ring(100);
    const auto a = ring.reserve(100);
    // Filling the whole ring moves the write position back to 0.
    EXPECT_EQ(ring.writePosition(), 0);
    std::atomic<bool> got{false};
    // The reservation on this thread must block until the full ring has a release; the 20 ms sleep
    // gives it time to return too early if it does not.
    std::thread t([&] {
        ring.reserve(50);
        got = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got.load());
    ring.release(a.release);
    t.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(ring.freeCount(), 50);
}

} // namespace
