// Texts of frequencies, times and lengths with their units, and the parsers of what the operator
// types into the entry fields (a number with an optional unit suffix).
#pragma once

#include <QString>

#include <array>

struct TimeUnitSuffix
{
    const char* suffix;
    int code; // 0 ps, 1 ns, 2 us, 3 ms, 4 s
    double divisor;
};

// Consulted in order with the lower-cased suffix; "m" is milli here, unlike the frequency table.
inline constexpr std::array<TimeUnitSuffix, 9> timeUnitSuffixes = {{
    {"p", 0, 1e12},
    {"ps", 0, 1e12},
    {"n", 1, 1e9},
    {"ns", 1, 1e9},
    {"u", 2, 1e6},
    {"us", 2, 1e6},
    {"m", 3, 1e3},
    {"ms", 3, 1e3},
    {"s", 4, 1.0},
}};

// "1.500000 GHz", "-2.500000 kHz": Hz, kHz, MHz or GHz by the size, six decimals.
QString formatFrequency(double hz);
// "1.500 ns", "-2.0 ms"; exactly 0 is "0.0 s".
QString formatTime(double seconds, int precision);
// "25.40 mm"; exactly 0 is "0.0 m".
QString formatLength(double metres, int precision);

// Reads "1.5 GHz", "-3k" or "1.5" (in the unit of the current value). `hz` holds the current
// value on entry and the result on success; an unknown suffix keeps the current value, whatever
// the sign. False when nothing is left or the number does not convert.
bool parseFrequencyText(const QString& text, double& hz);
// Reads "10", "3 ms", "-2ns" (no '+'); `seconds` holds the current value on entry and the result
// on success. An unknown suffix reads in the unit of the current value.
bool parseTimeText(const QString& text, double& seconds);
