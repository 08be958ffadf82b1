/*
 * Answers the network analyzer's SCPI commands. The stimulus and the cal sets live in the bench
 * and are reached through a VnaCalSets view built afresh on each call. Measurement definitions,
 * the selected measurement, the SWR format and the window state are held in this object. run
 * handles one header, and CALC:DATA? computes one value per stimulus point from the bench's
 * S-parameters through formattedValue.
 */
#include "SimNetworkAnalyzer.h"

#include "SimBench.h"
#include "SimInstrument.h"
#include "VnaCalSets.h"
#include "Wiring.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

using vtsim::VnaCalSet;
using vtsim::VnaCalSets;

// A name in quotes as the analyzer takes and gives it: 'name' or "name".
std::string unquoted(std::string text)
{
    // Quote marks are removed wherever they stand, not only at the ends.
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '\'' || c == '"'; }),
        text.end());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.erase(0, 1);
    return text;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The analyzer's ASCII number form: 19 characters, "+1.234567890123E+09".
std::string ascii(double value)
{
    char text[40];
    // Example: 1234567890.123 gives "+1.234567890123E+09", with the sign always shown and twelve
    // decimals.
    std::snprintf(text, sizeof text, "%+.12E", value);
    return text;
}

// The two arguments of "<name>,<rest>".
std::pair<std::string, std::string> nameAndRest(const std::string& argument)
{
    // The last comma splits the argument, so "'CH1_S11',S11" gives {"CH1_S11", "S11"}.
    const size_t comma = argument.rfind(',');
    if (comma == std::string::npos)
        return {unquoted(argument), std::string()};
    return {unquoted(argument.substr(0, comma)), unquoted(argument.substr(comma + 1))};
}

constexpr double kIsolationDb = -120.0; // what port 2 sees of port 1 with nothing between
// An upper bound on the points a sweep may ask for.
constexpr int kMaxPoints = 100001;

} // namespace

SimNetworkAnalyzer::SimNetworkAnalyzer(const vtsim::LabInstrument& record) : m_record(record) {}

// Preset resets the sweep to the set's full frequency range at 201 points, leaves no cal set
// active, and drops every measurement.
void SimNetworkAnalyzer::preset()
{
    auto& bench = vtsim::SimBench::instance();
    VnaCalSets sets(bench, m_record.address);
    sets.setStimulus({sets.minFrequencyHz(), sets.maxFrequencyHz(), 201});
    sets.setActive({});
    m_measurements.clear();
    m_selected.clear();
    m_swr = false;
    m_windowOn = true;
}

