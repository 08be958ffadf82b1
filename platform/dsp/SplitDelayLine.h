// The history of a filter over a complex stream, held as separate I and Q arrays: the newest
// `history` samples of the past, then room for one tile of new input, so that a kernel reads all
// it sums for a tile from one contiguous run of each array.
#pragma once

#include "AlignedBuffer.h"
#include "FirKernels.h"

#include <algorithm>
#include <complex>
#include <cstring>

namespace vtdsp {

class SplitDelayLine
{
public:
    // `history` (>= 0) zero samples of past. Allocates; throws std::bad_alloc when it cannot.
    explicit SplitDelayLine(int history = 0) { reset(history); }

    void reset(int history)
    {
        history_ = std::max(history, 0);
        i_.resize(history_ + kernels::kTile);
        q_.resize(history_ + kernels::kTile);
    }
    // The past becomes zeros again.
    void clear()
    {
        std::fill(i_.data(), i_.data() + history_, 0.0f);
        std::fill(q_.data(), q_.data() + history_, 0.0f);
    }

    // Takes in[0..n) a tile at a time: copies the tile behind the history, calls
    // work(i, q, count, done) with i and q at the oldest sample of the history and done the
    // samples of `in` taken before this tile, then keeps the newest samples as the history. The
    // tile is copied before work runs, so work may write over in. Allocates nothing.
    template <class Work> void feed(const std::complex<float>* in, int n, Work work)
    {
        float* i = i_.data();
        float* q = q_.data();
        for (int done = 0; done < n;) {
            const int c = std::min(n - done, kernels::kTile);
            kernels::deinterleave(reinterpret_cast<const float*>(in + done), i + history_,
                                  q + history_, c);
            work(static_cast<const float*>(i), static_cast<const float*>(q), c, done);
            std::memmove(i, i + c, sizeof(float) * history_);
            std::memmove(q, q + c, sizeof(float) * history_);
            done += c;
        }
    }

private:
    int history_ = 0;
    AlignedBuffer<float> i_;
    AlignedBuffer<float> q_;
};

} // namespace vtdsp
