/*
 * Parses one set-up description from JSON and turns a step of it into the bench's Setup. The
 * helpers throw DescriptionError, which read() catches once, so the first fault becomes the error
 * text with its JSON path. benchSetup() builds a graph of "id.port" names. A step's cables form
 * one kind of edge and the crossings of each part, from partEdges, form the other. It runs a
 * cheapest-walk search from every box connector, turning each reached box connector into a Path
 * and each reached termination into a bench termination.
 */
#include "SetupDescription.h"

#include <algorithm>
#include <map>
#include <queue>
#include <set>
#include <stdexcept>

namespace vtsim {

namespace {

using json = nlohmann::json;

struct DescriptionError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Messages read like "/name/boxes/0/id: must be a name of its own", path first.
[[noreturn]] void fail(const std::string& where, const std::string& why)
{
    throw DescriptionError(where + ": " + why);
}

// An absent key gives the fallback; a present key that is not a string fails, null included.
std::string textOf(const json& o, const char* key, const std::string& fallback,
                   const std::string& where)
{
    const auto it = o.find(key);
    if (it == o.end())
        return fallback;
    if (!it->is_string())
        fail(where + "/" + key, "must be a text");
    return it->get<std::string>();
}

double numberOf(const json& o, const char* key, double fallback, const std::string& where)
{
    const auto it = o.find(key);
    if (it == o.end())
        return fallback;
    if (!it->is_number())
        fail(where + "/" + key, "must be a number");
    return it->get<double>();
}

const json& listOf(const json& o, const char* key, const std::string& where)
{
    static const json empty = json::array();
    const auto it = o.find(key);
    if (it == o.end())
        return empty;
    if (!it->is_array())
        fail(where + "/" + key, "must be a list");
    return *it;
}

// A number, or a list of [Hz, dB] points, as in a bench file.
Curve curveOf(const json& o, const char* key, const std::string& where)
{
    const auto it = o.find(key);
    // An absent loss is a flat 0 dB.
    if (it == o.end())
        return 0.0;
    if (it->is_number())
        return it->get<double>();
    std::vector<Curve::Point> points;
    if (it->is_array()) {
        for (const json& p : *it) {
            // The loop stops at the first bad point, and the size check below then fails. For
            // example, [[1e9, 2], [2e9]] keeps one point of two. A non-array value or an empty
            // list leaves no points and fails as well.
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
                !(p[0].get<double>() > 0.0))
                break;
            points.push_back({p[0].get<double>(), p[1].get<double>()});
        }
    }
    if (points.empty() || points.size() != it->size())
        fail(where + "/" + key, "must be a number or a list of [Hz above 0, dB]");
    return Curve(std::move(points));
}

// Ports of each kind of part, and which two of them a signal passes between.
struct PartKind
{
    const char* kind;
    std::vector<std::string> ports;
};

// Built once. A kind missing here makes partPorts empty, which read() refuses.
const std::vector<PartKind>& partKinds()
{
    static const std::vector<PartKind> kinds = {
        {"pad", {"in", "out"}},
        {"dcBlock", {"in", "out"}},
        {"splitter", {"in", "out1", "out2"}},
        {"coupler", {"in", "out", "cpl"}},
        {"termination", {"in"}},
        {"gage", {"in"}},
        {"antenna", {"out"}},
    };
    return kinds;
}

struct Edge
{
    std::string a;
    std::string b;
    double lossDb;
};

std::vector<Edge> partEdges(const SetupPart& p)
{
    const std::string at = p.id + ".";
    if (p.kind == "pad" || p.kind == "dcBlock")
        return {{at + "in", at + "out", p.db}};
    if (p.kind == "splitter")
        return {{at + "in", at + "out1", p.db}, {at + "in", at + "out2", p.db}};
    if (p.kind == "coupler")
        return {{at + "in", at + "out", p.throughDb}, {at + p.couplesTo, at + "cpl", p.db}};
    return {};
}

} // namespace

