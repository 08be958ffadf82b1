// What a kit's standards actually present at a frequency: the reflection of a short, open, load
// or Data standard and the S-parameters of a thru.
#pragma once

#include <complex>

namespace vnacal {

struct CalStandard;

// An offset line of delay (s), loss (Ohm/s) and impedance Z0 terminated in ZT; the reflection is
// normalised to Z0. An infinite ZT is an open circuit at the end of the line.
std::complex<double> responseOfStandard(double Z0, std::complex<double> ZT, double delay,
                                        double loss, double f);

// Which model a reflection standard is given: by the map it was found in, not by its type (only
// a Data standard is taken by its type).
enum class ReflectionModel
{
    Short,
    Open,
    Load
};

std::complex<double> reflectionOf(const CalStandard& standard, ReflectionModel model, double f);

struct ThruResponse
{
    std::complex<double> T11, T21, T12, T22;
};

// A Data standard's data, or an offset line whose mismatch is taken against 50 Ohm.
ThruResponse thruModel(const CalStandard& standard, double f);

} // namespace vnacal
