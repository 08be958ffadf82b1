#include "instruments/dut/Trace.h"

#include "VectorOps.h"

#include <algorithm>

namespace {

// The part the vector already holds is overwritten in place; the rest is widened a block at a
// time into a small buffer that stays in cache and appended from it.
void assignWidenedValues(Trace::Values& to, const float* from, std::size_t n)
{
    const std::size_t kept = std::min(to.size(), n);
    to.resize(kept);
    vtdsp::widen(from, to.data(), kept);
    to.reserve(n);
    constexpr std::size_t kBlock = 2048;
    double block[kBlock];
    for (std::size_t i = kept; i < n; i += kBlock) {
        const std::size_t count = std::min(kBlock, n - i);
        vtdsp::widen(from + i, block, count);
        to.insert(to.end(), block, block + count);
    }
}

// To count elements, the new ones 0: growing leaves them as the storage holds them, which is
// zero only in fresh mapped storage; any other is cleared.
void resizeZeroed(Trace::Values& values, std::size_t count)
{
    const std::size_t old = values.size();
    const double* before = values.data();
    values.resize(count);
    const bool fresh = values.data() != before &&
                       Trace::Values::allocator_type::readsZeroWhenFresh(values.capacity());
    if (count > old && !fresh)
        std::fill(values.begin() + static_cast<std::ptrdiff_t>(old), values.end(), 0.0);
}

} // namespace

void Trace::resize(int n)
{
    const auto count = static_cast<std::size_t>(n < 0 ? 0 : n);
    resizeZeroed(min, count);
    resizeZeroed(max, count);
}

void Trace::assignWidened(const float* minValues, const float* maxValues, int n)
{
    const auto count = static_cast<std::size_t>(n < 0 ? 0 : n);
    assignWidenedValues(min, minValues, count);
    assignWidenedValues(max, maxValues, count);
}

void Trace::clear()
{
    Values().swap(min);
    Values().swap(max);
}

Trace::Peak Trace::peak() const
{
    Peak result;
    int index = 0;
    for (int i = 0; i < size(); ++i) {
        if (max[static_cast<std::size_t>(i)] > result.level) {
            result.level = max[static_cast<std::size_t>(i)];
            index = i;
        }
    }
    result.frequency = index * bin + start;
    return result;
}
