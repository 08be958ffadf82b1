// What depends on a block length alone (a window and its sums), made once per length and shared:
// a later block of that length takes the same values, bit for bit, without making them again.
//
// Threads: safe from any thread; what get returns stays valid while the caller holds it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace vtsim {

template <typename T> class LengthCache
{
public:
    using Make = T (*)(std::size_t n);

    explicit LengthCache(Make make) : m_make(make) {}

    std::shared_ptr<const T> get(std::size_t n)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<const T>& slot = m_byLength[n];
        if (!slot) {
            // A few lengths are in use at a time; past kLengths of them the cache starts afresh.
            if (m_byLength.size() > kLengths) {
                m_byLength.clear();
                return m_byLength[n] = std::make_shared<const T>(m_make(n));
            }
            slot = std::make_shared<const T>(m_make(n));
        }
        return slot;
    }

    static constexpr std::size_t kLengths = 16;

private:
    Make m_make;
    std::mutex m_mutex;
    std::map<std::size_t, std::shared_ptr<const T>> m_byLength;
};

} // namespace vtsim
