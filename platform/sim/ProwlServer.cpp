/*
 * Emulates an instrument application's SCPI remote interface on a loopback TCP port, answering
 * from the simulated bench. A serving thread polls a wake pipe, the listener and its clients, and
 * splits the bytes it receives into lines. answer() splits each line at semicolons, shortens each
 * header and dispatches it through the command table. Every handler edits one State under
 * m_stateMutex, so a sequence such as connecting and then polling for activation carries across
 * lines and clients. Faults named for the target refuse, withhold activation, garble, stall
 * progress or take the port away.
 */
#include "ProwlServer.h"

#include "SimBench.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vtsim {
namespace {

constexpr const char* kTarget = "prowl";
constexpr int kDefaultPort = 5025;
constexpr int kDefaultActiveAfterPolls = 3;
constexpr const char* kVersion = "2.4.0";
constexpr double kDemodWindowHz = 1e6;
constexpr double kSymbolRateTolerance = 0.1; // of the symbol rate set
constexpr double kDefaultEvmPercent = 1.2;
// Returned when no unit is held or it has no bench port, as well as when no tone qualifies.
constexpr double kNoSignalEvmPercent = 99.0;
// Count of comma-separated fields a demodulation fetch returns; only the first carries EVM.
constexpr int kDdemodResults = 14;
// Poll timeout, so a fault change such as "missing" takes effect within this slice even when no
// traffic arrives.
constexpr int kPollSliceMs = 20;

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    // An all-space string gives an empty result.
    return s.substr(b, e - b);
}

bool isVowel(char c)
{
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U';
}

