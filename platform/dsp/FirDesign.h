// Windowed-sinc FIR design in double precision: the one design every filter of the program uses.
#pragma once

namespace vtdsp {

// Windows numbered as the instrument software numbers them. Every window is the symmetric form,
// over n - 1 intervals, so a design of n taps is symmetric about (n - 1) / 2.
enum class FirWindow
{
    Bartlett = 0,
    Blackman = 1, // 0.42 - 0.5 cos + 0.08 cos(2x)
    Hamming = 2,  // 0.54 - 0.46 cos
    Hann = 3,     // 0.5 - 0.5 cos
    Rectangular = 4,
};

enum class FirBand
{
    LowPass,
    HighPass,
};

// The window a stored or passed number stands for; numbers outside 0..4 design with Blackman.
FirWindow firWindowFromNumber(int number);

// Value k (0..n-1) of an n-point window; 1 for n = 1.
double firWindowValue(FirWindow window, int k, int n);

// Designs n taps with relative cutoff fc (a fraction of the sample rate, 0 < fc <= 0.5):
//   low-pass   h[k] = 2 fc sinc(2 fc (k - m)) w[k]
//   high-pass  h[k] = (sinc(k - m) - 2 fc sinc(2 fc (k - m))) w[k]
// with m = (n - 1) / 2 and sinc(x) = sin(pi x) / (pi x). Normalised, a low-pass has unit gain at
// 0 Hz (taps sum to 1) and a high-pass unit gain at half the sample rate (an even-length high-pass
// has a zero there and is left as designed). Returns false and writes nothing when n <= 0 or fc is
// outside (0, 0.5].
bool designWindowedSinc(double* taps, int n, double cutoff, FirWindow window, bool normalise,
                        FirBand band = FirBand::LowPass);

} // namespace vtdsp
