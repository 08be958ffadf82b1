#include "SimInstrument.h"

#include "SimBench.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// A peaked preselector stays on its peak while the centre moves no further than this (a marker
// step of a narrow span), and leaves it when the analyzer is tuned elsewhere.
constexpr double kPreselectorHoldHz = 1e6;

std::string trimmed(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A number as the instruments send it: NR3 with a sign ("+1.23456789E-01"), whatever the
// program's locale.
std::string nr3(double value)
{
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 8);
    std::string text(buffer, r.ptr);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return value >= 0.0 ? "+" + text : text;
}

bool isOn(const std::string& argument)
{
    const std::string a = upper(trimmed(argument));
    return a == "ON" || a == "1";
}

std::vector<std::string> fields(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

const char* const kGarbled = "#?ERR!";

} // namespace

std::optional<double> parseQuantity(const std::string& text)
{
    const std::string t = trimmed(text);
    size_t start = (!t.empty() && t[0] == '+') ? 1 : 0;
    double value = 0.0;
    const auto r = std::from_chars(t.data() + start, t.data() + t.size(), value);
    if (r.ec != std::errc() || r.ptr == t.data() + start)
        return std::nullopt;
    const std::string unit = upper(trimmed(std::string(r.ptr, t.data() + t.size())));
    if (unit == "KHZ" || unit == "KZ")
        value *= 1e3;
    else if (unit == "MHZ" || unit == "MZ")
        value *= 1e6;
    else if (unit == "GHZ" || unit == "GZ")
        value *= 1e9;
    return value;
}

SimInstrument::SimInstrument(vtsim::LabInstrument instrument)
    : m_record(std::move(instrument)), m_networkAnalyzer(m_record)
{
    // A new session finds the instrument as the last one left it: a source stays on.
    if (const auto on = vtsim::SimBench::instance().source(m_record.address)) {
        m_frequencyHz = on->frequencyHz;
        m_levelDbm = on->levelDbm;
    }
}

std::string SimInstrument::property(const std::string& key, const std::string& fallback) const
{
    const auto it = m_record.properties.find(key);
    return it != m_record.properties.end() ? it->second : fallback;
}

double SimInstrument::numberProperty(const std::string& key, double fallback) const
{
    return parseQuantity(property(key, "")).value_or(fallback);
}

std::vector<SimInstrument::Command> SimInstrument::split(const std::string& message)
{
    std::vector<Command> commands;
    std::string part;
    auto flush = [&commands, &part]() {
        std::string text = trimmed(part);
        part.clear();
        while (!text.empty() && text[0] == ':')
            text.erase(0, 1);
        if (text.empty())
            return;
        const size_t space = text.find_first_of(" \t");
        Command c;
        c.header = upper(text.substr(0, space));
        c.argument = space == std::string::npos ? std::string() : trimmed(text.substr(space));
        commands.push_back(std::move(c));
    };
    for (const char ch : message) {
        if (ch == ';' || ch == '\n' || ch == '\r')
            flush();
        else
            part += ch;
    }
    flush();
    return commands;
}

std::optional<std::string> SimInstrument::handle(const std::string& message)
{
    std::vector<std::string> replies;
    for (const Command& c : split(message)) {
        if (!run(c, replies)) {
            // An instrument keeps the fault for its error query and answers nothing.
            if (m_errors.size() < 20)
                m_errors.push_back("-113,\"Undefined header\"");
        }
    }
    if (replies.empty())
        return std::nullopt;
    if (vtsim::SimBench::instance().hasFault("garble", m_record.address))
        return std::string(kGarbled) + "\n";
    if (vtsim::SimBench::instance().hasFault("notANumber", m_record.address))
        return "NAN\n";
    if (vtsim::SimBench::instance().hasFault("overRange", m_record.address))
        return "+9.91E+37\n";
    std::string reply;
    for (const std::string& r : replies)
        reply += (reply.empty() ? "" : ";") + r;
    return reply + "\n";
}

void SimInstrument::clear()
{
    m_errors.clear();
}

