// The processing thread's sample chain: the fast chain against the literal one at every rate
// plan, cut into blocks of any size, the NCO and its fraction, and the conversion into sample
// words.
#include "ChainTestSupport.h"
#include "LoSynthWords.h"
#include "NcoFraction.h"
#include "ReferenceChain.h"
#include "SampleWords.h"
#include "SignalChain.h"

#include <KernelClones.h>
#include <Tone.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using xkdtest::Complex;

constexpr double twoPi = 6.283185307179586476925286766559;

// The sample word, worked literally from a double sample.
uint32_t literalWord(Complex sample, int offsetI, int offsetQ)
{
    auto part = [](double v, int offset) {
        double scaled = v * 32768.0;
        scaled = std::isnan(scaled) ? 0.0 : std::nearbyint(std::clamp(scaled, -32768.0, 32767.0));
        return std::clamp(int(scaled) + offset, -32768, 32767);
    };
    const int i = part(sample.real(), offsetI) & ~1;
    const int q = part(sample.imag(), offsetQ);
    return uint32_t(uint16_t(i)) | (uint32_t(uint16_t(q)) << 16);
}

int16_t wordI(uint32_t word)
{
    return int16_t(word & 0xFFFF);
}

int16_t wordQ(uint32_t word)
{
    return int16_t(word >> 16);
}

// One block of a scripted run: n inputs, the first m outputs finished, and whether a retune
// comes before it.
struct Block
{
    int n;
    int m;
    bool retuneFirst;
};

TEST(XkdSignalChain, MatchesTheLiteralChainAtEveryPlan)
{
    xkd::CalTables tables;
    xkdtest::fillUnevenResponses(tables);
    const int16_t offsetI = 37;
    const int16_t offsetQ = -1200;

    for (const double rate : xkdtest::bandTopRates()) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        const xkd::RatePlan plan = *xkd::makeRatePlan(rate);
        const int factor = plan.interpolation();
        const xkdtest::CorrectionPair first = xkdtest::designFor(tables, plan.streamClock);
        const xkdtest::CorrectionPair second = xkdtest::designFor(tables, plan.streamClock * 0.8);

        xkd::SignalChain fast(plan, first.taps1, first.taps2);
        xkdtest::ReferenceChain literal(plan, first.taps1, first.taps2);
        fast.retune(0.7, first.taps1, first.taps2, 0.1234567);
        literal.retune(0.7, first.taps1, first.taps2, 0.1234567);

        // Two whole blocks, a retune, one more, then a flush: the filter delay + 7 outputs.
        const int block = xkdtest::blockInputs(plan);
        const int flushOutputs = plan.filterDelay + 7;
        const int flushInputs = (flushOutputs + factor - 1) / factor;
        const Block script[] = {{block, block * factor, false},
                                {block, block * factor, false},
                                {block, block * factor, true},
                                {flushInputs, flushOutputs, false}};

        double worst = 0.0;
        int worstI = 0;
        int worstQ = 0;
        std::uint32_t seed = 1;
        for (const Block& b : script) {
            if (b.retuneFirst) {
                fast.retune(0.55, second.taps1, second.taps2, 0.87);
                literal.retune(0.55, second.taps1, second.taps2, 0.87);
            }
            const std::vector<std::complex<float>> in = xkdtest::randomIq(b.n, seed++);
            std::vector<std::complex<float>> out(std::size_t(b.n) * factor);
            ASSERT_TRUE(fast.process(in.data(), b.n, out.data(), b.m));
            const std::vector<Complex> expected = literal.process(in.data(), b.n, b.m);

            std::vector<uint32_t> words(out.size());
            xkd::packSampleWords(out.data(), words.data(), int(out.size()), offsetI, offsetQ);
            for (std::size_t k = 0; k < out.size(); ++k) {
                worst = std::max(worst, std::abs(Complex(out[k]) - expected[k]));
                const uint32_t want = literalWord(expected[k], offsetI, offsetQ);
                worstI = std::max(worstI, std::abs(wordI(words[k]) - wordI(want)));
                worstQ = std::max(worstQ, std::abs(wordQ(words[k]) - wordQ(want)));
            }
        }
        EXPECT_LE(worst, 1e-5);
        EXPECT_LE(worstQ, 1);
        // Bit 0 of I is cleared, so one LSB apart before it can be two after it.
        EXPECT_LE(worstI, 2);
    }
}

// FNV-1a over the bytes of n values.
template <class T> std::uint64_t fnv1a(const T* values, std::size_t n, std::uint64_t h)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    for (std::size_t k = 0; k < n * sizeof(T); ++k)
        h = (h ^ bytes[k]) * 0x100000001b3ull;
    return h;
}

