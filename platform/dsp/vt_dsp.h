// Our signal-processing kit: FFT through FFTW3 and plain vector operations.
#pragma once

namespace vtdsp {

// Prepares the kit once per process; later calls do nothing. Safe from any thread.
void init();

} // namespace vtdsp
