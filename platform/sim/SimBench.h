// The simulated bench: the one physical model of the lab that every stand-in renders from.
// What is present (units, instruments, fixtures), how it is wired (named set-ups, paths, switch
// throws; no default path), what the sources put out, what each DUT is as a receiver, the
// state units keep across connections, DC supply nodes, S-parameters, and the faults. One
// instance per process, never destroyed; every call is safe from any thread (one lock, copies
// out; the renderers run outside the lock on copies). Noise is counter-based per measurer and
// quantity (see CounterNoise), so a reading never depends on who else read.
//
// It starts as the bench file that VT_SIM_BENCH names, else the built-in bench (BenchFile.md
// describes the file). Faults by name, each on a target (a VISA address, "<family>:<serial>" or
// a whole family, a port, "VISA"), optionally limited to a frequency range or to calls:
//   "missing"        the unit, instrument or fixture is not there
//   "refuse"         it refuses to be opened (on "VISA": the resource manager does not open)
//   "silent"         it takes commands but never answers: reads time out
//   "badSerial", "wrongModel"   a TWX switch identifies with a wrong serial or model
//   (SimSerialPorts) "refuseAdjust"   an HW unit refuses a timebase correction "offline"        it
//   takes no commands either: writes fail "garble"         its replies are noise that does not
//   parse "gainError"      (dB) a source puts out, or a meter or receiver reads, this much too high
//   "timebaseError"  (ppm) a source's frequencies, or a receiver's readings, are this far off
//   "danl"           (dB) a receiver's noise floor is this much higher
//   "loLeakage"      (dB) a unit's LO comes out of its input this much stronger (setUnitLo)
//   "phaseNoise"     (dB) a receiver's LO phase noise is this much higher (with a range: in
//                    the captures centred inside it)
//   "ifRolloff"      (dB) a receiver's sweep reads a line d from its centre this x (d/(span/2))^2
//                    lower
//   "image"          (dB) a receiver's image of an input is this much stronger (a range: of the
//                    inputs in it)
//   "iip2", "iip3"   (dB) a receiver's second-, third-order input intercept is this much higher
//                    (negative: lower; a range: for the products in it)
//   "shortTransfer"  (bytes) a USB transfer ends this much short
//   "stall", "badSerial", "stuckBits", "shortFlashRead", "blankCal", "dacHistoryFull",
//   "iqImbalance", "dcOffset", "harmonic", "spur", "regrowth"   the XKD generators' (see
//                    SimXkdGenerator, UsbDevice)
//   "disconnected"   (on a port) nothing reaches it; (on a unit) its input shows nothing. A
//                    unit's sweeps and captures count as its calls "sweep" and "capture", so
//                    afterCalls drops the cable mid-run
//   (a "danl" fault with a range raises the floor only inside it, bin by bin)
//   "extraLoss"      (dB, on a port) every way through the port loses this much more
//   "status"         (with a function) the status that call returns; see checkCall
//   "gpsNoLock"      an analyzer's GPS never gets a fix
//   "ddrFail"        an analyzer's memory check fails
//   "calFail"        a power meter's or sensor's zeroing and calibration fails
//   "notANumber", "overRange"   a VISA instrument answers every query "NAN" or "+9.91E+37"
//   "shortReply"     (values) a network analyzer's data reply holds only this many values
//   "maxFrequencyHz" (Hz) a network analyzer's stimulus reaches only this high
//   "extraLoss"      (dB, on a port) every way through the port loses this much more
//   "isolationDb"    (dB, on a switch throw's port) the throw leaks this far down to the common
//   "sweepStall"     (points) a YLM700's background sweep stops counting after this many
//   "amDistortion", "fmDistortion" (percent), "pulseLeakage" (dB below on), "pskLevelError" (dB)
//                    an XKD37 unit's modulating-tone harmonic, pulse off level, PSK level
#pragma once

#include "BasebandRenderer.h"
#include "FaultTable.h"
#include "NetworkModel.h"
#include "RfModel.h"
#include "ScrewHand.h"
#include "SimRecords.h"
#include "SimXkdGenerator.h"
#include "StateStore.h"
#include "SweptTraceRenderer.h"
#include "VnaModel.h"
#include "Wiring.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vtsim {

class SimBench
{
public:
    static SimBench& instance();

    SimBench(const SimBench&) = delete;
    SimBench& operator=(const SimBench&) = delete;

    // Replaces the bench with one read from a JSON text (or file); wiring, sources, state,
    // the command log and the noise counters start afresh. On failure the bench stays as it was.
    bool load(const std::string& jsonText, std::string* error = nullptr);
    bool loadFile(const std::string& path, std::string* error = nullptr);
    // Back to the default bench (VT_SIM_BENCH or built in), afresh as after load.
    void reset();
    // Why the VT_SIM_BENCH file could not be used; empty when it was, or none was named.
    std::string defaultBenchError() const;

