// One standard of a calibration kit: its kind, offset line, open or short polynomial, or the
// measured data of a Data standard.
#pragma once

#include "vnacal/SParams.h"

#include <QString>
#include <QVector>

#include <cstdint>

namespace vnacal {

struct CalStandard
{
    enum Kind
    {
        Short = 0,
        Open = 1,
        Load = 2,
        Thru = 3,
        Data = 4
    };

    int32_t ID = 0; // unique within the kit; the standard maps refer to it
    int32_t Type = Short;
    QString Description;
    int32_t Gender = 0;  // 0 male, any other value female
    double FMin = 0.0;   // Hz
    double FMax = 999e9; // Hz
    double Delay = 0.0;  // ps
    double Loss = 0.0;   // GOhm/s
    double Z0 = 50.0;    // Ohm
    // Open capacitance polynomial in 1e-15 F, 1e-27 F/Hz, 1e-36 F/Hz^2, 1e-45 F/Hz^3.
    double C0 = 0.0, C1 = 0.0, C2 = 0.0, C3 = 0.0;
    // Short inductance polynomial in 1e-12 H, 1e-24 H/Hz, 1e-33 H/Hz^2, 1e-42 H/Hz^3.
    double L0 = 0.0, L1 = 0.0, L2 = 0.0, L3 = 0.0;
    QString DataFileName;
    QVector<double> DataFreqs; // Hz
    bool DataReflectOnly = true;
    SParams data; // at DataFreqs
};

// "Short", "Open", "Load", "Thru" or "Data" (translated); empty for any other type.
QString calStandardTypeName(int type);

} // namespace vnacal
