/*
 * Keeps how the bench's ports are joined as three path lists (the fixed lines, the set-up paths
 * with any connected by hand, and the ways the current switch throws make), plus the port
 * terminations. reset and useSetup load them from a BenchConfig, and selectThrow rebuilds the
 * switch ways. route searches all three lists as two-way links for the lowest-loss way at one
 * frequency, applying port faults and tracking the delay and the match at each end.
 */
#include "Wiring.h"

#include <algorithm>
#include <limits>
#include <queue>

namespace vtsim {

namespace {

// The ways the switches make now: each selected throw, each leaking one, each open way.
std::vector<Path> switchPaths(const std::vector<SwitchElement>& switches)
{
    std::vector<Path> paths;
    for (const SwitchElement& s : switches) {
        for (size_t i = 0; i < s.throws.size(); ++i) {
            const SwitchElement::Throw& t = s.throws[i];
            // Throws are numbered from 1, so selected 2 closes throws[1]; 0 or below closes none.
            const bool selected = static_cast<int>(i) + 1 == s.selected;
            // An unselected throw without an isolation figure makes no way at all; with one it
            // becomes a leak way whose loss is that isolation.
            if (!selected && !t.isolationDb)
                continue;
            Path p;
            p.from = s.common;
            p.to = t.port;
            if (selected) {
                p.lossDb = t.lossDb;
                p.returnLossDb = t.returnLossDb;
            } else {
                p.lossDb = *t.isolationDb;
                p.leak = true;
            }
            paths.push_back(std::move(p));
        }
        // No channel closed: the common goes where the element's open way leads, if it has one.
        if (s.selected <= 0 && !s.open.port.empty()) {
            Path p;
            p.from = s.common;
            p.to = s.open.port;
            p.lossDb = s.open.lossDb;
            paths.push_back(std::move(p));
        }
    }
    return paths;
}

} // namespace

std::string portName(const std::string& unitPort, const std::string& connector)
{
    return connector.empty() ? unitPort : unitPort + "." + connector;
}

void Wiring::reset(const BenchConfig& config)
{
    m_fixed = config.paths;
    m_switches = config.switches;
    // The switch ways are worked out once here from the copied switches and rebuilt only by
    // selectThrow, so route never recomputes them.
    m_switchPaths = switchPaths(m_switches);
    m_terminations.clear();
    useSetup(config, config.setup);
}

bool Wiring::useSetup(const BenchConfig& config, const std::string& name,
                      const std::map<std::string, std::string>& portFor)
{
    if (name.empty()) {
        m_setupPaths.clear();
        m_terminations.clear();
        m_setup.clear();
        return true;
    }
    const auto it = std::find_if(config.setups.begin(), config.setups.end(),
                                 [&name](const Setup& s) { return s.name == name; });
    // An unknown name changes nothing and reports false.
    if (it == config.setups.end())
        return false;
    // Only the text before the first dot is looked up, and the connector suffix is kept: with
    // portFor mapping sigGen to gen3, sigGen.rf becomes gen3.rf; unmapped ports stay as they are.
    auto mapped = [&portFor](const std::string& port) {
        const size_t dot = port.find('.');
        const auto at = portFor.find(port.substr(0, dot));
        if (at == portFor.end())
            return port;
        return at->second + (dot == std::string::npos ? std::string() : port.substr(dot));
    };
    // Copied so the mapping leaves the config untouched; this also drops the paths connected by
    // hand.
    m_setupPaths = it->paths;
    for (Path& path : m_setupPaths) {
        path.from = mapped(path.from);
        path.to = mapped(path.to);
    }
    m_terminations.clear();
    for (const auto& [port, standard] : it->terminations)
        m_terminations[mapped(port)] = standard;
    m_setup = name;
    return true;
}

void Wiring::connect(const Path& path)
{
    // There is no duplicate check: a path connected twice makes two parallel ways, route takes the
    // lower loss, and disconnect removes both.
    m_setupPaths.push_back(path);
}

void Wiring::disconnect(const std::string& from, const std::string& to)
{
    auto between = [&](const Path& p) {
        if (to.empty())
            return p.from == from || p.to == from;
        return (p.from == from && p.to == to) || (p.from == to && p.to == from);
    };
    m_setupPaths.erase(std::remove_if(m_setupPaths.begin(), m_setupPaths.end(), between),
                       m_setupPaths.end());
    // Fixed lines are removed too, until the next reset; switch ways are not, as they follow the
    // throws.
    m_fixed.erase(std::remove_if(m_fixed.begin(), m_fixed.end(), between), m_fixed.end());
}

bool Wiring::selectThrow(const std::string& switchName, int throwNumber)
{
    for (SwitchElement& s : m_switches) {
        if (s.name == switchName) {
            // Accepts 0, which closes no throw and lets the open way apply, and any number up to
            // the throw count, since throws count from 1.
            if (throwNumber < 0 || throwNumber > static_cast<int>(s.throws.size()))
                return false;
            s.selected = throwNumber;
            m_switchPaths = switchPaths(m_switches);
            return true;
        }
    }
    return false;
}

std::optional<int> Wiring::selectedThrow(const std::string& switchName) const
{
    for (const SwitchElement& s : m_switches) {
        if (s.name == switchName)
            return s.selected;
    }
    return std::nullopt;
}

void Wiring::terminate(const std::string& port, const std::string& standard)
{
    if (standard.empty())
        m_terminations.erase(port);
    else
        m_terminations[port] = standard;
}

std::optional<std::string> Wiring::termination(const std::string& port) const
{
    const auto it = m_terminations.find(port);
    return it != m_terminations.end() ? std::optional<std::string>(it->second) : std::nullopt;
}

std::vector<Path> Wiring::activePaths() const
{
    std::vector<Path> paths = m_fixed;
    paths.insert(paths.end(), m_setupPaths.begin(), m_setupPaths.end());
    paths.insert(paths.end(), m_switchPaths.begin(), m_switchPaths.end());
    return paths;
}

std::optional<Wiring::Route> Wiring::route(const std::string& from, const std::string& to,
                                           double frequencyHz,
                                           const std::function<bool(const std::string&)>& isCut,
                                           const PortFault& fault) const
{
    auto extraLoss = [&](const std::string& port) {
        return fault ? fault("extraLoss", port, frequencyHz).value_or(0.0) : 0.0;
    };
    // Checked before the same-port case, so a cut port has no route even to itself.
    if (isCut(from) || isCut(to))
        return std::nullopt;
    // A port to itself gets only its extra loss, no delay, and a match at both ends.
    if (from == to) {
        Route r;
        r.lossDb = extraLoss(from);
        return r;
    }

    // Dijkstra over the few paths of a bench: the lowest loss wins where several ways exist.
    // The active paths in activePaths' order, where they stand.
    std::vector<const Path*> paths;
    paths.reserve(m_fixed.size() + m_setupPaths.size() + m_switchPaths.size());
    for (const std::vector<Path>* group : {&m_fixed, &m_setupPaths, &m_switchPaths}) {
        for (const Path& p : *group)
            paths.push_back(&p);
    }
    struct Reached
    {
        Route route;
        bool seen = false;
        bool done = false;
    };
    // seen marks a tentative route and done a final one; the map grows with each port touched.
    std::map<std::string, Reached> reached;
    using Item = std::pair<double, std::string>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    reached[from].seen = true;
    reached[from].route.lossDb = extraLoss(from);
    queue.push({reached[from].route.lossDb, from});
    while (!queue.empty()) {
        const auto [loss, port] = queue.top();
        queue.pop();
        Reached& here = reached[port];
        if (here.done)
            continue;
        here.done = true;
        if (port == to)
            return here.route;
        const Route base = here.route;
        for (const Path* way : paths) {
            const Path& p = *way;
            const std::string* next = nullptr;
            // Paths are two-way: a port matches either end.
            if (p.from == port)
                next = &p.to;
            else if (p.to == port)
                next = &p.from;
            if (next == nullptr || isCut(*next))
                continue;
            double step = p.lossDb.at(frequencyHz) + p.padDb;
            // On a leak way, an isolationDb fault on its throw port replaces the curve and the pad
            // is still added: an isolation of 30 dB with a pad of 6 dB gives a 36 dB step.
            if (p.leak && fault) {
                if (const auto isolation = fault("isolationDb", p.to, frequencyHz))
                    step = *isolation + p.padDb;
            }
            // The entered port's extra loss is counted once, when the way reaches it.
            step += extraLoss(*next);
            Reached& there = reached[*next];
            // Only a strictly lower loss replaces a tentative route, so on a tie the way found
            // first stays.
            if (there.done || (there.seen && there.route.lossDb <= base.lossDb + step))
                continue;
            there.seen = true;
            Route r;
            r.lossDb = base.lossDb + step;
            r.delayPs = base.delayPs + p.delayPs;
            // A port sees the match of the first mismatched element on the way (matched cables
            // before it, as a calibration leaves them, show nothing), its far end the last one's.
            r.fromReturnLossDb = port == from || base.fromReturnLossDb == 0.0
                                     ? p.returnLossDb
                                     : base.fromReturnLossDb;
            // From a port through a 0 dB cable, a 20 dB switch and another 0 dB cable, both ends
            // come out at 20 dB: the near end takes the first mismatch and the far end the last.
            r.toReturnLossDb =
                port == from || p.returnLossDb > 0.0 ? p.returnLossDb : base.toReturnLossDb;
            there.route = r;
            queue.push({r.lossDb, *next});
        }
    }
    // The queue ran out without reaching the target, so the ports are not connected.
    return std::nullopt;
}

} // namespace vtsim