    // What is present (units, instruments and fixtures with a "missing" fault are not).
    std::vector<DutUnit> dutUnits(const std::string& family) const;
    std::optional<DutUnit> dutUnit(const std::string& unitId) const;
    // The DUT position: the operator plugs the unit of a model (DutUnit::model) in from the
    // rack, and it becomes the first unit of its family that dutUnits lists, so a library that
    // opens "the first unit" opens it. The family's other units stay on the bench (a unit
    // already open stays open). False when the bench holds no unit of that model. Until a
    // family's unit is plugged, its first unit in the bench file is in the position.
    bool plugIn(const std::string& model);
    std::optional<DutUnit> pluggedUnit(const std::string& family) const;
    // The operator takes the unit of a model from the rack to serve another unit's session as
    // lab equipment: it is cabled at its equipmentPort (a unit without one stays where it is) and
    // becomes the first unit of its family that dutUnits lists, ahead of the DUT position, so
    // the library that opens "the first unit" opens it. False when the bench holds no unit of
    // that model. Until the next load or reset.
    bool serve(const std::string& model);
    std::optional<LabInstrument> instrument(const std::string& resource) const;
    std::vector<LabInstrument> instruments() const;
    std::vector<SerialPortEntry> serialPorts() const;
    std::optional<Fixture> fixture(const std::string& name) const;
    // A top-level member of the bench file, for stand-ins with sections of their own.
    std::optional<nlohmann::json> section(const std::string& key) const;

    // Faults. A fault with a range holds only for a frequency inside it (NaN: none).
    std::optional<double> fault(const std::string& name, const std::string& target,
                                double frequencyHz = NAN) const;
    bool hasFault(const std::string& name, const std::string& target,
                  double frequencyHz = NAN) const;
    void setFault(const std::string& name, const std::string& target, double value = 0.0);
    void setFault(const Fault& fault);
    // Removes what setFault made from the same name ("status:<function>": that function's
    // status fault only; "status": every status fault on the target).
    void clearFault(const std::string& name, const std::string& target);
    void clearFaults();
    // Every C stand-in calls this first in each library function: it counts the call (for the
    // count-limited faults) and returns the status a "status" fault injects for it, else 0.
    int checkCall(const std::string& target, const std::string& function);

    // Wiring. useSetup replaces the set-up paths and those connected by hand; the bench's
    // fixed lines, the switches and the sources stay. instrumentFor: role port -> the resource of
    // the instrument the station has in that role; the set-up's cables to that role's port go to
    // the port that instrument stands on. A resource "@<family>": the cables from and into that
    // role's port go to the port of that family's first unit (the DUT box "dut" of the unit
    // under test: every family of the built-in bench stands on a port of its own).
    bool useSetup(const std::string& name,
                  const std::map<std::string, std::string>& instrumentFor = {});
    std::string activeSetup() const;
    std::vector<std::string> setupNames() const;
    void connect(const std::string& from, const std::string& to, double lossDb,
                 double delayPs = 0.0);
    void connect(const Path& path);
    void disconnect(const std::string& from, const std::string& to = {});
    bool selectThrow(const std::string& switchName, int throwNumber);
    std::optional<int> selectedThrow(const std::string& switchName) const;
    void terminate(const std::string& port, const std::string& standard);
    // Loss of the way between two ports at a frequency; none when nothing connects them.
    std::optional<double> pathLossDb(const std::string& from, const std::string& to,
                                     double frequencyHz = 1e9) const;

    // Sources and what reaches a port. A source with a screwHand is turned by that hand while
    // its unit is the one last plugged into the DUT position and an analyzer sweeps a span of at
    // most kCloseLookSpanHz around its carrier (ScrewHand); source() gives where it is now.
    void setSource(const Source& source);
    void removeSource(const std::string& id);
    std::optional<Source> source(const std::string& id) const;
    std::vector<Source> sources() const;
    std::vector<Tone> tonesAt(const std::string& port) const;
    double noiseFloorDbmHz(const std::string& port, double frequencyHz = 1e9) const;
    double powerAt(const std::string& port, double centreHz, double bandwidthHz) const;

    // Noise. A reading of a true value (in dB units) by a measurer: its seeded noise (the
    // instrument's "noiseDb", else the bench's) plus its "gainError" at the frequency.
    double reading(double trueValueDb, const std::string& measurerId, double frequencyHz = NAN,
                   const std::string& quantity = "level");
    // The next normal value of sigma for a measurer's quantity.
    double gaussian(const std::string& measurerId, const std::string& quantity, double sigma);
    // A fresh key for one sweep or capture of a measurer (see CounterNoise).
    std::uint64_t nextNoiseKey(const std::string& measurerId, const std::string& quantity);

