#include "BasebandRenderer.h"

#include "CounterNoise.h"
#include "RfModel.h"

#include "Fft.h"
#include "KernelClones.h"

#include <algorithm>
#include <cmath>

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

// Sine and cosine of a phase, reduced to [-pi, pi] and summed as Taylor series to x^17 and
// x^16 (error below 1e-7 there): plain arithmetic the compiler vectorises.
inline __attribute__((always_inline)) void sinCos(float p, float& sine, float& cosine)
{
    constexpr float kTurn = 6.28318530717958647692f;
    const float turns = p * (1.0f / kTurn);
    const auto whole = static_cast<float>(static_cast<int>(turns + (turns >= 0.0f ? 0.5f : -0.5f)));
    const float x = p - whole * kTurn;
    const float x2 = x * x;
    sine = x * (1.0f +
                x2 * (-1.0f / 6 +
                      x2 * (1.0f / 120 +
                            x2 * (-1.0f / 5040 +
                                  x2 * (1.0f / 362880 +
                                        x2 * (-1.0f / 39916800 +
                                              x2 * (1.0f / 6227020800.0f +
                                                    x2 * (-1.0f / 1307674368000.0f +
                                                          x2 * (1.0f / 355687428096000.0f)))))))));
    cosine =
        1.0f + x2 * (-1.0f / 2 +
                     x2 * (1.0f / 24 +
                           x2 * (-1.0f / 720 +
                                 x2 * (1.0f / 40320 +
                                       x2 * (-1.0f / 3628800 +
                                             x2 * (1.0f / 479001600.0f +
                                                   x2 * (-1.0f / 87178291200.0f +
                                                         x2 * (1.0f / 20922789888000.0f))))))));
}

// A digitally modulated carrier: seeded symbols of constant modulus at random phases, each
// held for its symbol time, so the power is the carrier's and the spectrum spreads over the
// symbol rate (a sinc^2 around the carrier).
void addSymbols(double amplitude, double cyclesPerSample, double symbolsPerSample,
                std::uint64_t key, size_t start, size_t length, float* sumRe, float* sumIm)
{
    long long held = -1;
    double symbolRe = 0.0;
    double symbolIm = 0.0;
    for (size_t i = 0; i < length; ++i) {
        const auto n = static_cast<double>(start + i);
        const auto symbol = static_cast<long long>(n * symbolsPerSample);
        if (symbol != held) {
            held = symbol;
            const double angle =
                kTwoPi * CounterNoise::uniform(key, static_cast<std::uint64_t>(symbol));
            symbolRe = amplitude * std::cos(angle);
            symbolIm = amplitude * std::sin(angle);
        }
        const double turn = kTwoPi * std::fmod(cyclesPerSample * n, 1.0);
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        sumRe[i] += static_cast<float>(symbolRe * c - symbolIm * s);
        sumIm[i] += static_cast<float>(symbolRe * s + symbolIm * c);
    }
}

// A carrier with analog modulation drawn in the time domain: the envelope (AM), the phase (FM)
// or the gate (pulse) at each sample, so that demodulated samples show the modulation as the
// unit makes it, its tone's second harmonic included. Sample n of the capture is at
// startTurn + n x turnsPerSample turns of the modulation.
void addAnalogCarrier(double amplitude, double cyclesPerSample, const Modulation& m,
                      double turnsPerSample, double startTurn, size_t start, size_t length,
                      float* sumRe, float* sumIm)
{
    const double offAmplitude = amplitude * std::pow(10.0, -m.pulseOffDb / 20.0);
    // FM: the phase of a deviation d cos(wt) + d h cos(2wt) is (d / rate) (sin(wt) + h/2 sin(2wt)).
    const double beta = m.kind == "FM" && m.rateHz > 0.0 ? m.depth / m.rateHz : 0.0;
    for (size_t i = 0; i < length; ++i) {
        const auto n = static_cast<double>(start + i);
        const double turn = std::fmod(startTurn + n * turnsPerSample, 1.0);
        const double tone = kTwoPi * turn;
        double a = amplitude;
        double phase = kTwoPi * std::fmod(cyclesPerSample * n, 1.0);
        if (m.kind == "AM")
            a *= 1.0 + m.depth * (std::cos(tone) + m.distortion * std::cos(2.0 * tone));
        else if (m.kind == "FM")
            phase += beta * (std::sin(tone) + m.distortion / 2.0 * std::sin(2.0 * tone));
        else if (m.kind == "pulse")
            a = turn < m.depth ? amplitude : offAmplitude;
        sumRe[i] += static_cast<float>(a * std::cos(phase));
        sumIm[i] += static_cast<float>(a * std::sin(phase));
    }
}

// Samples per block of the render: the lines' phasors are set exactly at each block's start.
constexpr size_t kBlock = 4096;

// A line's turn from a block's start to each of its samples, e^(2 pi i c j) for j below the
// block length, each computed exactly and rounded to single precision.
struct TurnTable
{
    std::vector<float> re;
    std::vector<float> im;

