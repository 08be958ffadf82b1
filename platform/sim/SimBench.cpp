/*
 * Holds the one process-wide bench, all guarded by m_mutex: its configuration and JSON document,
 * injected faults, cable wiring, RF model, state store, supplies, command log, and the plugged and
 * serving units of each family. load and reset parse a bench text outside the lock, then swap
 * everything in through applyLocked, which also drops all runtime state. Query methods take the
 * lock, return copies, and hide whatever a "missing" fault names. The methods whose names end in
 * Locked are called here with m_mutex already held.
 */
#include "SimBench.h"

#include "BenchFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vtsim {

// Builds the key by which units are known throughout the bench: family MZ with serial 42 gives
// "MZ:42".
std::string dutId(const std::string& family, long long serial)
{
    return family + ":" + std::to_string(serial);
}

// Created on the first call; the static's initialisation runs once even when several threads call
// at the same time.
SimBench& SimBench::instance()
{
    // Leaked on purpose: threads may use the bench until the process exits.
    static SimBench* bench = new SimBench;
    return *bench;
}

SimBench::SimBench()
{
    // The RF model asks for live sources on each render: every XKD generator made so far that
    // reports one, then the IF outputs. The lambda takes no lock of its own.
    m_rf.setLiveSources([this](const RfModel::Context& context) {
        std::vector<Source> live;
        for (const auto& [serial, unit] : m_xkdUnits) {
            if (auto s = unit->liveSource(context))
                live.push_back(std::move(*s));
        }
        for (Source& s : ifOutputSourcesLocked(context))
            live.push_back(std::move(s));
        return live;
    });
    // The bench starts out already holding the default configuration.
    reset();
}

namespace {

bool readFile(const std::string& path, std::string& text, std::string* error)
{
    // Read in binary mode so that the text reaches the parser byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr)
            *error = "cannot read bench file " + path;
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

// The default bench as read from its text: every reset reads the same text (the built-in one, or
// the VT_SIM_BENCH file as it is now), so the last one read is kept and each reset starts from a
// fresh copy of its configuration, sharing the document, which nothing changes.
bool readDefaultBench(const std::string& text, BenchConfig& config,
                      std::shared_ptr<const nlohmann::json>& document, std::string* error)
{
    struct LastRead
    {
        std::mutex mutex;
        std::string text;
        BenchConfig config;
        std::shared_ptr<const nlohmann::json> document;
    };
    // Leaked, as the bench is: a reset may come up to process exit.
    static LastRead* const last = new LastRead;
    std::lock_guard<std::mutex> lock(last->mutex);
    // Parsed only on the first call or when the text differs from the last one. A parse failure
    // leaves the last good read in place and returns false.
    if (last->document == nullptr || text != last->text) {
        BenchConfig read;
        auto readDocument = std::make_shared<nlohmann::json>();
        if (!BenchFile::read(text, read, *readDocument, error))
            return false;
        last->text = text;
        last->config = std::move(read);
        last->document = std::move(readDocument);
    }
    // The config is copied so the caller may change it; the document is shared read-only.
    config = last->config;
    document = last->document;
    return true;
}

} // namespace

void SimBench::applyLocked(BenchConfig config, std::shared_ptr<const nlohmann::json> document)
{
    m_config = std::move(config);
    m_document = std::move(document);
    // Faults, wiring and the RF model are rebuilt from the new configuration, and the runtime
    // state below is dropped. No XKD generator, plugged unit, serving unit or logged command
    // survives a load or reset.
    m_faults.reset(m_config.faults);
    m_wiring.reset(m_config);
    m_rf.reset(m_config);
    m_state.clear();
    m_supplies = m_config.supplies;
    m_draws.clear();
    m_commands.clear();
    m_xkdUnits.clear();
    m_plugged.clear();
    m_lastPlugged.clear();
    m_serving.clear();
    m_hands.clear();
    // Each source that configures a screw hand gets one, keyed by the source id.
    for (const Source& source : m_config.sources) {
        if (source.screwHand)
            m_hands.emplace(source.id, ScrewHand(*source.screwHand));
    }
}

bool SimBench::load(const std::string& jsonText, std::string* error)
{
    BenchConfig config;
    auto document = std::make_shared<nlohmann::json>();
    // Parsed before the lock is taken, so a bad text returns false and leaves the bench as it was.
    if (!BenchFile::read(jsonText, config, *document, error))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    applyLocked(std::move(config), std::move(document));
    return true;
}

bool SimBench::loadFile(const std::string& path, std::string* error)
{
    std::string text;
    if (!readFile(path, text, error))
        return false;
    std::string why;
    if (!load(text, &why)) {
        // The error names the file that failed, as "<path>: <reason>".
        if (error != nullptr)
            *error = path + ": " + why;
        return false;
    }
    return true;
}

void SimBench::reset()
{
    BenchConfig config;
    std::shared_ptr<const nlohmann::json> document;
    std::string error;
    const char* named = std::getenv("VT_SIM_BENCH");
    bool loaded = false;
    // An unset or empty VT_SIM_BENCH means the built-in bench is used without any message.
    if (named != nullptr && *named != '\0') {
        std::string text;
        loaded = readFile(named, text, &error) && readDefaultBench(text, config, document, &error);
        if (!loaded) {
            error = std::string(named) + ": " + error;
            // The station runs on the built-in bench, but says why once per reset.
            std::fprintf(stderr, "vt_sim: %s; using the built-in bench\n", error.c_str());
        }
    }
    if (!loaded)
        readDefaultBench(BenchFile::builtInText(), config, document, nullptr);

    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored under the lock together with the configuration, so defaultBenchError reports why the
    // named file was not used, for the bench now in place.
    m_defaultError = error;
    applyLocked(std::move(config), std::move(document));
}

std::string SimBench::defaultBenchError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_defaultError;
}

