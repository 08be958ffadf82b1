/*
 * Parses a bench JSON text into a BenchConfig. BenchFile::read parses the text, checks that the
 * root is an object, reads the seed and the two noise numbers, then passes each known top-level
 * section to its reader in a fixed order. After that it adds the built-in set-up catalogue and
 * checks the chosen set-up. The readers share small field helpers that return a fallback when a
 * key is absent or null, and otherwise throw BenchError with a path such as
 * "/instruments[2]/kind". read turns that error into its reason text. Everything is built in a
 * local BenchConfig and moved into the caller's config and document only on success.
 * normaliseResourceName gives VISA names one form, so instrument addresses and fault targets
 * compare equal.
 */
#include "BenchFile.h"

#include "FaultTable.h"
#include "SetupCatalogue.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <set>
#include <stdexcept>

namespace vtsim {
namespace {

using nlohmann::json;

// The only kinds an instrument may declare; readInstruments refuses any other text, an empty or
// missing kind included.
const char* const kInstrumentKinds[] = {
    "signalGenerator",  "functionGenerator", "powerMeter",         "usbPowerSensor",  "multimeter",
    "spectrumAnalyzer", "networkAnalyzer",   "phaseNoiseAnalyzer", "microwaveSwitch",
};

// A member of the wrong kind, thrown inside the readers and reported by BenchFile::read with
// where it stands.
struct BenchError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Every reader error goes through here, so each message starts with its path: fail("/sources[1]",
// "needs \"id\"") gives "/sources[1]: needs "id"".
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw BenchError(where + ": " + what);
}

// Joins a member onto a path; with the empty root path that read uses, at("", "seed") is "/seed",
// in the same style as the "/duts" section paths.
std::string at(const std::string& where, const std::string& key)
{
    return where + "/" + key;
}

// Index form of a path: at("/paths", 3) gives "/paths[3]".
std::string at(const std::string& where, size_t index)
{
    return where + "[" + std::to_string(index) + "]";
}

// Returns v itself, so a caller can check and bind in one step; some callers ignore the result and
// use it only as a check.
const json& objectAt(const json& v, const std::string& where)
{
    if (!v.is_object())
        fail(where, "must be an object");
    return v;
}

// Callers put this in their loop condition, so it runs every pass, but only the first call can
// fail because the value does not change.
const json& listAt(const json& v, const std::string& where)
{
    if (!v.is_array())
        fail(where, "must be a list");
    return v;
}

// Absent and null both give the fallback, so a file can write null to ask for the default. A text
// or boolean is refused rather than converted, and integers and floats alike come back as double.
double number(const json& o, const char* key, double fallback, const std::string& where)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return fallback;
    if (!it->is_number())
        fail(at(where, key), "must be a number");
    return it->get<double>();
}

// A count, code or serial: a number with no fraction within [low, high] (the whole numbers a
// double holds exactly, or an int's), so that no value turns into another on its way in.
long long wholeNumber(const json& o, const char* key, long long fallback, const std::string& where,
                      double low = -9007199254740992.0, double high = 9007199254740992.0)
{
    // The default bounds are ±2^53, the range in which every whole number is exact in a double.
    // 1.5 fails the trunc test. Through wholeInt, 3000000000 is whole but above INT_MAX and fails
    // with "from -2147483648 to 2147483647". The negated test also refuses a NaN.
    const double value = number(o, key, double(fallback), where);
    if (!(value >= low && value <= high && value == std::trunc(value)))
        fail(at(where, key), "must be a whole number from " + std::to_string((long long)low) +
                                 " to " + std::to_string((long long)high));
    return static_cast<long long>(value);
}

int wholeInt(const json& o, const char* key, int fallback, const std::string& where)
{
    // Narrowing the bounds to int's range before the cast keeps the conversion from overflowing.
    return static_cast<int>(wholeNumber(o, key, fallback, where, double(INT_MIN), double(INT_MAX)));
}

std::string text(const json& o, const char* key, const std::string& fallback,
                 const std::string& where)
{
    // Same absent-or-null rule as number; a number here is refused, not turned into text.
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        fail(at(where, key), "must be a text");
    return it->get<std::string>();
}

bool flag(const json& o, const char* key, bool fallback, const std::string& where)
{
    // Only JSON true or false is accepted; 0, 1 or "yes" fail.
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        fail(at(where, key), "must be true or false");
    return it->get<bool>();
}

std::string required(const json& o, const char* key, const std::string& where)
{
    // Empty text counts as missing, so "", null and an absent key all fail with "needs" at the
    // object's path rather than the key's.
    const std::string value = text(o, key, {}, where);
    if (value.empty())
        fail(where, std::string("needs \"") + key + "\"");
    return value;
}

// A number, or a list of [frequency Hz, dB] points.
Curve curveOf(const json& v, const std::string& where)
{
    // A bare number gives a flat curve. A list must be non-empty and made of [Hz, dB] pairs with
    // Hz above 0, and the points are kept in file order with no sorting here.
    if (v.is_number())
        return Curve(v.get<double>());
    if (!v.is_array() || v.empty())
        fail(where, "must be a number or a list of [Hz, dB] points");
    std::vector<Curve::Point> points;
    for (size_t i = 0; i < v.size(); ++i) {
        const json& p = v[i];
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
            !(p[0].get<double>() > 0.0))
            fail(at(where, i), "must be [Hz above 0, dB]");
        points.push_back({p[0].get<double>(), p[1].get<double>()});
    }
    return Curve(std::move(points));
}

