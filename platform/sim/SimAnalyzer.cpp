/*
 * Models one open analyzer unit for its library. Setters store the sweep and I/Q set-ups in a
 * mutex-guarded Settings, and settings() hands out a copy, with automatic attenuation worked out
 * from the reference level at that moment. sweep and captureIq turn that copy into the bench's
 * SweepSettings or BasebandSettings and let SimBench render the data. sweepGeometry derives the
 * bin size and point count used by the sweep and reported by the library. enter gates every
 * library call through the bench's injected faults, and wait, abort and close let another thread
 * end a wait in progress. Timebase words and the GPS update flag live in the bench's StateStore
 * under the unit id, not in this object.
 */
#include "SimAnalyzer.h"

#include "SimBench.h"
#include "VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vtsim {

namespace {

constexpr const char* kCoarseTune = "coarseTune";
constexpr const char* kFlashCoarseTune = "flashCoarseTune";
constexpr const char* kGpsTimebaseUpdate = "gpsTimebaseUpdate";
constexpr const char* kDefaultGpsStates = "0,0,1,1,2";
constexpr double kSilentTimeoutMs = 500.0; // a silent unit's call gives up within a second
constexpr double kMemoryCheckMs = 2000.0;
constexpr double kWaitSliceMs = 10.0;

// Maps the library's detector code to the renderer's: 0 gives average, 1 gives peak, and any other
// value, negative ones included, gives sample.
SweepSettings::Detector detectorOf(int code)
{
    switch (code) {
    case 0:
        return SweepSettings::Detector::Average;
    case 1:
        return SweepSettings::Detector::Peak;
    default:
        return SweepSettings::Detector::Sample;
    }
}

} // namespace

// Walks the family's present units in the bench's order (serving unit, then plugged unit, then the
// rest) and returns a copy of the first whose address equals the text. An empty address therefore
// picks the first unit that has none.
std::optional<DutUnit> SimAnalyzer::find(const std::string& family, const std::string& address)
{
    for (const DutUnit& u : SimBench::instance().dutUnits(family)) {
        if (u.address == address)
            return u;
    }
    return std::nullopt;
}

// id_ is built from unit_ after the move, which the member order unit_ then id_ makes valid.
// Automatic attenuation starts out as the bench's receiver for this id says.
SimAnalyzer::SimAnalyzer(DutUnit unit, double iqBaseRateHz)
    : unit_(std::move(unit)), id_(dutId(unit_.family, unit_.serial)), iqBaseRateHz_(iqBaseRateHz)
{
    settings_.automaticAttenuation = SimBench::instance().receiver(id_).attenuationFollowsReference;
}

int SimAnalyzer::enter(const char* function, int timeoutStatus, Sleep sleep)
{
    SimBench& bench = SimBench::instance();
    // A nonzero injected status, warning or error, is returned as it is and skips the silent
    // check.
    const int status = bench.checkCall(id_, function);
    if (status != 0)
        return status;
    // A silent unit always answers timeoutStatus, whether the wait ran its full 500 ms or an
    // abort, close or cancel cut it short.
    if (bench.hasFault("silent", id_)) {
        wait(kSilentTimeoutMs, sleep);
        return timeoutStatus;
    }
    return 0;
}

bool SimAnalyzer::wait(double ms, Sleep sleep)
{
    // The abort count is taken at the start, so only an abort made during this wait ends it; an
    // earlier abort is already counted in start.
    const unsigned start = aborts_.load();
    // For 25 ms the slices are 10, 10 and 5 ms. A zero or negative ms runs no slice and reaches
    // only the final check.
    for (double left = ms; left > 0.0; left -= kWaitSliceMs) {
        if (aborts_.load() != start || closed_ || !sleep(std::min(left, kWaitSliceMs)))
            return false;
    }
    return aborts_.load() == start && !closed_;
}

void SimAnalyzer::abort()
{
    ++aborts_;
}

void SimAnalyzer::close()
{
    closed_ = true;
}

SimAnalyzer::Settings SimAnalyzer::settings() const
{
    // Copying under the lock gives callers a consistent set-up they can use without holding the
    // mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    Settings s = settings_;
    // Worked out on each read, so a later setReferenceLevel moves the automatic attenuation
    // without touching the stored attenuationDb.
    if (s.automaticAttenuation)
        s.attenuationDb = automaticAttenuationDb(s.referenceDbm);
    return s;
}

void SimAnalyzer::setCentreSpan(double centreHz, double spanHz)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.centreHz = centreHz;
    // A negative span is held as 0, which sweepGeometry turns into a sweep of one point.
    settings_.spanHz = std::max(spanHz, 0.0);
}

void SimAnalyzer::setCoupling(double rbwHz, double vbwHz)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.rbwHz = rbwHz;
    settings_.vbwHz = vbwHz;
}

