// The built-in vector signal generator of the receivers that have one (the QDX7800): a tone at
// the set frequency with the generator's own lines above it, its LO feedthrough and its image.
#include "SimBench.h"

#include <cstdlib>

namespace vtsim {

namespace {

// The generator's LO sits this far above the tone, its image twice as far.
constexpr double kVsgLoOffsetHz = 23.4375e6;
constexpr double kVsgImageOffsetHz = 46.875e6;

double vsgProperty(const DutUnit& unit, const char* key, double fallback)
{
    const auto it = unit.properties.find(key);
    if (it == unit.properties.end() || it->second.empty())
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(it->second.c_str(), &end);
    return end != it->second.c_str() ? value : fallback;
}

} // namespace

void SimBench::setUnitVsg(const std::string& unitId, double frequencyHz, double levelDbm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DutUnit* unit = unitLocked(unitId);
    if (unit == nullptr)
        return;
    const std::string id = vsgSourceId(unitId);
    const double feedthrough = vsgProperty(*unit, "vsgFeedthroughDbc", -50.0) +
                               m_faults.value("dcOffset", id, frequencyHz).value_or(0.0);
    const double image = vsgProperty(*unit, "vsgImageDbc", -45.0) +
                         m_faults.value("iqImbalance", id, frequencyHz).value_or(0.0);
    Source tone;
    tone.id = id;
    tone.port = unit->port;
    tone.frequencyHz = frequencyHz;
    // The source's "gainError" (by frequency) is applied where the tone is read.
    tone.levelDbm = levelDbm;
    tone.spurs = {{kVsgLoOffsetHz, feedthrough}, {kVsgImageOffsetHz, image}};
    m_rf.setSource(tone);
}

void SimBench::clearUnitVsg(const std::string& unitId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rf.removeSource(vsgSourceId(unitId));
}

} // namespace vtsim
