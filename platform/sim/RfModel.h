// The sources that are on and the lines they put out: carriers, harmonics, spurs, the tones of
// a multitone output and the sidebands of analog modulation, each carried to a port along the
// wiring. No locking: SimBench holds its lock around every use.
#pragma once

#include "SimRecords.h"
#include "Wiring.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vtsim {

class RfModel
{
public:
    // What the model needs of the bench while it computes one answer.
    struct Context
    {
        const Wiring& wiring;
        std::function<bool(const std::string& port)> isCut;
        // A fault's value on a target at a frequency (see FaultTable::value).
        std::function<std::optional<double>(const std::string& name, const std::string& target,
                                            double frequencyHz)>
            fault;
        // How far a unit's or instrument's timebase is off now, in ppm.
        std::function<double(const std::string& id)> timebasePpm;
    };

    void reset(const BenchConfig& config); // the always-on sources of the bench file
    void setSource(const Source& source);
    void removeSource(const std::string& id);
    std::optional<Source> source(const std::string& id) const;
    const std::vector<Source>& sources() const { return m_sources; }
    // Sources worked out when the bench is read (the simulated XKD generators' outputs), which
    // tonesAt takes after the fixed ones.
    using LiveSources = std::function<std::vector<Source>(const Context& context)>;
    void setLiveSources(LiveSources provider) { m_live = std::move(provider); }
    std::vector<Source> liveSources(const Context& context) const;

    // The lines a source puts out at its own port, its timebase off by ppm.
    static std::vector<Tone> linesOf(const Source& source, double ppm);

    // Every line that reaches the port, after the loss of its way there and its source's
    // "gainError" (dB, may be limited to a range) . With an owner, the sources of that unit (id
    // the owner's, or "<owner>.<name>") are left out: a unit does not see what it puts out.
    std::vector<Tone> tonesAt(const Context& context, const std::string& port,
                              const std::string& owner = {}) const;
    // Whether a source is one of the unit's own (see tonesAt).
    static bool ownedBy(const std::string& sourceId, const std::string& owner);

    // Power in dBm in a band around a centre: the lines inside it (a spread carrier by the part
    // of it inside) plus the noise floor over the band. A bandwidth of 0 or less is a broadband
    // reading (every line, and the noise of kBroadbandNoiseHz).
    static double powerIn(const std::vector<Tone>& tones, double noiseFloorDbmHz, double centreHz,
                          double bandwidthHz);

    static constexpr double kBroadbandNoiseHz = 1e9;

private:
    std::vector<Source> m_sources;
    LiveSources m_live;
};

double dbToLinear(double db);
double linearToDb(double linear); // -300 for 0 or less

} // namespace vtsim