// A SCPI header in its short form, so that "SYSTem:DEVice:ACTive?" and "SYST:DEV:ACT?" are one:
// each keyword to four letters, or three when the fourth is a vowel; "*IDN?" stays.
std::string shortHeader(const std::string& header)
{
    std::string out;
    std::string keyword;
    const auto flush = [&out, &keyword]() {
        std::string letters = keyword;
        std::string tail;
        // Trailing '?' and digits are split off so that shortening works on the letters alone;
        // "MEASURE2?" keeps "2?" and becomes "MEAS2?".
        while (!letters.empty() && (letters.back() == '?' ||
                                    std::isdigit(static_cast<unsigned char>(letters.back())))) {
            tail.insert(tail.begin(), letters.back());
            letters.pop_back();
        }
        // Longer keywords are cut: "SYSTEM" has 'T' fourth and gives "SYST", while "DEVICE" has
        // 'I' fourth and gives "DEV". Keywords of four letters or fewer, and '*' common commands,
        // stay whole.
        if (letters.size() > 4 && letters[0] != '*')
            letters = letters.substr(0, isVowel(letters[3]) ? 3 : 4);
        out += letters + tail;
        keyword.clear();
    };
    // Upper-casing first lets lower-case and mixed-case input reach the same table entry.
    for (const char c : upper(header)) {
        if (c == ':') {
            flush();
            // A leading colon adds no separator, so ":INIT" and "INIT" give the same header.
            if (!out.empty())
                out += ':';
        } else {
            keyword += c;
        }
    }
    flush();
    return out;
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

int activeAfterPolls()
{
    // Read on every activation query, so a change to the bench section applies at the next poll.
    const auto section = SimBench::instance().section("prowl");
    if (section && section->is_object())
        return section->value("activeAfterPolls", kDefaultActiveAfterPolls);
    return kDefaultActiveAfterPolls;
}

std::optional<std::string> sectionText(const char* key)
{
    const auto section = SimBench::instance().section("prowl");
    if (section && section->is_object() && section->contains(key) && (*section)[key].is_string())
        return (*section)[key].get<std::string>();
    return std::nullopt;
}

std::string identity(long long serial)
{
    // A configured identity text replaces the whole reply.
    if (const auto fixedText = sectionText("identity"))
        return *fixedText;
    std::string model = "Prowl";
    std::string firmware = kVersion;
    if (serial != 0) {
        if (const auto unit = SimBench::instance().dutUnit(dutId("MZ", serial))) {
            const auto it = unit->properties.find("model");
            // The model comes from the unit's properties, with a default when it has none; serial
            // 0 keeps the base model and firmware.
            model = it != unit->properties.end() ? it->second : "MZ700";
            firmware = unit->firmware;
        }
    }
    return "Veltrace," + model + "," + std::to_string(serial) + "," + firmware;
}

// The average EVM of what the connected analyzer sees at the demodulation centre: a digitally
// modulated carrier of the bench within 1 MHz of it whose spread is the symbol rate set (within
// 10 %, when one is set), else what demodulating noise gives.
double evmPercent(long long serial, double centreHz, double symbolRateHz)
{
    auto& bench = SimBench::instance();
    const auto port = serial != 0 ? bench.unitPort(dutId("MZ", serial)) : std::nullopt;
    if (!port)
        return kNoSignalEvmPercent;
    double strongest = -1e300;
    double evm = kNoSignalEvmPercent;
    for (const Tone& t : bench.tonesAt(*port)) {
        // Skips unmodulated tones, tones more than kDemodWindowHz from the centre and tones not
        // stronger than the best so far, so the strongest qualifying tone decides.
        if (t.spreadHz <= 0.0 || std::fabs(t.frequencyHz - centreHz) > kDemodWindowHz ||
            t.levelDbm <= strongest)
            continue;
        if (symbolRateHz > 0.0 &&
            std::fabs(t.spreadHz - symbolRateHz) > kSymbolRateTolerance * symbolRateHz)
            continue;
        strongest = t.levelDbm;
        const auto source = bench.source(t.sourceId);
        // A source with no positive EVM of its own reads as kDefaultEvmPercent.
        evm = (source && source->modulation.evmPercent > 0.0) ? source->modulation.evmPercent
                                                              : kDefaultEvmPercent;
    }
    return evm;
}

// A frequency argument: a number with an optional unit, "4MHz", "1 MHz", "250e3", "2.5khz".
std::optional<double> frequencyArgument(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Text with no number is rejected. The rest, trimmed and upper-cased, must be a known unit, so
    // "4MHz" and "4 MHz" both give 4e6 and "2.5khz" gives 2500.
    if (end == text.c_str())
        return std::nullopt;
    const std::string unit = upper(trimmed(end));
    static const std::map<std::string, double> kUnits = {
        {"", 1.0}, {"HZ", 1.0}, {"KHZ", 1e3}, {"MHZ", 1e6}, {"GHZ", 1e9}};
    const auto it = kUnits.find(unit);
    if (it == kUnits.end())
        return std::nullopt;
    return value * it->second;
}

// The unit id of the ZD600 that phase-noise mode works through; empty when the bench has none.
std::string pnTestSetId()
{
    const auto units = SimBench::instance().dutUnits("ZD");
    // With several units on the bench, the first one listed is used.
    return units.empty() ? std::string() : dutId("ZD", units.front().serial);
}

// Who holds a unit, as the device libraries claim it; Prowl's own claim reads as its name.
constexpr const char* kHolderKey = "heldBy";

void releasePnTestSet()
{
    const std::string id = pnTestSetId();
    // Gives up the claim that the phase-noise activation query makes, under the same holder key
    // and target name.
    if (!id.empty())
        SimBench::instance().state().releaseText(id, kHolderKey, kTarget);
}

// The marker's reading (dBc/Hz): the strongest carrier at the ZD600's input over the floor of
// the correlated system at the centre.
double pnMarkerDbcHz(const ProwlServer::State& s)
{
    auto& bench = SimBench::instance();
    const std::string id = pnTestSetId();
    const ReceiverModel zd = bench.receiver(id);
    const double factor = std::max(1, s.pnFactor);
    // The test set's own noise at the marker offset rises by 20 log10 of centre over its reference
    // frequency and falls by 5 log10 of the correlation factor. A centre ten times the reference
    // adds 20 dB, and a factor of 100 takes off 10 dB.
    const double floor = zd.phaseNoiseDbcHz.at(s.pnMarkerHz) +
                         20.0 * std::log10(s.pnCentreHz / zd.phaseNoiseAtHz) -
                         5.0 * std::log10(factor);
    // Floor and carrier noise add as powers, not in dB.
    double power = std::pow(10.0, floor / 10.0);
    const auto port = bench.unitPort(id);
    if (port) {
        const std::vector<Tone> tones = bench.tonesAt(*port);
        // Only the strongest tone at the port counts as the carrier; with no tones the reading is
        // the floor alone.
        const auto carrier = std::max_element(
            tones.begin(), tones.end(),
            [](const Tone& a, const Tone& b) { return a.levelDbm < b.levelDbm; });
        if (carrier != tones.end())
            power += std::pow(10.0, carrier->phaseNoiseDbcHz.at(s.pnMarkerHz) / 10.0);
    }
    // An injected phaseNoise fault adds its value in dB before the result goes through the bench's
    // reading() for this target, centre and kind.
    const double raised = bench.fault("phaseNoise", kTarget, s.pnMarkerHz).value_or(0.0);
    return bench.reading(10.0 * std::log10(power) + raised, kTarget, s.pnCentreHz, "phaseNoise");
}

using Handler =
    std::function<bool(ProwlServer::State&, const std::string& argument, std::string& reply)>;

// The application's commands by short header. Set commands give no reply.
const std::map<std::string, Handler>& commands()
{
    static const std::map<std::string, Handler> table = {
        {"*IDN?",
         [](ProwlServer::State& s, const std::string&, std::string& r) {
             // The held unit shows in the identity only once activation has been reported.
             r = identity(s.active ? s.heldSerial : 0);
             return true;
         }},
        {"*OPC?",
         [](ProwlServer::State&, const std::string&, std::string& r) {
             r = "1";
             return true;
         }},
        {"SYST:DEV:CONN?",
         [](ProwlServer::State& s, const std::string& a, std::string& r) {
             // atoll gives 0 for a non-numeric argument, which fails the serial > 0 test and
             // leaves the state unchanged. A successful connect restarts the activation count, so
             // the client must poll SYST:DEV:ACT? again.
             const long long serial = std::atoll(a.c_str());
             auto& bench = SimBench::instance();
             const bool ok = serial > 0 && !bench.hasFault("refuse", kTarget) &&
                             bench.dutUnit(dutId("MZ", serial)).has_value();
             if (ok) {
                 s.heldSerial = serial;
                 s.activePolls = 0;
                 s.active = false;
             }
             r = ok ? "1" : "0";
             return true;
         }},
        {"SYST:DEV:DISC?",
         [](ProwlServer::State& s, const std::string&, std::string& r) {
             // The reply tells whether a unit was held before clearing.
             r = s.heldSerial != 0 ? "1" : "0";
             // Rebuilds State keeping only the mode and demodulation settings from the old one.
             s = ProwlServer::State{0, 0, false, s.mode, s.ddemodCentreHz, s.ddemodSymbolRateHz};
             return true;
         }},
        {"SYST:DEV:ACT?",
         [](ProwlServer::State& s, const std::string&, std::string& r) {
             // Every query counts, even with no unit held. After a connect with the default of 3,
             // the first two polls read 0 and the third reads 1; an "inactive" fault holds it at
             // 0.
             ++s.activePolls;
             s.active = s.heldSerial != 0 && s.activePolls >= activeAfterPolls() &&
                        !SimBench::instance().hasFault("inactive", kTarget);
             r = s.active ? "1" : "0";
             return true;
         }},
        {"SYST:CLOS",
         [](ProwlServer::State& s, const std::string&, std::string&) {
             // Closing also releases the phase-noise test set before clearing the connection.
             releasePnTestSet();
             s = ProwlServer::State{0, 0, false, s.mode, s.ddemodCentreHz, s.ddemodSymbolRateHz};
             return true;
         }},
        {"INST",
         [](ProwlServer::State& s, const std::string& a, std::string&) {
             // Stored upper-cased; INST? reports it lower-cased unless the bench section sets a
             // fixed instReply.
             s.mode = upper(a);
             return true;
         }},
        {"INST?",
         [](ProwlServer::State& s, const std::string&, std::string& r) {
             std::string mode = s.mode;
             for (char& c : mode)
                 c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             r = sectionText("instReply").value_or(mode);
             return true;
         }},
        {"INIT", [](ProwlServer::State&, const std::string&, std::string&) { return true; }},
        {"INIT:CONT", [](ProwlServer::State&, const std::string&, std::string&) { return true; }},
        {"DDEM:FREQ:CENT",
         [](ProwlServer::State& s, const std::string& a, std::string&) {
             char* end = nullptr;
             // Takes a plain number with no unit scaling, so "4MHz" sets 4 Hz; text after the
             // number is ignored.
             const double f = std::strtod(a.c_str(), &end);
             if (end == a.c_str())
                 return false;
             s.ddemodCentreHz = f;
             return true;
         }},
        {"DDEM:SRAT",
         [](ProwlServer::State& s, const std::string& a, std::string&) {
             const auto rate = frequencyArgument(a);
             // A missing or non-positive rate is rejected and the previous one stays.
             if (!rate || *rate <= 0.0)
                 return false;
             s.ddemodSymbolRateHz = *rate;
             return true;
         }},
        {"FETC:DDEM?",
         [](ProwlServer::State& s, const std::string&, std::string& r) {
             // EVM with four decimals followed by zero fields up to kDdemodResults, as in
             // "1.2000,0.0000,...".
             r = fixed(evmPercent(s.heldSerial, s.ddemodCentreHz, s.ddemodSymbolRateHz), 4);
             for (int i = 1; i < kDdemodResults; ++i)
                 r += ",0.0000";
             return true;
         }},
        {"PN:VCO:ACT?",
         [](ProwlServer::State&, const std::string&, std::string& r) {
             const std::string id = pnTestSetId();
             // Reads 1 only when the bench has a phase-noise test set and the claim under this
             // target's name succeeds.
             r = !id.empty() && SimBench::instance().state().claimText(id, kHolderKey, kTarget)
                     ? "1"
                     : "0";
             return true;
         }},
        {"PN:XCOR:DEV:ACT?",
         [](ProwlServer::State&, const std::string&, std::string& r) {
             r = SimBench::instance().hasFault("noSecondDevice", kTarget) ? "0" : "1";
             return true;
         }},
        {"PN:XCOR:FACT",
         [](ProwlServer::State& s, const std::string& a, std::string&) {
             // atoi gives 0 for text, so a non-numeric factor is rejected along with zero and
             // negatives; a new factor restarts progress.
             const int factor = std::atoi(a.c_str());
             if (factor < 1)
                 return false;
             s.pnFactor = factor;
             s.pnPolls = 0;
             return true;
         }},
        {"PN:XCOR",
         [](ProwlServer::State& s, const std::string&, std::string&) {
             // Starting a correlation restarts the progress count.
             s.pnPolls = 0;
             return true;
         }},
        {"PN:FREQ:CENT",
         [](ProwlServer::State& s, const std::string& a, std::string&) {
             const auto f = frequencyArgument(a);
             if (!f || *f <= 0.0)
                 return false;
             s.pnCentreHz = *f;
             // A new centre also restarts progress.
             s.pnPolls = 0;
             return true;
         }},
        {"PN:XCOR:MEAS:PROG?",
         [](ProwlServer::State& s, const std::string&, std::string& r) {
             ++s.pnPolls;
             // Progress rises by a tenth of the factor per query, at least 1, and stops at the
             // factor. Factor 100 reads 10, 20, and reaches 100 on the tenth query; factor 5 reads
             // 1 to 5. A "stuck" fault keeps it at 0.
             const int step = std::max(1, s.pnFactor / 10);
             const long long progress =
                 std::min<long long>(s.pnFactor, static_cast<long long>(s.pnPolls) * step);
             r = SimBench::instance().hasFault("stuck", kTarget) ? "0" : std::to_string(progress);
             return true;
         }},
        {"CALC:PN:MARK:X",
         [](ProwlServer::State& s, const std::string& a, std::string&) {
             const auto f = frequencyArgument(a);
             if (!f || *f <= 0.0)
                 return false;
             s.pnMarkerHz = *f;
             return true;
         }},
        {"CALC:PN:MARK:Y?",
         [](ProwlServer::State& s, const std::string&, std::string& r) {
             // Marker reading in dBc/Hz with three decimals.
             r = fixed(pnMarkerDbcHz(s), 3);
             return true;
         }},
    };
    return table;
}

bool sameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    // Compares family, port and address only, so padding bytes in the structs play no part.
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
           a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// The two IPv4 ends of a connected socket; false for any other descriptor.
bool connectionEnds(int fd, sockaddr_in& local, sockaddr_in& remote)
{
    socklen_t localLength = sizeof local;
    socklen_t remoteLength = sizeof remote;
    // The length checks turn away descriptors whose addresses are not IPv4-sized, such as IPv6 or
    // Unix sockets.
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
           localLength == sizeof local &&
           ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) == 0 &&
           remoteLength == sizeof remote;
}

