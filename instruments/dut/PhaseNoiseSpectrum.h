// The phase-noise spectrum the QDX, NV and MZ wrappers compute from a long capture: samples
// limited to unit magnitude, a normalised 4-term Nuttall window, a forward FFT scaled by 1/N and
// the power in dB relative to the carrier, halves swapped so that bin N/2 is the centre. Each
// wrapper owns one; the window (floats, shared by the spectra of one length) is kept per length
// and the FFT plan per order, so that a repeated spectrum of one order plans and allocates
// nothing. Not thread-safe: the worker of the running test uses it.
#pragma once

#include "instruments/dut/Trace.h"

#include <complex>
#include <memory>
#include <vector>

class PhaseNoiseSpectrum
{
public:
    static constexpr int kMaxOrder = 27;
    // Samples captured and dropped before each spectrum's capture.
    static constexpr int kSettleSamples = 65536;

    // w(i) = 0.355768 - 0.487396 cos(2 pi i/(n-1)) + 0.144232 cos(4 pi i/(n-1))
    //        - 0.012604 cos(6 pi i/(n-1)), as floats; normalised to a mean of 1 when asked.
    static std::vector<float> makeNuttallWindow(int n, bool normalise);

    // Sizes the trace to 2^order bins from centre - span/2 at span/2^order, and readies the
    // window and work array of that length. False for an order outside 1..kMaxOrder.
    bool prepare(int order, double centreHz, double spanHz, Trace& trace);
    // The steps on a capture of 2^order samples (changed in place) into trace.max; returns
    // trace.max's data. Allocates nothing after prepare of the same order.
    double* compute(std::complex<float>* samples, Trace& trace);

    int order() const { return currentOrder; }
    // How often this spectrum has taken a window of a new length, for checks that equal lengths
    // reuse it.
    int windowBuilds() const { return builds; }

    // The 32-bit float nearest 10 / ln 10: ln of power to 10 log10 of power.
    static constexpr float kLnToDb = 4.3429446f;

private:
    // Samples per pass of the steps before and after the FFT: a block stays in the cache.
    static constexpr int kBlock = 4096;

    // The normalised window of n points, built once for every spectrum of that length.
    static std::shared_ptr<const std::vector<float>> sharedWindow(int n);

    int currentOrder = 0;
    int builds = 0;
    std::shared_ptr<const std::vector<float>> window;
    std::vector<float> power; // one block's
};
