// The IF output of the receivers that have one: what reaches the unit's input, converted by
// its LO to the 1.5 GHz IF and put out on its "if" connector.
#include "SimBench.h"

#include <cstdlib>

namespace vtsim {

namespace {

// The IF centre. The LO is set this far below the stored output frequency, so a 10 GHz output puts
// the LO at 8.5 GHz.
constexpr double kIfHz = 1.5e9;
// A line is kept only when its IF lies within 1.0 to 2.0 GHz inclusive.
constexpr double kIfHalfBandHz = 0.5e9; // the IF filter's half width
const char* const kIfConnector = "if";

// A missing or empty entry, or text that does not start with a number, gives fallback. Text after
// the number is ignored, so "12dB" reads as 12.
double unitProperty(const DutUnit& unit, const char* key, double fallback)
{
    const auto it = unit.properties.find(key);
    if (it == unit.properties.end() || it->second.empty())
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(it->second.c_str(), &end);
    return end != it->second.c_str() ? value : fallback;
}

// Only the exact texts "1" and "true" turn the output on; "yes" and "TRUE" leave it off.
bool hasIfOutput(const DutUnit& unit)
{
    const auto it = unit.properties.find("ifOutput");
    return it != unit.properties.end() && (it->second == "1" || it->second == "true");
}

} // namespace

void SimBench::setUnitIfOutput(const std::string& unitId, double frequencyHz)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DutUnit* unit = unitLocked(unitId);
    // An unknown unit, a unit without the output, or a frequency at or below 1.5 GHz (or NaN)
    // leaves the previous setting in place. This keeps the derived LO positive.
    if (unit == nullptr || !hasIfOutput(*unit) || !(frequencyHz > kIfHz))
        return;
    m_state.setNumber(unitId, kIfOutputHz, frequencyHz);
}

std::vector<Source> SimBench::ifOutputSourcesLocked(const RfModel::Context& context) const
{
    std::vector<Source> out;
    for (const DutUnit& unit : m_config.duts) {
        if (!hasIfOutput(unit))
            continue;
        const std::string id = dutId(unit.family, unit.serial);
        const std::optional<double> f = m_state.number(id, kIfOutputHz);
        if (!f || m_faults.value("missing", id) || m_faults.value("disconnected", id))
            continue;
        const std::string target = id + "." + kIfConnector;
        // The unit's timebase error scales the LO. At 8.5 GHz, a 2 ppm error raises it by 17 kHz.
        const double lo = (*f - kIfHz) * (1.0 + context.timebasePpm(id) * 1e-6);
        const double gain = unitProperty(unit, "ifOutputGainDb", 0.0) +
                            m_faults.value("gainError", target, *f).value_or(0.0);
        // An "image" fault lowers the rejection from the unit's value, 60 dB by default.
        const double imageDown = unitProperty(unit, "ifImageRejectionDb", 60.0) -
                                 m_faults.value("image", target, *f).value_or(0.0);
        // What reaches the input from the fixed sources (the IF lines themselves are live
        // sources, and a unit does not convert what it puts out).
        for (const Source& s : m_rf.sources()) {
            if (RfModel::ownedBy(s.id, id))
                continue;
            for (const Tone& t : RfModel::linesOf(s, context.timebasePpm(s.id))) {
                if (!(t.frequencyHz > 0.0))
                    continue;
                // Tones on either side of the LO fold to a positive IF. With the LO at 8.5 GHz,
                // tones at 10 GHz and at 7 GHz both land at 1.5 GHz.
                const double ifHz = std::abs(t.frequencyHz - lo);
                if (std::abs(ifHz - kIfHz) > kIfHalfBandHz)
                    continue;
                const auto way =
                    context.wiring.route(s.port, unit.port, t.frequencyHz, context.isCut,
                                         context.fault);
                // No route means the tone never reaches the unit's input under the present cuts
                // and faults.
                if (!way)
                    continue;
                Source line;
                line.id = ifOutputSourceId(id);
                line.port = portName(unit.port, kIfConnector);
                line.frequencyHz = ifHz;
                // The tone's level, minus the path loss, plus the source's gainError at the tone
                // frequency and the unit's IF gain, minus the image rejection for a tone below the
                // LO.
                line.levelDbm = t.levelDbm - way->lossDb +
                                context.fault("gainError", s.id, t.frequencyHz).value_or(0.0) +
                                gain - (t.frequencyHz < lo ? imageDown : 0.0);
                line.phaseNoiseDbcHz = t.phaseNoiseDbcHz;
                out.push_back(std::move(line));
            }
        }
    }
    return out;
}

} // namespace vtsim