// Whether the client of an accepted connection is this process: one of its own sockets is the
// connection's other end. The bench answers its own station only, never another program
// (another station of this machine included) that reached its port.
bool clientIsThisProcess(int accepted)
{
    sockaddr_in server{};
    sockaddr_in client{};
    if (!connectionEnds(accepted, server, client))
        return false;
    // Each entry of /proc/self/fd names one open descriptor of this process; if it cannot be read,
    // the client is refused.
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", the accepted socket itself and the directory stream's own
        // descriptor.
        if (end == entry->d_name || *end != '\0' || fd == accepted || fd == ::dirfd(fds))
            continue;
        sockaddr_in local{};
        sockaddr_in remote{};
        // A socket whose local end is the client's address and whose peer is this server is the
        // other side of the same TCP connection.
        if (connectionEnds(static_cast<int>(fd), local, remote) && sameEndpoint(local, client) &&
            sameEndpoint(remote, server)) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

} // namespace

std::vector<std::string> ProwlServer::received() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Returns a copy, so the caller can read it while the serving thread goes on appending.
    return m_received;
}

std::string ProwlServer::answer(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    constexpr size_t kMaxReceived = 10000;
    // The log stops at kMaxReceived lines, but later lines are still answered.
    if (m_received.size() < kMaxReceived)
        m_received.push_back(line);
    std::string replies;
    bool replied = false;
    size_t start = 0;
    // Using <= makes a line ending in ';' visit the empty piece after it, which is skipped; an
    // empty line is visited once.
    while (start <= line.size()) {
        size_t end = line.find(';', start);
        if (end == std::string::npos)
            end = line.size();
        std::string text = trimmed(line.substr(start, end - start));
        start = end + 1;
        if (text.empty())
            continue;
        const size_t space = text.find_first_of(" \t");
        // The header runs to the first space or tab; the rest, trimmed, is the argument.
        const std::string header = shortHeader(text.substr(0, space));
        const std::string argument =
            space == std::string::npos ? std::string() : trimmed(text.substr(space));
        const auto it = commands().find(header);
        std::string reply;
        // An unknown query gets no reply, as Prowl gives none.
        if (it == commands().end() || !it->second(m_state, argument, reply) || reply.empty())
            continue;
        // Query replies within one line join with ';'; with no unit held, "*OPC?;SYST:DEV:ACT?"
        // gives "1;0".
        replies += (replied ? ";" : "") + reply;
        replied = true;
    }
    // The garble fault replaces any non-empty answer whole; a line of set commands alone stays
    // silent.
    if (replied && SimBench::instance().hasFault("garble", kTarget))
        return "#?ERR!";
    return replies;
}

