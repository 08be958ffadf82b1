#include "BenchFile.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace vtsim {
namespace {

const char* const kInstrumentKinds[] = {
    "signalGenerator",  "functionGenerator", "powerMeter",         "usbPowerSensor",  "multimeter",
    "spectrumAnalyzer", "networkAnalyzer",   "phaseNoiseAnalyzer", "microwaveSwitch",
};

bool knownKind(const std::string& kind)
{
    return std::any_of(std::begin(kInstrumentKinds), std::end(kInstrumentKinds),
                       [&kind](const char* k) { return kind == k; });
}

std::map<std::string, std::string> propertiesOf(const JsonValue& item)
{
    const JsonValue* p = item.find("properties");
    return p != nullptr ? p->toStringMap() : std::map<std::string, std::string>{};
}

bool readDuts(const JsonValue& section, BenchConfig& config, std::string& error)
{
    if (!section.isObject()) {
        error = "\"duts\" must be an object of families";
        return false;
    }
    for (const auto& [family, units] : section.members()) {
        if (!units.isArray()) {
            error = "\"duts\"/\"" + family + "\" must be a list of units";
            return false;
        }
        for (const JsonValue& u : units.elements()) {
            const JsonValue* serial = u.find("serial");
            if (!u.isObject() || serial == nullptr || !serial->isNumber()) {
                error = "a unit of \"" + family + "\" has no numeric \"serial\"";
                return false;
            }
            DutUnit unit;
            unit.family = family;
            unit.serial = static_cast<long long>(serial->toNumber());
            unit.type = static_cast<int>(u.number("type", 0));
            unit.firmware = u.string("firmware");
            unit.address = u.string("address");
            unit.port = u.string("port", "dut");
            unit.properties = propertiesOf(u);
            config.duts.push_back(std::move(unit));
        }
    }
    return true;
}

bool readInstruments(const JsonValue& section, BenchConfig& config, std::string& error)
{
    if (!section.isArray()) {
        error = "\"instruments\" must be a list";
        return false;
    }
    std::set<std::string> addresses;
    for (const JsonValue& i : section.elements()) {
        LabInstrument instrument;
        instrument.address = normaliseResourceName(i.string("address"));
        instrument.kind = i.string("kind");
        if (instrument.address.empty()) {
            error = "an instrument has no \"address\"";
            return false;
        }
        if (!knownKind(instrument.kind)) {
            error = "instrument " + instrument.address + " has an unknown \"kind\" \"" +
                    instrument.kind + "\"";
            return false;
        }
        if (!addresses.insert(instrument.address).second) {
            error = "two instruments at " + instrument.address;
            return false;
        }
        instrument.model = i.string("model");
        instrument.identity = i.string("identity");
        instrument.port = i.string("port", instrument.kind);
        instrument.maxFrequencyHz = i.number("maxFrequencyHz", 0.0);
        instrument.properties = propertiesOf(i);
        config.instruments.push_back(std::move(instrument));
    }
    return true;
}

bool readSerialPorts(const JsonValue& section, BenchConfig& config, std::string& error)
{
    if (!section.isArray()) {
        error = "\"serialPorts\" must be a list";
        return false;
    }
    for (const JsonValue& p : section.elements()) {
        SerialPortEntry entry;
        entry.name = p.string("name");
        if (entry.name.empty()) {
            error = "a serial port has no \"name\"";
            return false;
        }
        entry.description = p.string("description");
        entry.manufacturer = p.string("manufacturer");
        entry.vendorId = static_cast<int>(p.number("vendorId", 0));
        entry.productId = static_cast<int>(p.number("productId", 0));
        entry.attached = p.string("attached");
        config.serialPorts.push_back(std::move(entry));
    }
    return true;
}

bool readFixtures(const JsonValue& section, BenchConfig& config, std::string& error)
{
    if (!section.isObject()) {
        error = "\"fixtures\" must be an object";
        return false;
    }
    for (const auto& [name, f] : section.members()) {
        Fixture fixture;
        fixture.name = name;
        fixture.present = f.boolean("present", true);
        fixture.number = static_cast<long long>(f.number("number", 0));
        fixture.properties = propertiesOf(f);
        config.fixtures.push_back(std::move(fixture));
    }
    return true;
}

bool readPaths(const JsonValue& section, BenchConfig& config, std::string& error)
{
    if (!section.isArray()) {
        error = "\"paths\" must be a list";
        return false;
    }
    for (const JsonValue& p : section.elements()) {
        Path path;
        path.from = p.string("from");
        path.to = p.string("to");
        if (path.from.empty() || path.to.empty()) {
            error = "a path needs \"from\" and \"to\"";
            return false;
        }
        path.lossDb = p.number("lossDb", 0.0);
        path.padDb = p.number("padDb", 0.0);
        config.paths.push_back(std::move(path));
    }
    return true;
}

bool readFaults(const JsonValue& section, BenchConfig& config, std::string& error)
{
    if (!section.isArray()) {
        error = "\"faults\" must be a list";
        return false;
    }
    for (const JsonValue& f : section.elements()) {
        Fault fault;
        fault.name = f.string("name");
        if (fault.name.empty()) {
            error = "a fault has no \"name\"";
            return false;
        }
        fault.target = f.string("target");
        // Instruments are keyed by their normalised address; so are their faults.
        if (fault.target.find("::") != std::string::npos)
            fault.target = normaliseResourceName(fault.target);
        fault.value = f.number("value", 0.0);
        config.faults.push_back(std::move(fault));
    }
    return true;
}

} // namespace

