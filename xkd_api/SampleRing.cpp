#include "SampleRing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include <sys/mman.h>

namespace xkd {
namespace {

// The ring's storage, zeroed. It is taken in whole 2 MB pages and offered to the system as huge
// pages, so that the first round of a ring costs a few page faults instead of one per 4 KB, and
// it is zeroed here, when the unit opens, instead of page by page while a pattern starts and its
// acknowledge is awaited.
std::complex<float>* ringStorage(int capacity)
{
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    const std::size_t bytes =
        std::max<std::size_t>(std::size_t(std::max(capacity, 1)) * sizeof(std::complex<float>), 1);
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* p = std::aligned_alloc(hugePage, rounded);
    if (p == nullptr)
        return nullptr;
    (void)::madvise(p, rounded, MADV_HUGEPAGE); // a hint: where it is refused, nothing changes
    std::memset(p, 0, rounded);
    return static_cast<std::complex<float>*>(p);
}

} // namespace

SampleRing::SampleRing(int capacity)
    : m_capacity(capacity), m_storage(ringStorage(capacity)), m_free(capacity)
{
    if (!m_storage)
        throw std::bad_alloc();
}

SampleRing::Block SampleRing::reserve(int n)
{
    if (n <= 0 || n > m_capacity)
        return {};
    int position = m_position.load();
    int skipped = 0;
    if (m_capacity - position < n) {
        skipped = m_capacity - position;
        m_free.fetch_sub(skipped);
        position = 0;
        m_position.store(0);
    }
    while (m_free.load() < n)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Block block{m_storage.get() + position, n + skipped};
    position += n;
    m_position.store(position == m_capacity ? 0 : position);
    m_free.fetch_sub(n);
    return block;
}

void SampleRing::release(int count)
{
    m_free.fetch_add(count);
}

void SampleRing::reset()
{
    m_free.store(m_capacity);
    m_position.store(0);
}

} // namespace xkd
