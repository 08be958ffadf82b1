// The analysis of the XKD37A's distortion test: demodulation of I/Q samples into power and
// instantaneous frequency, the tone's frequency from zero crossings, a narrow recursive
// band-pass at a tone, and the distortion of a tone as harmonics 2 to 9 over the fundamental.
// Plain functions on the caller's vectors; no state, any thread.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// power[i] = I^2 + Q^2, frequency[i] = the phase step from the previous sample in Hz (the first
// is 0), steps across -pi/+pi unwrapped; for the first n samples of iq (no more than it holds).
// With no sample both outputs stay as they were; else they are replaced.
void demodulatePhase(std::vector<float>& power, std::vector<float>& frequency,
                     const std::vector<std::complex<float>>& iq, int32_t n, double sampleRate);

// The frequency in Hz of the tone in x from its rising zero crossings from index start on
// (linearly interpolated); 0 when fewer than two crossings are found or start is past the end.
double zeroCrossingFrequency(const std::vector<float>& x, double sampleRate, int64_t start);

// Two-pole recursive band-pass at the relative frequency (of the sample rate) with the relative
// bandwidth, unit gain at its centre: out[0..n-1] from in[0..n-1]. Writes nothing when n <= 3.
void resonatorFilter(const double* in, double* out, double relativeFrequency,
                     double relativeBandwidth, int32_t n);

// The distortion of the tone at f0 in x: the RMS of harmonics 2 to 9 over the fundamental's,
// each through three resonator passes, skipping the first 2048 samples while they settle. NaN
// when there is nothing to measure: no tone (f0 not above 0), 2048 samples or fewer, or no
// fundamental.
double measureThd(const std::vector<double>& x, double sampleRate, double f0);
