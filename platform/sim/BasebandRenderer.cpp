#include "BasebandRenderer.h"

#include "CounterNoise.h"
#include "RfModel.h"
#include "SimFft.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vtsim {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// A profile and the receiver's LO added in power, on one curve over the offsets of a block.
Curve combined(const Curve& a, const Curve& b, double binHz, size_t half)
{
    std::vector<Curve::Point> points;
    for (double f = std::max(binHz, 1.0); f < binHz * static_cast<double>(half) * 1.0001; f *= 1.02)
        points.push_back({f, linearToDb(dbToLinear(a.at(f)) + dbToLinear(b.at(f)))});
    if (points.empty())
        points.push_back({1.0, linearToDb(dbToLinear(a.at(1.0)) + dbToLinear(b.at(1.0)))});
    return Curve(std::move(points));
}

} // namespace

void BasebandRenderer::shapePhaseSpectrum(const Curve& profile, double binHz,
                                          std::complex<float>* bins, size_t count)
{
    // Bin k of an unnormalised inverse FFT whose real part is the phase: mean power
    // 2 L(f) binHz, so that the real part's two-sided density is L(f). Each component of the
    // complex Gaussian carries half of it; the amplitude is sampled on a 1 % grid of offsets
    // and drawn straight between (it changes by far less than a tenth of a dB there).
    const size_t half = count / 2;
    auto amplitude = [&](double k) { return std::sqrt(dbToLinear(profile.at(k * binHz)) * binHz); };
    bins[0] = {0.0f, 0.0f};
    for (size_t k = 1; k <= half;) {
        const size_t next = std::min(half, std::max(k + 1, static_cast<size_t>(k * 1.01)));
        const double a0 = amplitude(static_cast<double>(k));
        const double a1 = amplitude(static_cast<double>(next));
        const size_t stop = next == half ? half + 1 : next;
        for (size_t j = k; j < stop; ++j) {
            const double t =
                static_cast<double>(j - k) / static_cast<double>(std::max(next - k, size_t{1}));
            const auto a = static_cast<float>(a0 + t * (a1 - a0));
            bins[j] *= a;
            if (count - j != j)
                bins[count - j] *= a;
        }
        k = stop;
    }
}

bool BasebandRenderer::render(const BasebandSettings& settings, const Input& input,
                              std::complex<float>* out, size_t count)
{
    if (count == 0 || out == nullptr || settings.sampleRateHz <= 0.0)
        return false;
    const ReceiverModel& rx = input.receiver;
    const double fs = settings.sampleRateHz;
    ReceiverSettings rs = settings.receiver;
    if (std::isnan(rs.tunedHz))
        rs.tunedHz = settings.centreHz;
    const ReceiverResponse::Result response =
        ReceiverResponse::lines(rx, rs, input.tones, input.timebasePpm);

    // The lines in the band, and the strongest one, whose profile shapes the phase.
    struct Rotor
    {
        double amplitude;
        double cyclesPerSample;
    };
    std::vector<Rotor> rotors;
    const Tone* strongest = nullptr;
    for (const Tone& line : response.lines) {
        const double offset = line.frequencyHz - settings.centreHz;
        if (std::fabs(offset) >= fs / 2.0)
            continue;
        rotors.push_back({std::sqrt(dbToLinear(line.levelDbm)), offset / fs});
        if (strongest == nullptr || line.levelDbm > strongest->levelDbm)
            strongest = &line;
    }

    // Phase: shaped complex Gaussian bins, inverse FFT in the output storage, real part kept.
    std::unique_ptr<float[]> phase;
    if (strongest != nullptr) {
        const double binHz = fs / static_cast<double>(count);
        const Curve lo = rx.phaseNoiseDbcHz.shifted(
            20.0 * std::log10(std::max(settings.centreHz, 1.0) / rx.phaseNoiseAtHz));
        const Curve profile = combined(strongest->phaseNoiseDbcHz, lo, binHz, count / 2);
        CounterNoise::fillGaussian(CounterNoise::subKey(input.noiseKey, 1), 1.0f,
                                   reinterpret_cast<float*>(out), 2 * count);
        shapePhaseSpectrum(profile, binHz, out, count);
        SimFft::inverse(out, count);
        phase.reset(new float[count]);
        for (size_t i = 0; i < count; ++i)
            phase[i] = out[i].real();
    }

    // Noise floor at the centre over the whole band, then the lines turned by the phase.
    const double noiseMw =
        dbToLinear(ReceiverResponse::noiseFloorDbmHz(rx, rs.attenuationDb, settings.centreHz)) * fs;
    CounterNoise::fillGaussian(CounterNoise::subKey(input.noiseKey, 2),
                               static_cast<float>(std::sqrt(noiseMw / 2.0)),
                               reinterpret_cast<float*>(out), 2 * count);
    if (rotors.empty())
        return response.overflow;

    // Each line turns by a fixed step; its phasor is set exactly at the start of every block
    // and stepped in double precision within it, so no error builds up over long captures.
    constexpr size_t kBlock = 4096;
    std::vector<std::complex<double>> phasor(rotors.size());
    std::vector<std::complex<double>> step(rotors.size());
    for (size_t r = 0; r < rotors.size(); ++r)
        step[r] = std::polar(1.0, kTwoPi * rotors[r].cyclesPerSample);
    for (size_t start = 0; start < count; start += kBlock) {
        const size_t end = std::min(count, start + kBlock);
        for (size_t r = 0; r < rotors.size(); ++r) {
            const double turns =
                std::fmod(rotors[r].cyclesPerSample * static_cast<double>(start), 1.0);
            phasor[r] = std::polar(rotors[r].amplitude, kTwoPi * turns);
        }
        for (size_t i = start; i < end; ++i) {
            std::complex<double> sum = 0.0;
            for (size_t r = 0; r < rotors.size(); ++r) {
                sum += phasor[r];
                phasor[r] *= step[r];
            }
            const float p = phase[i];
            const std::complex<float> turn(std::cos(p), std::sin(p));
            out[i] += std::complex<float>(sum) * turn;
        }
    }
    return response.overflow;
}

} // namespace vtsim
