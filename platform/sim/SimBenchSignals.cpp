// The signal side of the bench: sources, what reaches a port, noise, receivers and the two
// renderers, and the S-parameters of the wiring.
#include "SimBench.h"

#include "CounterNoise.h"

#include <vt_os.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vtsim {

// Bundles the wiring with three callbacks for the RF model. A port counts as cut when it has a
// "disconnected" fault, fault lookups go to m_faults, and timebase offsets come from
// timebaseLocked. The lambdas capture this and read shared state, and every caller here builds and
// uses the context under m_mutex.
RfModel::Context SimBench::contextLocked() const
{
    return {m_wiring,
            [this](const std::string& port) {
                return m_faults.value("disconnected", port).has_value();
            },
            [this](const std::string& name, const std::string& target, double hz) {
                return m_faults.value(name, target, hz);
            },
            [this](const std::string& id) { return timebaseLocked(id); }};
}

void SimBench::setSource(const Source& source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rf.setSource(source);
    // A hand already at the screw goes on where it is; a source without one is left alone.
    if (!source.screwHand)
        m_hands.erase(source.id);
    else if (m_hands.find(source.id) == m_hands.end())
        m_hands.emplace(source.id, ScrewHand(*source.screwHand));
}

// The hand goes with the source, so a source set again later starts with a fresh ScrewHand.
void SimBench::removeSource(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rf.removeSource(id);
    m_hands.erase(id);
}

// Hands turn only during a close look, when binHz × points is positive and no wider than
// kCloseLookSpanHz. For example, 401 points of 10 Hz make a 4010 Hz span. Only the hand of
// m_lastPlugged's source moves.
void SimBench::turnHandsLocked(const SweepSettings& settings)
{
    const double spanHz = settings.binHz * static_cast<double>(settings.points);
    if (m_hands.empty() || !(spanHz > 0.0) || spanHz > kCloseLookSpanHz)
        return;
    const ScrewHand::Clock::time_point now = ScrewHand::Clock::now();
    for (auto& [id, hand] : m_hands) {
        // The technician turns the screw of the unit being calibrated, not of a reference.
        if (id != m_lastPlugged)
            continue;
        std::optional<Source> source = m_rf.source(id);
        // The source's frequency must lie within startHz..startHz + span, both inclusive, so the
        // screw is turned only while its line is in view.
        if (!source || source->frequencyHz < settings.startHz ||
            source->frequencyHz > settings.startHz + spanHz)
            continue;
        // A zero shift leaves the stored source alone. Otherwise the moved frequency is written
        // back, so later tones and sweeps see it.
        const double movedHz = hand.look(now, vtos::timeScale());
        if (movedHz != 0.0) {
            source->frequencyHz += movedHz;
            m_rf.setSource(*source);
        }
    }
}

std::optional<Source> SimBench::source(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Live sources need the context and are searched first. A live source with the same id as a
    // fixed one therefore shadows it.
    for (Source& live : m_rf.liveSources(contextLocked())) {
        if (live.id == id)
            return live;
    }
    return m_rf.source(id);
}

std::vector<Source> SimBench::sources() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Source> all = m_rf.sources();
    for (Source& live : m_rf.liveSources(contextLocked()))
        all.push_back(std::move(live));
    return all;
}

// nullopt when no route joins the ports at this frequency under the present cuts and faults.
std::optional<double> SimBench::pathLossDb(const std::string& from, const std::string& to,
                                           double frequencyHz) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const RfModel::Context context = contextLocked();
    const auto way = m_wiring.route(from, to, frequencyHz, context.isCut, context.fault);
    return way ? std::optional<double>(way->lossDb) : std::nullopt;
}

std::vector<Tone> SimBench::tonesAt(const std::string& port) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rf.tonesAt(contextLocked(), port);
}

double SimBench::noiseFloorDbmHz(const std::string& port, double frequencyHz) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_config.noiseFloorsDbmHz.find(port);
    // A port without its own curve gets the bench default at every frequency.
    return it != m_config.noiseFloorsDbmHz.end() ? it->second.at(frequencyHz)
                                                 : m_config.defaultNoiseFloorDbmHz;
}

