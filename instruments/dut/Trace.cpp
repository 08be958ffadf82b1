#include "instruments/dut/Trace.h"

void Trace::resize(int n)
{
    const auto count = static_cast<std::size_t>(n < 0 ? 0 : n);
    min.resize(count, 0.0);
    max.resize(count, 0.0);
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
