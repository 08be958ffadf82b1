// One I/Q capture of an analyzer wrapper: where its samples are and the capture's bookkeeping.
// The samples live in the wrapper's storage (IqStorage), which the capture resizes.
#pragma once

#include "AlignedBuffer.h"

#include <complex>
#include <cstdint>
#include <vector>

// A wrapper's capture storage: aligned for the FFT, grown without clearing.
using IqStorage = std::vector<std::complex<float>, vtdsp::AlignedAllocator<std::complex<float>>>;

struct IqBuffer
{
    std::complex<float>* samples = nullptr;
    int32_t count = 0;
    void* triggers = nullptr; // no trigger positions are requested
    int32_t triggerCount = 0;
    bool purge = false; // drop what the device buffered before this capture
    int32_t samplesRemaining = 0;
    bool sampleLoss = false;
    int32_t timeSeconds = 0;
    int32_t timeFraction = 0;

    // Every capture purges.
    void setLength(int n)
    {
        count = n;
        purge = true;
    }
};