Curve curve(const json& o, const char* key, const Curve& fallback, const std::string& where)
{
    const auto it = o.find(key);
    // An absent or null key gives the fallback; anything else must pass curveOf, with the key
    // added to the error path.
    return it == o.end() || it->is_null() ? fallback : curveOf(*it, at(where, key));
}

std::map<std::string, std::string> propertiesOf(const json& item, const std::string& where)
{
    std::map<std::string, std::string> properties;
    // Without a "properties" key the map is empty; if the key is present, even as null, it must be
    // an object.
    const auto it = item.find("properties");
    if (it == item.end())
        return properties;
    for (const auto& [key, value] : objectAt(*it, at(where, "properties")).items()) {
        // Every value is flattened to text: a string as it is, an integer through to_string (7
        // gives "7"), and any other number, boolean, null, list or object as its JSON dump (true
        // gives "true", 2.5 gives "2.5").
        if (value.is_string())
            properties[key] = value.get<std::string>();
        else if (value.is_number_integer())
            properties[key] = std::to_string(value.get<long long>());
        else if (value.is_number())
            properties[key] = value.dump();
        else
            properties[key] = value.dump();
    }
    return properties;
}

ReceiverModel readReceiver(const json& r, const std::string& where)
{
    objectAt(r, where);
    // Starts from a default ReceiverModel and overrides only the keys present, so each unset field
    // keeps ReceiverModel's own default.
    ReceiverModel m;
    m.danlDbmHz = curve(r, "danlDbmHz", m.danlDbmHz, where);
    m.noiseJitterDb = number(r, "noiseJitterDb", m.noiseJitterDb, where);
    m.amplitudeErrorDb = curve(r, "amplitudeErrorDb", m.amplitudeErrorDb, where);
    m.referenceLevelDbm = number(r, "referenceLevelDbm", m.referenceLevelDbm, where);
    m.hasAttenuator = flag(r, "hasAttenuator", m.hasAttenuator, where);
    m.attenuationFollowsReference =
        flag(r, "attenuationFollowsReference", m.attenuationFollowsReference, where);
    m.hasPreselector = flag(r, "hasPreselector", m.hasPreselector, where);
    m.preselectorLossDb = curve(r, "preselectorLossDb", m.preselectorLossDb, where);
    m.iip2Dbm = number(r, "iip2Dbm", m.iip2Dbm, where);
    m.iip3Dbm = number(r, "iip3Dbm", m.iip3Dbm, where);
    m.compressionDbm = number(r, "compressionDbm", m.compressionDbm, where);
    m.overflowAboveRefDb = number(r, "overflowAboveRefDb", m.overflowAboveRefDb, where);
    m.imageOffsetHz = number(r, "imageOffsetHz", m.imageOffsetHz, where);
    m.imageRejectionDb = number(r, "imageRejectionDb", m.imageRejectionDb, where);
    // Unlike the scalar keys, a null "residuals" is an error, because listAt requires a list. An
    // entry missing its keys gets 0 Hz and -200 dBm.
    if (const auto it = r.find("residuals"); it != r.end()) {
        const std::string w = at(where, "residuals");
        for (size_t i = 0; i < listAt(*it, w).size(); ++i) {
            const json& e = objectAt((*it)[i], at(w, i));
            m.residuals.push_back(
                {number(e, "frequencyHz", 0.0, at(w, i)), number(e, "levelDbm", -200.0, at(w, i))});
        }
    }
    m.loLeakageDbm = number(r, "loLeakageDbm", m.loLeakageDbm, where);
    m.timebasePpm = number(r, "timebasePpm", m.timebasePpm, where);
    m.phaseNoiseDbcHz = curve(r, "phaseNoiseDbcHz", m.phaseNoiseDbcHz, where);
    m.phaseNoiseAtHz = number(r, "phaseNoiseAtHz", m.phaseNoiseAtHz, where);
    return m;
}