double SimBench::powerAt(const std::string& port, double centreHz, double bandwidthHz) const
{
    // A non-positive centre takes the floor at 1 GHz. No lock is held here: the floor and the
    // tones are each read under their own lock.
    const double floor = noiseFloorDbmHz(port, centreHz > 0.0 ? centreHz : 1e9);
    return RfModel::powerIn(tonesAt(port), floor, centreHz, bandwidthHz);
}

std::uint64_t SimBench::nextKeyLocked(const std::string& measurerId, const std::string& quantity)
{
    // Each measurer and quantity pair keeps its own draw count. The 0x1f separator keeps "a" +
    // "bc" apart from "ab" + "c". The third draw of one pair uses index 2.
    const std::uint64_t index = m_draws[measurerId + '\x1f' + quantity]++;
    return CounterNoise::subKey(CounterNoise::key(m_config.seed, measurerId, quantity), index);
}

std::uint64_t SimBench::nextNoiseKey(const std::string& measurerId, const std::string& quantity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return nextKeyLocked(measurerId, quantity);
}

double SimBench::gaussian(const std::string& measurerId, const std::string& quantity, double sigma)
{
    // A non-positive sigma returns 0 without a draw, so the pair's count does not advance.
    if (sigma <= 0.0)
        return 0.0;
    return sigma * CounterNoise::gaussian(nextNoiseKey(measurerId, quantity), 0);
}

double SimBench::reading(double trueValueDb, const std::string& measurerId, double frequencyHz,
                         const std::string& quantity)
{
    // The id is normalised before locking, and the same target is used for the instrument match,
    // the fault and the noise key.
    const std::string id = faultTarget(measurerId);
    std::lock_guard<std::mutex> lock(m_mutex);
    double sigma = m_config.measurementNoiseDb;
    // An instrument at this address with noiseDb of 0 or more replaces the bench sigma. If several
    // share the address, the last one wins.
    for (const LabInstrument& i : m_config.instruments) {
        if (i.address == id && i.noiseDb >= 0.0)
            sigma = i.noiseDb;
    }
    const double offset = m_faults.value("gainError", id, frequencyHz).value_or(0.0);
    const double noise =
        sigma > 0.0 ? sigma * CounterNoise::gaussian(nextKeyLocked(id, quantity), 0) : 0.0;
    // For example, a true -10 dB with a 0.5 dB gainError reads about -9.5 dB before noise.
    return trueValueDb + offset + noise;
}

ReceiverModel SimBench::receiverLocked(const std::string& unitId, const std::string& connector,
                                       double tunedHz) const
{
    // Lookup tries "<unit>.<connector>" first, then the unit's own entry, then ReceiverModel
    // defaults. The result is a copy that faults adjust.
    auto it = m_config.receivers.end();
    if (!connector.empty())
        it = m_config.receivers.find(unitId + "." + connector);
    if (it == m_config.receivers.end())
        it = m_config.receivers.find(unitId);
    ReceiverModel model = it != m_config.receivers.end() ? it->second : ReceiverModel{};
    // Faults are looked up under the connector-qualified target even when the model came from the
    // unit's own entry.
    const std::string target = connector.empty() ? unitId : unitId + "." + connector;
    if (const auto danl = m_faults.value("danl", target))
        model.danlDbmHz = model.danlDbmHz.shifted(*danl);
    if (const auto pn = m_faults.value("phaseNoise", target, tunedHz))
        model.phaseNoiseDbcHz = model.phaseNoiseDbcHz.shifted(*pn);
    if (const auto rolloff = m_faults.value("ifRolloff", target))
        model.ifRolloffDb = *rolloff;
    // An "image" fault raises the image of the inputs in its range (of every input without one).
    if (const auto image = m_faults.value("image", target))
        model.imageRaises.push_back({0.0, 0.0, *image});
    for (const Fault& f : m_faults.ranged("image", target))
        model.imageRaises.push_back({f.minHz, f.maxHz, f.value});
    // "iip2", "iip3" move the intercepts of the products in their range (of every product
    // without one).
    for (const auto& [name, shifts] :
         {std::pair<const char*, std::vector<ReceiverModel::InterceptShift>*>{"iip2",
                                                                              &model.iip2Shifts},
          {"iip3", &model.iip3Shifts}}) {
        if (const auto shift = m_faults.value(name, target))
            shifts->push_back({0.0, 0.0, *shift});
        for (const Fault& f : m_faults.ranged(name, target))
            shifts->push_back({f.minHz, f.maxHz, f.value});
    }
    return model;
}