const DutUnit* SimBench::unitLocked(const std::string& unitId) const
{
    // A unit named by a "missing" fault counts as absent for every lookup that goes through here.
    for (const DutUnit& u : m_config.duts) {
        if (dutId(u.family, u.serial) == unitId)
            return m_faults.value("missing", unitId) ? nullptr : &u;
    }
    return nullptr;
}

std::vector<DutUnit> SimBench::dutUnits(const std::string& family) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<DutUnit> units;
    for (const DutUnit& u : m_config.duts) {
        // Units start out in configuration order, with missing ones left out.
        if (u.family == family && !m_faults.value("missing", dutId(u.family, u.serial)))
            units.push_back(u);
    }
    // The unit in the DUT position is the one the family's libraries come upon first.
    const auto plugged = m_plugged.find(family);
    // The two stable partitions put the serving unit first and the plugged unit next. With A, B,
    // C, where C is plugged and B is serving, the order becomes C, A, B after the first and B, C,
    // A after the second.
    if (plugged != m_plugged.end())
        std::stable_partition(units.begin(), units.end(), [&](const DutUnit& u) {
            return dutId(u.family, u.serial) == plugged->second;
        });
    // A unit serving as equipment is what the family's library opens before the DUT position.
    const auto serving = m_serving.find(family);
    if (serving != m_serving.end())
        std::stable_partition(units.begin(), units.end(), [&](const DutUnit& u) {
            return dutId(u.family, u.serial) == serving->second;
        });
    return units;
}

bool SimBench::serve(const std::string& model)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty model never matches. The first unit of the model serves, and its port moves to its
    // equipment port until the next load or reset rebuilds the configuration.
    for (DutUnit& u : m_config.duts) {
        if (!model.empty() && u.model == model) {
            if (!u.equipmentPort.empty())
                u.port = u.equipmentPort;
            m_serving[u.family] = dutId(u.family, u.serial);
            return true;
        }
    }
    return false;
}

bool SimBench::plugIn(const std::string& model)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const DutUnit& u : m_config.duts) {
        if (!model.empty() && u.model == model) {
            // A later plugIn for the same family replaces the earlier unit; m_lastPlugged keeps
            // the most recent id across all families.
            m_plugged[u.family] = dutId(u.family, u.serial);
            m_lastPlugged = m_plugged[u.family];
            return true;
        }
    }
    return false;
}

std::optional<DutUnit> SimBench::pluggedUnit(const std::string& family) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto plugged = m_plugged.find(family);
    // Once a unit is plugged in for the family there is no fallback: if the plugged unit is
    // missing the result is nullopt, even when other units of the family are present.
    if (plugged != m_plugged.end())
        return unitLocked(plugged->second) != nullptr
                   ? std::optional<DutUnit>(*unitLocked(plugged->second))
                   : std::nullopt;
    // Otherwise the result is the first present unit of the family, in configuration order.
    for (const DutUnit& u : m_config.duts) {
        if (u.family == family && unitLocked(dutId(u.family, u.serial)) != nullptr)
            return u;
    }
    return std::nullopt;
}

std::optional<DutUnit> SimBench::dutUnit(const std::string& unitId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DutUnit* u = unitLocked(unitId);
    return u != nullptr ? std::optional<DutUnit>(*u) : std::nullopt;
}