void readDuts(const json& section, BenchConfig& config, const std::string& where)
{
    // "duts" maps each family name to a list of unit objects.
    for (const auto& [family, units] : objectAt(section, where).items()) {
        const std::string w = at(where, family);
        for (size_t i = 0; i < listAt(units, w).size(); ++i) {
            const std::string wu = at(w, i);
            const json& u = objectAt(units[i], wu);
            const auto serial = u.find("serial");
            // The serial must be present and numeric before wholeNumber runs, because wholeNumber
            // would otherwise fall back to 0 without complaint.
            if (serial == u.end() || !serial->is_number())
                fail(wu, "has no numeric \"serial\"");
            DutUnit unit;
            unit.family = family;
            unit.model = text(u, "model", {}, wu);
            unit.serial = wholeNumber(u, "serial", 0, wu);
            unit.type = wholeInt(u, "type", 0, wu);
            unit.firmware = text(u, "firmware", {}, wu);
            unit.address = text(u, "address", {}, wu);
            unit.port = text(u, "port", "dut", wu);
            unit.equipmentPort = text(u, "equipmentPort", {}, wu);
            unit.properties = propertiesOf(u, wu);
            // Receivers are keyed "family:serial", for example "x:12", and per-connector ones add
            // ".connector", as in "x:12.in". A later unit with the same family and serial replaces
            // the earlier entry.
            const std::string id = family + ":" + std::to_string(unit.serial);
            if (const auto r = u.find("receiver"); r != u.end())
                config.receivers[id] = readReceiver(*r, at(wu, "receiver"));
            if (const auto rs = u.find("receivers"); rs != u.end()) {
                for (const auto& [connector, r] : objectAt(*rs, at(wu, "receivers")).items())
                    config.receivers[id + "." + connector] =
                        readReceiver(r, at(at(wu, "receivers"), connector));
            }
            config.duts.push_back(std::move(unit));
        }
    }
}

void readInstruments(const json& section, BenchConfig& config, const std::string& where)
{
    std::set<std::string> addresses;
    // Each address is normalised before the duplicate check, so "gpib::7" and "GPIB0::7::INSTR"
    // count as the same instrument. The checks run in order: address, then kind, then duplicate.
    for (size_t n = 0; n < listAt(section, where).size(); ++n) {
        const std::string w = at(where, n);
        const json& i = objectAt(section[n], w);
        LabInstrument instrument;
        instrument.address = normaliseResourceName(text(i, "address", {}, w));
        instrument.kind = text(i, "kind", {}, w);
        if (instrument.address.empty())
            fail(w, "an instrument has no \"address\"");
        if (std::none_of(std::begin(kInstrumentKinds), std::end(kInstrumentKinds),
                         [&](const char* k) { return instrument.kind == k; }))
            fail(w, "instrument " + instrument.address + " has an unknown \"kind\" \"" +
                        instrument.kind + "\"");
        if (!addresses.insert(instrument.address).second)
            fail(w, "two instruments at " + instrument.address);
        instrument.model = text(i, "model", {}, w);
        instrument.identity = text(i, "identity", {}, w);
        // The port defaults to the instrument's kind text.
        instrument.port = text(i, "port", instrument.kind, w);
        instrument.maxFrequencyHz = number(i, "maxFrequencyHz", 0.0, w);
        instrument.noiseDb = number(i, "noiseDb", -1.0, w);
        instrument.properties = propertiesOf(i, w);
        config.instruments.push_back(std::move(instrument));
    }
}

