// The simulated generator's stream decoder: the samples it keeps and counts, however the words are
// cut into transfers.
#include "SimXkdStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using vtsim::SimXkdStream;

namespace {

constexpr uint32_t kPadding = 0x0000001Fu;

// Blocks of the given lengths, each a header and its sample words (bit 0 set on some of them,
// which the unit drops), with a padding word between blocks. samples gets every sample as played.
std::vector<uint32_t> blocks(const std::vector<int>& lengths, std::vector<uint32_t>& samples)
{
    std::vector<uint32_t> words;
    uint32_t next = 0x00010000u;
    for (const int n : lengths) {
        words.push_back((uint32_t(n) << 16) | 0x0Bu);
        for (int k = 0; k < n; ++k) {
            const uint32_t w = next * 2654435761u | (k % 3 == 0 ? 1u : 0u);
            ++next;
            words.push_back(w);
            samples.push_back(w & ~1u);
        }
        words.push_back(kPadding);
    }
    return words;
}

TEST(SimXkdStream, KeepsTheLastSamplesAndCountsEveryWordHoweverTheTransfersCutThem)
{
    const struct
    {
        const char* what;
        std::vector<int> blocks;
        std::size_t transferWords; // 0: all in one
    } cases[] = {
        {"a few short blocks", {5, 1, 300}, 0},
        {"word by word", {7, 2, 40}, 1},
        {"blocks across transfers", {16383, 16383, 16383, 16383, 16383, 9}, 1000},
        {"more than the history in one transfer", {16383, 16383, 16383, 16383, 16383}, 0},
        {"transfers longer than the history", {16383, 16383, 16383, 16383, 16383, 16383, 16383,
                                               16383, 16383, 100},
         70001},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> played;
        const std::vector<uint32_t> words = blocks(c.blocks, played);
        SimXkdStream stream(false);
        const std::size_t step = c.transferWords == 0 ? words.size() : c.transferWords;
        double seconds = 0.0;
        for (std::size_t first = 0; first < words.size(); first += step)
            seconds += stream.play(words.data() + first, std::min(step, words.size() - first));

        const std::size_t kept = std::min(played.size(), SimXkdStream::kHistory);
        const std::vector<uint32_t> last(played.end() - std::ptrdiff_t(kept), played.end());
        EXPECT_EQ(stream.recentSamples(), last) << c.what;
        const SimXkdStream::Counters& n = stream.counters();
        EXPECT_EQ(n.words, static_cast<long long>(words.size())) << c.what;
        EXPECT_EQ(n.sampleWords, static_cast<long long>(played.size())) << c.what;
        EXPECT_EQ(n.headers, static_cast<long long>(c.blocks.size())) << c.what;
        EXPECT_EQ(n.paddingWords, static_cast<long long>(c.blocks.size())) << c.what;
        EXPECT_EQ(n.strayWords, 0) << c.what;
        const double playTime = double(played.size()) / stream.streamClockHz();
        EXPECT_NEAR(seconds, playTime, 1e-12 * playTime) << c.what;
    }
}

TEST(SimXkdStream, TheJournalHoldsEverySampleAndWordInOrder)
{
    std::vector<uint32_t> played;
    const std::vector<uint32_t> words = blocks({3, 70000 % 16383, 2}, played);
    SimXkdStream stream(false);
    std::vector<vtsim::SimXkdEvent> journal;
    stream.setJournal(&journal);
    for (std::size_t first = 0; first < words.size(); first += 777)
        stream.play(words.data() + first, std::min<std::size_t>(777, words.size() - first));

    std::vector<uint32_t> samples;
    std::size_t headers = 0;
    for (const vtsim::SimXkdEvent& e : journal) {
        if (e.kind == vtsim::SimXkdEvent::Sample)
            samples.push_back(e.value);
        else if ((e.value & 0xCFu) == 0x0Bu)
            ++headers;
    }
    EXPECT_EQ(samples, played);
    EXPECT_EQ(headers, 3u);
    EXPECT_EQ(journal.size(), played.size() + 3); // padding is left out
}

} // namespace

