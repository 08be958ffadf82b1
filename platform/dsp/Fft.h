// Complex FFT of 2^order points through FFTW, in single or double precision: the one transform
// every user of the kit shares.
//
// Threads: an Fft holds no buffers and no mutable state; one object, or many of the same order,
// may run on any number of threads at once. Plans are made on first use, one per order,
// direction and array layout (in place or not, 64-byte aligned or not), under one lock, and kept
// for the life of the process: a later transform of that kind plans and allocates nothing.
#pragma once

#include <complex>

namespace vtdsp {

enum class FftScaling
{
    None,       // neither direction scaled: inverse(forward(x)) = N x
    ForwardByN, // forward transform divided by N, inverse not: a unit tone reads 1 in its bin
};

template <typename T> class Fft
{
public:
    using Complex = std::complex<T>;

    static constexpr int kMaxOrder = 27;

    // An order outside 0..kMaxOrder gives an Fft that is not valid: its transforms do nothing.
    explicit Fft(int order, FftScaling scaling = FftScaling::ForwardByN);

    bool isValid() const { return size_ > 0; }
    int order() const { return order_; }
    int size() const { return size_; }
    FftScaling scaling() const { return scaling_; }

    // X[k] = sum x[n] e^(-2 pi i k n / N), scaled as constructed. In place, or from `in` to an
    // `out` that does not overlap it (`in` is left as it was).
    void forward(Complex* data) const;
    void forward(const Complex* in, Complex* out) const;
    // x[n] = sum X[k] e^(+2 pi i k n / N), never scaled.
    void inverse(Complex* data) const;
    void inverse(const Complex* in, Complex* out) const;

    // How many plans of this precision the process has made so far (for checks that a repeated
    // transform plans nothing).
    static long plansMade();

private:
    void transform(bool isForward, const Complex* in, Complex* out) const;

    int order_;
    int size_ = 0;
    FftScaling scaling_;
};

extern template class Fft<float>;
extern template class Fft<double>;

} // namespace vtdsp