void SimAnalyzer::setReferenceLevel(double dbm)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.referenceDbm = dbm;
}

void SimAnalyzer::setDetector(int code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.detector = code;
}

void SimAnalyzer::setAttenuator(int index, double stepDb, int lastIndex)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A negative index hands the attenuator back to the unit: it follows the reference level.
    const bool automatic = index < 0;
    // Above lastIndex the attenuator is neither stepped nor automatic: 0 dB with index -1. Index 3
    // in 5 dB steps gives 15 dB.
    const bool stepped = !automatic && index <= lastIndex;
    settings_.attenuationDb = stepped ? stepDb * index : 0.0;
    settings_.automaticAttenuation = automatic;
    settings_.state.attenuationIndex = stepped ? index : -1;
}

void SimAnalyzer::setAttenuationDb(double db)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Written as !(db >= 0) so that NaN, as well as a negative value, selects automatic.
    const bool automatic = !(db >= 0.0);
    settings_.automaticAttenuation = automatic;
    settings_.attenuationDb = automatic ? 0.0 : db;
    // The index is counted in 5 dB steps whatever step the library uses: 12 dB rounds to index 2.
    settings_.state.attenuationIndex = automatic ? -1 : static_cast<int>(std::lround(db / 5.0));
}

double SimAnalyzer::automaticAttenuationDb(double referenceDbm)
{
    constexpr double kMixerReferenceDbm = -10.0;
    // Tries each step in order. For +10 dBm, 10 > -10 and 0 > -10, but -10 <= -10, so the result
    // is 20 dB. Anything above +20 dBm falls through to 30 dB.
    for (const double db : {0.0, 10.0, 20.0})
        if (referenceDbm - db <= kMixerReferenceDbm)
            return db;
    return 30.0;
}

void SimAnalyzer::setPreselector(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.state.preselector = on;
}

double SimAnalyzer::centreHz() const
{
    return settings().centreHz;
}

void SimAnalyzer::setSweepSpeed(int speed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.state.speed = speed;
}

SimAnalyzer::SweepGeometry SimAnalyzer::sweepGeometry() const
{
    const Settings s = settings();
    SweepGeometry g;
    g.rbwHz = s.rbwHz;
    g.vbwHz = s.vbwHz;
    g.startHz = s.centreHz - s.spanHz / 2.0;
    // An RBW of 0, a negative RBW or NaN leaves binHz and points at 0, which sweep and the
    // library's configure both treat as no valid set-up.
    if (!(s.rbwHz > 0.0))
        return g;
    g.binHz = s.rbwHz / kBinsPerRbw;
    // The 1e-9 keeps a span that is an exact multiple of the bin from losing a point to rounding.
    // The default 20 MHz span at 10 kHz RBW gives bins of 2441.40625 Hz and 8193 points.
    auto pointsOf = [&](double bin) { return std::floor(s.spanHz / bin + 1e-9) + 1.0; };
    // Each doubling roughly halves the point count, so points never exceeds kMaxSweepPoints when
    // the loop ends.
    while (pointsOf(g.binHz) > kMaxSweepPoints)
        g.binHz *= 2.0;
    g.points = static_cast<int>(pointsOf(g.binHz));
    return g;
}

bool SimAnalyzer::sweep(float* min, float* max, bool* overflow)
{
    const Settings s = settings();
    const SweepGeometry g = sweepGeometry();
    if (g.points <= 0)
        return false;
    SweepSettings sweep;
    sweep.startHz = g.startHz;
    sweep.binHz = g.binHz;
    sweep.points = static_cast<size_t>(g.points);
    sweep.rbwHz = g.rbwHz;
    sweep.detector = detectorOf(s.detector);
    sweep.receiver.referenceLevelDbm = s.referenceDbm;
    sweep.receiver.attenuationDb = s.attenuationDb;
    sweep.receiver.preselector = s.state.preselector;
    sweep.receiver.state = s.state;
    // Kept per thread and never shrunk: a run sweeps hundreds of times, narrow sweeps between
    // wide ones, and a regrown buffer would be cleared again.
    thread_local std::vector<double> levels;
    if (levels.size() < sweep.points)
        levels.resize(sweep.points);
    bool over = false;
    // The renderer fills levels in doubles. A false here means the unit has left the bench, and
    // min and max are left untouched.
    if (!SimBench::instance().renderSweep(id_, {}, sweep, levels.data(), &over))
        return false;
    // The unit keeps one trace per sweep: its minimum and maximum hold the same detected bins.
    vtdsp::narrow(levels.data(), max, sweep.points);
    std::copy(max, max + sweep.points, min);
    if (overflow != nullptr)
        *overflow = over;
    return true;
}

void SimAnalyzer::setIqCentre(double centreHz)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.iqCentreHz = centreHz;
}

