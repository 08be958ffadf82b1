// One test set-up as the operator cables it: the instruments and the device under test as boxes
// with named connectors (each on a bench port), the passive parts between them (pads, splitters,
// couplers, DC blocks, terminations, gages) and the cables. The program draws it on a test's
// page; the bench wires exactly what it shows. A set-up may be cabled in steps (a test that asks
// the operator to re-cable half way): a cable of step n is there only in step n, a cable of no
// step in every step.
#pragma once

#include "SimRecords.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vtsim {

struct SetupConnector
{
    std::string name; // as printed on the unit ("RF OUT")
    std::string port; // the bench port it stands on ("sigGen", "dut.ch0")
};

// An instrument, a chamber switch or the device under test.
struct SetupBox
{
    std::string id;
    std::string label;
    std::string kind = "instrument"; // "instrument", "dut" or "switch"
    std::vector<SetupConnector> connectors;
};

// A passive part. Its ports follow from its kind (SetupDescription::partPorts).
struct SetupPart
{
    std::string id;
    // "pad", "dcBlock", "splitter", "coupler", "termination", "gage", "antenna"
    std::string kind;
    std::string label;             // shown beside the symbol; empty: made from the kind and its dB
    double db = 0.0;               // pad: its loss; splitter: each arm; coupler: the coupling
    double throughDb = 0.0;        // coupler: main-line loss
    std::string couplesTo = "in";  // coupler: the main-line port its "cpl" port samples
    std::string standard = "load"; // termination: "load", "open" or "short"
};

// A cable from one connector ("box.connector" or "part.port") to another, in signal order.
struct SetupLink
{
    std::string from;
    std::string to;
    Curve lossDb = 0.0;
    double delayPs = 0.0;
    std::string label;
    int step = 0; // 0: every step
};

class SetupDescription
{
public:
    // Reads one description; false with where and why in error when it does not parse or names
    // an end that is not there.
    static bool read(const std::string& name, const nlohmann::json& item, SetupDescription& out,
                     std::string* error);

    // The ports a part of that kind has; empty for an unknown kind.
    static std::vector<std::string> partPorts(const std::string& kind);

    // The bench wiring of one step (1..stepCount()): a path for every two bench ports that
    // the cables and parts join (loss and delay summed, through a part only from one of its
    // ports to another), and the terminations the bench ports see. Its name is setupName(step).
    Setup benchSetup(int step) const;
    // The bench's name of a step: the picture name for the first, "<name>#<n>" for the others.
    std::string setupName(int step) const;
    int stepCount() const { return steps.empty() ? 1 : static_cast<int>(steps.size()); }

    // Whether a link end names a box connector or a part port of this description.
    const SetupBox* box(const std::string& id) const;
    const SetupPart* part(const std::string& id) const;

    std::string name;               // the picture name without ":/" and ".png"
    std::string caption;            // one line under the drawing
    std::vector<std::string> steps; // what each step is, when there is more than one
    std::vector<SetupBox> boxes;
    std::vector<SetupPart> parts;
    std::vector<SetupLink> links;
};

} // namespace vtsim