// Returns a copy of the list from partKinds().
std::vector<std::string> SetupDescription::partPorts(const std::string& kind)
{
    for (const PartKind& k : partKinds()) {
        if (kind == k.kind)
            return k.ports;
    }
    return {};
}

const SetupBox* SetupDescription::box(const std::string& id) const
{
    const auto it =
        std::find_if(boxes.begin(), boxes.end(), [&id](const SetupBox& b) { return b.id == id; });
    return it == boxes.end() ? nullptr : &*it;
}

const SetupPart* SetupDescription::part(const std::string& id) const
{
    const auto it =
        std::find_if(parts.begin(), parts.end(), [&id](const SetupPart& p) { return p.id == id; });
    return it == parts.end() ? nullptr : &*it;
}

bool SetupDescription::read(const std::string& name, const json& item, SetupDescription& out,
                            std::string* error)
{
    const std::string where = "/" + name;
    SetupDescription d;
    d.name = name;
    try {
        if (!item.is_object())
            fail(where, "must be an object");
        d.caption = textOf(item, "caption", {}, where);
        for (const json& s : listOf(item, "steps", where)) {
            if (!s.is_string())
                fail(where + "/steps", "must be a list of texts");
            d.steps.push_back(s.get<std::string>());
        }
        std::set<std::string> ids;
        const json& boxes = listOf(item, "boxes", where);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const std::string w = where + "/boxes/" + std::to_string(i);
            if (!boxes[i].is_object())
                fail(w, "must be an object");
            SetupBox b;
            b.id = textOf(boxes[i], "id", {}, w);
            b.label = textOf(boxes[i], "label", b.id, w);
            // The fallback is the field's default, "instrument".
            b.kind = textOf(boxes[i], "kind", b.kind, w);
            if (b.kind != "instrument" && b.kind != "dut" && b.kind != "switch")
                fail(w + "/kind", "must be \"instrument\", \"dut\" or \"switch\"");
            for (const json& c : listOf(boxes[i], "connectors", w)) {
                if (!c.is_array() || c.size() != 2 || !c[0].is_string() || !c[1].is_string())
                    fail(w + "/connectors", "must be a list of [name, bench port]");
                b.connectors.push_back({c[0].get<std::string>(), c[1].get<std::string>()});
            }
            // Boxes and parts share one id set, so a part cannot reuse a box's id and a link end's
            // owner is never ambiguous.
            if (b.id.empty() || !ids.insert(b.id).second)
                fail(w + "/id", "must be a name of its own");
            d.boxes.push_back(std::move(b));
        }
        const json& parts = listOf(item, "parts", where);
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string w = where + "/parts/" + std::to_string(i);
            if (!parts[i].is_object())
                fail(w, "must be an object");
            SetupPart p;
            p.id = textOf(parts[i], "id", {}, w);
            p.kind = textOf(parts[i], "kind", {}, w);
            if (partPorts(p.kind).empty())
                fail(w + "/kind", "names no kind of part: \"" + p.kind + "\"");
            p.label = textOf(parts[i], "label", {}, w);
            // A splitter defaults to 6 dB for each arm; every other kind defaults to 0 dB.
            p.db = numberOf(parts[i], "db", p.kind == "splitter" ? 6.0 : 0.0, w);
            p.throughDb = numberOf(parts[i], "throughDb", 0.0, w);
            // This is checked for every kind. The default "in" always passes, so only a wrong
            // value given explicitly fails.
            p.couplesTo = textOf(parts[i], "couplesTo", p.couplesTo, w);
            if (p.couplesTo != "in" && p.couplesTo != "out")
                fail(w + "/couplesTo", "must be \"in\" or \"out\"");
            p.standard = textOf(parts[i], "standard", p.standard, w);
            if (p.id.empty() || !ids.insert(p.id).second)
                fail(w + "/id", "must be a name of its own");
            d.parts.push_back(std::move(p));
        }
        const json& links = listOf(item, "links", where);
        for (size_t i = 0; i < links.size(); ++i) {
            const std::string w = where + "/links/" + std::to_string(i);
            if (!links[i].is_object())
                fail(w, "must be an object");
            SetupLink l;
            l.from = textOf(links[i], "from", {}, w);
            l.to = textOf(links[i], "to", {}, w);
            l.lossDb = curveOf(links[i], "lossDb", w);
            l.delayPs = numberOf(links[i], "delayPs", 0.0, w);
            l.label = textOf(links[i], "label", {}, w);
            // The step must be whole and between 0 and stepCount(). With two steps, 1.5 or 3 fail;
            // with no steps listed only 0 and 1 pass.
            const double step = numberOf(links[i], "step", 0.0, w);
            if (step != static_cast<int>(step) || step < 0 || step > d.stepCount())
                fail(w + "/step", "must be a step of the set-up");
            l.step = static_cast<int>(step);
            // Each end is split at its first dot: "sigGen.RF OUT" gives owner "sigGen" and
            // connector "RF OUT". An end with no dot matches only a connector named "".
            for (const std::string* end : {&l.from, &l.to}) {
                const size_t dot = end->find('.');
                const std::string owner = end->substr(0, dot);
                const std::string connector = dot == std::string::npos ? "" : end->substr(dot + 1);
                bool known = false;
                if (const SetupBox* b = d.box(owner)) {
                    known =
                        std::any_of(b->connectors.begin(), b->connectors.end(),
                                    [&](const SetupConnector& c) { return c.name == connector; });
                } else if (const SetupPart* p = d.part(owner)) {
                    const auto ports = partPorts(p->kind);
                    known = std::find(ports.begin(), ports.end(), connector) != ports.end();
                }
                if (!known)
                    fail(w, "names no connector \"" + *end + "\"");
            }
            d.links.push_back(std::move(l));
        }
    } catch (const DescriptionError& e) {
        if (error != nullptr)
            *error = e.what();
        return false;
    }
    // out is written only after every check has passed.
    out = std::move(d);
    return true;
}

