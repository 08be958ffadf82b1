// A ring of complex samples that one thread reserves blocks in and another gives back once the
// blocks are sent. A block never wraps: when it does not fit before the end, the tail is
// skipped and given back with the block.
//
// Threads: one reserving thread; any thread releases. The free count and the write position are
// atomic; the samples of a block belong to whoever holds its command until it is released.
#pragma once

#include <atomic>
#include <complex>
#include <cstdlib>
#include <memory>

namespace xkd {

class SampleRing
{
public:
    static constexpr int defaultCapacity = 10485760;

    // The storage is allocated zeroed by the system, without touching its pages: an idle ring
    // costs no resident memory. Throws std::bad_alloc when it cannot be had.
    explicit SampleRing(int capacity = defaultCapacity);

    struct Block
    {
        std::complex<float>* samples = nullptr;
        int release = 0; // what the block gives back: its samples and any tail skipped for it
    };
    // Reserves n contiguous samples, sleeping in 1 ms steps while the ring is too full; a ring
    // with nothing out starts again at its front. A block of no samples or of more than the
    // capacity is refused (null samples).
    Block reserve(int n);
    void release(int count);

    // Back to empty; only while no block is out.
    void reset();

    int capacity() const { return m_capacity; }
    int freeCount() const { return m_free.load(); }
    int writePosition() const { return m_position.load(); }

private:
    struct Free
    {
        void operator()(std::complex<float>* p) const { std::free(p); }
    };
    const int m_capacity;
    std::unique_ptr<std::complex<float>[], Free> m_storage;
    std::atomic<int> m_free;
    std::atomic<int> m_position{0};
};

} // namespace xkd