void SimInstrument::reset()
{
    m_errors.clear();
    m_outputOn = true;
    m_frequencyHz = 0.0;
    m_levelDbm = -200.0;
    m_lastResult.reset();
    publishSource();
}

bool SimInstrument::run(const Command& c, std::vector<std::string>& replies)
{
    if (runCommon(c, replies))
        return true;
    const std::string& kind = m_record.kind;
    if (kind == "signalGenerator" || kind == "functionGenerator")
        return runSource(c, replies);
    if (kind == "powerMeter" || kind == "usbPowerSensor")
        return runPowerMeter(c, replies);
    if (kind == "multimeter")
        return runMultimeter(c, replies);
    if (kind == "spectrumAnalyzer")
        return runSweptAnalyzer(c, replies);
    if (kind == "phaseNoiseAnalyzer")
        return runPhaseNoiseAnalyzer(c, replies);
    if (kind == "networkAnalyzer")
        return m_networkAnalyzer.run(c.header, c.argument, replies);
    if (kind == "microwaveSwitch")
        return runMicrowaveSwitch(c);
    // The other kinds take their set-up commands; their queries come with their drivers.
    return c.header.back() != '?';
}

bool SimInstrument::runCommon(const Command& c, std::vector<std::string>& replies)
{
    const std::string& h = c.header;
    if (h == "*IDN?") {
        // Units of the older command sets do not know the query.
        if (m_record.identity.empty())
            return false;
        replies.push_back(m_record.identity);
    } else if (h == "*RST") {
        reset();
    } else if (h == "*CLS") {
        m_errors.clear();
    } else if (h == "*OPC?") {
        replies.push_back("1");
    } else if (h == "*WAI" || h == "*OPC") {
    } else if (h == "SYST:ERR?" || h == "SYSTEM:ERROR?") {
        replies.push_back(m_errors.empty() ? "+0,\"No error\"" : m_errors.front());
        if (!m_errors.empty())
            m_errors.pop_front();
    } else {
        return false;
    }
    return true;
}

void SimInstrument::publishSource() const
{
    auto& bench = vtsim::SimBench::instance();
    // A generator puts out nothing outside its frequency range (no upper limit where the
    // bench gives it no maximum).
    const double maxHz = m_record.maxFrequencyHz;
    const bool inRange = m_frequencyHz >= numberProperty("minFrequencyHz", 0.0) &&
                         (maxHz <= 0.0 || m_frequencyHz <= maxHz);
    if (!m_outputOn || m_frequencyHz <= 0.0 || m_levelDbm <= -200.0 || !inRange) {
        bench.removeSource(m_record.address);
        return;
    }
    vtsim::Source s;
    s.id = m_record.address;
    s.port = m_record.port;
    s.frequencyHz = m_frequencyHz;
    s.levelDbm = m_levelDbm;
    s.phaseNoiseDbcHz = numberProperty("phaseNoiseDbcHz", -135.0);
    const double harmonicDbc = numberProperty("harmonicDbc", -45.0);
    for (const double order : {2.0, 3.0, 4.0})
        s.harmonics.push_back({order, harmonicDbc});
    const double spurDbc = numberProperty("spurDbc", -200.0);
    const double spurOffsetHz = numberProperty("spurOffsetHz", 0.0);
    if (spurOffsetHz != 0.0)
        s.spurs.push_back({spurOffsetHz, spurDbc});
    bench.setSource(s);
}

