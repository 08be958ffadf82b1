// The one FFT the bench's renderers use (single precision, in place), kept apart so the bench
// can move to the project's signal-processing module in one place.
#pragma once

#include <complex>
#include <cstddef>

namespace vtsim {

class SimFft
{
public:
    // Unnormalised inverse transform of n points (a power of two or any size FFTW takes).
    static void inverse(std::complex<float>* data, std::size_t n);
};

} // namespace vtsim
