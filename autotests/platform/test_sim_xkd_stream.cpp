// The simulated generator's stream decoder: the samples it keeps and counts, however the words are
// cut into transfers.
#include "SimXkdStream.h"

#include <gtest/gtest.h>

#include <algorithm>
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
