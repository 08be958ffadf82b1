// The simulated bench: what devices, instruments, ports and fixtures are present, which faults
// they have, and what they measure. Every stand-in reads it; one instance per process, never
// destroyed, safe to use from any thread (every call takes one lock and returns copies).
//
// It starts as the bench file that VT_SIM_BENCH names, else the built-in bench. Faults by name
// (value in brackets), each on a target:
//   "missing"        the unit, instrument or fixture is not there
//   "refuse"         it refuses to be opened (on "VISA": the resource manager does not open)
//   "silent"         it takes commands but never answers: reads time out
//   "offline"        it takes no commands either: writes fail
//   "garble"         its replies are noise that does not parse
//   "gainError"      (dB) a source puts out, or a meter reads, this much too high
//   "timebaseError"  (ppm) a source's frequencies are this far off
//   "shortTransfer"  (bytes) a USB transfer ends this much short
//   "disconnected"   (on a port) nothing reaches it
// A DUT is targeted as "<family>:<serial>" or as its whole family ("KR").
#pragma once

#include "JsonValue.h"
#include "RfModel.h"
#include "SimRecords.h"

#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vtsim {

class SimBench
{
public:
    static SimBench& instance();

    SimBench(const SimBench&) = delete;
    SimBench& operator=(const SimBench&) = delete;

    // Replaces the bench with one read from a JSON text (or file); sources, the command log
    // and the noise generator start afresh. On failure the bench stays as it was.
    bool load(const std::string& jsonText, std::string* error = nullptr);
    bool loadFile(const std::string& path, std::string* error = nullptr);
    // Back to the default bench (VT_SIM_BENCH or built in), with no sources and fresh noise.
    void reset();
    // Why the VT_SIM_BENCH file could not be used; empty when it was, or none was named.
    std::string defaultBenchError() const;

    // What is present (units, instruments and fixtures with a "missing" fault are not).
    std::vector<DutUnit> dutUnits(const std::string& family) const;
    std::optional<LabInstrument> instrument(const std::string& resource) const;
    std::vector<LabInstrument> instruments() const;
    std::vector<SerialPortEntry> serialPorts() const;
    std::optional<Fixture> fixture(const std::string& name) const;
    // A top-level member of the bench file, for stand-ins with sections of their own.
    std::optional<JsonValue> section(const std::string& key) const;

    // The value of a fault on a target (on a DUT, also a fault on its whole family).
    std::optional<double> fault(const std::string& name, const std::string& target) const;
    bool hasFault(const std::string& name, const std::string& target) const;
    void setFault(const std::string& name, const std::string& target, double value = 0.0);
    void clearFault(const std::string& name, const std::string& target);
    void clearFaults();

    // RF model (see RfModel).
    void setSource(const Source& source);
    void removeSource(const std::string& id);
    std::optional<Source> source(const std::string& id) const;
    std::vector<Source> sources() const;
    std::optional<double> pathLossDb(const std::string& from, const std::string& to) const;
    double noiseFloorDbmHz(const std::string& port) const;
    std::vector<Tone> tonesAt(const std::string& port) const;
    double powerAt(const std::string& port, double centreHz, double bandwidthHz) const;
    // A reading of a true value (in dB units) by a measurer: the bench's seeded measurement
    // noise plus the measurer's "gainError".
    double reading(double trueValueDb, const std::string& measurerId);
    // Seeded normal noise; the same bench and the same calls give the same numbers.
    double gaussian(double sigma);

    // What was sent to each address, in order, for tests and diagnostics.
    void recordCommand(const std::string& address, const std::string& text);
    std::vector<std::string> commands(const std::string& address) const;
    void clearCommands();

private:
    SimBench();

    void applyLocked(BenchConfig config, JsonValue document);
    std::optional<double> faultLocked(const std::string& name, const std::string& target) const;
    RfModel::FaultLookup faultLookupLocked() const;

    mutable std::mutex m_mutex;
    BenchConfig m_config;
    JsonValue m_document;
    std::string m_defaultError;
    RfModel m_rf;
    std::mt19937_64 m_random;
    std::vector<std::pair<std::string, std::string>> m_commands;
};

// "<family>:<serial>", the id of a DUT unit as a fault target and source id.
std::string dutId(const std::string& family, long long serial);

} // namespace vtsim
