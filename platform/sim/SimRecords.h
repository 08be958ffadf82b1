// The records a bench is made of: what is present on it and what its sources put out.
#pragma once

#include "Curve.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vtsim {

// One device under test of a family ("KR", "QDX", "ZD", "JDLT", "TWX", "LT", "MZ", "NV", "HW",
// "YLM700", "XKD37", "XKD"), as the family's library or port reports it.
struct DutUnit
{
    std::string family;
    std::string model; // the model an operator plugs in by ("KR80C", "MZ860B Opt. IF Output")
    long long serial = 0;
    int type = 0; // the library's device-type code, 0 where the family has none
    std::string firmware;
    std::string address;      // network address or serial port, for the families reached that way
    std::string port = "dut"; // the bench port its RF connector is cabled to
    // Where its RF connector is cabled while it serves as lab equipment (SimBench::serve);
    // empty: it serves where it stands.
    std::string equipmentPort;
    std::map<std::string, std::string> properties; // family-specific facts for its stand-in
};

// What a DUT (one unit, one input connector) is as a receiver. Levels are at its RF input with
// the input attenuator at 0 dB; the intercepts, compression and overflow are where the mixer
// and converter sit, so each dB of attenuation moves them up by a dB and the noise floor too.
struct ReceiverModel
{
    Curve danlDbmHz = -160.0;       // displayed average noise level, per Hz
    double noiseJitterDb = 0.5;     // standard deviation of a noise bin around the floor
    Curve amplitudeErrorDb = 0.0;   // what a tone reads above its true level
    double referenceLevelDbm = 0.0; // the unit's reference level when the caller names none
    bool hasAttenuator = true;
    // Its attenuation follows the reference level until a caller sets it, as a unit that powers
    // up in automatic attenuation does (SimAnalyzer::automaticAttenuationDb).
    bool attenuationFollowsReference = false;
    bool hasPreselector = false;
    Curve preselectorLossDb = 0.0; // with the preselector in, already corrected by the unit
    double iip2Dbm = 45.0;
    double iip3Dbm = 15.0;
    double compressionDbm = 3.0;     // input 1 dB compression point
    double overflowAboveRefDb = 0.0; // a tone this far above the reference level overflows
    double imageOffsetHz = 0.0;      // a tone at f also shows at f - offset (0: no image)
    double imageRejectionDb = 80.0;
    // Images raised above the rejection, by the frequency of the input tone (an "image" fault).
    struct ImageRaise
    {
        double minHz = 0.0;
        double maxHz = 0.0; // 0: no upper edge
        double db = 0.0;
    };
    std::vector<ImageRaise> imageRaises;
    // Intercepts moved by faults ("iip2", "iip3"), by the frequency of the product they make.
    struct InterceptShift
    {
        double minHz = 0.0;
        double maxHz = 0.0; // 0: no upper edge
        double db = 0.0;
    };
    std::vector<InterceptShift> iip2Shifts;
    std::vector<InterceptShift> iip3Shifts;
    struct Residual
    {
        double frequencyHz = 0.0;
        double levelDbm = -200.0;
    };
    std::vector<Residual> residuals; // lines the unit makes itself, whatever its input
    // Its LO: a line at the tuned frequency on a unit without an image, the level of the LO
    // that leaves its input (SimBench::setUnitLo).
    double loLeakageDbm = -200.0;
    double timebasePpm = 0.0;       // how far its reference oscillator is off
    Curve phaseNoiseDbcHz = -200.0; // its LO's profile over offset, at phaseNoiseAtHz
    double phaseNoiseAtHz = 1e9;    // the profile scales with 20 log10(f / this)
    // The IF passband's droop: in a sweep, a line d from the centre reads this many dB x
    // (d / (span / 2))^2 lower.
    double ifRolloffDb = 0.0;
};