bool SimInstrument::runSource(const Command& c, std::vector<std::string>& replies)
{
    const std::string& h = c.header;
    if (h == "FREQ:CW?" || h == "FREQ?") {
        const bool maximum = upper(c.argument) == "MAX";
        replies.push_back(nr3(maximum ? m_record.maxFrequencyHz : m_frequencyHz));
        return true;
    }
    if (h == "POW:LEV?" || h == "POW?" || h == "AMPL:LEV?") {
        replies.push_back(nr3(m_levelDbm));
        return true;
    }
    if (h == "OUTP?" || h == "POW:STAT?") {
        replies.push_back(m_outputOn ? "1" : "0");
        return true;
    }
    if (h == "FREQ:CW" || h == "FREQ" || h == "CW") {
        if (const auto f = parseQuantity(c.argument))
            m_frequencyHz = *f;
    } else if (h == "POW:LEV" || h == "POW" || h == "AMPL:LEV" || h == "PL") {
        if (const auto p = parseQuantity(c.argument))
            m_levelDbm = *p;
    } else if (h == "OUTP" || h == "POW:STAT" || h == "OUTP:STAT") {
        m_outputOn = isOn(c.argument);
    } else if (h == "RF1" || h == "RF0") {
        m_outputOn = h == "RF1";
    } else if (h == "FREQ:MODE") {
    } else if (h == "APPL:SIN") {
        // "<f> KHZ, <amplitude> VPP, <offset> V": the level into 50 ohm of that amplitude.
        const std::vector<std::string> parts = fields(c.argument);
        const auto f = parts.size() > 1 ? parseQuantity(parts[0]) : std::nullopt;
        const auto vpp = parts.size() > 1 ? parseQuantity(parts[1]) : std::nullopt;
        if (f && vpp && *vpp > 0.0) {
            m_frequencyHz = *f;
            m_levelDbm = 20.0 * std::log10(*vpp) + 10.0 * std::log10(2.5);
        }
    } else {
        return false;
    }
    publishSource();
    return true;
}

std::string SimInstrument::power(double referenceHz, bool fetch)
{
    auto& bench = vtsim::SimBench::instance();
    // A thermal sensor is flat and takes every line; the frequency only picks its correction
    // (and where a band-limited fault of the meter holds).
    const double dbm = bench.powerAt(m_record.port, 0.0, 0.0);
    const double gainDb = bench.fault("gainError", m_record.address, referenceHz).value_or(0.0);
    // A fetch hands back the meter's last result while the power at its sensor, its frequency
    // and its gain are as they were: it reads, it does not measure again. So a reading does not
    // depend on how often the program fetched it.
    if (fetch && m_lastResult && m_lastResult->referenceHz == referenceHz &&
        m_lastResult->trueDbm == dbm && m_lastResult->gainDb == gainDb)
        return m_lastResult->reply;
    m_lastResult = MeterResult{referenceHz, dbm, gainDb,
                               nr3(bench.reading(dbm, m_record.address, referenceHz))};
    return m_lastResult->reply;
}

bool SimInstrument::runPowerMeter(const Command& c, std::vector<std::string>& replies)
{
    const std::string& h = c.header;
    if (h == "SENS:FREQ" || h == "FREQ" || h == "SENS1:FREQ") {
        if (const auto f = parseQuantity(c.argument))
            m_meterFrequencyHz = *f;
    } else if (h == "MEAS?" || h == "MEAS1?" || h == "READ?" || h == "FETC?" ||
               h == "FETC1:POW:AC?" || h == "FETC:POW:AC?") {
        // A sensor's every reading is a call of its own, so that faults limited to calls act
        // per reading.
        if (m_record.kind == "usbPowerSensor")
            vtsim::SimBench::instance().checkCall(m_record.address, h);
        replies.push_back(power(m_meterFrequencyHz, h.compare(0, 4, "FETC") == 0));
    } else if (h == "CAL1:ALL?" || h == "CAL:ALL?") {
        // 0: zeroing and calibration passed.
        replies.push_back(vtsim::SimBench::instance().hasFault("calFail", m_record.address) ? "+1"
                                                                                            : "+0");
    } else if (h.back() == '?') {
        return false;
    }
    // Averaging, trigger and range set-up change nothing the model shows.
    return true;
}