void readSerialPorts(const json& section, BenchConfig& config, const std::string& where)
{
    for (size_t n = 0; n < listAt(section, where).size(); ++n) {
        const std::string w = at(where, n);
        const json& p = objectAt(section[n], w);
        SerialPortEntry entry;
        entry.name = required(p, "name", w);
        entry.description = text(p, "description", {}, w);
        entry.manufacturer = text(p, "manufacturer", {}, w);
        // IDs must be whole numbers in int range; a hex text such as "0x0403" is refused as not a
        // number.
        entry.vendorId = wholeInt(p, "vendorId", 0, w);
        entry.productId = wholeInt(p, "productId", 0, w);
        entry.attached = text(p, "attached", {}, w);
        config.serialPorts.push_back(std::move(entry));
    }
}

void readFixtures(const json& section, BenchConfig& config, const std::string& where)
{
    // "fixtures" maps each fixture name to an object. A fixture counts as present unless it says
    // false.
    for (const auto& [name, f] : objectAt(section, where).items()) {
        const std::string w = at(where, name);
        objectAt(f, w);
        Fixture fixture;
        fixture.name = name;
        fixture.present = flag(f, "present", true, w);
        fixture.number = static_cast<long long>(number(f, "number", 0, w));
        fixture.properties = propertiesOf(f, w);
        config.fixtures.push_back(std::move(fixture));
    }
}

Path readPath(const json& p, const std::string& where)
{
    objectAt(p, where);
    Path path;
    // Both ends are required; loss, pad, delay and return loss default to 0, and lossDb may be a
    // number or a point list.
    path.from = required(p, "from", where);
    path.to = required(p, "to", where);
    path.lossDb = curve(p, "lossDb", 0.0, where);
    path.padDb = number(p, "padDb", 0.0, where);
    path.delayPs = number(p, "delayPs", 0.0, where);
    path.returnLossDb = number(p, "returnLossDb", 0.0, where);
    return path;
}

std::vector<Path> readPathList(const json& list, const std::string& where)
{
    std::vector<Path> paths;
    for (size_t n = 0; n < listAt(list, where).size(); ++n)
        paths.push_back(readPath(list[n], at(where, n)));
    return paths;
}

void readPaths(const json& section, BenchConfig& config, const std::string& where)
{
    // The whole top-level list replaces config.paths.
    config.paths = readPathList(section, where);
}

void readSetups(const json& section, BenchConfig& config, const std::string& where)
{
    for (const auto& [name, s] : objectAt(section, where).items()) {
        const std::string w = at(where, name);
        objectAt(s, w);
        Setup setup;
        setup.name = name;
        if (const auto it = s.find("paths"); it != s.end())
            setup.paths = readPathList(*it, at(w, "paths"));
        if (const auto it = s.find("terminations"); it != s.end()) {
            // Terminations map a port to a standard's name, and each value must be text.
            for (const auto& [port, standard] : objectAt(*it, at(w, "terminations")).items()) {
                if (!standard.is_string())
                    fail(at(at(w, "terminations"), port), "must be a text");
                setup.terminations[port] = standard.get<std::string>();
            }
        }
        config.setups.push_back(std::move(setup));
    }
}