// One lab instrument at a VISA address.
struct LabInstrument
{
    std::string address; // normalised resource name, e.g. "GPIB0::19::INSTR"
    // Command set it speaks: "signalGenerator", "functionGenerator", "powerMeter",
    // "usbPowerSensor", "multimeter", "spectrumAnalyzer", "networkAnalyzer",
    // "phaseNoiseAnalyzer", "microwaveSwitch".
    std::string kind;
    std::string model;
    std::string identity; // reply to "*IDN?" without terminator; empty: the query is unknown
    std::string port;     // the bench port its RF connector is cabled to
    double maxFrequencyHz = 0.0;
    double noiseDb = -1.0; // standard deviation of its readings; below 0: the bench's
    std::map<std::string, std::string> properties;
};

// A serial port of the machine and what is plugged into it.
struct SerialPortEntry
{
    std::string name; // e.g. "COM7"
    std::string description;
    std::string manufacturer;
    int vendorId = 0;
    int productId = 0;
    std::string attached; // "<family>:<serial>" of the unit behind it, empty when nothing
};

// A chamber fixture ("vorta", "sp6t", "ag8769m").
struct Fixture
{
    std::string name;
    bool present = false;
    long long number = 0; // the fixture's own number (the VORTA number)
    std::map<std::string, std::string> properties;
};

// A named fault that makes one target misbehave. The target is a VISA address, a DUT as
// "<family>:<serial>" or a whole family, a bench port, or "VISA" for the resource manager.
//
// A fault may be limited to frequencies (minHz..maxHz, both inclusive), and to calls: the
// target's calls are counted by SimBench::checkCall, and a fault with firstCalls n holds for
// the first n of them, one with afterCalls n from call n + 1 on. A fault with a function
// counts only the calls of that function; "status" with a function is the status the call
// returns (written "status:<function>" in a bench file).
struct Fault
{
    std::string name;
    std::string target;
    double value = 0.0;
    double minHz = 0.0;
    double maxHz = 0.0; // 0: no upper limit
    std::string function;
    long long firstCalls = 0; // 0: every call
    long long afterCalls = 0;
    // A receiver fault may hold only at one setting of the unit: attenuation index 0-6, sweep
    // speed 1 (normal) or 2 (fast), preselector 0 (off) or 1 (on); -1: at any.
    int attenuation = -1;
    int speed = -1;
    int preselector = -1;
};

// The settings of a receiver that faults may be limited to (see Fault).
struct ReceiverState
{
    int attenuationIndex = -1; // -1: automatic
    int speed = 1;
    bool preselector = false;
};

// A cable, pad or adapter between two bench ports; the same both ways.
struct Path
{
    std::string from;
    std::string to;
    Curve lossDb = 0.0;
    double padDb = 0.0;
    double delayPs = 0.0;      // electrical length, one way
    double returnLossDb = 0.0; // match at both ends; 0: a perfect match
    // An unselected switch throw's leak to its common ("to" is the throw's port); its loss is
    // the throw's isolation.
    bool leak = false;
};

// A switch: a common port and its throws, one of which is connected at a time. Fixtures and
// switch DUTs select the throw (0: none; throws count from 1).
struct SwitchElement
{
    std::string name; // the fixture or unit that drives it ("vorta", "TWX:30030003")
    std::string common;
    struct Throw
    {
        std::string port;
        Curve lossDb = 0.0;
        double returnLossDb = 0.0; // its match while selected; 0: a perfect match
        // How far it leaks to the common while not selected; without one it does not leak.
        std::optional<Curve> isolationDb;
    };
    std::vector<Throw> throws;
    // Where the common port leads while no throw is selected (every channel open); no port:
    // nowhere.
    Throw open;
    int selected = 0; // at the start of a bench
};

// A named wiring of the bench: the paths an operator cabled for one test set-up.
struct Setup
{
    std::string name;
    std::vector<Path> paths;
    std::map<std::string, std::string> terminations; // port -> standard ("open", "load", ...)
};

// A DC node: a supply's output as a multimeter reads it.
struct SupplyNode
{
    double voltageV = 0.0;
    double currentA = 0.0;
};