// Whether the kernels run their fused multiply-add build, which rounds differently from the
// baseline's separate multiply and add.
bool fusedKernels()
{
#ifdef VTDSP_KERNEL_CLONES
    return __builtin_cpu_supports("x86-64-v3");
#else
    return false;
#endif
}

// Hashes of the samples and the words of a scripted run at one rate: runs of odd length reach
// every kernel's short tail; a retune and a cut-short flush are in it.
struct RecordedRun
{
    std::uint64_t samples = 0xcbf29ce484222325ull;
    std::uint64_t words = 0xcbf29ce484222325ull;
};

RecordedRun recordedRun(const xkd::CalTables& tables, double rate)
{
    const xkd::RatePlan plan = *xkd::makeRatePlan(rate);
    const int factor = plan.interpolation();
    const xkdtest::CorrectionPair first = xkdtest::designFor(tables, plan.streamClock);
    const xkdtest::CorrectionPair second = xkdtest::designFor(tables, plan.streamClock * 0.8);
    xkd::SignalChain chain(plan, first.taps1, first.taps2);
    chain.retune(0.7, first.taps1, first.taps2, 0.1234567);

    const int block = xkdtest::blockInputs(plan);
    const int odd = std::min(777, xkd::InterpChain::maxBlockOutput / factor);
    const Block script[] = {{block, block * factor, false},
                            {odd, odd * factor, false},
                            {block, block * factor, true},
                            {odd, odd * factor / 3 + 1, false}};
    RecordedRun run;
    std::uint32_t seed = 1;
    for (const Block& b : script) {
        if (b.retuneFirst)
            chain.retune(0.55, second.taps1, second.taps2, 0.87);
        const std::vector<std::complex<float>> in = xkdtest::randomIq(b.n, seed++);
        std::vector<std::complex<float>> out(std::size_t(b.n) * factor);
        EXPECT_TRUE(chain.process(in.data(), b.n, out.data(), b.m));
        std::vector<uint32_t> packed(out.size());
        xkd::packSampleWords(out.data(), packed.data(), int(out.size()), 37, -1200);
        run.samples = fnv1a(out.data(), out.size(), run.samples);
        run.words = fnv1a(packed.data(), packed.size(), run.words);
    }
    return run;
}

TEST(XkdSignalChain, EveryPlanGivesItsRecordedBits)
{
    // The samples and the words of the scripted run at every plan, to the bit, as recorded from
    // the chain the device has always streamed: a faster kernel must not move one of them.
    const struct
    {
        double rate;
        std::uint64_t fusedSamples, fusedWords, plainSamples, plainWords;
    } records[] = {
        {54e6, 0xb95441d528f0d68d, 0x1650e3a02405a203, 0x8dd9e750dd90da1d, 0xa0241d39f96d7cf8},
        {22e6, 0xfd0e6cdf9fae11c, 0xa29577cbf4d9fbc0, 0x51023441242d1d5a, 0xe03b738e440dd467},
        {12.5e6, 0x18ff22a5eae7f3c7, 0x7985fed4cf5c8e8a, 0xfae32a6bc5a49f97, 0xa612a3c4cf07b1b6},
        {6.25e6, 0xfa3ca8576960ed8e, 0x8d5ef04e3adb74ae, 0xf2f9d940775ca7ce, 0xd98a55e8db4b3d9e},
        {3.125e6, 0xb4c48e6bba8c3ecf, 0x80172c33a572e54a, 0x96abd1ebb735e1cb, 0x7555fb1dd34aa53a},
        {1.5625e6, 0xb918984eb4a986b7, 0x29fc08311b570630, 0x4884bfd5e51cef4a, 0x40c96edd363f843e},
        {781250, 0x58b0e0455ebbcdb4, 0xa77eb3c2ea03c62e, 0x47ef71a060d87be6, 0x39c1a13f8dd5ee3d},
        {390625, 0x442d9f2b3d531c11, 0xd0d622806d221c1a, 0x19903651a7ae6206, 0xf9ca230cda900d2e},
        {195312.5, 0xffb42783c17b5a3a, 0xea9a4b1293abde0, 0x2ae62a38be204863, 0x208dc801c1b62854},
        {97656.25, 0xbd3b1a06c8648129, 0x6ee45e9f50e2016b, 0x3d97d8119956fd2f, 0x2bdcabd111db18c4},
        {48828.125, 0xe65df59eba568115, 0xceb9871642a20178, 0x17e0e8a0712e3ceb, 0x7a49207727a51048},
        {24414.0625, 0x6aca786084fe45ae, 0x1aad48da26f631ff, 0x5b2e3979c05188c8,
         0x902fbea96a76dc5c},
        {12500, 0x3e84f417dffd6c1a, 0x387cc1a26c2fd4a8, 0xbda45a9d978713d4, 0x91c39758a5b92f99},
    };
    const bool fused = fusedKernels();
    xkd::CalTables tables;
    xkdtest::fillUnevenResponses(tables);
    // Where the processor has AVX-512, its loops and the AVX2 ones give the same bits.
    const bool wide = vtdsp::wideKernels();
    for (const bool allowWide : {true, false}) {
        if (!allowWide && !wide)
            break;
        vtdsp::allowWideKernels(allowWide);
        for (const auto& record : records) {
            SCOPED_TRACE(testing::Message()
                         << "rate " << record.rate << (wide && allowWide ? ", AVX-512" : ""));
            const RecordedRun run = recordedRun(tables, record.rate);
            EXPECT_EQ(run.samples, fused ? record.fusedSamples : record.plainSamples)
                << std::hex << "0x" << run.samples << (fused ? " fused" : " plain");
            EXPECT_EQ(run.words, fused ? record.fusedWords : record.plainWords)
                << std::hex << "0x" << run.words << (fused ? " fused" : " plain");
        }
    }
    vtdsp::allowWideKernels(true);
}