bool SimNetworkAnalyzer::run(const std::string& h, const std::string& argument,
                             std::vector<std::string>& replies)
{
    auto& bench = vtsim::SimBench::instance();
    VnaCalSets sets(bench, m_record.address);
    vtsim::VnaStimulus stimulus = sets.stimulus();
    // The argument is lower-cased so that keyword arguments such as MIN, GUID or SWR match in any
    // case.
    const std::string arg = lower(argument);

    if (h == "SYSTEM:PRESET" || h == "SYST:PRES") {
        preset();
    } else if (h == "SENS:FREQ:START?" || h == "SENS:FREQ:STOP?") {
        const bool start = h == "SENS:FREQ:START?";
        double value = start ? stimulus.startHz : stimulus.stopHz;
        if (arg == "min")
            value = sets.minFrequencyHz();
        else if (arg == "max")
            value = sets.maxFrequencyHz();
        replies.push_back(ascii(value));
    } else if (h == "SENS:FREQ:START" || h == "SENS:FREQ:STOP") {
        const auto f = parseQuantity(argument);
        if (!f)
            return false;
        // Out-of-range frequencies are pulled to the nearest limit: with a minimum of 10 MHz, a
        // start of 1 MHz becomes 10 MHz.
        const double clamped = std::clamp(*f, sets.minFrequencyHz(), sets.maxFrequencyHz());
        (h == "SENS:FREQ:START" ? stimulus.startHz : stimulus.stopHz) = clamped;
        sets.setStimulus(stimulus);
    } else if (h == "SENS:SWEEP:POIN") {
        const auto n = parseQuantity(argument);
        if (!n)
            return false;
        // Fractions are truncated and the count is held within 1..kMaxPoints: 0 becomes 1, and
        // 200000 becomes 100001.
        stimulus.points = std::clamp(static_cast<int>(*n), 1, kMaxPoints);
        sets.setStimulus(stimulus);
    } else if (h == "SENS:SWEEP:POIN?") {
        replies.push_back(std::to_string(stimulus.points));
    } else if (h == "SENS:CORR:CSET:ACT?") {
        const auto active = sets.active();
        if (!active)
            replies.push_back("No Cal Set selected");
        else
            replies.push_back(quoted(arg == "guid" ? active->guid : active->name));
    } else if (h == "SENS:CORR:CSET:ACT") {
        // "<name>,1": the set becomes active with its stimulus.
        const std::string name = nameAndRest(argument).first;
        // Every set with the matching name is activated in turn, so the last one wins. Its stored
        // stimulus replaces the current one, and an unknown name changes nothing.
        for (const VnaCalSet& s : sets.sets()) {
            if (s.name == name) {
                sets.setActive(s.guid);
                sets.setStimulus({s.startHz, s.stopHz, s.points});
            }
        }
    } else if (h == "SENS:CORR:CSET:DESC?") {
        const auto active = sets.active();
        replies.push_back(quoted(active ? active->description : std::string()));
    } else if (h == "SENS:CORR:CSET:DESC" || h == "SENS:CORR:CSET:NAME") {
        const auto active = sets.active();
        if (!active)
            return false;
        // The whole list is copied, edited and written back, because sets() yields copies.
        std::vector<VnaCalSet> all = sets.sets();
        for (VnaCalSet& s : all) {
            if (s.guid == active->guid)
                (h == "SENS:CORR:CSET:DESC" ? s.description : s.name) = unquoted(argument);
        }
        sets.setSets(all);
    } else if (h == "SENS:CORR:CSET:DEL") {
        const std::string key = unquoted(argument);
        std::vector<VnaCalSet> all = sets.sets();
        // Removes every set whose guid or name equals the argument. With no match, the list is
        // written back unchanged.
        all.erase(
            std::remove_if(all.begin(), all.end(),
                           [&key](const VnaCalSet& s) { return s.guid == key || s.name == key; }),
            all.end());
        sets.setSets(all);
    } else if (h == "CALC:FORMAT") {
        // Any format other than SWR returns the display to log magnitude.
        m_swr = arg == "swr";
    } else if (h == "DISPLAY:WINDOW:STATE?") {
        replies.push_back(m_windowOn ? "1" : "0");
    } else if (h == "DISPLAY:WINDOW:STATE") {
        m_windowOn = arg == "on" || arg == "1";
    } else if (h == "CALC:PAR:DEL:ALL") {
        m_measurements.clear();
        m_selected.clear();
    } else if (h == "CALC:PAR") {
        const auto [name, parameter] = nameAndRest(argument);
        // Defining an existing name replaces its parameter. The parameter is lower-cased so that
        // "S21" matches the "s21" test in formattedValue.
        m_measurements[name] = lower(parameter);
    } else if (h == "CALC:PAR:SEL") {
        const std::string name = unquoted(argument);
        // Selecting an unknown measurement fails, and the caller logs it as an undefined header.
        if (m_measurements.count(name) == 0)
            return false;
        m_selected = name;
    } else if (h == "DISPLAY:WINDOW:TRACE:FEED" || h == "INIT:CONT" || h == "INIT:IMM") {
    } else if (h == "CALC:DATA?") {
        // With nothing selected there is no data to return, so the query fails and gives no reply.
        if (m_selected.empty())
            return false;
        replies.push_back(formattedData());
    } else {
        return false;
    }
    return true;
}

double SimNetworkAnalyzer::formattedValue(const std::string& parameter, double frequencyHz) const
{
    auto& bench = vtsim::SimBench::instance();
    const std::string port1 = vtsim::portName(m_record.port, "port1");
    const std::string port2 = vtsim::portName(m_record.port, "port2");
    const auto through = bench.sParameters(port1, port2, frequencyHz);
    // Transmission is in dB, floored at 1e-12 (-240 dB). When no path joins the two ports, it
    // reads kIsolationDb.
    if (parameter == "s21") {
        const double db =
            through ? 20.0 * std::log10(std::max(std::abs(through->s21), 1e-12)) : kIsolationDb;
        return bench.reading(db, m_record.address, frequencyHz, "s21");
    }
    // Port 1's reflection: into the two-port when one reaches port 2 (which the analyzer
    // terminates), else whatever the bench ends port 1 in.
    const std::complex<double> gamma =
        through ? through->s11 : bench.reflection(port1, frequencyHz);
    // Every parameter other than s21 is treated as port 1's reflection. The magnitude is capped
    // below 1 so that SWR stays finite: at the cap, SWR is 1999999.
    const double magnitude = std::min(std::abs(gamma), 0.999999);
    if (!m_swr)
        return 20.0 * std::log10(std::max(magnitude, 1e-12));
    return (1.0 + magnitude) / (1.0 - magnitude);
}

std::string SimNetworkAnalyzer::formattedData() const
{
    auto& bench = vtsim::SimBench::instance();
    const vtsim::VnaStimulus s = VnaCalSets(bench, m_record.address).stimulus();
    const std::string parameter = m_measurements.at(m_selected);
    int count = s.points;
    // A reply cut short in transfer.
    if (const auto cut = bench.fault("shortReply", m_record.address))
        count = std::clamp(static_cast<int>(*cut), 0, count);
    std::string data;
    for (int i = 0; i < count; ++i) {
        // Example: for 1 to 2 GHz at 201 points, i = 100 falls at 1.5 GHz. A single point sits at
        // the start frequency.
        const double f =
            s.points > 1 ? s.startHz + (s.stopHz - s.startHz) * i / (s.points - 1) : s.startHz;
        if (!data.empty())
            data += ',';
        data += ascii(formattedValue(parameter, f));
    }
    return data;
}