// How a source is modulated. Analog kinds become lines around the carrier; the digital
// kinds ("PSK", "QAM") spread the carrier over the symbol rate, with the given EVM.
struct Modulation
{
    std::string kind;    // "" (none), "AM", "FM", "pulse", "PSK", "QAM"
    double rateHz = 0.0; // AM, FM: the modulating tone; pulse: the repetition rate
    double depth = 0.0;  // AM: index 0..1; FM: peak deviation in Hz; pulse: duty cycle 0..1
    int order = 0;       // PSK, QAM: points of the constellation
    double symbolRateHz = 0.0;
    double evmPercent = 0.0;
    // AM, FM: the modulating tone's second harmonic, relative to the tone (0.01 is 1 %).
    double distortion = 0.0;
    // Pulse: how far below the on level the output stays while the gate is off.
    double pulseOffDb = 300.0;
    // PSK, QAM: spectral regrowth, a shoulder either side of the spread carrier (see Tone).
    double shoulderDbc = -300.0;
};

// A technician's hand at a source's frequency-adjustment screw (ScrewHand): how far it turns
// the output each way, how fast, and how long it stops to read between turns and after a round.
struct ScrewHandPlan
{
    double reachHz = 1200.0;   // each turn goes this far from where the round started
    double rateHzPerS = 100.0; // the pace of the turning
    double pauseS = 2.0;       // reading the readout before each turn
    double restS = 10.0;       // after a round, before the hand starts another
};

// A source that is on: a generator's or a DUT's output at a bench port.
struct Source
{
    std::string id;   // who puts it out: a VISA address or "<family>:<serial>"
    std::string port; // where it enters the bench
    double frequencyHz = 0.0;
    double levelDbm = -200.0;
    Curve phaseNoiseDbcHz = -140.0; // L(f) over the offset from the carrier
    struct Harmonic
    {
        double order = 2.0; // 2, 3, ...; 0.5 for a sub-harmonic
        double dbc = -200.0;
    };
    std::vector<Harmonic> harmonics;
    struct Line
    {
        double offsetHz = 0.0; // from the carrier
        double dbc = -200.0;
    };
    std::vector<Line> spurs;
    std::vector<Line> tones; // further tones of a multitone output, relative to the carrier
    Modulation modulation;
    // A unit with an adjustment screw that a technician turns while its output is watched
    // closely; none: nobody touches it.
    std::optional<ScrewHandPlan> screwHand;
};

// One spectral line seen at a port, after the path from its source.
struct Tone
{
    double frequencyHz = 0.0;
    double levelDbm = -200.0;
    Curve phaseNoiseDbcHz = -200.0; // the skirt around this line, over offset
    std::string sourceId;
    double spreadHz = 0.0; // a digitally modulated carrier: its power spread over this width
    // Analog modulation (AM, FM, pulse), which a time-domain renderer draws from the carrier
    // itself: on the carrier its modulation and how far the modulation moved the carrier's line
    // from the unmodulated level (dB); the lines the modulation adds are marked as such.
    Modulation modulation;
    double modulationShareDb = 0.0;
    bool modulationLine = false;
    // A spread carrier's regrowth: flat over one spread width either side of it, each shoulder
    // holding this much of the carrier's power.
    double shoulderDbc = -300.0;
};

// Everything a bench file says.
struct BenchConfig
{
    unsigned long long seed = 1;
    double measurementNoiseDb = 0.02; // standard deviation of a reading's noise
    double defaultNoiseFloorDbmHz = -174.0;
    std::vector<DutUnit> duts;
    std::vector<LabInstrument> instruments;
    std::vector<SerialPortEntry> serialPorts;
    std::vector<Fixture> fixtures;
    std::vector<Path> paths; // cabled whatever the set-up (fixed lines of the bench)
    std::vector<Setup> setups;
    std::string setup; // the set-up wired at the start, empty for none
    std::vector<SwitchElement> switches;
    std::map<std::string, Curve> noiseFloorsDbmHz; // by port
    // Receiver models by "<family>:<serial>" or "<family>:<serial>.<connector>".
    std::map<std::string, ReceiverModel> receivers;
    std::vector<Source> sources; // always on (units with no control library)
    std::map<std::string, SupplyNode> supplies;
    std::vector<Fault> faults;
};

} // namespace vtsim
