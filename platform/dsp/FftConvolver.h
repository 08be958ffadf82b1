// Linear convolution of complex blocks with fixed taps by FFT (overlap-save): the fast path of
// the FIR states when the taps are long. Its buffers are a few times the tap count, whatever the
// length of the stream.
#pragma once

#include "AlignedBuffer.h"
#include "Fft.h"

#include <complex>

namespace vtdsp {

class FftConvolver
{
public:
    // count >= 1 taps; throws std::bad_alloc when the buffers cannot be had.
    FftConvolver(const std::complex<float>* taps, int count);

    // New samples one block takes: the transform length less count - 1.
    int blockOutputs() const { return size_ - count_ + 1; }

    // The caller fills the work block: count - 1 samples of history, then up to blockOutputs()
    // new samples, zeros after them. convolve() leaves output i at work()[count - 1 + i].
    std::complex<float>* work() { return work_.data(); }
    int size() const { return size_; }
    void convolve();

private:
    int count_;
    int size_;
    Fft<float> fft_;
    AlignedBuffer<std::complex<float>> spectrum_; // of the taps, divided by the length
    AlignedBuffer<std::complex<float>> work_;
};

} // namespace vtdsp
