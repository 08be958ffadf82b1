// A network-analyzer calibration: the stimulus and kit it was measured with, the raw measured
// standards with the maps that say which standard was used where, and the error terms built from
// them for the sweep about to be corrected.
#pragma once

#include "vnacal/CalKit.h"
#include "vnacal/SParams.h"
#include "vnacal/StdMapEntry.h"
#include "vnacal/Stimulus.h"
#include "vnacal/Trace.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

namespace vnacal {

class IniSettings;
struct SweepData;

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
    // At the calibration's own points, measured with the thru; used by SOLR. With port 1
    // driving: SwitchTermsFwd = a2 / a1, GammaFwd = a2 / b2; with port 2 driving:
    // SwitchTermsRev = a1 / a2, GammaRev = a1 / b1.
    Trace SwitchTermsFwd;
    Trace SwitchTermsRev;
    Trace GammaFwd;
    Trace GammaRev;

    // Bounds on what a calibration file holds. A SOLT calibration at the analyzer's most points
    // is some 63 MB and fits, as does every file a factory image may unpack to
    // (FactoryCalImage::maxFileBytes); measured standards packed into the image's 4 MB come to
    // some 10 MB of file at most. The kit's name is a kit file's name; its texts: see CalKit.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
    static constexpr int maxKitNameLength = CalKit::maxFileNameLength;

    // Reads the file and returns whether it read without error; the error text (the last one
    // found) is logged and handed out through `errorText` when given.
    bool load(IniSettings& settings, QString* errorText = nullptr);
    // Reads the whole group "Calibration" whatever goes wrong and marks the record valid; `ok`
    // and `errorText` report the last error found, a refused value (IniSettings) before all
    // others: "Invalid value: <group>/<key> <why>". A file past its bound, or a text past
    // its own, changes nothing of the record: "Calibration file <file> is larger than 64 MB",
    // "Invalid value: Calibration/CalKitName holds 5,000 characters; at most 4,096 are read".
    void read(IniSettings& settings, bool& ok, QString& errorText);

    // Builds the error terms for a sweep of `target`, interpolated when it is not `stimulus`.
    // correctionOn ends true only when the calibration covers the sweep and every point was
    // solved (or the type has no builder); otherwise sweeps pass uncorrected.
    void BuildCorrections(const Stimulus& target);
    // The builders: false, with correctionOn cleared and the reason logged, when the measured
    // standards are incomplete or a point cannot be solved (a singular set of standards, a thru
    // without transmission, terms that are not finite).
    bool buildSolTerms(const Stimulus& target);
    bool buildSoltTerms(const Stimulus& target);
    bool buildSolrTerms(const Stimulus& target);
    // The ID of the map's standard at f: of the entries covering f the lowest priority, the
    // first of equal ones; -1 when none covers f.
    static int standardIdAt(const StdMap& map, double f);

    // The corrected sweep; the raw one when correction is off, the terms are interpolated and
    // not forced, the type has no correction or the sweep does not match the terms.
    SParams& applyCorrection(SParams& out, const SweepData& sweep, bool force) const;
    void applySol(SParams& out, const SweepData& sweep) const;
    // Blends the high-dynamic-range receivers into S21 and S12 below -25 dB.
    void applySolt(SParams& out, const SweepData& sweep) const;
    void applySolr(SParams& out, const SweepData& sweep) const;
    // A copy of a measured standard (kind 0, by channel) or an error term (kind 1, by term);
    // `out` is left alone for a calibration not read or a combination the type does not have.
    void termTrace(Trace& out, int kind, int channel, int term) const;
};

} // namespace vnacal
