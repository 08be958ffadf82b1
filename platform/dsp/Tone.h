// A complex tone of unit magnitude whose phase runs on from call to call in double precision, so
// that it stays continuous over streams of any length: the digital frequency shift of a stream.
// mix() allocates nothing.
//
// Threads: one object shifts one stream on one thread at a time.
#pragma once

#include <complex>

namespace vtdsp {

// Phasors a sample apart that the tone steps side by side.
constexpr int kToneLanes = 16;

class Tone
{
public:
    // Frequency in cycles per sample, phase in cycles; both are taken modulo 1.
    explicit Tone(double frequency = 0.0, double phase = 0.0);

    void setFrequency(double frequency);
    double frequency() const { return frequency_; }
    void setPhase(double phase);
    // The phase of the next sample, in cycles, in [0, 1).
    double phase() const { return phase_; }

    // data[k] *= e^(j 2 pi (phase + k frequency)) for k < n; the phase then moves on by
    // n x frequency. n <= 0 does nothing.
    void mix(std::complex<float>* data, int n);
    // The phase moves on exactly as mix(data, n) moves it, without touching any sample: for
    // samples that are dropped instead of shifted.
    void skip(int n);

private:
    // The lanes' phasors at the start of a span whose first sample has the given phase.
    void anchorLanes(double phase, double* re, double* im) const;

    double frequency_ = 0.0;
    double phase_ = 0.0;
    // e^(j 2 pi w frequency) for each lane w, and the step e^(j 2 pi kToneLanes frequency).
    double laneRe_[kToneLanes] = {};
    double laneIm_[kToneLanes] = {};
    double stepRe_ = 1.0;
    double stepIm_ = 0.0;
};

} // namespace vtdsp