    static TurnTable of(double cyclesPerSample, size_t length)
    {
        TurnTable t;
        t.re.resize(length);
        t.im.resize(length);
        for (size_t j = 0; j < length; ++j) {
            const double turn = kTwoPi * std::fmod(cyclesPerSample * static_cast<double>(j), 1.0);
            t.re[j] = static_cast<float>(std::cos(turn));
            t.im[j] = static_cast<float>(std::sin(turn));
        }
        return t;
    }
};

// The per-sample passes of a block. Each is built for the baseline, for x86-64-v3 and for
// x86-64-v4 (taken where vtdsp::wideKernels() says so); products and sums are never fused in this
// file, so every build rounds each sample as the baseline does.

// Adds the phasor (re, im) turned by the table to the first length samples of the sums.
inline __attribute__((always_inline)) void
turnLineSamples(float re, float im, const float* __restrict turnRe, const float* __restrict turnIm,
                size_t length, float* __restrict sumRe, float* __restrict sumIm)
{
    for (size_t i = 0; i < length; ++i) {
        sumRe[i] += re * turnRe[i] - im * turnIm[i];
        sumIm[i] += re * turnIm[i] + im * turnRe[i];
    }
}

VTDSP_KERNEL void turnLinePlain(float re, float im, const float* turnRe, const float* turnIm,
                                size_t length, float* sumRe, float* sumIm)
{
    turnLineSamples(re, im, turnRe, turnIm, length, sumRe, sumIm);
}

VTDSP_WIDE_KERNEL void turnLineWide(float re, float im, const float* turnRe, const float* turnIm,
                                    size_t length, float* sumRe, float* sumIm)
{
    turnLineSamples(re, im, turnRe, turnIm, length, sumRe, sumIm);
}

// samples (interleaved) = noise + the lines' sum turned by the phase, sample by sample.
inline __attribute__((always_inline)) void
turnByPhaseSamples(const float* __restrict phase, const float* __restrict noise,
                   const float* __restrict sumRe, const float* __restrict sumIm, size_t length,
                   float* __restrict samples)
{
    for (size_t i = 0; i < length; ++i) {
        float sine = 0.0f;
        float cosine = 0.0f;
        sinCos(phase[i], sine, cosine);
        samples[2 * i] = noise[2 * i] + sumRe[i] * cosine - sumIm[i] * sine;
        samples[2 * i + 1] = noise[2 * i + 1] + sumRe[i] * sine + sumIm[i] * cosine;
    }
}

VTDSP_KERNEL void turnByPhasePlain(const float* phase, const float* noise, const float* sumRe,
                                   const float* sumIm, size_t length, float* samples)
{
    turnByPhaseSamples(phase, noise, sumRe, sumIm, length, samples);
}

VTDSP_WIDE_KERNEL void turnByPhaseWide(const float* phase, const float* noise, const float* sumRe,
                                       const float* sumIm, size_t length, float* samples)
{
    turnByPhaseSamples(phase, noise, sumRe, sumIm, length, samples);
}

