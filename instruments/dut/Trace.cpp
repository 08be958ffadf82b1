#include "instruments/dut/Trace.h"

#include "VectorOps.h"

#include <algorithm>

namespace {

// The part the vector already holds is overwritten in place; the rest is widened a block at a
// time into a small buffer that stays in cache and appended from it.
void assignWidenedValues(std::vector<double>& to, const float* from, std::size_t n)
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

} // namespace

void Trace::resize(int n)
{
    const auto count = static_cast<std::size_t>(n < 0 ? 0 : n);
    min.resize(count, 0.0);
    max.resize(count, 0.0);
}

void Trace::assignWidened(const float* minValues, const float* maxValues, int n)
{
    const auto count = static_cast<std::size_t>(n < 0 ? 0 : n);
    assignWidenedValues(min, minValues, count);
    assignWidenedValues(max, maxValues, count);
}

void Trace::clear()
{
    std::vector<double>().swap(min);
    std::vector<double>().swap(max);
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
