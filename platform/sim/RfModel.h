// The bench's small RF model: which sources are on, what reaches each port through the bench's
// paths, and how much power a receiver sees in a band. It does no locking; SimBench does.
#pragma once

#include "SimRecords.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vtsim {

class RfModel
{
public:
    // Looks up a fault's value by name and target (see SimBench::fault).
    using FaultLookup =
        std::function<std::optional<double>(const std::string& name, const std::string& target)>;

    void setSource(const Source& source);
    void removeSource(const std::string& id);
    void clear() { m_sources.clear(); }
    std::optional<Source> source(const std::string& id) const;
    const std::vector<Source>& sources() const { return m_sources; }

    // Loss from one port to another: 0 within a port, the listed path's loss and pad, else the
    // bench's default loss; none when the ports are not connected or one is "disconnected".
    static std::optional<double> pathLossDb(const BenchConfig& config, const FaultLookup& faults,
                                            const std::string& from, const std::string& to);
    static double noiseFloorDbmHz(const BenchConfig& config, const std::string& port);

    // Every line that reaches the port: carriers, 2nd-4th harmonics and spurs, each shifted by
    // its source's "timebaseError" (ppm) and "gainError" (dB) faults.
    std::vector<Tone> tonesAt(const BenchConfig& config, const FaultLookup& faults,
                              const std::string& port) const;

    // Power in dBm in a band around a centre: the tones inside it plus the port's noise floor
    // over the band. A bandwidth of 0 or less is a broadband reading (every tone, and the noise
    // of kBroadbandNoiseHz).
    double powerAt(const BenchConfig& config, const FaultLookup& faults, const std::string& port,
                   double centreHz, double bandwidthHz) const;

    static constexpr double kBroadbandNoiseHz = 1e9;

private:
    std::vector<Source> m_sources;
};

} // namespace vtsim