ReceiverModel SimBench::receiver(const std::string& unitId, const std::string& connector) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return receiverLocked(unitId, connector);
}

std::optional<std::string> SimBench::unitPort(const std::string& unitId,
                                              const std::string& connector) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DutUnit* u = unitLocked(unitId);
    return u != nullptr ? std::optional<std::string>(portName(u->port, connector)) : std::nullopt;
}

// The offset is the timebaseError fault plus the model's timebasePpm, minus the stored correction.
// For example, 3 + 1 - 2.5 gives 1.5 ppm. Only the unit-level receiver entry is consulted.
double SimBench::timebaseLocked(const std::string& id) const
{
    double ppm = m_faults.value("timebaseError", id).value_or(0.0);
    const auto it = m_config.receivers.find(id);
    if (it != m_config.receivers.end())
        ppm += it->second.timebasePpm;
    return ppm - m_state.number(id, kTimebaseCorrection, 0.0);
}

double SimBench::timebaseErrorPpm(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return timebaseLocked(faultTarget(id));
}

// Gathers everything a renderer needs under one lock, so the render itself runs unlocked. Each
// call is counted against the target, with baseband counted as "capture". It also advances the
// noise draw, so successive renders differ.
std::optional<SimBench::RenderJob> SimBench::renderJob(const std::string& unitId,
                                                       const std::string& connector,
                                                       const char* quantity,
                                                       const ReceiverState& state, double tunedHz)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DutUnit* unit = unitLocked(unitId);
    if (unit == nullptr)
        return std::nullopt;
    RenderJob job;
    job.receiver = receiverLocked(unitId, connector, tunedHz);
    const std::string target = connector.empty() ? unitId : unitId + "." + connector;
    m_faults.count(target, std::string(quantity) == "baseband" ? "capture" : quantity);
    // A disconnected target gets no tones at all.
    if (!m_faults.value("disconnected", target).has_value())
        job.tones = m_rf.tonesAt(contextLocked(), portName(unit->port, connector), unitId);
    for (const Fault& f : m_faults.ranged("danl", target))
        job.floorRaises.push_back({f.minHz, f.maxHz, f.value});
    for (Tone& t : job.tones)
        t.levelDbm += m_faults.value("gainError", target, t.frequencyHz, &state).value_or(0.0);
    job.timebasePpm = timebaseLocked(unitId);
    job.noiseKey = nextKeyLocked(target, quantity);
    return job;
}

// Puts the unit's LO leakage on its input port at the tuned frequency. The level is the model's
// loLeakageDbm plus a "loLeakage" fault. The id is fixed per unit, so a new call replaces the old
// LO. A non-positive or NaN frequency is ignored.
void SimBench::setUnitLo(const std::string& unitId, double frequencyHz)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DutUnit* unit = unitLocked(unitId);
    if (unit == nullptr || !(frequencyHz > 0.0))
        return;
    Source lo;
    lo.id = loSourceId(unitId);
    lo.port = unit->port;
    lo.frequencyHz = frequencyHz;
    lo.levelDbm = receiverLocked(unitId, {}).loLeakageDbm +
                  m_faults.value("loLeakage", unitId, frequencyHz).value_or(0.0);
    m_rf.setSource(lo);
}

void SimBench::clearUnitLo(const std::string& unitId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rf.removeSource(loSourceId(unitId));
}

