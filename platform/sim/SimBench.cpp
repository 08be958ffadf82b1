#include "SimBench.h"

#include "BenchFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vtsim {

std::string dutId(const std::string& family, long long serial)
{
    return family + ":" + std::to_string(serial);
}

SimBench& SimBench::instance()
{
    // Leaked on purpose: threads may use the bench until the process exits.
    static SimBench* bench = new SimBench;
    return *bench;
}

SimBench::SimBench()
{
    reset();
}

namespace {

bool readFile(const std::string& path, std::string& text, std::string* error)
{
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

} // namespace

void SimBench::applyLocked(BenchConfig config, JsonValue document)
{
    m_config = std::move(config);
    m_document = std::move(document);
    m_rf.clear();
    m_commands.clear();
    m_random.seed(m_config.seed);
}

bool SimBench::load(const std::string& jsonText, std::string* error)
{
    BenchConfig config;
    JsonValue document;
    if (!BenchFile::read(jsonText, config, document, error))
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
        if (error != nullptr)
            *error = path + ": " + why;
        return false;
    }
    return true;
}

void SimBench::reset()
{
    BenchConfig config;
    JsonValue document;
    std::string error;
    const char* named = std::getenv("VT_SIM_BENCH");
    bool loaded = false;
    if (named != nullptr && *named != '\0') {
        std::string text;
        loaded = readFile(named, text, &error) && BenchFile::read(text, config, document, &error);
        if (!loaded) {
            error = std::string(named) + ": " + error;
            // The station runs on the built-in bench, but says why once per reset.
            std::fprintf(stderr, "vt_sim: %s; using the built-in bench\n", error.c_str());
        }
    }
    if (!loaded)
        BenchFile::read(BenchFile::builtInText(), config, document, nullptr);

    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultError = error;
    applyLocked(std::move(config), std::move(document));
}

std::string SimBench::defaultBenchError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_defaultError;
}

std::vector<DutUnit> SimBench::dutUnits(const std::string& family) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<DutUnit> units;
    for (const DutUnit& u : m_config.duts) {
        if (u.family == family && !faultLocked("missing", dutId(u.family, u.serial)))
            units.push_back(u);
    }
    return units;
}

std::optional<LabInstrument> SimBench::instrument(const std::string& resource) const
{
    const std::string address = normaliseResourceName(resource);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const LabInstrument& i : m_config.instruments) {
        if (i.address == address && !faultLocked("missing", address))
            return i;
    }
    return std::nullopt;
}

std::vector<LabInstrument> SimBench::instruments() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LabInstrument> present;
    for (const LabInstrument& i : m_config.instruments) {
        if (!faultLocked("missing", i.address))
            present.push_back(i);
    }
    return present;
}

std::vector<SerialPortEntry> SimBench::serialPorts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_config.serialPorts;
}

std::optional<Fixture> SimBench::fixture(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Fixture f : m_config.fixtures) {
        if (f.name == name) {
            if (faultLocked("missing", name))
                f.present = false;
            return f;
        }
    }
    return std::nullopt;
}

std::optional<JsonValue> SimBench::section(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const JsonValue* v = m_document.find(key))
        return *v;
    return std::nullopt;
}

std::optional<double> SimBench::faultLocked(const std::string& name,
                                            const std::string& target) const
{
    // A DUT id "<family>:<serial>" also matches a fault on its family; VISA addresses hold "::"
    // and are matched whole.
    std::string family;
    const size_t colon = target.find(':');
    if (colon != std::string::npos && target.find("::") == std::string::npos)
        family = target.substr(0, colon);
    for (const Fault& f : m_config.faults) {
        if (f.name == name && (f.target == target || (!family.empty() && f.target == family)))
            return f.value;
    }
    return std::nullopt;
}

RfModel::FaultLookup SimBench::faultLookupLocked() const
{
    return [this](const std::string& name, const std::string& target) {
        return faultLocked(name, target);
    };
}

std::optional<double> SimBench::fault(const std::string& name, const std::string& target) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return faultLocked(name, target);
}

bool SimBench::hasFault(const std::string& name, const std::string& target) const
{
    return fault(name, target).has_value();
}

void SimBench::setFault(const std::string& name, const std::string& target, double value)
{
    const std::string key =
        target.find("::") != std::string::npos ? normaliseResourceName(target) : target;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Fault& f : m_config.faults) {
        if (f.name == name && f.target == key) {
            f.value = value;
            return;
        }
    }
    m_config.faults.push_back({name, key, value});
}

void SimBench::clearFault(const std::string& name, const std::string& target)
{
    const std::string key =
        target.find("::") != std::string::npos ? normaliseResourceName(target) : target;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& faults = m_config.faults;
    faults.erase(std::remove_if(faults.begin(), faults.end(),
                                [&](const Fault& f) { return f.name == name && f.target == key; }),
                 faults.end());
}

void SimBench::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.faults.clear();
}

void SimBench::setSource(const Source& source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rf.setSource(source);
}

void SimBench::removeSource(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rf.removeSource(id);
}

std::optional<Source> SimBench::source(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rf.source(id);
}

std::vector<Source> SimBench::sources() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rf.sources();
}

std::optional<double> SimBench::pathLossDb(const std::string& from, const std::string& to) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return RfModel::pathLossDb(m_config, faultLookupLocked(), from, to);
}

double SimBench::noiseFloorDbmHz(const std::string& port) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return RfModel::noiseFloorDbmHz(m_config, port);
}

std::vector<Tone> SimBench::tonesAt(const std::string& port) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rf.tonesAt(m_config, faultLookupLocked(), port);
}

double SimBench::powerAt(const std::string& port, double centreHz, double bandwidthHz) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rf.powerAt(m_config, faultLookupLocked(), port, centreHz, bandwidthHz);
}

double SimBench::reading(double trueValueDb, const std::string& measurerId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::normal_distribution<double> noise(0.0, std::max(m_config.measurementNoiseDb, 0.0));
    const double offset = faultLocked("gainError", measurerId).value_or(0.0);
    return trueValueDb + offset + (m_config.measurementNoiseDb > 0.0 ? noise(m_random) : 0.0);
}

double SimBench::gaussian(double sigma)
{
    if (sigma <= 0.0)
        return 0.0;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::normal_distribution<double> noise(0.0, sigma);
    return noise(m_random);
}

void SimBench::recordCommand(const std::string& address, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bounded so that a long run of a station does not grow without end.
    constexpr size_t kMaxCommands = 100000;
    if (m_commands.size() >= kMaxCommands)
        m_commands.erase(m_commands.begin(), m_commands.begin() + kMaxCommands / 2);
    m_commands.emplace_back(normaliseResourceName(address), text);
}

std::vector<std::string> SimBench::commands(const std::string& address) const
{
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
