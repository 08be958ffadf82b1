// The physics of one YLM700 network analyzer: per port the error box of its main and its
// high-dynamic-range (HDR) receivers, the match its port presents, the crosstalk between the
// ports, the receivers' noise, its source level, the kit of its factory standards and what is
// connected to its ports. Every wave the stand-in returns, and the factory calibration it
// stores, is rendered here.
//
// At the port plane the waves a (towards what is connected) and b (back from it) follow
// b = S a; a driving port adds its source, an idle one reflects with its port match. Each
// receiver set reads, per port, a test wave t (b + d a) and a reference wave r (a + c b), so its
// raw ratios obey the eight-term model with directivity D = t d / r, source match E = -c and
// reflection tracking t / r + D E; the idle port's match is the load match.
#pragma once

#include "Curve.h"

#include <nlohmann/json.hpp>

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vtsim {

class VnaModel
{
public:
    using Complex = std::complex<double>;

    // A term that turns smoothly with frequency: magnitude from a curve, a phase at 0 Hz and a
    // delay (small phases at the bottom of the band).
    struct Term
    {
        Curve db = -200.0;
        double phaseDeg = 0.0;
        double delayPs = 0.0;
        Complex at(double frequencyHz) const;
    };
    // One receiver set at one port.
    struct Receiver
    {
        Term directivity;
        Term sourceMatch;
        Term testTracking;      // t: port-plane b to the test receiver
        Term referenceTracking; // r: port-plane a to the reference receiver
    };
    enum ReceiverSet
    {
        Main,
        Hdr
    };
    // One kit standard: an offset line of delayPs (one way, 50 Ohm, lossless) ending in an
    // open of capacitance c0Ff, a short of inductance l0Ph, a load, or a thru of that delay.
    struct Standard
    {
        int id = 0;
        int type = 0; // 0 short, 1 open, 2 load, 3 thru, as the kit files number them
        std::string description;
        double delayPs = 0.0;
        double c0Ff = 0.0;
        double l0Ph = 0.0;
    };
    // What is connected: per port a kit standard (with an extra line in front), or a thru.
    struct Connection
    {
        std::array<std::string, 2> standard{{"load", "load"}};
        std::array<double, 2> linePs{{0.0, 0.0}};
        bool thru = false;
        double thruPs = 0.0;
    };
    // The receiver waves of one measurement, each receiver set: a1, b1, b2, a2.
    using Waves = std::array<Complex, 4>;
    struct Measurement
    {
        std::array<Waves, 2> sets; // by ReceiverSet
    };
    // What a sweep reads apart from the standards: its IF bandwidth and which HDR receivers run
    // at their low noise floor.
    struct Conditions
    {
        double ifbwHz = 1000.0;
        bool lowNoiseHdr = true;
        bool sweepFaults = true; // the faults that appeared since the factory calibration
        bool rfEnabled = true;
        double sourceDbm = 0.0;
    };

    std::array<std::array<Receiver, 2>, 2> receivers; // [set][port]
    std::array<Term, 2> portMatch;                    // what each port presents when idle
    std::array<std::array<Term, 2>, 2> isolation;     // [set][driving port], raw ratio units
    double noiseFloorDbmHz = -150.0;
    double hdrNoiseFloorDbmHz = -170.0;
    double sourceDbmAt0Hz = 5.0;      // the source's level at attenuation 0 ...
    double sourceSlopeDbPerGHz = 0.1; // ... falling by this much per GHz
    std::array<Standard, 4> kit;      // short, open, load, thru
    double factoryIfbwHz = 100.0;

    // A product of the generator's tone: a line at this multiple of it, dbc below it.
    struct SourceProduct
    {
        double multiple = 2.0;
        double dbc = -200.0;
    };
    // The generator's harmonics, and its sub-harmonics, which it shows only for tones from
    // subHarmonicsFromHz up.
    std::vector<SourceProduct> sourceHarmonics;
    std::vector<SourceProduct> sourceSubHarmonics;
    double subHarmonicsFromHz = 10e9;
    // Where a "spur" fault puts its line: this far above the tone.
    static constexpr double kSpurOffsetHz = 123.4e6;

    // A fault's value over the frequencies it holds at: minHz up to maxHz (0: no upper end).
    struct FaultBand
    {
        double minHz = 0.0;
        double maxHz = 0.0;
        double value = 0.0;
    };
    using FaultBands = std::vector<FaultBand>;
    // The value of the first band that holds at the frequency.
    static std::optional<double> faultAt(const FaultBands& bands, double frequencyHz);

    // The faults of the unit, taken when the model is handed out.
    double temperatureC = 40.0;
    FaultBands directivityErrorDb; // dB, in the factory calibration and in sweeps
    FaultBands isolationLeakDb;    // a port-to-port leak of this level, sweeps only
    double traceJitterDb = 0.0;
    FaultBands spurDbc; // a line of the generator's, by the tone's frequency
    double gainErrorDb = 0.0;
    bool factoryCalMissing = false;
    bool factoryCalCorrupt = false;
    std::uint64_t factoryNoiseKey = 0;

    // The built-in analyzer.
    static VnaModel defaults();
    // The defaults with the members of a bench file's entry (see BenchFile.md) over them.
    static bool fromJson(const nlohmann::json& entry, VnaModel& model, std::string* error);

    // "load,load", per port "open", "short" or "load" with "@<ps>" for a line in front, or
    // "thru" / "thru:<ps>"; none for a text that says none of these.
    static std::optional<Connection> parseConnection(const std::string& text);

    // The level a port's source should put out at an attenuation: the unit's own estimate.
    double nominalSourceLevelDbm(double frequencyHz, double attenuationDb) const;
    // What it puts out in a sweep: the nominal level off by the unit's gain error. (A tone of
    // its generator is a bench source: the bench applies the gain error to it.)
    double sourceLevelDbm(double frequencyHz, double attenuationDb) const;
    // The products of a generator tone at that frequency: harmonics, sub-harmonics.
    std::vector<SourceProduct> generatorProducts(double frequencyHz) const;
    // The reflection of a kit standard (type 0-2) behind a line of linePs.
    Complex standardReflection(int type, double frequencyHz, double linePs = 0.0) const;
    // What both receiver sets read with port 0 or 1 driving. Noise comes from the key (one per
    // measurement and point); with sweepFaults off, the measurement is as in the factory.
    Measurement measure(int drivingPort, double frequencyHz, const Connection& connection,
                        const Conditions& conditions, std::uint64_t noiseKey) const;

private:
    struct TwoPort
    {
        Complex s11, s21, s12, s22;
    };
    TwoPort connected(const Connection& connection, double frequencyHz) const;
};

} // namespace vtsim
