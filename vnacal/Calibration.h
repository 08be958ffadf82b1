// A network-analyzer calibration: the stimulus and kit it was measured with, the raw measured
// standards with the maps that say which standard was used where, and the error terms built from
// them for the sweep about to be corrected.
#pragma once

#include "vnacal/CalKit.h"
#include "vnacal/StdMapEntry.h"
#include "vnacal/Stimulus.h"
#include "vnacal/Trace.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

namespace vnacal {

class IniSettings;

struct Calibration
{
    enum Type
    {
        Solt = 0,
        Sol = 1,
        Solr = 2
    };
    // Measured standards and standard maps of a two-port calibration.
    enum Measurement
    {
        Port1Short,
        Port1Open,
        Port1Load,
        Port2Short,
        Port2Open,
        Port2Load,
        ThruS11,
        ThruS21,
        ThruS12,
        ThruS22,
        IsolationFwd,
        IsolationRev
    };
    static constexpr int thruMap = 6;
    // Two-port error terms: forward (port 1 driving), then reverse.
    enum Term
    {
        EDF,
        ESF,
        ELF,
        ERF,
        ETF,
        EXF,
        EDR,
        ESR,
        ELR,
        ERR,
        ETR,
        EXR
    };
    // One-port error terms.
    enum SolTerm
    {
        Directivity,
        SourceMatch,
        ReflectionTracking
    };

    Stimulus stimulus; // the settings the standards were measured with
    QString name;      // base name of the file read
    QDateTime DateOfCal;
    double Temp = 0.0;
    int32_t CalType = Solt;
    int32_t CalPort = 0; // SOL: 0 port 1, any other value port 2
    CalKit calKit;
    bool valid = false;        // a calibration has been read
    bool correctionOn = false; // terms exist for the stimulus last given to BuildCorrections
    bool interpolated = false; // that stimulus differs from `stimulus`

    std::array<Trace, 3> solMeasured; // short, open, load at the calibration's own points
    std::array<StdMap, 3> solMaps;
    std::array<Trace, 12> measured;    // by Measurement, main receivers
    std::array<Trace, 12> measuredHdr; // the same from the high-dynamic-range receivers
    std::array<StdMap, 7> stdMaps;     // by Measurement 0-5, then the thru
    std::array<Trace, 3> solTerms;     // by SolTerm
    std::array<Trace, 12> terms;       // by Term
    std::array<Trace, 12> hdrTerms;
    // At the calibration's own points; used by SOLR.
    Trace SwitchTermsFwd;
    Trace SwitchTermsRev;
    Trace GammaFwd;
    Trace GammaRev;

    // Reads the file and returns whether it read without error; the error text (the last one
    // found) is logged and handed out through `errorText` when given.
    bool load(IniSettings& settings, QString* errorText = nullptr);
    // Reads the whole group "Calibration" whatever goes wrong and marks the record valid; `ok`
    // and `errorText` report the last error found.
    void read(IniSettings& settings, bool& ok, QString& errorText);
};

} // namespace vnacal
