// S-parameters of what the bench cables between its ports: cables and pads as lossy, delayed
// lines with their match, the open, short and load standards (with an offset delay, "open@30"
// for 30 ps one way) and a thru. Pure functions over the wiring's routes.
#pragma once

#include "Wiring.h"

#include <complex>
#include <optional>
#include <string>

namespace vtsim {

struct SParameters
{
    std::complex<double> s11;
    std::complex<double> s21;
    std::complex<double> s12;
    std::complex<double> s22;
};

class NetworkModel
{
public:
    // The two-port of a route: transmission of its loss and delay, reflections of its ends.
    static SParameters ofRoute(const Wiring::Route& route, double frequencyHz);
    // The reflection of a standard ("open", "short", "load", optionally "@<ps>"); none for a
    // text that names no standard.
    static std::optional<std::complex<double>> standard(const std::string& text,
                                                        double frequencyHz);
    // What a port sees when the two-port s ends in the reflection load.
    static std::complex<double> terminated(const SParameters& s, std::complex<double> load);
};

} // namespace vtsim