bool SimAnalyzer::setIqRateCode(int code)
{
    if (code < 1)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.iqRateCode = code;
    return true;
}

double SimAnalyzer::iqSampleRateHz() const
{
    // The rate code is at least 1, because Settings starts at 1 and setIqRateCode refuses lower
    // codes, so the division is always defined.
    return iqBaseRateHz_ / settings().iqRateCode;
}

void SimAnalyzer::setIqBandwidth(double hz)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.iqBandwidthHz = hz;
}

bool SimAnalyzer::iqSetUpValid() const
{
    const Settings s = settings();
    // With a 100 MHz base rate and rate code 4, the bandwidth must lie above 0 and at or below 25
    // MHz.
    return s.iqBandwidthHz > 0.0 && s.iqBandwidthHz <= iqBaseRateHz_ / s.iqRateCode;
}

bool SimAnalyzer::captureIq(std::complex<float>* out, std::size_t count, bool* overflow,
                            Sleep sleep)
{
    const Settings s = settings();
    BasebandSettings baseband;
    baseband.centreHz = s.iqCentreHz;
    baseband.sampleRateHz = iqBaseRateHz_ / s.iqRateCode;
    // The capture sees the same receiver as a sweep: reference level, attenuation after the
    // automatic choice, and preselector.
    baseband.receiver.referenceLevelDbm = s.referenceDbm;
    baseband.receiver.attenuationDb = s.attenuationDb;
    baseband.receiver.preselector = s.state.preselector;
    baseband.receiver.state = s.state;
    baseband.sleep = sleep;
    return SimBench::instance().renderBaseband(id_, {}, baseband, out, count, overflow);
}

std::uint16_t SimAnalyzer::coarseTune() const
{
    // A word that was never set reads as the nominal 32768.
    const double v = SimBench::instance().state().number(id_, kCoarseTune, kNominalCoarseTune);
    return static_cast<std::uint16_t>(v);
}

void SimAnalyzer::setCoarseTune(std::uint16_t value)
{
    StateStore& state = SimBench::instance().state();
    state.setNumber(id_, kCoarseTune, value);
    // The correction is kept in ppm. A word of 32776 is 8 steps above nominal and stores 8 x
    // 1.25e-4 = 0.001 ppm; a word below nominal stores a negative value.
    state.setNumber(id_, SimBench::kTimebaseCorrection,
                    (value - kNominalCoarseTune) * kPpmPerCoarseStep);
}

void SimAnalyzer::loadFlashTimebase()
{
    const double stored =
        SimBench::instance().state().number(id_, kFlashCoarseTune, kNominalCoarseTune);
    // Goes through setCoarseTune so that the timebase correction follows the flash word, not just
    // the live word.
    setCoarseTune(static_cast<std::uint16_t>(stored));
}

void SimAnalyzer::writeFlashTimebase(std::uint16_t value)
{
    SimBench::instance().state().setNumber(id_, kFlashCoarseTune, value);
}

int SimAnalyzer::gpsState()
{
    int poll = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The poll count advances on every call, whether or not gpsNoLock is set, so clearing the
        // fault resumes the sequence at the number of polls already made.
        poll = gpsPolls_++;
    }
    if (SimBench::instance().hasFault("gpsNoLock", id_))
        return 0;
    const auto property = unit_.properties.find("gps");
    const std::string text =
        property != unit_.properties.end() ? property->second : std::string(kDefaultGpsStates);
    std::vector<int> states;
    std::size_t from = 0;
    // Using <= also pushes the field after a trailing comma: "1," parses as 1 then 0. A property
    // with no commas gives one state, so states is never empty.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        states.push_back(std::atoi(text.substr(from, comma - from).c_str()));
        from = comma + 1;
    }
    // Poll n takes the nth state, and later polls stay on the last one. With the default, polls 0
    // and 1 give 0, polls 2 and 3 give 1, and poll 4 onward gives 2.
    return states[std::min<std::size_t>(std::size_t(poll), states.size() - 1)];
}

void SimAnalyzer::setGpsTimebaseUpdate(bool on)
{
    SimBench::instance().state().setNumber(id_, kGpsTimebaseUpdate, on ? 1.0 : 0.0);
}

bool SimAnalyzer::gpsTimebaseUpdate(const std::string& unitId)
{
    // Static and keyed by unit id, so the flag can be read without an open handle; a flag never
    // set reads as off.
    return SimBench::instance().state().number(unitId, kGpsTimebaseUpdate, 0.0) != 0.0;
}

bool SimAnalyzer::memoryCheck(Sleep sleep)
{
    // A check cut short by an abort, close or cancel fails before the ddrFail fault is consulted.
    if (!wait(kMemoryCheckMs, sleep))
        return false;
    return !SimBench::instance().hasFault("ddrFail", id_);
}

} // namespace vtsim