ProwlServer::~ProwlServer()
{
    // Stopping joins the serving thread before the members it uses are destroyed.
    stop();
}

int ProwlServer::defaultPort()
{
    const char* text = std::getenv("VT_PROWL_PORT");
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long port = std::strtol(text, &end, 10);
        // Only a whole decimal from 1 to 65535 counts; anything else falls back to kDefaultPort.
        if (*end == '\0' && port > 0 && port < 65536)
            return static_cast<int>(port);
    }
    return kDefaultPort;
}

int ProwlServer::startDefault()
{
    // Leaked like the bench: it serves until the process exits.
    static ProwlServer* server = nullptr;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // Only the first call creates the server; later calls return its port.
    if (server != nullptr)
        return server->port();
    auto* candidate = new ProwlServer;
    const int wanted = defaultPort();
    // Another station of this machine may hold the port with its own bench: this one listens on
    // a free port then, named by VT_PROWL_PORT from here on (set before the serving thread
    // starts), so that this station's client reaches this station's bench.
    if (!candidate->listenOn(wanted) && !candidate->listenOn(0)) {
        delete candidate;
        return 0;
    }
    // Publishing the chosen port lets later defaultPort() calls in this process, and its client,
    // find it.
    if (candidate->m_port != wanted)
        ::setenv("VT_PROWL_PORT", std::to_string(candidate->m_port).c_str(), 1);
    // Returning 0 tells the caller that nothing is serving.
    if (!candidate->startServing()) {
        delete candidate;
        return 0;
    }
    server = candidate;
    return server->port();
}