bool BenchFile::read(const std::string& text, BenchConfig& config, JsonValue& document,
                     std::string* error)
{
    JsonValue root;
    std::string why;
    if (!JsonValue::parse(text, root, &why)) {
        if (error != nullptr)
            *error = "bench file does not parse: " + why;
        return false;
    }
    if (!root.isObject()) {
        if (error != nullptr)
            *error = "a bench file holds one JSON object";
        return false;
    }

    BenchConfig result;
    result.seed = static_cast<unsigned long long>(root.number("seed", 1));
    result.measurementNoiseDb = root.number("measurementNoiseDb", result.measurementNoiseDb);
    if (const JsonValue* loss = root.find("defaultPathLossDb")) {
        result.hasDefaultPathLoss = !loss->isNull();
        result.defaultPathLossDb = loss->toNumber(result.defaultPathLossDb);
    }
    result.defaultNoiseFloorDbmHz =
        root.number("defaultNoiseFloorDbmHz", result.defaultNoiseFloorDbmHz);

    using Reader = bool (*)(const JsonValue&, BenchConfig&, std::string&);
    const std::pair<const char*, Reader> sections[] = {
        {"duts", readDuts},
        {"instruments", readInstruments},
        {"serialPorts", readSerialPorts},
        {"fixtures", readFixtures},
        {"paths", readPaths},
        {"faults", readFaults},
    };
    for (const auto& [key, reader] : sections) {
        if (const JsonValue* section = root.find(key); section != nullptr) {
            if (!reader(*section, result, why)) {
                if (error != nullptr)
                    *error = why;
                return false;
            }
        }
    }
    if (const JsonValue* floors = root.find("noiseFloors"); floors != nullptr) {
        for (const auto& [port, value] : floors->members())
            result.noiseFloorsDbmHz[port] = value.toNumber(result.defaultNoiseFloorDbmHz);
    }

    config = std::move(result);
    document = std::move(root);
    return true;
}

std::string normaliseResourceName(const std::string& resource)
{
    std::string name;
    for (const char c : resource) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const char* bus : {"GPIB", "USB"}) {
        const std::string prefix = std::string(bus) + "::";
        if (name.compare(0, prefix.size(), prefix) == 0)
            name.insert(std::string(bus).size(), "0");
        const std::string board = std::string(bus) + "0::";
        const std::string suffix = "::INSTR";
        if (name.compare(0, board.size(), board) == 0 &&
            (name.size() < suffix.size() ||
             name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0))
            name += suffix;
    }
    return name;
}

} // namespace vtsim
