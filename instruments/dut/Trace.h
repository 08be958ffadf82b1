// One swept or computed spectrum of an analyzer wrapper: a minimum and a maximum value per
// frequency bin, the bin size and the start frequency. Bin i lies at startFrequency + i binSize.
// The tests read max; it stays valid until the wrapper's next measurement.
#pragma once

#include "AlignedBuffer.h"

#include <vector>

class Trace
{
public:
    // A large trace takes fresh storage that reads zero: a new device's first spectrum of 2^24
    // bins is not cleared before it is written.
    using Values = std::vector<double, vtdsp::AlignedAllocator<double>>;

    Values min;
    Values max;

    // Both vectors to n elements; new elements are 0.
    void resize(int n);
    // Both vectors to n values widened from a library's floats, their storage reused: nothing
    // is written twice, which a resize and a copy would do whenever the trace grows.
    void assignWidened(const float* minValues, const float* maxValues, int n);
    int size() const { return static_cast<int>(max.size()); }
    // Releases the storage of both vectors.
    void clear();

    double binSize() const { return bin; }
    double startFrequency() const { return start; }
    void setBinSize(double hz) { bin = hz; }
    void setStartFrequency(double hz) { start = hz; }

    // The level that marks a failed or empty trace.
    static constexpr double kNoLevel = -1000.0;

    struct Peak
    {
        double frequency = 0.0; // Hz
        double level = kNoLevel;
    };
    // The first bin of the highest value strictly above -1000; an empty trace, or one with every
    // value at or below -1000 (or NaN), gives -1000 at the start frequency.
    Peak peak() const;

private:
    double bin = 0.0;
    double start = 0.0;
};
