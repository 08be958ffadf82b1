#include "ComplexFir.h"

#include "FirKernels.h"

#include <algorithm>
#include <cstring>

namespace vtdsp {

ComplexFir::ComplexFir(const std::complex<float>* taps, int count, FirMethod method)
    : count_(std::max(count, 0)), method_(method)
{
    if (count_ == 0)
        return;
    reversedRe_.resize(count_);
    reversedIm_.resize(count_);
    for (int k = 0; k < count_; ++k) {
        reversedRe_[k] = taps[count_ - 1 - k].real();
        reversedIm_[k] = taps[count_ - 1 - k].imag();
        // A single nonzero imaginary part sends every later call down the four-correlation path.
        if (reversedIm_[k] != 0.0f)
            realTaps_ = false;
    }
    // The count - 1 floats of history followed by one tile; 8 taps need 7 + kTile floats.
    lineI_.resize(count_ - 1 + kernels::kTile);
    lineQ_.resize(count_ - 1 + kernels::kTile);
    outI_.resize(kernels::kTile);
    outQ_.resize(kernels::kTile);
    if (!realTaps_)
        product_.resize(kernels::kTile);
    // The convolver is built only when the method and tap count allow an FFT path; each call still
    // chooses its way through firCallUsesFft.
    if (firHasFftPath(method_, count_, kFftComplexFirMinTaps))
        convolver_.emplace(taps, count_);
}

void ComplexFir::filter(const std::complex<float>* in, std::complex<float>* out, int n)
{
    if (n <= 0)
        return;
    if (count_ == 0) {
        // With no taps, every output is zero and no history is kept.
        std::fill(out, out + n, std::complex<float>());
        return;
    }
    if (convolver_ && firCallUsesFft(method_, n, convolver_->blockOutputs()))
        filterFft(in, out, n);
    else
        filterDirect(in, out, n);
}

void ComplexFir::filterDirect(const std::complex<float>* in, std::complex<float>* out, int n)
{
    const int history = count_ - 1;
    float* lineI = lineI_.data();
    float* lineQ = lineQ_.data();
    float* outI = outI_.data();
    float* outQ = outQ_.data();
    while (n > 0) {
        const int c = std::min(n, kernels::kTile);
        // The tile is copied before any output is written, so out may be in.
        kernels::deinterleave(reinterpret_cast<const float*>(in), lineI + history, lineQ + history,
                              c);
        kernels::correlate(lineI, reversedRe_.data(), count_, outI, c);
        kernels::correlate(lineQ, reversedRe_.data(), count_, outQ, c);
        if (!realTaps_) {
            // (hr + j hi)(xi + j xq): I gets -hi xq, Q gets +hi xi.
            kernels::correlate(lineQ, reversedIm_.data(), count_, product_.data(), c);
            kernels::subtract(outI, product_.data(), c);
            kernels::correlate(lineI, reversedIm_.data(), count_, product_.data(), c);
            kernels::add(outQ, product_.data(), c);
        }
        kernels::interleave(outI, outQ, reinterpret_cast<float*>(out), c);
        // Moves the last count - 1 inputs to the front of the line for the next tile or call; 4
        // taps keep 3 samples.
        std::memmove(lineI, lineI + c, sizeof(float) * history);
        std::memmove(lineQ, lineQ + c, sizeof(float) * history);
        in += c;
        out += c;
        n -= c;
    }
}

void ComplexFir::filterFft(const std::complex<float>* in, std::complex<float>* out, int n)
{
    const int history = count_ - 1;
    const int blockOutputs = convolver_->blockOutputs();
    std::complex<float>* work = convolver_->work();
    float* lineI = lineI_.data();
    float* lineQ = lineQ_.data();
    while (n > 0) {
        const int c = std::min(n, blockOutputs);
        // The block's input is the saved history followed by c new samples, padded with zeros to
        // the convolver's size.
        for (int j = 0; j < history; ++j)
            work[j] = {lineI[j], lineQ[j]};
        std::copy(in, in + c, work + history);
        std::fill(work + history + c, work + convolver_->size(), std::complex<float>());
        // The next history, taken before any output is written, so out may be in.
        for (int j = 0; j < history; ++j) {
            // The new history is the last count - 1 samples of history plus input, which start at
            // work[c]; with history 3 and c 100, these are work[100], work[101] and work[102].
            lineI[j] = work[c + j].real();
            lineQ[j] = work[c + j].imag();
        }
        convolver_->convolve();
        // Only positions history to history + c - 1 have a full window of real inputs, so the
        // first history results are skipped.
        std::copy(work + history, work + history + c, out);
        in += c;
        out += c;
        n -= c;
    }
}

} // namespace vtdsp