// Output of a whole input stream fed in pieces of the given lengths.
std::vector<std::complex<float>> runInPieces(const xkd::RatePlan& plan,
                                             const xkdtest::CorrectionPair& taps,
                                             const std::vector<std::complex<float>>& in,
                                             const std::vector<int>& pieces)
{
    xkd::SignalChain chain(plan, taps.taps1, taps.taps2);
    chain.retune(0.6, taps.taps1, taps.taps2, 0.3141592653);
    const int factor = plan.interpolation();
    std::vector<std::complex<float>> out(in.size() * factor);
    std::size_t done = 0;
    for (const int n : pieces) {
        EXPECT_TRUE(chain.process(in.data() + done, n, out.data() + done * factor, n * factor));
        done += std::size_t(n);
    }
    EXPECT_EQ(done, in.size());
    return out;
}

std::vector<int> cut(int total, int piece)
{
    std::vector<int> pieces;
    for (int done = 0; done < total; done += piece)
        pieces.push_back(std::min(piece, total - done));
    return pieces;
}

TEST(XkdSignalChain, BlocksOfAnySizeGiveTheSameStream)
{
    xkd::CalTables tables;
    xkdtest::fillUnevenResponses(tables);
    std::mt19937 rng(7);
    for (const double rate : xkdtest::bandTopRates()) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        const xkd::RatePlan plan = *xkd::makeRatePlan(rate);
        const xkdtest::CorrectionPair taps = xkdtest::designFor(tables, plan.streamClock);
        const int block = xkdtest::blockInputs(plan);
        const int largest = xkd::InterpChain::maxBlockOutput / plan.interpolation();
        const int total = 3 * block + 5;
        const std::vector<std::complex<float>> in = xkdtest::randomIq(total, 99);
        const std::vector<std::complex<float>> whole = runInPieces(plan, taps, in, {total});

        std::vector<int> random;
        std::uniform_int_distribution<int> length(0, std::min(largest, 3000));
        for (int done = 0; done < total;) {
            random.push_back(std::min(length(rng), total - done));
            done += random.back();
        }
        for (const auto& pieces :
             {cut(total, 1), cut(total, 7), cut(total, std::min(1000, largest)), cut(total, block),
              random}) {
            const std::vector<std::complex<float>> out = runInPieces(plan, taps, in, pieces);
            double worst = 0.0;
            for (std::size_t k = 0; k < out.size(); ++k)
                worst = std::max(worst, double(std::abs(out[k] - whole[k])));
            EXPECT_LE(worst, 1e-6) << pieces.size() << " pieces";
        }
    }
}

TEST(XkdSignalChain, ABlockPastTheLimitIsRefusedUntouched)
{
    const xkd::RatePlan plan = *xkd::makeRatePlan(12500);
    xkd::CalTables tables;
    const xkdtest::CorrectionPair taps = xkdtest::designFor(tables, plan.streamClock);
    xkd::SignalChain chain(plan, taps.taps1, taps.taps2);
    const int most = xkd::InterpChain::maxBlockOutput / plan.interpolation();
    const std::vector<std::complex<float>> in = xkdtest::randomIq(most + 1, 5);
    std::vector<std::complex<float>> out(std::size_t(most + 1) * plan.interpolation(), {2, 2});
    EXPECT_FALSE(chain.process(in.data(), most + 1, out.data(), int(out.size())));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(),
                            [](std::complex<float> v) { return v == std::complex<float>(2, 2); }));
    EXPECT_TRUE(chain.process(in.data(), most, out.data(), most * plan.interpolation()));
}

