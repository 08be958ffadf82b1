/*
 * Reads the set-up file into SetupDescriptions, expanding each "%d" name into one description per
 * listed value, and keeps one built-in catalogue for the process. It hands the descriptions to a
 * bench in two ways. addTo() resolves "@family" ports against the bench's units and appends a
 * Setup for each step. unknownPorts() checks every connector against the ports the bench config
 * names. Both go through resolvePort, so a port is checked just as it would be wired.
 */
#include "SetupCatalogue.h"

#include "Wiring.h"

#include <algorithm>
#include <set>

namespace vtsim {

namespace {

using json = nlohmann::json;

// Connectors a unit or instrument has besides its main one, as "<port>.<connector>".
const char* const kConnectors[] = {
    "ch0",    "ch1",    "ch2",    "ch3",    "port1",  "port2",  "port3",  "port4",
    "throw1", "throw2", "throw3", "throw4", "throw5", "throw6", "throw7", "throw8",
    "common", "if",     "gps",    "supply", "tune",   "out1",   "out2",   "ref",
};

void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // The next search starts past the inserted text, so text that contains `what` is never
    // replaced again. For example, "%d-%d" with 7 gives "7-7".
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// A copy of a description with "%d" replaced in every text, keys included.
json withNumber(const json& item, int value)
{
    if (item.is_string()) {
        std::string text = item.get<std::string>();
        replaceAll(text, "%d", std::to_string(value));
        return text;
    }
    if (item.is_array()) {
        json out = json::array();
        for (const json& element : item)
            out.push_back(withNumber(element, value));
        return out;
    }
    if (item.is_object()) {
        json out = json::object();
        for (const auto& [key, element] : item.items()) {
            // The "values" list is dropped, so an expanded description does not carry it. Keys are
            // renumbered like any other text.
            if (key != "values")
                out[withNumber(key, value).get<std::string>()] = withNumber(element, value);
        }
        return out;
    }
    return item;
}

// "@MZ" or "@MZ.if": the bench port of the first unit of that family, or of its connector; the
// port where it serves as lab equipment when it has one of its own for that.
std::string resolvePort(const std::string& port, const BenchConfig& config)
{
    if (port.empty() || port[0] != '@')
        return port;
    const size_t dot = port.find('.');
    // For "@MZ.if" the dot is at 3, so the length 2 gives "MZ" and the connector is "if". For
    // "@MZ" a length of npos takes the rest of the text.
    const std::string family = port.substr(1, dot == std::string::npos ? dot : dot - 1);
    const std::string connector = dot == std::string::npos ? "" : port.substr(dot + 1);
    for (const DutUnit& unit : config.duts) {
        if (unit.family == family)
            return portName(unit.equipmentPort.empty() ? unit.port : unit.equipmentPort,
                            connector);
    }
    // When no unit has that family the result is empty, which unknownPorts then reports as
    // standing on no port.
    return {};
}

// Collects every port name the bench config mentions, from units, instruments, switches, sources,
// paths and noise floors; the set drops duplicates.
std::set<std::string> benchPorts(const BenchConfig& config)
{
    std::set<std::string> ports;
    for (const DutUnit& unit : config.duts) {
        ports.insert(unit.port);
        if (!unit.equipmentPort.empty())
            ports.insert(unit.equipmentPort);
    }
    for (const LabInstrument& instrument : config.instruments)
        ports.insert(instrument.port);
    for (const SwitchElement& s : config.switches) {
        ports.insert(s.common);
        for (const SwitchElement::Throw& t : s.throws)
            ports.insert(t.port);
        if (!s.open.port.empty())
            ports.insert(s.open.port);
    }
    for (const Source& source : config.sources)
        ports.insert(source.port);
    for (const Path& path : config.paths) {
        ports.insert(path.from);
        ports.insert(path.to);
    }
    for (const auto& [port, floor] : config.noiseFloorsDbmHz)
        ports.insert(port);
    return ports;
}

} // namespace

std::string SetupCatalogue::setupName(const std::string& picture)
{
    std::string name = picture;
    // compare() stops at the end of the text, so names shorter than two characters are handled.
    if (name.compare(0, 2, ":/") == 0)
        name.erase(0, 2);
    const std::string suffix = ".png";
    // A name that is only ".png" keeps its suffix, so the result is never empty because of the
    // strip.
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

bool SetupCatalogue::read(const std::string& text, SetupCatalogue& out, std::string* error)
{
    // Always false, so each failure can return report(...) directly; a null error pointer just
    // drops the text.
    auto report = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        return report(std::string("the set-up file does not parse: ") + e.what());
    } catch (const json::exception& e) {
        // A number too large for a double ("1e999") is refused as a range error.
        return report(std::string("the set-up file does not parse: ") + e.what());
    }
    if (!root.is_object())
        return report("a set-up file holds one JSON object");

    SetupCatalogue catalogue;
    // SetupDescription::read writes its own error on failure. Duplicates are checked against the
    // catalogue being built, so a second description of a name stops the whole read.
    auto add = [&](const std::string& name, const json& item) {
        SetupDescription d;
        if (!SetupDescription::read(name, item, d, error))
            return false;
        if (catalogue.find(name) != nullptr)
            return report("/" + name + ": described twice");
        catalogue.m_descriptions.push_back(std::move(d));
        return true;
    };
    for (const auto& [key, item] : root.items()) {
        // A key without "%d" is read as it stands. With "%d" the item must be an object holding a
        // non-empty list of whole numbers: "port%d" with values [1, 2] becomes "port1" and
        // "port2", each with its own renumbered copy of the item.
        if (key.find("%d") == std::string::npos) {
            if (!add(key, item))
                return false;
            continue;
        }
        const auto values = item.is_object() ? item.find("values") : item.end();
        if (values == item.end() || !values->is_array() || values->empty())
            return report("/" + key + "/values: a name with %d needs a list of numbers");
        for (const json& v : *values) {
            if (!v.is_number_integer())
                return report("/" + key + "/values: must be whole numbers");
            const int n = v.get<int>();
            if (!add(withNumber(key, n).get<std::string>(), withNumber(item, n)))
                return false;
        }
    }
    // out is replaced only once every key has been read, so a failure anywhere leaves it as it
    // was.
    out = std::move(catalogue);
    return true;
}

const SetupCatalogue& SetupCatalogue::builtIn()
{
    // A function-local static, initialised once and safe to initialise from several threads. On a
    // read failure c is left empty by read(), so the built-in catalogue has no descriptions and
    // carries the error.
    static const SetupCatalogue catalogue = [] {
        SetupCatalogue c;
        std::string error;
        if (!read(builtInSetupText(), c, &error))
            c.m_error = error;
        return c;
    }();
    return catalogue;
}

const SetupDescription* SetupCatalogue::find(const std::string& pictureOrName) const
{
    // The argument is normalised first, so a picture path and a bare name find the same
    // description.
    const std::string name = setupName(pictureOrName);
    const auto it = std::find_if(m_descriptions.begin(), m_descriptions.end(),
                                 [&name](const SetupDescription& d) { return d.name == name; });
    return it == m_descriptions.end() ? nullptr : &*it;
}

void SetupCatalogue::addTo(BenchConfig& config) const
{
    std::set<std::string> own;
    for (const Setup& s : config.setups)
        own.insert(s.name);
    // Each description is copied, so resolving its "@" ports never changes the catalogue. The set
    // of names the bench already had is taken before the loop, so only those names are kept as the
    // bench has them.
    for (SetupDescription d : m_descriptions) {
        for (SetupBox& b : d.boxes) {
            for (SetupConnector& c : b.connectors)
                c.port = resolvePort(c.port, config);
        }
        // Steps run from 1 to stepCount(), so a description with no steps still adds one set-up
        // under its plain name.
        for (int step = 1; step <= d.stepCount(); ++step) {
            if (own.count(d.setupName(step)) == 0)
                config.setups.push_back(d.benchSetup(step));
        }
    }
}

std::vector<std::string> SetupCatalogue::unknownPorts(const BenchConfig& config) const
{
    const std::set<std::string> ports = benchPorts(config);
    // The DUT box stands on the DUT position "dut": the port of the family under test once a
    // test cables it ("@<family>"), whatever port the bench's units stand on.
    std::set<std::string> dutPorts = ports;
    dutPorts.insert("dut");
    // A port is known when the bench names it exactly, or when it is "<port>.<connector>" with a
    // known port and a connector from kConnectors. rfind splits at the last dot, so "sigGen.ch1"
    // is known when "sigGen" is.
    auto knownOn = [](const std::set<std::string>& on, const std::string& port) {
        if (on.count(port) != 0)
            return true;
        const size_t dot = port.rfind('.');
        if (dot == std::string::npos || on.count(port.substr(0, dot)) == 0)
            return false;
        const std::string connector = port.substr(dot + 1);
        return std::any_of(std::begin(kConnectors), std::end(kConnectors),
                           [&connector](const char* c) { return connector == c; });
    };
    std::vector<std::string> lines;
    for (const SetupDescription& d : m_descriptions) {
        for (const SetupBox& b : d.boxes) {
            for (const SetupConnector& c : b.connectors) {
                // The check uses the resolved port; the message shows the port as written.
                const std::string port = resolvePort(c.port, config);
                if (!knownOn(b.kind == "dut" ? dutPorts : ports, port))
                    lines.push_back(d.name + ": " + b.id + "." + c.name +
                                    " stands on no bench port (\"" + c.port + "\")");
            }
        }
    }
    return lines;
}

} // namespace vtsim
