// The bench's network analyzers: their models with the units' faults, and what is connected.
#include "SimBench.h"

#include "CounterNoise.h"

#include <cstdio>

namespace vtsim {
namespace {

constexpr const char* kConnectionKey = "vnaConnection";
constexpr const char* kDefaultConnection = "load,load";

} // namespace

std::optional<VnaModel> SimBench::vnaModel(const std::string& unitId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (unitLocked(unitId) == nullptr)
        return std::nullopt;
    VnaModel model = VnaModel::defaults();
    const auto models = m_document->find("vnaModels");
    if (models != m_document->end() && models->is_object()) {
        const auto entry = models->find(unitId);
        std::string error;
        if (entry != models->end() && !VnaModel::fromJson(*entry, model, &error)) {
            // The unit still measures, as the built-in analyzer; the bench file says why not.
            std::fprintf(stderr, "vt_sim: vnaModels/%s: %s; using the built-in model\n",
                         unitId.c_str(), error.c_str());
        }
    }
    const std::string target = faultTarget(unitId);
    model.temperatureC = m_faults.value("temperature", target).value_or(model.temperatureC);
    // Faults with a frequency range hold point by point; one without holds everywhere.
    auto bands = [&](const char* name) {
        VnaModel::FaultBands found;
        for (const Fault& f : m_faults.ranged(name, target))
            found.push_back({f.minHz, f.maxHz, f.value});
        if (const auto everywhere = m_faults.value(name, target))
            found.push_back({0.0, 0.0, *everywhere});
        return found;
    };
    model.directivityErrorDb = bands("directivityError");
    model.isolationLeakDb = bands("isolationLeak");
    model.spurDbc = bands("spur");
    model.traceJitterDb = m_faults.value("traceJitter", target).value_or(0.0);
    model.gainErrorDb = m_faults.value("gainError", target).value_or(0.0);
    model.factoryCalMissing = m_faults.value("factoryCalMissing", target).has_value();
    model.factoryCalCorrupt = m_faults.value("factoryCalCorrupt", target).has_value();
    // The same factory measurement every time the unit is asked for it.
    model.factoryNoiseKey = CounterNoise::key(m_config.seed, unitId, "vnaFactory");
    return model;
}

bool SimBench::setVnaConnection(const std::string& unitId, const std::string& text)
{
    if (!VnaModel::parseConnection(text))
        return false;
    m_state.setText(unitId, kConnectionKey, text);
    return true;
}

void SimBench::cableVnaPortsLocked()
{
    // A set-up sets what the ports see: a cable from port to port is a thru of its delay, a
    // termination its standard, a cable to an instrument (an analyzer's or a sensor's input) a
    // load, and a port with nothing on it an open. Connections set by hand afterwards hold.
    const auto uncut = [](const std::string&) { return false; };
    for (const DutUnit& u : m_config.duts) {
        if (u.family != "YLM700")
            continue;
        const std::string ports[2] = {portName(u.port, "port1"), portName(u.port, "port2")};
        std::string text;
        if (const auto thru = m_wiring.route(ports[0], ports[1], 1e9, uncut)) {
            char delay[40];
            std::snprintf(delay, sizeof delay, "%.6g", thru->delayPs);
            text = std::string("thru:") + delay;
        } else {
            for (int p = 0; p < 2; ++p) {
                std::string seen = "open";
                if (const auto standard = m_wiring.termination(ports[p])) {
                    seen = *standard;
                } else {
                    for (const Path& path : m_wiring.activePaths()) {
                        if (path.from == ports[p] || path.to == ports[p])
                            seen = "load";
                    }
                }
                text += (p == 0 ? "" : ",") + seen;
            }
        }
        if (VnaModel::parseConnection(text))
            m_state.setText(dutId(u.family, u.serial), kConnectionKey, text);
    }
}

std::string SimBench::vnaConnection(const std::string& unitId) const
{
    return m_state.text(unitId, kConnectionKey).value_or(kDefaultConnection);
}

} // namespace vtsim