namespace {

// One transfer of a rotating tone: blocks of up to 16,383 samples of amplitude (in LSB) and
// frequency (cycles per sample), from sample `first` of the tone on, with the pattern bit.
std::vector<uint32_t> toneTransfer(long long first, int count, double amplitude, double cycles,
                                   bool bit = false)
{
    std::vector<uint32_t> words;
    for (int done = 0; done < count;) {
        const int c = std::min(count - done, 16383);
        words.push_back((uint32_t(c) << 16) | 0x0Bu | (bit ? 0x10u : 0u));
        for (int k = done; k < done + c; ++k) {
            const double phase = 2 * 3.14159265358979323846 * cycles * double(first + k);
            const auto i = static_cast<int16_t>(std::lround(amplitude * std::cos(phase)));
            const auto q = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
            words.push_back((uint32_t(uint16_t(i)) | uint32_t(uint16_t(q)) << 16) & ~1u);
        }
        done += c;
    }
    return words;
}

TEST(SimXkdStream, AnOutputThatPlaysOnUnchangedKeepsItsGeneration)
{
    // The generation moves with every transfer until the history holds only the tone, then
    // stands while the tone plays on, and moves again with whatever changes the output.
    constexpr int kTransfer = 20000;
    const auto playTone = [](SimXkdStream& stream, long long& at, double amplitude, double cycles,
                             bool bit = false) {
        const std::vector<uint32_t> w = toneTransfer(at, kTransfer, amplitude, cycles, bit);
        stream.play(w.data(), w.size());
        at += kTransfer;
        return stream.generation();
    };
    SimXkdStream stream(false);
    long long at = 0;
    uint64_t last = stream.generation();
    for (int k = 0; k < 4; ++k) { // 80,000 samples: the history is full of the tone
        const uint64_t g = playTone(stream, at, 12000, 0.0123);
        EXPECT_NE(g, last) << k;
        last = g;
    }
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(playTone(stream, at, 12000, 0.0123), last) << k;

    const struct
    {
        const char* what;
        double amplitude;
        double cycles;
        bool bit;
        std::vector<uint32_t> before; // words played ahead of the tone's transfer
    } changes[] = {
        {"a level 0.01 dB lower", 12000 * 0.99885, 0.0123, false, {}},
        {"a frequency 1e-4 cycles off", 12000, 0.0124, false, {}},
        {"a new pattern bit", 12000, 0.0123, true, {}},
        {"a control word", 12000, 0.0123, true, {0x0000042Fu}},
        {"the idle words of a new start", 12000, 0.0123, true, {0xC350001Fu, 0xC350001Fu}},
    };
    double amplitude = 12000;
    double cycles = 0.0123;
    bool bit = false;
    for (const auto& c : changes) {
        // Settled on the previous output first.
        for (int k = 0; k < 5; ++k)
            last = playTone(stream, at, amplitude, cycles, bit);
        ASSERT_EQ(playTone(stream, at, amplitude, cycles, bit), last) << c.what;
        if (!c.before.empty())
            stream.play(c.before.data(), c.before.size());
        EXPECT_NE(playTone(stream, at, c.amplitude, c.cycles, c.bit), last) << c.what;
        amplitude = c.amplitude;
        cycles = c.cycles;
        bit = c.bit;
    }
}

} // namespace

TEST(SimXkdStream, ANewPatternIsAcknowledgedOnlyOnceItFillsTheHistory)
{
    // Pattern bit 1 plays for less than the history and gives way to bit 0: the unit must not
    // show bit 0, the bit it showed before either, as the new pattern's acknowledge.
    constexpr int kTransfer = 20000;
    SimXkdStream stream(false);
    long long at = 0;
    const auto play = [&](bool bit) {
        const std::vector<uint32_t> w = toneTransfer(at, kTransfer, 12000, 0.0123, bit);
        stream.play(w.data(), w.size());
        at += kTransfer;
    };
    for (int k = 0; k < 4; ++k)
        play(false);
    EXPECT_FALSE(stream.outputToggleBit());
    play(true); // cut short: never fills the history
    EXPECT_FALSE(stream.outputToggleBit());
    play(false);
    EXPECT_TRUE(stream.outputToggleBit()) << "an older pattern's bit taken as the acknowledge";
    for (int k = 0; k < 3; ++k)
        play(false);
    EXPECT_FALSE(stream.outputToggleBit());
}