bool ProwlServer::listenOn(int port)
{
    // Non-blocking, so accept in the serving loop never stalls; close-on-exec keeps the socket out
    // of child processes.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Bound to loopback only, so only local connections can arrive.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // getsockname reads back the port actually bound, which differs from the request only for port
    // 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_port = ntohs(address.sin_port);
    return true;
}

void ProwlServer::closeListener()
{
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    // Marking it -1 lets the serving loop tell that the listener is gone and reopen it on m_port.
    m_listenFd = -1;
}

bool ProwlServer::start(int port)
{
    // A running server refuses a second start.
    if (m_thread.joinable())
        return false;
    return listenOn(port) && startServing();
}

bool ProwlServer::startServing()
{
    // The pipe lets stop() wake the thread out of poll at once; a failure here also drops the
    // listener just opened.
    if (::pipe2(m_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        closeListener();
        return false;
    }
    m_stop = false;
    m_thread = std::thread(&ProwlServer::serve, this);
    return true;
}

void ProwlServer::stop()
{
    if (!m_thread.joinable())
        return;
    // Setting m_stop and then writing to the pipe ends the loop without waiting out a poll slice.
    m_stop = true;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFds[1], &wake, 1);
    // Joining comes before closing, so the thread no longer polls these descriptors.
    m_thread.join();
    closeListener();
    for (int& fd : m_wakeFds) {
        ::close(fd);
        fd = -1;
    }
}

