#include "SampleRing.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

namespace xkd {

SampleRing::SampleRing(int capacity)
    : m_capacity(capacity),
      m_storage(static_cast<std::complex<float>*>(
          std::calloc(static_cast<std::size_t>(std::max(capacity, 1)), sizeof(std::complex<float>)))),
      m_free(capacity)
{
    if (!m_storage)
        throw std::bad_alloc();
}

SampleRing::Block SampleRing::reserve(int n)
{
    if (n <= 0 || n > m_capacity)
        return {};
    int position = m_position.load();
    if (m_free.load() == m_capacity && position != 0) {
        // Nothing is out: start again at the front, where the pages are already in use and
        // likely in cache, instead of touching new ones.
        position = 0;
        m_position.store(0);
    }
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