    // Receivers. A unit's connector "" is its main input; its bench port is
    // portName(unit.port, connector).
    ReceiverModel receiver(const std::string& unitId, const std::string& connector = {}) const;
    std::optional<std::string> unitPort(const std::string& unitId,
                                        const std::string& connector = {}) const;
    // How far a unit's or instrument's timebase is off now: its model, its "timebaseError"
    // fault, less the correction written into the state store (kTimebaseCorrection).
    double timebaseErrorPpm(const std::string& id) const;
    // A unit's own LO coming out of its RF input: the source "<unit>.lo" at the unit's port, at
    // the frequency given, its level the unit's loLeakageDbm plus a "loLeakage" fault (dB, by
    // the LO's frequency). It stays until the next call or clearUnitLo. Nothing for a unit not
    // on the bench.
    void setUnitLo(const std::string& unitId, double frequencyHz);
    void clearUnitLo(const std::string& unitId);
    static std::string loSourceId(const std::string& unitId) { return unitId + ".lo"; }
    // The IF output of a unit with the "ifOutput" property: once set to an input frequency f
    // (kept in the state store as kIfOutputHz), its connector "if" carries what reaches its main
    // input at f and at the image f - 3 GHz, both converted to 1.5 GHz: gained by the unit's
    // "ifOutputGainDb" (0), the image a further "ifImageRejectionDb" (60) down. Faults on
    // "<unit>.if", by f: "gainError" (dB, both lines), "image" (dB, the image line). A unit
    // that is "disconnected" puts out nothing. The lines come from the source ifOutputSourceId.
    void setUnitIfOutput(const std::string& unitId, double frequencyHz);
    static std::string ifOutputSourceId(const std::string& unitId) { return unitId + ".ifOutput"; }
    static constexpr const char* kIfOutputHz = "ifOutputHz";
    static constexpr double kCloseLookSpanHz = 100e3;
    // The built-in generator of a unit (the QDX7800): the source vsgSourceId at the unit's port,
    // a tone at the frequency and level given with the generator's LO feedthrough 23.4375 MHz
    // above it (the unit's "vsgFeedthroughDbc", -50) and its image 46.875 MHz above (the unit's
    // "vsgImageDbc", -45). Faults on "<unit>.vsg", by the tone's frequency: "gainError" (dB, the
    // lines read higher), "dcOffset" (dB, the feedthrough), "iqImbalance" (dB, the image). It
    // stays until the next call or clearUnitVsg; nothing for a unit not on the bench.
    void setUnitVsg(const std::string& unitId, double frequencyHz, double levelDbm);
    void clearUnitVsg(const std::string& unitId);
    static std::string vsgSourceId(const std::string& unitId) { return unitId + ".vsg"; }
    // The two renderers, for what a unit's connector sees now (never the unit's own sources). False
    // when the unit is not on the bench (out untouched); else out is filled and overflow says
    // whether it overflowed.
    bool renderSweep(const std::string& unitId, const std::string& connector,
                     const SweepSettings& settings, double* out, bool* overflow = nullptr);
    bool renderBaseband(const std::string& unitId, const std::string& connector,
                        const BasebandSettings& settings, std::complex<float>* out, size_t count,
                        bool* overflow = nullptr);

    // What units and instruments keep across close, reopen and new sessions.
    StateStore& state() { return m_state; }
    static constexpr const char* kTimebaseCorrection = "timebaseCorrectionPpm";
    // A multimeter's state text: "tune" puts its leads on the tune port of the supply node its
    // "probe" names (the node "<probe>.tune"); unset or "supply", on the supply port.
    static constexpr const char* kMultimeterProbe = "multimeterProbe";

    // DC supply nodes ("ZD:60021"), written by the supply's stand-in, read by the multimeter.
    void setSupply(const std::string& node, const SupplyNode& value);
    std::optional<SupplyNode> supply(const std::string& node) const;
    // The DC node whose port the wiring joins to a port ("ZD:60021" at "<unit port>.supply",
    // "ZD:60021.tune" at "<unit port>.tune"): what a meter's leads on that port read. None when
    // no node's port reaches it.
    std::optional<std::string> supplyNodeReaching(const std::string& port) const;

    // S-parameters of what connects two ports (none when nothing does), and the reflection a
    // port sees: its own termination, else a terminated port it is cabled to, else an open.
    std::optional<SParameters> sParameters(const std::string& from, const std::string& to,
                                           double frequencyHz) const;
    // A receiver's input (the unit at a cabled end, see receiverInputMatchLocked) reflects its
    // match: its "inputReturnLossDb" (kInputReturnLossDb), less by a "returnLoss" fault (dB,
    // negative for a worse match, by frequency).
    std::complex<double> reflection(const std::string& port, double frequencyHz) const;
    static constexpr double kInputReturnLossDb = 20.0;

