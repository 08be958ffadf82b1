#include "RealFir.h"

#include "FirKernels.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

namespace vtdsp {

RealFir::RealFir(const float* taps, int count, FirMethod method)
    : count_(std::max(count, 0)), method_(method)
{
    if (count_ == 0)
        return;
    reversed_.resize(count_);
    for (int k = 0; k < count_; ++k)
        reversed_[k] = taps[count_ - 1 - k];
    line_.resize(count_ - 1 + kernels::kTile);
    if (firHasFftPath(method_, count_, kFftRealFirMinTaps)) {
        std::vector<std::complex<float>> complexTaps(taps, taps + count_);
        convolver_.emplace(complexTaps.data(), count_);
    }
}

void RealFir::filter(const float* in, float* out, int n)
{
    if (n <= 0)
        return;
    if (count_ == 0) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    if (convolver_ && firCallUsesFft(method_, n, convolver_->blockOutputs()))
        filterFft(in, out, n);
    else
        filterDirect(in, out, n);
}

void RealFir::filterDirect(const float* in, float* out, int n)
{
    const int history = count_ - 1;
    float* line = line_.data();
    while (n > 0) {
        const int c = std::min(n, kernels::kTile);
        // The tile is copied before any output is written, so out may be in.
        std::memcpy(line + history, in, sizeof(float) * c);
        kernels::correlate(line, reversed_.data(), count_, out, c);
        std::memmove(line, line + c, sizeof(float) * history);
        in += c;
        out += c;
        n -= c;
    }
}

// Two blocks of the real stream ride in one complex transform: the taps are real, so the real
// part of the result filters the first block and the imaginary part the second.
void RealFir::filterFft(const float* in, float* out, int n)
{
    const int history = count_ - 1;
    const int blockOutputs = convolver_->blockOutputs();
    std::complex<float>* work = convolver_->work();
    float* line = line_.data();
    while (n > 0) {
        const int c1 = std::min(n, blockOutputs);
        const int c2 = std::min(n - c1, blockOutputs);
        // Sample j of (history, block): the line holds the history.
        auto first = [&](int j) { return j < history ? line[j] : in[j - history]; };
        for (int j = 0; j < history + c1; ++j)
            work[j].real(first(j));
        for (int j = 0; j < history; ++j)
            work[j].imag(first(c1 + j)); // history of the second block
        for (int j = 0; j < c2; ++j)
            work[history + j].imag(in[c1 + j]);
        for (int j = history + c1; j < convolver_->size(); ++j)
            work[j].real(0.0f);
        for (int j = history + c2; j < convolver_->size(); ++j)
            work[j].imag(0.0f);
        // The next history, taken before any output is written, so out may be in.
        for (int j = 0; j < history; ++j) {
            const int k = c2 + j;
            line[j] = k < history ? work[k].imag() : in[c1 + k - history];
        }
        convolver_->convolve();
        for (int j = 0; j < c1; ++j)
            out[j] = work[history + j].real();
        for (int j = 0; j < c2; ++j)
            out[c1 + j] = work[history + j].imag();
        in += c1 + c2;
        out += c1 + c2;
        n -= c1 + c2;
    }
}

} // namespace vtdsp
