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
    const auto models = m_document.find("vnaModels");
    if (models != m_document.end() && models->is_object()) {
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
    model.directivityErrorDb = m_faults.value("directivityError", target).value_or(0.0);
    model.isolationLeakDb = m_faults.value("isolationLeak", target);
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

std::string SimBench::vnaConnection(const std::string& unitId) const
{
    return m_state.text(unitId, kConnectionKey).value_or(kDefaultConnection);
}

} // namespace vtsim