    // The simulated XKD generators the USB stand-in reaches: one per "XKD" unit present, made
    // at first use and kept across opens until reset or load; null for no such unit.
    std::shared_ptr<SimXkdGenerator> xkdGenerator(long long serial);
    std::optional<SimXkdSnapshot> xkdUnit(long long serial) const;

    // The operator's calibration of the lab network analyzer at an address: a new cal set at its
    // current stimulus, made active (see VnaCalSets). False when no such analyzer is there.
    bool calibrateVna(const std::string& address);

    // The network analyzer of a YLM700 unit ("YLM700:<serial>"): the bench file's "vnaModels"
    // entry over the built-in model, with the unit's faults ("temperature", "directivityError",
    // "isolationLeak", "traceJitter", "gainError", "factoryCalMissing", "factoryCalCorrupt",
    // "spur": dBc, a line of its generator VnaModel::kSpurOffsetHz above the tones in its band);
    // none when the unit is not on the bench.
    std::optional<VnaModel> vnaModel(const std::string& unitId) const;
    // What is connected to its ports (VnaModel::parseConnection; "load,load" until set). False,
    // with the connection unchanged, for a text that names no connection.
    bool setVnaConnection(const std::string& unitId, const std::string& text);
    std::string vnaConnection(const std::string& unitId) const;

    // What was sent to each address, in order, for tests and diagnostics.
    void recordCommand(const std::string& address, const std::string& text);
    std::vector<std::string> commands(const std::string& address) const;
    void clearCommands();

private:
    SimBench();

    void applyLocked(BenchConfig config, std::shared_ptr<const nlohmann::json> document);
    RfModel::Context contextLocked() const;
    double timebaseLocked(const std::string& id) const;
    // tunedHz: where the unit is tuned, for faults limited to a frequency range (NaN: none hold).
    ReceiverModel receiverLocked(const std::string& unitId, const std::string& connector,
                                 double tunedHz = NAN) const;
    const DutUnit* unitLocked(const std::string& unitId) const;
    // What the network analyzers' ports see once a set-up is cabled (see useSetup).
    void cableVnaPortsLocked();
    // The reflection of the receiver whose input is at the port: the unit last plugged into the
    // DUT position when it stands there; none when no unit was plugged there or it is no
    // receiver.
    std::optional<std::complex<double>> receiverInputMatchLocked(const std::string& port,
                                                                 double frequencyHz) const;
    // The IF output lines of every unit that has one set (setUnitIfOutput).
    std::vector<Source> ifOutputSourcesLocked(const RfModel::Context& context) const;
    // A sweep is a look at the sources in its span: a close one lets their hands turn.
    void turnHandsLocked(const SweepSettings& settings);
    std::uint64_t nextKeyLocked(const std::string& measurerId, const std::string& quantity);
    // Everything a renderer needs, copied under the lock.
    struct RenderJob
    {
        ReceiverModel receiver;
        std::vector<Tone> tones;
        double timebasePpm = 0.0;
        std::uint64_t noiseKey = 0;
        std::vector<SweptTraceRenderer::FloorRaise> floorRaises;
    };
    std::optional<RenderJob> renderJob(const std::string& unitId, const std::string& connector,
                                       const char* quantity, const ReceiverState& state,
                                       double tunedHz = NAN);

    mutable std::mutex m_mutex;
    BenchConfig m_config;
    // The bench file as read; never changed, so benches read from the same text share it.
    std::shared_ptr<const nlohmann::json> m_document;
    std::string m_defaultError;
    FaultTable m_faults;
    Wiring m_wiring;
    RfModel m_rf;
    StateStore m_state;
    std::map<std::string, SupplyNode> m_supplies;
    std::map<std::string, std::uint64_t> m_draws; // next draw index per measurer and quantity
    std::vector<std::pair<std::string, std::string>> m_commands;
    std::map<long long, std::shared_ptr<SimXkdGenerator>> m_xkdUnits;
    std::map<std::string, std::string> m_plugged; // family -> unit id in the DUT position
    std::string m_lastPlugged;                    // the unit plugged in last
    std::map<std::string, std::string> m_serving; // family -> unit id serving as equipment
    std::map<std::string, ScrewHand> m_hands;     // source id -> the hand at its screw
};

// "<family>:<serial>", the id of a DUT unit as a fault target, source id and state owner.
std::string dutId(const std::string& family, long long serial);

} // namespace vtsim