std::optional<LabInstrument> SimBench::instrument(const std::string& resource) const
{
    // Normalised before the lock is taken, so any spelling that normalises alike finds the same
    // instrument and the same missing fault.
    const std::string address = normaliseResourceName(resource);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const LabInstrument& i : m_config.instruments) {
        if (i.address == address && !m_faults.value("missing", address))
            return i;
    }
    return std::nullopt;
}

std::vector<LabInstrument> SimBench::instruments() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LabInstrument> present;
    for (const LabInstrument& i : m_config.instruments) {
        if (!m_faults.value("missing", i.address))
            present.push_back(i);
    }
    return present;
}

std::vector<SerialPortEntry> SimBench::serialPorts() const
{
    std::vector<SerialPortEntry> ports;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ports = m_config.serialPorts;
    }
    // A port attached to a family is the DUT position's cable: it reaches the unit plugged in.
    for (SerialPortEntry& port : ports) {
        // An attachment that contains ':' is already a unit id and stays as it is. A bare family
        // name is resolved here, after the lock is released, because pluggedUnit takes m_mutex
        // itself and std::mutex is not recursive.
        if (!port.attached.empty() && port.attached.find(':') == std::string::npos) {
            const auto unit = pluggedUnit(port.attached);
            // When no unit of the family is plugged in or present, the port is attached to
            // nothing.
            port.attached = unit ? dutId(unit->family, unit->serial) : std::string();
        }
    }
    return ports;
}

std::optional<Fixture> SimBench::fixture(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // f is a copy, so marking it not present leaves the configuration unchanged.
    for (Fixture f : m_config.fixtures) {
        if (f.name == name) {
            if (m_faults.value("missing", name))
                f.present = false;
            return f;
        }
    }
    return std::nullopt;
}

std::optional<nlohmann::json> SimBench::section(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_document->find(key);
    if (it == m_document->end())
        return std::nullopt;
    // Returns a copy of the top-level entry, or nullopt when the document has no such key.
    return *it;
}

std::optional<double> SimBench::fault(const std::string& name, const std::string& target,
                                      double frequencyHz) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The target is mapped through faultTarget before the fault table is consulted, as checkCall
    // does, so both look at the same target.
    return m_faults.value(name, faultTarget(target), frequencyHz);
}

bool SimBench::hasFault(const std::string& name, const std::string& target,
                        double frequencyHz) const
{
    return fault(name, target, frequencyHz).has_value();
}

void SimBench::setFault(const std::string& name, const std::string& target, double value)
{
    Fault f;
    f.name = name;
    f.target = target;
    f.value = value;
    setFault(f);
}

void SimBench::setFault(const Fault& fault)
{
    Fault f = fault;
    // The name is split by splitStatusName before it is stored, and clearFault splits its name the
    // same way, so a fault set and cleared with the same name text reach the same entry.
    splitStatusName(f.name, f.function);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.set(std::move(f));
}

void SimBench::clearFault(const std::string& name, const std::string& target)
{
    std::string faultName = name;
    std::string function;
    splitStatusName(faultName, function);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear(faultName, target, function);
}

void SimBench::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clearAll();
}

int SimBench::checkCall(const std::string& target, const std::string& function)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns the status injected for this target and function, or 0. The library call frame
    // treats a negative value as an error and a positive one as a warning.
    return m_faults.checkCall(faultTarget(target), function);
}

bool SimBench::useSetup(const std::string& name,
                        const std::map<std::string, std::string>& instrumentFor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<std::string, std::string> portFor;
    for (const auto& [rolePort, resource] : instrumentFor) {
        // "@<family>": the cables of that role's port, from it and into it, go to the port of
        // that family's first unit (the DUT box of a unit on a port of its own).
        if (!resource.empty() && resource[0] == '@') {
            for (const DutUnit& u : m_config.duts) {
                if (u.family == resource.substr(1)) {
                    // Only the first unit of the family counts, and nothing is mapped when that
                    // unit already sits on the role's port.
                    if (u.port != rolePort)
                        portFor[rolePort] = u.port;
                    break;
                }
            }
            continue;
        }
        // Otherwise the instrument at the resource takes the role's cables if its port differs
        // from the role's. With several instruments at one address, the last one in the
        // configuration wins.
        const std::string address = normaliseResourceName(resource);
        for (const LabInstrument& i : m_config.instruments) {
            if (i.address == address && !i.port.empty() && i.port != rolePort)
                portFor[rolePort] = i.port;
        }
    }
    // A setup the wiring refuses returns false before the VNA ports are cabled.
    if (!m_wiring.useSetup(m_config, name, portFor))
        return false;
    cableVnaPortsLocked();
    return true;
}

