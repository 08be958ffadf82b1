/*
 * Turns bench routes and calibration standards into complex reflection and transmission terms at
 * one frequency. A route becomes a symmetric two-port built from its loss, delay and end matches,
 * and a standard's text becomes a single reflection. terminated() folds a two-port and a load into
 * the reflection seen at its first port.
 */
#include "NetworkModel.h"

#include <cmath>
#include <cstdlib>

namespace vtsim {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;

std::complex<double> delay(double picoseconds, double frequencyHz)
{
    // Unit magnitude with phase -2 pi f t; for example, 100 ps at 1 GHz gives a phase of -0.2 pi.
    return std::polar(1.0, -kTwoPi * frequencyHz * picoseconds * 1e-12);
}

std::complex<double> match(double returnLossDb)
{
    // Return loss in dB becomes a reflection magnitude, so 20 dB gives 0.1; zero or negative
    // return loss counts as a perfect match.
    return returnLossDb > 0.0 ? std::complex<double>(std::pow(10.0, -returnLossDb / 20.0), 0.0)
                              : std::complex<double>(0.0, 0.0);
}

} // namespace

SParameters NetworkModel::ofRoute(const Wiring::Route& route, double frequencyHz)
{
    const std::complex<double> through =
        std::pow(10.0, -route.lossDb / 20.0) * delay(route.delayPs, frequencyHz);
    return {match(route.fromReturnLossDb), through, through, match(route.toReturnLossDb)};
}

std::optional<std::complex<double>> NetworkModel::standard(const std::string& text,
                                                           double frequencyHz)
{
    const size_t at = text.find('@');
    const std::string name = text.substr(0, at);
    double offsetPs = 0.0;
    if (at != std::string::npos) {
        char* end = nullptr;
        offsetPs = std::strtod(text.c_str() + at + 1, &end);
        // Rejects an offset with no digits or with text after the number, as in "open@" or
        // "open@3x".
        if (end == text.c_str() + at + 1 || *end != '\0')
            return std::nullopt;
    }
    // The offset line is passed there and back.
    const std::complex<double> line = delay(2.0 * offsetPs, frequencyHz);
    if (name == "open")
        return line;
    if (name == "short")
        return -line;
    if (name == "load")
        return std::complex<double>(0.0, 0.0);
    return std::nullopt;
}

std::complex<double> NetworkModel::terminated(const SParameters& s, std::complex<double> load)
{
    // With a matched far side (s22 = 0) this reduces to s11 + s21 s12 load, and a zero load gives
    // s11 alone.
    return s.s11 + s.s21 * s.s12 * load / (1.0 - s.s22 * load);
}

} // namespace vtsim
