// A frequency in Hz, the value of the frequency entry fields; registered with Qt's meta-type
// system so that it travels in signals, spies and queued connections.
#pragma once

#include <QMetaType>

struct Frequency
{
    Frequency() = default;
    explicit Frequency(double hertz) : hz(hertz) {}

    double hz = 0.0;
};

inline bool operator==(Frequency a, Frequency b)
{
    return a.hz == b.hz;
}

Q_DECLARE_METATYPE(Frequency)

// Registers the type under the name "Frequency" (once; later calls return at once).
void registerFrequencyMetaType();