TEST(XkdSignalChain, ASkippedBlockMovesTheShiftOnAsProcessingIt)
{
    // What follows a block dropped at an abort is shifted exactly as if the block had been
    // computed: the same oscillator phase, to the last bit, at every plan and for a flush whose
    // output is cut short.
    xkd::CalTables tables;
    for (const double rate : xkdtest::bandTopRates()) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        const xkd::RatePlan plan = *xkd::makeRatePlan(rate);
        const xkdtest::CorrectionPair taps = xkdtest::designFor(tables, plan.streamClock);
        const int block = xkdtest::blockInputs(plan);
        const int outputs = block * plan.interpolation();
        const std::vector<std::complex<float>> in = xkdtest::randomIq(block, 3);
        std::vector<std::complex<float>> out(static_cast<std::size_t>(outputs));
        xkd::SignalChain computed(plan, taps.taps1, taps.taps2);
        xkd::SignalChain skipped(plan, taps.taps1, taps.taps2);
        for (xkd::SignalChain* chain : {&computed, &skipped})
            chain->retune(0.5, taps.taps1, taps.taps2, 0.1234567);
        for (const int used : {outputs, outputs / 3 + 1}) {
            ASSERT_TRUE(computed.process(in.data(), block, out.data(), used));
            skipped.skip(block, used);
            EXPECT_EQ(skipped.ncoPhase(), computed.ncoPhase()) << used;
        }
    }
}

// The distance between two phases in cycles, across the wrap.
double cycleDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 1.0);
    return std::min(d, 1.0 - d);
}

TEST(XkdNco, PhaseStaysExactOverAHundredMillionSamples)
{
    const double r = 0.123456789012345;
    const long long total = 100000000;
    const int block = 54000;
    vtdsp::Tone nco(r);
    std::vector<std::complex<float>> samples(block);
    long long done = 0;
    while (done < total) {
        const int n = int(std::min<long long>(block, total - done));
        std::fill(samples.begin(), samples.begin() + n, std::complex<float>(1.0f, 0.0f));
        nco.mix(samples.data(), n);
        done += n;
        if (done == total) {
            // The last sample carries the phase of sample total - 1.
            const long double last = std::fmod((long double)(total - 1) * r, 1.0L);
            const double angle = std::arg(samples[n - 1]) / twoPi;
            EXPECT_LT(cycleDistance(angle, double(last)), 1e-6);
            EXPECT_NEAR(std::abs(samples[n - 1]), 1.0, 1e-6);
        }
    }
    const long double expected = std::fmod((long double)total * r, 1.0L);
    EXPECT_LT(cycleDistance(nco.phase(), double(expected)), 1e-7);
}

TEST(XkdNco, NoShiftAtAFractionOfExactlyZeroOrOne)
{
    const xkd::RatePlan plan = *xkd::makeRatePlan(54e6);
    xkd::CalTables tables;
    xkdtest::fillUnevenResponses(tables);
    const xkdtest::CorrectionPair taps = xkdtest::designFor(tables, plan.streamClock);
    const std::vector<std::complex<float>> in = xkdtest::randomIq(5000, 3);

    xkdtest::ReferenceChain unshifted(plan, taps.taps1, taps.taps2);
    const std::vector<Complex> expected = unshifted.process(in.data(), 5000, 5000);
    for (const double fraction : {0.0, 1.0}) {
        xkd::SignalChain chain(plan, taps.taps1, taps.taps2);
        chain.retune(0.5, taps.taps1, taps.taps2, fraction);
        std::vector<std::complex<float>> out(5000);
        ASSERT_TRUE(chain.process(in.data(), 5000, out.data(), 5000));
        for (int k = 0; k < 5000; ++k)
            ASSERT_LT(std::abs(Complex(out[k]) - expected[k]), 1e-6) << fraction << " at " << k;
        EXPECT_EQ(chain.ncoPhase(), 0.0) << fraction;
    }
}