void readSwitches(const json& section, BenchConfig& config, const std::string& where)
{
    for (size_t n = 0; n < listAt(section, where).size(); ++n) {
        const std::string w = at(where, n);
        const json& s = objectAt(section[n], w);
        SwitchElement element;
        element.name = required(s, "name", w);
        element.common = required(s, "common", w);
        const auto throws = s.find("throws");
        // "throws" is required, but an empty list passes here.
        if (throws == s.end())
            fail(w, "needs \"throws\"");
        for (size_t t = 0; t < listAt(*throws, at(w, "throws")).size(); ++t) {
            const std::string wt = at(at(w, "throws"), t);
            const json& th = objectAt((*throws)[t], wt);
            SwitchElement::Throw one;
            one.port = required(th, "port", wt);
            one.lossDb = curve(th, "lossDb", 0.0, wt);
            one.returnLossDb = number(th, "returnLossDb", 0.0, wt);
            // contains is true even for a null value; curve then returns the 0.0 fallback, so a
            // null isolationDb still sets isolation. An absent key leaves the Throw's default.
            if (th.contains("isolationDb"))
                one.isolationDb = curve(th, "isolationDb", 0.0, wt);
            element.throws.push_back(std::move(one));
        }
        if (const auto open = s.find("open"); open != s.end()) {
            const json& o = objectAt(*open, at(w, "open"));
            element.open = {required(o, "port", at(w, "open")),
                            curve(o, "lossDb", 0.0, at(w, "open"))};
        }
        // Accepted values run from 0 to the throw count: with three throws, 0 to 3 pass and 4 or
        // -1 fail.
        element.selected = wholeInt(s, "selected", 0, w);
        if (element.selected < 0 || element.selected > static_cast<int>(element.throws.size()))
            fail(at(w, "selected"), "names no throw");
        config.switches.push_back(std::move(element));
    }
}

std::vector<Source::Line> readLines(const json& s, const char* key, const std::string& where)
{
    std::vector<Source::Line> lines;
    // An absent key gives an empty list. An entry missing its keys gets 0 Hz offset and -200 dBc.
    const auto it = s.find(key);
    if (it == s.end())
        return lines;
    const std::string w = at(where, key);
    for (size_t n = 0; n < listAt(*it, w).size(); ++n) {
        const json& l = objectAt((*it)[n], at(w, n));
        lines.push_back({number(l, "offsetHz", 0.0, at(w, n)), number(l, "dbc", -200.0, at(w, n))});
    }
    return lines;
}

void readSources(const json& section, BenchConfig& config, const std::string& where)
{
    for (size_t n = 0; n < listAt(section, where).size(); ++n) {
        const std::string w = at(where, n);
        const json& s = objectAt(section[n], w);
        Source source;
        source.id = required(s, "id", w);
        source.port = required(s, "port", w);
        source.frequencyHz = number(s, "frequencyHz", 0.0, w);
        source.levelDbm = number(s, "levelDbm", -200.0, w);
        source.phaseNoiseDbcHz = curve(s, "phaseNoiseDbcHz", source.phaseNoiseDbcHz, w);
        if (const auto it = s.find("harmonics"); it != s.end()) {
            const std::string wh = at(w, "harmonics");
            for (size_t h = 0; h < listAt(*it, wh).size(); ++h) {
                const json& e = objectAt((*it)[h], at(wh, h));
                // The negated test also refuses a missing order, since the fallback of 0 is not
                // above 0.
                const double order = number(e, "order", 0.0, at(wh, h));
                if (!(order > 0.0))
                    fail(at(wh, h), "needs an \"order\" above 0");
                source.harmonics.push_back({order, number(e, "dbc", -200.0, at(wh, h))});
            }
        }
        source.spurs = readLines(s, "spurs", w);
        source.tones = readLines(s, "tones", w);
        if (const auto it = s.find("modulation"); it != s.end()) {
            const std::string wm = at(w, "modulation");
            const json& m = objectAt(*it, wm);
            Modulation& mod = source.modulation;
            mod.kind = text(m, "kind", {}, wm);
            // An empty or absent kind is accepted as no kind; any other text must be one of the
            // five names.
            if (!mod.kind.empty() && mod.kind != "AM" && mod.kind != "FM" && mod.kind != "pulse" &&
                mod.kind != "PSK" && mod.kind != "QAM")
                fail(at(wm, "kind"), "must be AM, FM, pulse, PSK or QAM");
            mod.rateHz = number(m, "rateHz", 0.0, wm);
            mod.depth = number(m, "depth", 0.0, wm);
            mod.order = wholeInt(m, "order", 0, wm);
            mod.symbolRateHz = number(m, "symbolRateHz", 0.0, wm);
            mod.evmPercent = number(m, "evmPercent", 0.0, wm);
        }
        // There are three forms: true gives a plan with ScrewHandPlan's defaults, false or null
        // gives none, and an object overrides the defaults field by field and is then checked.
        if (const auto it = s.find("screwHand"); it != s.end() && !it->is_null()) {
            const std::string wh = at(w, "screwHand");
            if (it->is_boolean()) {
                if (it->get<bool>())
                    source.screwHand = ScrewHandPlan{};
            } else {
                const json& h = objectAt(*it, wh);
                ScrewHandPlan plan;
                plan.reachHz = number(h, "reachHz", plan.reachHz, wh);
                plan.rateHzPerS = number(h, "rateHzPerS", plan.rateHzPerS, wh);
                plan.pauseS = number(h, "pauseS", plan.pauseS, wh);
                plan.restS = number(h, "restS", plan.restS, wh);
                // The negated comparisons also reject any NaN.
                if (!(plan.reachHz >= 0.0) || !(plan.rateHzPerS > 0.0) || !(plan.pauseS >= 0.0) ||
                    !(plan.restS >= 0.0))
                    fail(wh, "needs a reach, pause and rest of 0 or more and a rate above 0");
                source.screwHand = plan;
            }
        }
        config.sources.push_back(std::move(source));
    }
}