bool SimBench::renderSweep(const std::string& unitId, const std::string& connector,
                           const SweepSettings& settings, double* out, bool* overflow)
{
    {
        // The hands turn in their own lock scope, because renderJob then takes m_mutex again and
        // std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        turnHandsLocked(settings);
    }
    const std::optional<RenderJob> job =
        renderJob(unitId, connector, "sweep", settings.receiver.state);
    // False only when the unit is unknown; overflow is reported only when the caller passes
    // somewhere to put it.
    if (!job)
        return false;
    const bool over = SweptTraceRenderer::render(
        settings, {job->receiver, job->tones, job->timebasePpm, job->noiseKey, job->floorRaises},
        out);
    if (overflow != nullptr)
        *overflow = over;
    return true;
}

bool SimBench::renderBaseband(const std::string& unitId, const std::string& connector,
                              const BasebandSettings& settings, std::complex<float>* out,
                              size_t count, bool* overflow)
{
    // Baseband turns no hands. It tunes at centreHz, so frequency-limited phaseNoise faults apply
    // there.
    const std::optional<RenderJob> job =
        renderJob(unitId, connector, "baseband", settings.receiver.state, settings.centreHz);
    if (!job)
        return false;
    const bool over = BasebandRenderer::render(
        settings, {job->receiver, job->tones, job->timebasePpm, job->noiseKey}, out, count);
    if (overflow != nullptr)
        *overflow = over;
    return true;
}

std::optional<SParameters> SimBench::sParameters(const std::string& from, const std::string& to,
                                                 double frequencyHz) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const RfModel::Context context = contextLocked();
    const auto way = m_wiring.route(from, to, frequencyHz, context.isCut, context.fault);
    return way ? std::optional<SParameters>(NetworkModel::ofRoute(*way, frequencyHz))
               : std::nullopt;
}

std::complex<double> SimBench::reflection(const std::string& port, double frequencyHz) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const RfModel::Context context = contextLocked();
    // A port with its own termination reflects that standard when NetworkModel knows it. Otherwise
    // the first active path end that has a known reflection and a route from this port gives the
    // result, seen through that route.
    if (const auto own = m_wiring.termination(port)) {
        if (const auto gamma = NetworkModel::standard(*own, frequencyHz))
            return *gamma;
    }
    for (const Path& p : m_wiring.activePaths()) {
        for (const std::string* end : {&p.from, &p.to}) {
            if (*end == port)
                continue;
            // A terminated end reflects its standard; a receiver's input its own match.
            const auto standard = m_wiring.termination(*end);
            const auto gamma = standard ? NetworkModel::standard(*standard, frequencyHz)
                                        : receiverInputMatchLocked(*end, frequencyHz);
            if (!gamma)
                continue;
            const auto way = m_wiring.route(port, *end, frequencyHz, context.isCut, context.fault);
            if (gamma && way)
                return NetworkModel::terminated(NetworkModel::ofRoute(*way, frequencyHz), *gamma);
        }
    }
    // With nothing reachable that reflects, the port is an open, Γ = 1.
    return {1.0, 0.0}; // an open connector
}

// Only the last plugged DUT counts, and only when it sits at this port and has a unit-level
// receiver model.
std::optional<std::complex<double>> SimBench::receiverInputMatchLocked(const std::string& port,
                                                                       double frequencyHz) const
{
    // The unit at the port: the one last plugged into the DUT position.
    const DutUnit* unit = unitLocked(m_lastPlugged);
    if (unit == nullptr || unit->port != port)
        return std::nullopt;
    const std::string id = dutId(unit->family, unit->serial);
    if (m_config.receivers.count(id) == 0)
        return std::nullopt;
    double returnLossDb = kInputReturnLossDb;
    if (const auto it = unit->properties.find("inputReturnLossDb"); it != unit->properties.end())
        returnLossDb = std::strtod(it->second.c_str(), nullptr);
    returnLossDb += m_faults.value("returnLoss", id, frequencyHz).value_or(0.0);
    // The total is clamped at 0 dB, and |Γ| = 10^(-RL/20). So 20 dB gives 0.1, and a negative
    // total gives 1.
    return std::complex<double>(std::pow(10.0, -std::max(returnLossDb, 0.0) / 20.0), 0.0);
}

} // namespace vtsim
