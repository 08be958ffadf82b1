// Our signal-processing kit: aligned buffers, FIR design and filtering, FFT through FFTW3,
// Gaussian noise and whole-array operations, in plain C++.
#pragma once

namespace vtdsp {

// Prepares the kit once per process; later calls do nothing. Safe from any thread.
void init();

} // namespace vtdsp