std::string SimBench::activeSetup() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wiring.activeSetup();
}

std::vector<std::string> SimBench::setupNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const Setup& s : m_config.setups)
        names.push_back(s.name);
    return names;
}

void SimBench::connect(const std::string& from, const std::string& to, double lossDb,
                       double delayPs)
{
    Path p;
    p.from = from;
    p.to = to;
    p.lossDb = lossDb;
    p.delayPs = delayPs;
    connect(p);
}

void SimBench::connect(const Path& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wiring.connect(path);
}

void SimBench::disconnect(const std::string& from, const std::string& to)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wiring.disconnect(from, to);
}

bool SimBench::selectThrow(const std::string& switchName, int throwNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wiring.selectThrow(switchName, throwNumber);
}

std::optional<int> SimBench::selectedThrow(const std::string& switchName) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wiring.selectedThrow(switchName);
}

void SimBench::terminate(const std::string& port, const std::string& standard)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wiring.terminate(port, standard);
}

void SimBench::setSupply(const std::string& node, const SupplyNode& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_supplies[node] = value;
}

std::optional<SupplyNode> SimBench::supply(const std::string& node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_supplies.find(node);
    return it != m_supplies.end() ? std::optional<SupplyNode>(it->second) : std::nullopt;
}

std::optional<std::string> SimBench::supplyNodeReaching(const std::string& port) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One RF context is taken for the whole search, and its isCut decides which paths count as
    // broken.
    const RfModel::Context context = contextLocked();
    for (const auto& entry : m_supplies) {
        const std::string& node = entry.first;
        // "<unit id>" is the unit's supply port, "<unit id>.<connector>" another of its ports.
        const size_t dot = node.find('.');
        const DutUnit* unit = unitLocked(node.substr(0, dot));
        if (unit == nullptr)
            continue;
        // "MZ:42" routes from the supply connector of the unit's port, and "MZ:42.rf" from its rf
        // connector. The first node, in m_supplies' iteration order, that routes to the port is
        // returned.
        const std::string connector = dot == std::string::npos ? "supply" : node.substr(dot + 1);
        // The leads carry DC: any frequency finds the same way.
        if (m_wiring.route(portName(unit->port, connector), port, 1e6, context.isCut))
            return node;
    }
    return std::nullopt;
}

std::shared_ptr<SimXkdGenerator> SimBench::xkdGenerator(long long serial)
{
    const std::string id = dutId("XKD", serial);
    std::lock_guard<std::mutex> lock(m_mutex);
    const DutUnit* unit = unitLocked(id);
    // A missing unit gives nullptr and creates nothing.
    if (unit == nullptr)
        return nullptr;
    // There is one generator per serial, made on the first request and kept until the next load or
    // reset. blankCal and dacHistoryFull are read only at that moment, so setting those faults
    // later leaves an existing generator unchanged.
    std::shared_ptr<SimXkdGenerator>& g = m_xkdUnits[serial];
    if (!g)
        g = std::make_shared<SimXkdGenerator>(*unit, m_faults.value("blankCal", id).has_value(),
                                              m_faults.value("dacHistoryFull", id).has_value());
    return g;
}

std::optional<SimXkdSnapshot> SimBench::xkdUnit(long long serial) const
{
    std::shared_ptr<SimXkdGenerator> g;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a generator already made by xkdGenerator has a snapshot. The snapshot is taken
        // after the lock is released, while the shared pointer keeps the generator alive.
        const auto it = m_xkdUnits.find(serial);
        if (it == m_xkdUnits.end())
            return std::nullopt;
        g = it->second;
    }
    return g->snapshot();
}

void SimBench::recordCommand(const std::string& address, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bounded so that a long run of a station does not grow without end.
    constexpr size_t kMaxCommands = 100000;
    // At 100000 entries the oldest 50000 are removed, so the log never exceeds 100000 and each
    // trim keeps the newest half.
    if (m_commands.size() >= kMaxCommands)
        m_commands.erase(m_commands.begin(), m_commands.begin() + kMaxCommands / 2);
    m_commands.emplace_back(normaliseResourceName(address), text);
}

std::vector<std::string> SimBench::commands(const std::string& address) const
{
    // Returns the commands recorded for the normalised address in the order they were recorded,
    // among those no trim has removed.
    const std::string key = normaliseResourceName(address);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> result;
    for (const auto& [a, text] : m_commands) {
        if (a == key)
            result.push_back(text);
    }
    return result;
}

void SimBench::clearCommands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

} // namespace vtsim