bool drawnInTime(const Tone& line)
{
    const std::string& kind = line.modulation.kind;
    return kind == "AM" || kind == "FM" || kind == "pulse";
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
    const auto stopped = [&settings] { return settings.sleep != nullptr && !settings.sleep(0.0); };
    ReceiverSettings rs = settings.receiver;
    if (std::isnan(rs.tunedHz))
        rs.tunedHz = settings.centreHz;
    // A carrier with analog modulation enters the receiver whole, at its unmodulated level: its
    // lines are not mixed with each other as steady tones.
    std::vector<Tone> tones;
    tones.reserve(input.tones.size());
    for (const Tone& t : input.tones) {
        if (t.modulationLine)
            continue;
        tones.push_back(t);
        if (drawnInTime(t)) {
            tones.back().levelDbm -= t.modulationShareDb;
            tones.back().modulationShareDb = 0.0;
        }
    }
    const ReceiverResponse::Result response =
        ReceiverResponse::lines(rx, rs, tones, input.timebasePpm);

    // The lines in the band, and the strongest one, whose profile shapes the phase.
    struct Rotor
    {
        double amplitude;
        double cyclesPerSample;
        double symbolsPerSample; // a spread carrier: a new symbol this often; 0 for a line
        const Tone* analog;      // a carrier drawn with its modulation; null for a line
    };
    std::vector<Rotor> rotors;
    const Tone* strongest = nullptr;
    for (const Tone& line : response.lines) {
        const double offset = line.frequencyHz - settings.centreHz;
        if (std::fabs(offset) >= fs / 2.0)
            continue;
        rotors.push_back({std::sqrt(dbToLinear(line.levelDbm)), offset / fs, line.spreadHz / fs,
                          drawnInTime(line) ? &line : nullptr});
        if (strongest == nullptr || line.levelDbm > strongest->levelDbm)
            strongest = &line;
    }

    // Phase: shaped complex Gaussian bins, inverse FFT in the output storage; the real part
    // is the phase process, which each block below reads before it writes its samples there.
    const bool turning = strongest != nullptr;
    if (turning) {
        // The shared FFT takes powers of two: the process is made in the caller's storage when
        // the capture is one, else over the next power of two in a scratch block and cut short.
        int order = 0;
        while ((size_t{1} << order) < count)
            ++order;
        const size_t length = size_t{1} << order;
        std::vector<std::complex<float>> scratch(length == count ? 0 : length);
        std::complex<float>* bins = length == count ? out : scratch.data();
        const double binHz = fs / static_cast<double>(length);
        const Curve lo = rx.phaseNoiseDbcHz.shifted(
            20.0 * std::log10(std::max(settings.centreHz, 1.0) / rx.phaseNoiseAtHz));
        const Curve profile = combined(strongest->phaseNoiseDbcHz, lo, binHz, length / 2);
        CounterNoise::fillGaussian(CounterNoise::subKey(input.noiseKey, 1), 1.0f,
                                   reinterpret_cast<float*>(bins), 2 * length);
        if (stopped())
            return false;
        shapePhaseSpectrum(profile, binHz, bins, length);
        if (stopped())
            return false;
        vtdsp::Fft<float>(order, vtdsp::FftScaling::None).inverse(bins);
        if (bins != out)
            std::copy(bins, bins + count, out);
    }

    // The noise floor at the centre over the whole band.
    const double noiseMw =
        dbToLinear(ReceiverResponse::noiseFloorDbmHz(rx, rs.attenuationDb, settings.centreHz)) * fs;
    const auto noiseSigma = static_cast<float>(std::sqrt(noiseMw / 2.0));
    const std::uint64_t noiseKey = CounterNoise::subKey(input.noiseKey, 2);

    // Per block: the lines' sum from phasors set exactly at the block's start and stepped
    // within it (no error builds up over long captures), turned by the phase, plus the noise.
    // Plain real arithmetic, so that the compiler keeps the loops tight and vectorises the turn.
    std::vector<TurnTable> turnTables(rotors.size());
    for (size_t index = 0; index < rotors.size(); ++index) {
        const Rotor& r = rotors[index];
        if (r.analog == nullptr && r.symbolsPerSample <= 0.0)
            turnTables[index] = TurnTable::of(r.cyclesPerSample, std::min(count, kBlock));
    }
    const bool wide = vtdsp::wideKernels();
    const auto turnLine = wide ? turnLineWide : turnLinePlain;
    const auto turnByPhase = wide ? turnByPhaseWide : turnByPhasePlain;
    std::vector<float> sumRe(kBlock);
    std::vector<float> sumIm(kBlock);
    std::vector<float> phase(kBlock);
    std::vector<float> noise(2 * kBlock);
    constexpr size_t kBlocksPerStopCheck = 64;
    for (size_t start = 0; start < count; start += kBlock) {
        if ((start / kBlock) % kBlocksPerStopCheck == kBlocksPerStopCheck - 1 && stopped())
            break;
        const size_t length = std::min(count - start, kBlock);
        float* samples = reinterpret_cast<float*>(out + start);
        for (size_t i = 0; i < length; ++i)
            phase[i] = turning ? samples[2 * i] : 0.0f;
        CounterNoise::fillGaussian(CounterNoise::subKey(noiseKey, start / kBlock), noiseSigma,
                                   noise.data(), 2 * length);
        std::fill(sumRe.begin(), sumRe.begin() + static_cast<long>(length), 0.0f);
        std::fill(sumIm.begin(), sumIm.begin() + static_cast<long>(length), 0.0f);
        for (size_t index = 0; index < rotors.size(); ++index) {
            const Rotor& r = rotors[index];
            if (r.analog != nullptr) {
                // The modulation runs on between captures: each starts at its own point of it.
                const Modulation& m = r.analog->modulation;
                addAnalogCarrier(r.amplitude, r.cyclesPerSample, m, m.rateHz / fs,
                                 CounterNoise::uniform(CounterNoise::subKey(input.noiseKey, 4), 0),
                                 start, length, sumRe.data(), sumIm.data());
                continue;
            }
            if (r.symbolsPerSample > 0.0) {
                addSymbols(r.amplitude, r.cyclesPerSample, r.symbolsPerSample,
                           CounterNoise::subKey(input.noiseKey, 3 + index), start, length,
                           sumRe.data(), sumIm.data());
                continue;
            }
            // The line's phasor set exactly at the block's start, turned to each sample by the
            // table: single-precision products, four, eight or sixteen samples at a time, whose
            // phase error (a few 1e-8 rad) does not build up along the block.
            const double turns = std::fmod(r.cyclesPerSample * static_cast<double>(start), 1.0);
            const auto re = static_cast<float>(r.amplitude * std::cos(kTwoPi * turns));
            const auto im = static_cast<float>(r.amplitude * std::sin(kTwoPi * turns));
            turnLine(re, im, turnTables[index].re.data(), turnTables[index].im.data(), length,
                     sumRe.data(), sumIm.data());
        }
        turnByPhase(phase.data(), noise.data(), sumRe.data(), sumIm.data(), length, samples);
    }
    return response.overflow;
}

} // namespace vtsim