void readSupplies(const json& section, BenchConfig& config, const std::string& where)
{
    for (const auto& [node, s] : objectAt(section, where).items()) {
        const std::string w = at(where, node);
        objectAt(s, w);
        // Each supply node maps to its voltage and current, each 0 if missing.
        config.supplies[node] = {number(s, "voltageV", 0.0, w), number(s, "currentA", 0.0, w)};
    }
}

void readNoiseFloors(const json& section, BenchConfig& config, const std::string& where)
{
    // Each port's floor must be a number or a point list; a null is refused because curveOf
    // accepts neither.
    for (const auto& [port, value] : objectAt(section, where).items())
        config.noiseFloorsDbmHz[port] = curveOf(value, at(where, port));
}

void readFaults(const json& section, BenchConfig& config, const std::string& where)
{
    for (size_t n = 0; n < listAt(section, where).size(); ++n) {
        const std::string w = at(where, n);
        const json& f = objectAt(section[n], w);
        Fault fault;
        fault.name = text(f, "name", {}, w);
        // Only the name is required; every other fault field has a fallback.
        if (fault.name.empty())
            fail(w, "a fault has no \"name\"");
        fault.function = text(f, "function", {}, w);
        splitStatusName(fault.name, fault.function);
        fault.target = text(f, "target", {}, w);
        // Only a target containing "::" is treated as a resource name and normalised, so other
        // targets keep their case and blanks.
        if (fault.target.find("::") != std::string::npos)
            fault.target = normaliseResourceName(fault.target);
        fault.value = number(f, "value", 0.0, w);
        fault.minHz = number(f, "minHz", 0.0, w);
        fault.maxHz = number(f, "maxHz", 0.0, w);
        fault.firstCalls = static_cast<long long>(number(f, "firstCalls", 0, w));
        fault.afterCalls = static_cast<long long>(number(f, "afterCalls", 0, w));
        fault.attenuation = wholeInt(f, "attenuation", -1, w);
        fault.speed = wholeInt(f, "speed", -1, w);
        // A preselector key that is present always sets 1 or 0, and null gives 0 through the false
        // fallback. Only an absent key leaves Fault's own value.
        if (f.contains("preselector"))
            fault.preselector = flag(f, "preselector", false, w) ? 1 : 0;
        config.faults.push_back(std::move(fault));
    }
}