TEST(XkdNcoFraction, TheShiftCarriesWhatTheLoLeaves)
{
    const struct
    {
        bool xkd900;
        double hz;
        double streamClock;
        bool digitalTuning;
        double fraction;
    } cases[] = {
        // Without digital tuning the LO makes the frequency itself.
        {false, 1e9, 50e6, false, 0.0},
        {false, 3456.789e6, 50e6, false, 0.0},
        {true, 1e9, 50e6, false, 0.0},
        {true, 12345.678e6, 25.6e6, false, 0.0},
        // The XKD900A's LO synthesizes 14.5 GHz exactly: nothing to shift (not half the clock).
        {true, 14.5e9, 50e6, true, 0.0},
        // No LO up to 17.5 MHz on the XKD900A: the shift carries the whole output, limited to
        // half the stream clock.
        {true, 10e6, 50e6, true, 0.2},
        {true, 10e6, 50e6, false, 0.2},
        {true, 17e6, 25.6e6, true, 0.5},
    };
    for (const auto& c : cases) {
        const double r = xkd::ncoFraction(c.hz, c.streamClock, c.xkd900, c.digitalTuning);
        EXPECT_LT(cycleDistance(r, c.fraction), 1e-9)
            << c.hz << (c.xkd900 ? " XKD900A" : " XKD80A");
    }

    // With digital tuning: LO plus shift is the request, the shift within half the stream
    // clock, given as 0 <= r < 1 (so a shift below the LO shows above 0.5).
    bool sawNegative = false;
    for (const bool xkd900 : {false, true}) {
        for (double mhz = 31.3; mhz < 6000; mhz *= 1.37) {
            const double hz = mhz * 1e6;
            const double streamClock = 50e6;
            const double r = xkd::ncoFraction(hz, streamClock, xkd900, true);
            ASSERT_GE(r, 0.0);
            ASSERT_LT(r, 1.0);
            const double lo = xkd::planLoSynth(mhz, true, xkd900).synthesizedMhz * 1e6;
            const double shift = (r >= 0.5 ? r - 1.0 : r) * streamClock;
            sawNegative = sawNegative || r > 0.5;
            EXPECT_NEAR(lo + shift, hz, 1e-3) << mhz << " MHz";
        }
    }
    EXPECT_TRUE(sawNegative);
}

TEST(XkdSampleWords, ConversionRoundsSaturatesAndOffsets)
{
    const float lsb = 1.0f / 32768.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float part;
        int16_t offset;
        int16_t q;
        int16_t i; // the same with bit 0 cleared
    } cases[] = {
        {1.0f, 0, 32767, 32766},
        {-1.0f, 0, -32768, -32768},
        {0.0f, 0, 0, 0},
        {0.5f * lsb, 0, 0, 0}, // ties go to the even neighbour
        {1.5f * lsb, 0, 2, 2},
        {2.5f * lsb, 0, 2, 2},
        {-0.5f * lsb, 0, 0, 0},
        {-1.5f * lsb, 0, -2, -2},
        {0.75f * lsb, 0, 1, 0},
        {std::nextafter(0.5f * lsb, 1.0f), 0, 1, 0},
        {-3.0f * lsb, 0, -3, -4},
        {nan, 0, 0, 0},
        {inf, 0, 32767, 32766},
        {-inf, 0, -32768, -32768},
        {nan, 5, 5, 4},
        {0.5f, 1000, 17384, 17384},
        {32000 * lsb, 1000, 32767, 32766},
        {-32000 * lsb, -1000, -32768, -32768},
        {1.0f, 2047, 32767, 32766},
        {-1.0f, -2048, -32768, -32768},
    };
    for (const auto& c : cases) {
        const std::complex<float> sample(c.part, c.part);
        uint32_t word = 0;
        xkd::packSampleWords(&sample, &word, 1, c.offset, c.offset);
        EXPECT_EQ(wordI(word), c.i) << c.part << " + " << c.offset;
        EXPECT_EQ(wordQ(word), c.q) << c.part << " + " << c.offset;
        EXPECT_EQ(word & 1u, 0u);
    }

    const struct
    {
        int16_t a, b, sum;
    } sums[] = {{30000, 5000, 32767}, {-30000, -5000, -32768}, {100, -50, 50}, {-2048, 2047, -1}};
    for (const auto& s : sums)
        EXPECT_EQ(xkd::saturatingAdd16(s.a, s.b), s.sum) << s.a << " + " << s.b;
}

TEST(XkdSampleWords, EveryWordOfABlockHoldsItsSample)
{
    // Long enough for the vector loop and its tail; parts in the word, I low and Q high.
    const std::vector<std::complex<float>> samples = xkdtest::randomIq(1003, 11, 1.2f);
    std::vector<uint32_t> words(samples.size());
    xkd::packSampleWords(samples.data(), words.data(), int(words.size()), -7, 300);
    for (std::size_t k = 0; k < samples.size(); ++k)
        ASSERT_EQ(words[k], literalWord(Complex(samples[k]), -7, 300)) << k;
}

} // namespace