bool SimInstrument::runMultimeter(const Command& c, std::vector<std::string>& replies)
{
    auto& bench = vtsim::SimBench::instance();
    const std::string& h = c.header;
    // The supply node its leads reach in the wiring; with none wired, the node its "probe"
    // names, or that node's tune port while the bench's "multimeterProbe" of the meter says
    // "tune"; none at all: it reads 0.
    std::string probe = bench.supplyNodeReaching(m_record.port).value_or(std::string());
    if (probe.empty()) {
        probe = property("probe", "");
        if (bench.state().text(m_record.address, vtsim::SimBench::kMultimeterProbe).value_or("") ==
            "tune")
            probe += ".tune";
    }
    const vtsim::SupplyNode node = bench.supply(probe).value_or(vtsim::SupplyNode{});
    double value = 0.0;
    if (h == "MEAS:CURR:DC?")
        value = node.currentA;
    else if (h == "MEAS:VOLT:DC?")
        value = node.voltageV;
    else
        return h.back() != '?';
    const double gain =
        std::pow(10.0, bench.fault("gainError", m_record.address).value_or(0.0) / 20.0);
    replies.push_back(
        nr3(value * gain + bench.gaussian(m_record.address, h, std::fabs(value) * 1e-5)));
    return true;
}

bool SimInstrument::runSweptAnalyzer(const Command& c, std::vector<std::string>& replies)
{
    auto& bench = vtsim::SimBench::instance();
    const std::string& h = c.header;
    if (h == "DONE?") {
        replies.push_back("1");
    } else if (h == "SER?") {
        replies.push_back(property("serial", ""));
    } else if (h == "ID?") {
        replies.push_back(property("id", m_record.model));
    } else if (h == "IP") {
        m_startHz = 0.0;
        m_stopHz = m_record.maxFrequencyHz;
        m_rbwHz = 1e6;
        m_preselectorPeaked = false;
    } else if (h == "FA" || h == "FB" || h == "CF") {
        const auto f = parseQuantity(c.argument);
        if (!f)
            return false;
        if (h == "CF") {
            const double half = (m_stopHz - m_startHz) / 2.0;
            m_startHz = *f - half;
            m_stopHz = *f + half;
        } else {
            (h == "FA" ? m_startHz : m_stopHz) = *f;
        }
        // Peaking holds while the centre stays at the frequency it was done at.
        if (std::fabs((m_startHz + m_stopHz) / 2.0 - m_peakedAtHz) > kPreselectorHoldHz)
            m_preselectorPeaked = false;
    } else if (h == "RB") {
        if (const auto f = parseQuantity(c.argument); f && *f > 0.0)
            m_rbwHz = *f;
    } else if (h == "TS") {
        sweep();
    } else if (h == "MKPK") {
        m_markerHz = m_peakHz;
        m_markerDbm = m_peakDbm;
    } else if (h == "MKCF") {
        // The span moves to centre on the marker.
        const double half = (m_stopHz - m_startHz) / 2.0;
        m_startHz = m_markerHz - half;
        m_stopHz = m_markerHz + half;
    } else if (h == "PP") {
        // Peaking the preselector on the marker's signal, then a sweep with it peaked.
        sweep();
        m_preselectorPeaked = true;
        m_peakedAtHz = (m_startHz + m_stopHz) / 2.0;
        sweep();
        m_markerDbm = m_peakDbm;
        m_markerHz = m_peakHz;
    } else if (h == "MKA?") {
        replies.push_back(nr3(bench.reading(m_markerDbm, m_record.address, m_markerHz)));
    } else if (h == "MKF?") {
        replies.push_back(nr3(m_markerHz));
    } else if (h.back() == '?') {
        return false;
    }
    // Detector, levels, attenuation, video bandwidth and single-sweep mode change nothing the
    // bench shows here.
    return true;
}

void SimInstrument::sweep()
{
    // The highest point of the trace over [FA, FB] on the analyzer's 601 points: the strongest
    // line there, else the noise floor in the resolution bandwidth at the centre. Above 2.9 GHz
    // the preselector is off its peak until peaked.
    auto& bench = vtsim::SimBench::instance();
    constexpr int kPoints = 601;
    constexpr double kPreselectedHz = 2.9e9;
    const double binHz = (m_stopHz - m_startHz) / (kPoints - 1);
    const double centreHz = (m_startHz + m_stopHz) / 2.0;
    const double preselectorErrorDb = numberProperty("preselectorErrorDb", 0.0);
    m_peakHz = centreHz;
    m_peakDbm = bench.noiseFloorDbmHz(m_record.port, centreHz) + 10.0 * std::log10(m_rbwHz);
    for (const vtsim::Tone& t : bench.tonesAt(m_record.port)) {
        if (t.frequencyHz < m_startHz || t.frequencyHz > m_stopHz)
            continue;
        double level = t.levelDbm;
        if (t.frequencyHz > kPreselectedHz && !m_preselectorPeaked)
            level -= preselectorErrorDb;
        if (level > m_peakDbm) {
            m_peakDbm = level;
            m_peakHz = binHz > 0.0
                           ? m_startHz + std::round((t.frequencyHz - m_startHz) / binHz) * binHz
                           : t.frequencyHz;
        }
    }
}