// Line and column (both from 1) of a byte offset of a text.
std::string lineAndColumn(const std::string& source, size_t offset)
{
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < source.size(); ++i) {
        if (source[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

bool BenchFile::read(const std::string& source, BenchConfig& config, nlohmann::json& document,
                     std::string* error)
{
    // Stores the reason only when a place for it was given, and always yields false so each
    // failure can return it directly.
    auto report = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    json root;
    try {
        root = json::parse(source);
    } catch (const json::parse_error& e) {
        // The library counts the offending byte from 1; the position is that of the last byte
        // it read.
        const size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        std::string what = e.what();
        // The message is kept from "syntax error" on, dropping the library's own prefix, because
        // the position is already given as a line and column.
        const size_t detail = what.find("syntax error");
        return report("bench file does not parse at " + lineAndColumn(source, offset) + ": " +
                      (detail != std::string::npos ? what.substr(detail) : what));
    } catch (const json::exception& e) {
        // A number too large for a double ("1e999") is refused as a range error.
        return report(std::string("bench file does not parse: ") + e.what());
    }
    // A text such as "[]" or "3" parses but is refused here.
    if (!root.is_object())
        return report("a bench file holds one JSON object");

    BenchConfig result;
    using Reader = void (*)(const json&, BenchConfig&, const std::string&);
    // The readers run in this table's order whatever order the file lists its keys. An absent
    // section is skipped; a section present as null reaches its reader and fails its object or
    // list check.
    const std::pair<const char*, Reader> sections[] = {
        {"duts", readDuts},
        {"instruments", readInstruments},
        {"serialPorts", readSerialPorts},
        {"fixtures", readFixtures},
        {"paths", readPaths},
        {"setups", readSetups},
        {"switches", readSwitches},
        {"sources", readSources},
        {"supplies", readSupplies},
        {"noiseFloors", readNoiseFloors},
        {"faults", readFaults},
    };
    try {
        // Without a seed, 1 is used.
        const double seed = number(root, "seed", 1, "");
        // Held by a 64-bit word: a seed beyond it (or below 0) cannot be converted.
        if (!(seed >= 0.0 && seed < 18446744073709551616.0))
            fail(at("", "seed"), "must be a number from 0 to 18446744073709551615");
        result.seed = static_cast<unsigned long long>(seed);
        result.measurementNoiseDb =
            number(root, "measurementNoiseDb", result.measurementNoiseDb, "");
        result.defaultNoiseFloorDbmHz =
            number(root, "defaultNoiseFloorDbmHz", result.defaultNoiseFloorDbmHz, "");
        for (const auto& [key, reader] : sections) {
            if (const auto it = root.find(key); it != root.end())
                reader(*it, result, std::string("/") + key);
        }
        // Called after every section is read and before the set-up name check below, so that check
        // sees result.setups as addTo leaves it.
        SetupCatalogue::builtIn().addTo(result);
        result.setup = text(root, "setup", {}, "");
        // An empty name means no set-up is chosen; any other name must match an entry in
        // result.setups.
        if (!result.setup.empty() &&
            std::none_of(result.setups.begin(), result.setups.end(),
                         [&](const Setup& s) { return s.name == result.setup; }))
            fail("/setup", "names no set-up \"" + result.setup + "\"");
    } catch (const BenchError& e) {
        return report(e.what());
    } catch (const json::exception& e) {
        return report(std::string("bench file not read: ") + e.what());
    }

    // The caller's config and document change only here, after every check has passed.
    config = std::move(result);
    document = std::move(root);
    return true;
}

std::string normaliseResourceName(const std::string& resource)
{
    // Drops every blank and upper-cases the rest, so " gpib::7 " becomes "GPIB::7".
    std::string name;
    for (const char c : resource) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const char* bus : {"GPIB", "USB"}) {
        const std::string prefix = std::string(bus) + "::";
        // "GPIB::7" gains its board number at position 4 and becomes "GPIB0::7", which the check
        // below then extends to "GPIB0::7::INSTR". A name already ending in "::INSTR" is left as
        // it is, and names on other buses are only cleaned.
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
