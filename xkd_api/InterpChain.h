// The interpolation stages of a rate plan, run over each I/Q block by the processing thread.
//
// Threads: configured and run on one thread at a time (the processing thread).
#pragma once

#include "RatePlan.h"

#include <AlignedBuffer.h>
#include <PolyphaseInterpolator.h>

#include <algorithm>
#include <complex>
#include <memory>
#include <vector>

namespace xkd {

// Taps of one interpolation stage: a Blackman-windowed sinc low-pass of `count` taps with unit
// gain at 0 Hz, cutoff relative to the stage's output rate (0.49 where it would reach 0.5).
std::vector<float> designInterpTaps(int count, double cutoff);

class InterpChain
{
public:
    // Most output samples one block may have; the scratch holds the stages' intermediate samples.
    static constexpr int maxBlockOutput = 1048576;
    static constexpr int scratchSamples = 2097152;
    // Output samples of the last stage handed back at a time: small enough to stay in cache
    // while the caller finishes them.
    static constexpr int tileOutput = 4096;

    explicit InterpChain(const RatePlan& plan);

    // Rebuilds the stages for a plan, with cleared history. Allocates.
    void configure(const RatePlan& plan);

    int stageCount() const { return static_cast<int>(m_stages.size()); }
    int interpolation() const { return m_interpolation; }
    int filterDelay() const { return m_filterDelay; }

    // Interpolates n samples, each first multiplied by gain, into out (n x interpolation()
    // samples), and calls finish(first, count) for each stretch of out as soon as it is written,
    // in order. Returns false and does nothing when the block is longer than maxBlockOutput
    // output samples. Allocates nothing; out must not overlap in.
    template <class Finish>
    bool process(const std::complex<float>* in, int n, float gain, std::complex<float>* out,
                 Finish finish);

    // Calls tile(first, count) for the stretches of output that process() would hand back for
    // n input samples, in the same order, without computing anything.
    template <class Tile> void forEachTile(int n, Tile tile) const;

private:
    // Input samples of one stretch of the last stage's output (or of the output, with no stage).
    int tileInput() const;

    // Runs every stage but the last over the whole block; returns the last stage's input and its
    // length.
    const std::complex<float>* runLeadingStages(const std::complex<float>* in, int n, float gain,
                                                int& length);

    int m_interpolation = 1;
    int m_filterDelay = 0;
    std::vector<std::unique_ptr<vtdsp::PolyphaseInterpolator>> m_stages; // in the order applied
    // Written before it is read, so never cleared: only the part a block uses is ever touched.
    struct Free
    {
        void operator()(std::complex<float>* p) const { vtdsp::alignedFree(p); }
    };
    std::unique_ptr<std::complex<float>[], Free> m_scratch;
};

template <class Finish>
bool InterpChain::process(const std::complex<float>* in, int n, float gain,
                          std::complex<float>* out, Finish finish)
{
    if (n <= 0)
        return true;
    if (n > maxBlockOutput / m_interpolation)
        return false;
    if (m_stages.empty()) {
        for (int first = 0; first < n; first += tileOutput) {
            const int count = std::min(tileOutput, n - first);
            for (int i = first; i < first + count; ++i)
                out[i] = in[i] * gain;
            finish(first, count);
        }
        return true;
    }
    int length = 0;
    const std::complex<float>* last = runLeadingStages(in, n, gain, length);
    vtdsp::PolyphaseInterpolator& stage = *m_stages.back();
    const int factor = stage.factor();
    const int chunk = tileInput();
    for (int done = 0; done < length; done += chunk) {
        const int count = std::min(chunk, length - done);
        stage.process(last + done, out + done * factor, count);
        finish(done * factor, count * factor);
    }
    return true;
}

template <class Tile> void InterpChain::forEachTile(int n, Tile tile) const
{
    if (n <= 0 || n > maxBlockOutput / m_interpolation)
        return;
    // The last stage's input: the block interpolated by every stage before it.
    const int factor = m_stages.empty() ? 1 : m_stages.back()->factor();
    const int length = n * (m_interpolation / factor);
    const int chunk = tileInput();
    for (int done = 0; done < length; done += chunk)
        tile(done * factor, std::min(chunk, length - done) * factor);
}

} // namespace xkd
