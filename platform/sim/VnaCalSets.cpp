/*
 * Keeps a network analyzer's calibration sets, its active set and its stimulus in the bench's
 * state store, keyed by the analyzer's address. The list is held as JSON array text; until
 * something is stored, reads fall back to the bench file's "vnaCalSets" section. The stimulus
 * defaults to the instrument's frequency range and 201 points. calibrate() bumps a per-analyzer
 * counter, builds a set from the current stimulus, appends it to the list and makes it active.
 * SimBench::calibrateVna checks that the address is a network analyzer before calibrating.
 */
#include "VnaCalSets.h"

#include "SimBench.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>

namespace vtsim {
namespace {

constexpr const char* kSetsKey = "vna.calSets";
constexpr const char* kActiveKey = "vna.activeCalSet";
constexpr const char* kStartKey = "vna.startHz";
constexpr const char* kStopKey = "vna.stopHz";
constexpr const char* kPointsKey = "vna.points";
constexpr const char* kCalibrationsKey = "vna.calibrations";
constexpr int kDefaultPoints = 201;

nlohmann::json toJson(const VnaCalSet& s)
{
    return {{"name", s.name},       {"guid", s.guid},     {"description", s.description},
            {"startHz", s.startHz}, {"stopHz", s.stopHz}, {"points", s.points}};
}

// A missing member falls back to an empty string or zero, so a partial entry still loads.
VnaCalSet fromJson(const nlohmann::json& j)
{
    VnaCalSet s;
    s.name = j.value("name", std::string());
    s.guid = j.value("guid", std::string());
    s.description = j.value("description", std::string());
    s.startHz = j.value("startHz", 0.0);
    s.stopHz = j.value("stopHz", 0.0);
    s.points = j.value("points", 0);
    return s;
}

} // namespace

// Adds the offset to tm_mday and lets mktime normalize it: for example, tm_mday 2 with -5 becomes
// -3, which mktime rolls back into the previous month.
std::string vnaDateText(int daysFromToday)
{
    std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday += daysFromToday;
    day.tm_hour = 12; // clear of daylight-saving edges
    std::mktime(&day);
    char text[32];
    // Fields are unpadded: month and day print as one digit when small, and tm_mon + 1 and tm_year
    // + 1900 turn the struct's counts into calendar values.
    std::snprintf(text, sizeof text, "%d-%d-%d", day.tm_mon + 1, day.tm_mday, day.tm_year + 1900);
    return text;
}

VnaCalSets::VnaCalSets(SimBench& bench, std::string address)
    : m_bench(bench), m_address(std::move(address))
{
}

std::vector<VnaCalSet> VnaCalSets::fromBenchFile() const
{
    // A set's description is the date of its calibration: "ageDays" before today, unless the
    // file gives the description itself.
    std::vector<VnaCalSet> sets;
    const auto section = m_bench.section("vnaCalSets");
    // With no section, or a section that is not an array, no sets are returned.
    if (!section || !section->is_array())
        return sets;
    for (const nlohmann::json& item : *section) {
        if (!item.is_object())
            continue;
        VnaCalSet s = fromJson(item);
        if (!item.contains("description"))
            s.description = vnaDateText(-item.value("ageDays", 0));
        sets.push_back(s);
    }
    return sets;
}

std::vector<VnaCalSet> VnaCalSets::sets() const
{
    const auto stored = m_bench.state().text(m_address, kSetsKey);
    // Once any text is stored, even an empty array, the bench file is never consulted again.
    if (!stored)
        return fromBenchFile();
    std::vector<VnaCalSet> sets;
    // Parsing without exceptions turns malformed text into a non-array value, which yields an
    // empty list.
    const auto document = nlohmann::json::parse(*stored, nullptr, false);
    if (document.is_array()) {
        for (const nlohmann::json& item : document)
            sets.push_back(fromJson(item));
    }
    return sets;
}

void VnaCalSets::setSets(const std::vector<VnaCalSet>& sets)
{
    nlohmann::json document = nlohmann::json::array();
    for (const VnaCalSet& s : sets)
        document.push_back(toJson(s));
    // Replaces the whole stored list, which ends any fallback to the bench file.
    m_bench.state().setText(m_address, kSetsKey, document.dump());
}

std::optional<VnaCalSet> VnaCalSets::active() const
{
    const auto guid = m_bench.state().text(m_address, kActiveKey);
    // An empty stored guid means no set is selected; a guid that matches no set also yields none.
    if (!guid || guid->empty())
        return std::nullopt;
    for (const VnaCalSet& s : sets()) {
        if (s.guid == *guid)
            return s;
    }
    return std::nullopt;
}

void VnaCalSets::setActive(const std::string& guid)
{
    m_bench.state().setText(m_address, kActiveKey, guid);
}

double VnaCalSets::minFrequencyHz() const
{
    const auto instrument = m_bench.instrument(m_address);
    if (!instrument)
        return 0.0;
    const auto it = instrument->properties.find("minFrequencyHz");
    // Without the property the minimum is 10 MHz; unparsable text gives 0 through strtod.
    return it != instrument->properties.end() ? std::strtod(it->second.c_str(), nullptr) : 10e6;
}

double VnaCalSets::maxFrequencyHz() const
{
    const auto instrument = m_bench.instrument(m_address);
    if (!instrument)
        return 0.0;
    // An analyzer of a smaller model in the role.
    return m_bench.fault("maxFrequencyHz", instrument->address)
        .value_or(instrument->maxFrequencyHz);
}

VnaStimulus VnaCalSets::stimulus() const
{
    const StateStore& state = m_bench.state();
    VnaStimulus s;
    // Stored values win; otherwise start and stop default to the instrument's range. The points
    // count is kept as a number and cast back to int.
    s.startHz = state.number(m_address, kStartKey, minFrequencyHz());
    s.stopHz = state.number(m_address, kStopKey, maxFrequencyHz());
    s.points = static_cast<int>(state.number(m_address, kPointsKey, kDefaultPoints));
    return s;
}

void VnaCalSets::setStimulus(const VnaStimulus& stimulus)
{
    StateStore& state = m_bench.state();
    state.setNumber(m_address, kStartKey, stimulus.startHz);
    state.setNumber(m_address, kStopKey, stimulus.stopHz);
    state.setNumber(m_address, kPointsKey, stimulus.points);
}

VnaCalSet VnaCalSets::calibrate()
{
    // The counter's returned value numbers both the guid, zero-padded to 12 digits, and the name.
    const int n = static_cast<int>(m_bench.state().add(m_address, kCalibrationsKey, 1.0));
    const VnaStimulus now = stimulus();
    VnaCalSet s;
    char guid[64];
    std::snprintf(guid, sizeof guid, "{C0DE0000-0000-4000-8000-%012d}", n);
    s.guid = guid;
    s.name = "CalSet_" + std::to_string(n);
    s.startHz = now.startHz;
    s.stopHz = now.stopHz;
    s.points = now.points;
    // Appends to the current list, which may still come from the bench file, then stores it and
    // selects the new set.
    std::vector<VnaCalSet> all = sets();
    all.push_back(s);
    setSets(all);
    setActive(s.guid);
    return s;
}

bool SimBench::calibrateVna(const std::string& address)
{
    const auto found = instrument(address);
    // Fails for an unknown address or an instrument of another kind; the state is keyed by the
    // found instrument's own address.
    if (!found || found->kind != "networkAnalyzer")
        return false;
    VnaCalSets(*this, found->address).calibrate();
    return true;
}

} // namespace vtsim
