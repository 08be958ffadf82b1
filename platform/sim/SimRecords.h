// The records a bench is made of: what is present on it and what its sources put out.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vtsim {

// One device under test of a family ("KR", "QDX", "ZD", "JDLT", "TWX", "LT", "MZ", "NV", "HW",
// "YLM700", "XKD37", "XKD"), as the family's library or port reports it.
struct DutUnit
{
    std::string family;
    long long serial = 0;
    int type = 0; // the library's device-type code, 0 where the family has none
    std::string firmware;
    std::string address;      // network address or serial port, for the families reached that way
    std::string port = "dut"; // the bench port its RF connector is cabled to
    std::map<std::string, std::string> properties; // family-specific facts for its stand-in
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
    std::map<std::string, std::string> properties;
};

// A serial port of the machine and what is plugged into it.
struct SerialPortEntry
{
    std::string name; // e.g. "ttyUSB0"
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
struct Fault
{
    std::string name;
    std::string target;
    double value = 0.0;
};

// A cable, pad or switch path between two bench ports; the loss is the same both ways.
struct Path
{
    std::string from;
    std::string to;
    double lossDb = 0.0;
    double padDb = 0.0;
};

// A source that is on: a generator's or a DUT's output at a bench port.
struct Source
{
    std::string id;   // who puts it out: a VISA address or "<family>:<serial>"
    std::string port; // where it enters the bench
    double frequencyHz = 0.0;
    double levelDbm = -200.0;
    std::string modulation;          // empty for a continuous wave
    double phaseNoiseDbcHz = -140.0; // far-out phase-noise floor
    double harmonicDbc = -60.0;      // 2nd to 4th harmonics, each this far below the carrier
    double spurDbc = -200.0;         // one spur at spurOffsetHz from the carrier
    double spurOffsetHz = 0.0;
};

// One spectral line seen at a port, after the path from its source.
struct Tone
{
    double frequencyHz = 0.0;
    double levelDbm = -200.0;
    double phaseNoiseDbcHz = -140.0;
    std::string sourceId;
};

// Everything a bench file says.
struct BenchConfig
{
    unsigned long long seed = 1;
    double measurementNoiseDb = 0.02; // standard deviation of a reading's noise
    bool hasDefaultPathLoss = true;   // ports without a listed path reach each other...
    double defaultPathLossDb = 0.5;   // ...with this loss (the operator cabled as asked)
    double defaultNoiseFloorDbmHz = -165.0;
    std::vector<DutUnit> duts;
    std::vector<LabInstrument> instruments;
    std::vector<SerialPortEntry> serialPorts;
    std::vector<Fixture> fixtures;
    std::vector<Path> paths;
    std::map<std::string, double> noiseFloorsDbmHz; // by port
    std::vector<Fault> faults;
};

} // namespace vtsim
