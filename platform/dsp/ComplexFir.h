// FIR filter with complex taps over a stream of complex samples. The delay line carries from call
// to call, so a stream cut into pieces filters as if whole. Real taps (every imaginary part 0) do
// half the work. filter() allocates nothing.
//
// Threads: one object filters one stream on one thread at a time.
#pragma once

#include "AlignedBuffer.h"
#include "FftConvolver.h"
#include "FirMethod.h"

#include <complex>
#include <optional>

namespace vtdsp {

class ComplexFir
{
public:
    // The delay line starts as zeros. A count of 0 or less gives a filter of no taps, whose
    // outputs are 0. Throws std::bad_alloc when the buffers cannot be had.
    ComplexFir(const std::complex<float>* taps, int count, FirMethod method = FirMethod::Automatic);

    int tapCount() const { return count_; }
    bool hasRealTaps() const { return realTaps_; }

    // out[i] = sum over k of taps[k] x[i - k], x being the stream so far; out may be in.
    // n <= 0 filters nothing.
    void filter(const std::complex<float>* in, std::complex<float>* out, int n);

private:
    void filterDirect(const std::complex<float>* in, std::complex<float>* out, int n);
    void filterFft(const std::complex<float>* in, std::complex<float>* out, int n);

    int count_;
    FirMethod method_;
    bool realTaps_ = true;
    AlignedBuffer<float> reversedRe_; // taps, last first
    AlignedBuffer<float> reversedIm_;
    AlignedBuffer<float> lineI_; // count - 1 samples of history, then one tile of input
    AlignedBuffer<float> lineQ_;
    AlignedBuffer<float> outI_; // one tile of output, and a product of the complex-tap sum
    AlignedBuffer<float> outQ_;
    AlignedBuffer<float> product_;
    std::optional<FftConvolver> convolver_;
};

} // namespace vtdsp