std::string SetupDescription::setupName(int step) const
{
    // Step 1 (or below) keeps the plain name; step 3 becomes "<name>#3".
    return step <= 1 ? name : name + "#" + std::to_string(step);
}

Setup SetupDescription::benchSetup(int step) const
{
    Setup setup;
    setup.name = setupName(step);

    // Bench port of every box connector; the ends of a walk through cables and parts.
    std::map<std::string, std::string> benchPort;
    // Keys are "box.connector". If a box lists the same connector name twice, the later port wins.
    for (const SetupBox& b : boxes) {
        for (const SetupConnector& c : b.connectors)
            benchPort[b.id + "." + c.name] = c.port;
    }
    struct Cable
    {
        const SetupLink* link;
        std::string a;
        std::string b;
    };
    std::vector<Cable> cables;
    for (const SetupLink& l : links) {
        // Links of step 0 are cabled in every step.
        if (l.step == 0 || l.step == step)
            cables.push_back({&l, l.from, l.to});
    }
    std::vector<Edge> inside;
    for (const SetupPart& p : parts) {
        const auto edges = partEdges(p);
        inside.insert(inside.end(), edges.begin(), edges.end());
    }

    // From each box connector, the cheapest walk that alternates cables and crossings of a
    // part, so a signal enters a part at one port and leaves it at another but never turns
    // back into the same part (a splitter's two arms do not reach each other).
    for (const auto& [start, startPort] : benchPort) {
        // state: (connector, whether the last step crossed a part)
        using State = std::pair<std::string, bool>;
        std::map<State, double> best;
        std::map<State, std::vector<const SetupLink*>> via;
        using Item = std::pair<double, State>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        // The start counts as having just crossed a part, so the first move out of a box connector
        // must be a cable.
        const State first{start, true};
        best[first] = 0.0;
        queue.push({0.0, first});
        while (!queue.empty()) {
            const auto [loss, state] = queue.top();
            queue.pop();
            // A queue entry that a cheaper walk has since replaced is skipped; every queued state
            // already has an entry in best.
            if (loss > best[state])
                continue;
            const std::string& at = state.first;
            const bool crossed = state.second;
            // Copied, because each neighbour extends its own route from it.
            const std::vector<const SetupLink*> route = via[state];
            // loss is copied by an init-capture, since C++17 lambdas cannot capture structured
            // bindings.
            auto reach = [&, loss = loss](const std::string& next, bool nextCrossed,
                                          double stepLoss, const SetupLink* cable) {
                const State s{next, nextCrossed};
                const double total = loss + stepLoss;
                const auto it = best.find(s);
                // An equal or cheaper known walk is kept, so the first cheapest walk found wins.
                if (it != best.end() && it->second <= total)
                    return;
                best[s] = total;
                via[s] = route;
                if (cable != nullptr)
                    via[s].push_back(cable);
                queue.push({total, s});
            };
            if (crossed) {
                for (const Cable& c : cables) {
                    if (c.a == at)
                        reach(c.b, false, c.link->lossDb.at(1e9), c.link);
                    else if (c.b == at)
                        reach(c.a, false, c.link->lossDb.at(1e9), c.link);
                }
            } else if (benchPort.count(at) == 0) {
                for (const Edge& e : inside) {
                    if (e.a == at)
                        reach(e.b, true, e.lossDb, nullptr);
                    else if (e.b == at)
                        reach(e.a, true, e.lossDb, nullptr);
                }
            }
        }
        for (const auto& [state, loss] : best) {
            // States just past a part crossing sit inside a part and end at no connector; the
            // start itself is no path.
            if (state.second || state.first == start)
                continue;
            const auto end = benchPort.find(state.first);
            if (end != benchPort.end()) {
                // Each pair once, the same both ways; two connectors on one bench port keep
                // their cable, which a role's or the DUT's own port may move.
                if (startPort > end->second || (startPort == end->second && start > state.first))
                    continue;
                Path path;
                path.from = startPort;
                path.to = end->second;
                // The cables' own curves, summed, plus the parts' flat losses.
                const std::vector<const SetupLink*>& cablesOnWay = via[state];
                double cableLossAt1G = 0.0;
                std::vector<Curve::Point> points;
                std::set<double> frequencies;
                for (const SetupLink* l : cablesOnWay) {
                    cableLossAt1G += l->lossDb.at(1e9);
                    path.delayPs += l->delayPs;
                    for (const Curve::Point& p : l->lossDb.points())
                        frequencies.insert(p.frequencyHz);
                }
                // The flat loss of the parts is the total minus the cables at 1 GHz. Cables of 1
                // and 2 dB around a 10 dB pad give a total of 13 and 10 dB for the parts.
                const double partsDb = loss - cableLossAt1G;
                // When no cable on the way lists points, the path's loss is the flat total.
                // Otherwise it is a curve at the union of the cables' frequencies, each point the
                // parts' loss plus every cable at that frequency.
                if (frequencies.empty()) {
                    path.lossDb = loss;
                } else {
                    for (const double f : frequencies) {
                        double sum = partsDb;
                        for (const SetupLink* l : cablesOnWay)
                            sum += l->lossDb.at(f);
                        points.push_back({f, sum});
                    }
                    path.lossDb = Curve(std::move(points));
                }
                setup.paths.push_back(std::move(path));
                continue;
            }
            // A state not at a box connector and not just past a crossing is a part port reached
            // by cable. If that part is a termination, its standard becomes what the start's bench
            // port sees; when several are reached, the last one in map order wins.
            const size_t dot = state.first.find('.');
            const SetupPart* p = part(state.first.substr(0, dot));
            if (p != nullptr && p->kind == "termination")
                setup.terminations[startPort] = p->standard;
        }
    }
    return setup;
}

} // namespace vtsim