bool SimInstrument::runPhaseNoiseAnalyzer(const Command& c, std::vector<std::string>& replies)
{
    // Markers k = 1..6 in the long or short header form (":CALCulate:PN1:TRACe1:MARKer3:X",
    // ":CALC:MEAS:MARK3:Y?"); the rest is set-up the bench does not show.
    const std::string& h = c.header;
    // Each triggered measurement is the analyzer's call "measure", for the faults by call.
    if ((h.rfind(":INIT", 0) == 0 || h.rfind("INIT", 0) == 0) && h.find("IMM") != std::string::npos)
        vtsim::SimBench::instance().checkCall(m_record.address, "measure");
    const size_t at = h.find(":MARK");
    if (at == std::string::npos)
        return h.back() != '?';
    size_t i = at + 5;
    if (h.compare(i, 2, "ER") == 0)
        i += 2;
    size_t digits = i;
    while (digits < h.size() && std::isdigit(static_cast<unsigned char>(h[digits])))
        ++digits;
    if (digits == i)
        return h.back() != '?';
    const int marker = std::stoi(h.substr(i, digits - i));
    const std::string what = h.substr(digits);
    if (marker < 1 || marker > kPhaseNoiseMarkers)
        return false;
    double& x = m_markerOffsetsHz[static_cast<size_t>(marker - 1)];
    if (what == ":X") {
        if (const auto f = parseQuantity(c.argument))
            x = *f;
        return true;
    }
    if (what == ":Y?") {
        replies.push_back(phaseNoiseAt(x > 0.0 ? x : std::pow(10.0, marker)));
        return true;
    }
    return what.back() != '?';
}

std::string SimInstrument::phaseNoiseAt(double offsetHz)
{
    // L(f) of the strongest carrier at the input, from its own profile; no carrier: the
    // analyzer's invalid-data value.
    auto& bench = vtsim::SimBench::instance();
    const std::vector<vtsim::Tone> tones = bench.tonesAt(m_record.port);
    const auto carrier = std::max_element(
        tones.begin(), tones.end(),
        [](const vtsim::Tone& a, const vtsim::Tone& b) { return a.levelDbm < b.levelDbm; });
    if (carrier == tones.end())
        return "+9.91E+37";
    // A "phaseNoise" fault (dB, by offset) raises the analyzer's own readings.
    const double dbcHz = carrier->phaseNoiseDbcHz.at(offsetHz) +
                         bench.fault("phaseNoise", m_record.address, offsetHz).value_or(0.0);
    return nr3(bench.reading(dbcHz, m_record.address, carrier->frequencyHz, "phaseNoise"));
}

bool SimInstrument::runMicrowaveSwitch(const Command& c)
{
    // "B<channels>" opens channels, "A<n>" closes channel n; the bench keeps one closed.
    auto& bench = vtsim::SimBench::instance();
    const std::string& h = c.header;
    if (h.size() < 2 || (h[0] != 'A' && h[0] != 'B') ||
        !std::all_of(h.begin() + 1, h.end(),
                     [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }))
        return false;
    const std::string name = property("switch", "ag8769m");
    if (h[0] == 'B') {
        const auto closed = bench.selectedThrow(name);
        if (closed && h.find(std::to_string(*closed % 10)) != std::string::npos)
            bench.selectThrow(name, 0);
        return true;
    }
    if (h.size() != 2)
        return false;
    bench.selectThrow(name, h[1] - '0');
    return true;
}