void ProwlServer::serve()
{
    struct Client
    {
        int fd;
        std::string pending;
    };
    std::vector<Client> clients;
    while (!m_stop) {
        // "missing": the application is not running, so nothing listens on its port.
        const bool missing = SimBench::instance().hasFault("missing", kTarget);
        if (missing && m_listenFd >= 0) {
            closeListener();
            for (Client& c : clients) {
                ::close(c.fd);
                c.fd = -1;
            }
            clients.clear();
        } else if (!missing && m_listenFd < 0)
            listenOn(m_port);

        std::vector<pollfd> fds;
        // The wake pipe and the listener always take slots 0 and 1, so client i sits at slot i +
        // 2; poll ignores a listener of -1.
        fds.push_back({m_wakeFds[0], POLLIN, 0});
        fds.push_back({m_listenFd, POLLIN, 0});
        for (const Client& c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        // An interrupted poll simply goes round again; any other error ends serving.
        if (::poll(fds.data(), fds.size(), kPollSliceMs) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            // Connections from outside this process are closed at once.
            if (fd >= 0 && clientIsThisProcess(fd))
                clients.push_back({fd, {}});
            else if (fd >= 0)
                ::close(fd);
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            // Clients accepted in this pass were appended after the slots were built, so index i -
            // 2 still matches the client polled.
            Client& c = clients[i - 2];
            char chunk[4096];
            const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
            // Zero means the peer closed, and an error ends the client too; its descriptor is
            // marked -1 and removed after the loop.
            if (n <= 0) {
                ::close(c.fd);
                c.fd = -1;
                continue;
            }
            c.pending.append(chunk, static_cast<size_t>(n));
            // One chunk may carry several lines, and a line may span chunks; each complete line is
            // answered in order and the remainder waits in pending.
            for (size_t at; (at = c.pending.find('\n')) != std::string::npos;) {
                const std::string line = c.pending.substr(0, at);
                c.pending.erase(0, at + 1);
                std::string reply = answer(line);
                // Lines that produce no reply send nothing back.
                if (reply.empty())
                    continue;
                reply += '\n';
                // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE in this process.
                [[maybe_unused]] const ssize_t sent =
                    ::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        clients.erase(std::remove_if(clients.begin(), clients.end(),
                                     [](const Client& c) { return c.fd < 0; }),
                      clients.end());
    }
    // Client sockets still open at exit are closed here, while stop() closes the listener and the
    // pipe.
    for (const Client& c : clients)
        ::close(c.fd);
}

} // namespace vtsim
