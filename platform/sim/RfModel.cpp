#include "RfModel.h"

#include <algorithm>
#include <cmath>

namespace vtsim {
namespace {

double toMilliwatt(double dbm)
{
    return std::pow(10.0, dbm / 10.0);
}

double toDbm(double milliwatt)
{
    return milliwatt > 0.0 ? 10.0 * std::log10(milliwatt) : -300.0;
}

} // namespace

void RfModel::setSource(const Source& source)
{
    auto it = std::find_if(m_sources.begin(), m_sources.end(),
                           [&source](const Source& s) { return s.id == source.id; });
    if (it != m_sources.end())
        *it = source;
    else
        m_sources.push_back(source);
}

void RfModel::removeSource(const std::string& id)
{
    m_sources.erase(std::remove_if(m_sources.begin(), m_sources.end(),
                                   [&id](const Source& s) { return s.id == id; }),
                    m_sources.end());
}

std::optional<Source> RfModel::source(const std::string& id) const
{
    for (const Source& s : m_sources) {
        if (s.id == id)
            return s;
    }
    return std::nullopt;
}

std::optional<double> RfModel::pathLossDb(const BenchConfig& config, const FaultLookup& faults,
                                          const std::string& from, const std::string& to)
{
    if (faults("disconnected", from) || faults("disconnected", to))
        return std::nullopt;
    if (from == to)
        return 0.0;
    for (const Path& p : config.paths) {
        if ((p.from == from && p.to == to) || (p.from == to && p.to == from))
            return p.lossDb + p.padDb;
    }
    if (config.hasDefaultPathLoss)
        return config.defaultPathLossDb;
    return std::nullopt;
}

double RfModel::noiseFloorDbmHz(const BenchConfig& config, const std::string& port)
{
    const auto it = config.noiseFloorsDbmHz.find(port);
    return it != config.noiseFloorsDbmHz.end() ? it->second : config.defaultNoiseFloorDbmHz;
}

std::vector<Tone> RfModel::tonesAt(const BenchConfig& config, const FaultLookup& faults,
                                   const std::string& port) const
{
    std::vector<Tone> tones;
    for (const Source& s : m_sources) {
        const std::optional<double> loss = pathLossDb(config, faults, s.port, port);
        if (!loss)
            continue;
        const double ppm = faults("timebaseError", s.id).value_or(0.0);
        const double carrierHz = s.frequencyHz * (1.0 + ppm * 1e-6);
        const double carrierDbm = s.levelDbm + faults("gainError", s.id).value_or(0.0) - *loss;

        tones.push_back({carrierHz, carrierDbm, s.phaseNoiseDbcHz, s.id});
        for (int n = 2; n <= 4; ++n)
            tones.push_back({carrierHz * n, carrierDbm + s.harmonicDbc, s.phaseNoiseDbcHz, s.id});
        if (s.spurOffsetHz != 0.0)
            tones.push_back(
                {carrierHz + s.spurOffsetHz, carrierDbm + s.spurDbc, s.phaseNoiseDbcHz, s.id});
    }
    return tones;
}

double RfModel::powerAt(const BenchConfig& config, const FaultLookup& faults,
                        const std::string& port, double centreHz, double bandwidthHz) const
{
    const bool broadband = bandwidthHz <= 0.0;
    const double noiseBandwidthHz = broadband ? kBroadbandNoiseHz : bandwidthHz;
    double milliwatt =
        toMilliwatt(noiseFloorDbmHz(config, port) + 10.0 * std::log10(noiseBandwidthHz));
    for (const Tone& t : tonesAt(config, faults, port)) {
        if (broadband || std::fabs(t.frequencyHz - centreHz) <= bandwidthHz / 2.0)
            milliwatt += toMilliwatt(t.levelDbm);
    }
    return toDbm(milliwatt);
}

} // namespace vtsim
