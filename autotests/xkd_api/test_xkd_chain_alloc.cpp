// The processing thread's block work allocates nothing: every heap allocation of this program
// goes through the counting allocator below, which counts while a block is processed.
#include "ChainTestSupport.h"
#include "SampleWords.h"
#include "SignalChain.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

extern "C" {
// The glibc entry points that the replacements below forward to, so that none of them calls back
// into itself.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

// Thread-local, so only allocations made on the thread that set counting are counted; other
// threads never add to the total.
thread_local bool counting = false;
thread_local long allocations = 0;

void countOne()
{
    if (counting)
        ++allocations;
}

} // namespace

// Every allocation of the program, operator new included, lands here.
extern "C" {
// Each allocating entry point counts one call while counting is on, then forwards to glibc.
void* malloc(std::size_t size)
{
    countOne();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    countOne();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    countOne();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}
// Returns 12 (ENOMEM) when the aligned allocation yields null, and 0 otherwise.
int posix_memalign(void** p, std::size_t alignment, std::size_t size)
{
    countOne();
    *p = __libc_memalign(alignment, size);
    return *p ? 0 : 12; // ENOMEM
}
// Frees are not counted: the test limits allocations only.
void free(void* p)
{
    __libc_free(p);
}
}

namespace {

TEST(XkdSignalChainAllocations, BlocksRetunesAndWordsAllocateNothing)
{
    xkd::CalTables tables;
    xkdtest::fillUnevenResponses(tables);
    for (const double rate : {54e6, 22e6, 1.5625e6, 12500.0}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        const xkd::RatePlan plan = *xkd::makeRatePlan(rate);
        const xkdtest::CorrectionPair taps = xkdtest::designFor(tables, plan.streamClock);
        const int block = xkdtest::blockInputs(plan);
        const int outputs = block * plan.interpolation();
        xkd::SignalChain chain(plan, taps.taps1, taps.taps2);
        const std::vector<std::complex<float>> in = xkdtest::randomIq(block, 1);
        std::vector<std::complex<float>> out(outputs);
        std::vector<uint32_t> words(outputs);

        // The allocator does count: operator new, called where the compiler cannot leave it out.
        void* (*volatile allocate)(std::size_t) = &::operator new;
        // Check that the replacement is really in use: a single operator new must count exactly
        // one, or the zero expected later would prove nothing.
        counting = true;
        void* p = allocate(4096);
        counting = false;
        ::operator delete(p);
        ASSERT_EQ(allocations, 1);

        // Drop the check's one allocation before measuring the block work.
        allocations = 0;
        counting = true;
        bool processed = true;
        // Three rounds, each retuning with a different fraction (0.2, 0.3, 0.4), so every round
        // covers retune, scale, process and packing.
        for (int b = 0; b < 3; ++b) {
            chain.retune(0.5, taps.taps1, taps.taps2, 0.2 + 0.1 * b);
            chain.setScale(0.4);
            // The call comes before the && so that a failed block never keeps the later blocks
            // from being processed.
            processed = chain.process(in.data(), block, out.data(), outputs) && processed;
            xkd::packSampleWords(out.data(), words.data(), outputs, 10, -10);
        }
        counting = false;
        EXPECT_TRUE(processed);
        EXPECT_EQ(allocations, 0);
        // Reset so the next rate starts from zero.
        allocations = 0;
    }
}

} // namespace
