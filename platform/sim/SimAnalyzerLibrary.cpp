/*
 * Implements the calls the analyzer libraries share, on top of one handle table of SimAnalyzer
 * units. open finds the unit through SimAnalyzer::find, gates it with enter and adds it to the
 * table. Every other call goes through the call or output frame, which looks up the handle and
 * runs enter before the body. The body then reads or renders through the SimAnalyzer and maps the
 * outcome onto the library's Codes. When an LO offset is set, each successful sweep puts the
 * unit's LO out on the bench, and close takes it back.
 */
#include "SimAnalyzerLibrary.h"

#include "SimBench.h"
#include "VectorOps.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vtsim {

SimAnalyzerLibrary::SimAnalyzerLibrary(std::string family, Codes codes, SimAnalyzer::Sleep sleep,
                                       BaseRate iqBaseRate)
    : family_(std::move(family)), codes_(codes), sleep_(sleep), iqBaseRate_(std::move(iqBaseRate))
{
}

int SimAnalyzerLibrary::open(const char* function, const std::string& address, int* handle)
{
    // A null handle pointer is refused before anything is looked up. Otherwise the handle reads -1
    // until the open succeeds.
    if (handle == nullptr)
        return codes_.nullPtr;
    *handle = -1;
    const std::optional<DutUnit> found = SimAnalyzer::find(family_, address);
    if (!found) {
        // An injected status on the family still answers an open that finds nothing.
        const int status = SimBench::instance().checkCall(family_, function);
        return status != 0 ? status : codes_.deviceNotFound;
    }
    // The library is asked for the unit's base rate once, at open.
    auto unit = std::make_shared<SimAnalyzer>(*found, iqBaseRate_(*found));
    const int status = unit->enter(function, codes_.timeout, sleep_);
    // Only a negative status stops the open; a positive one is kept and returned below along with
    // the handle.
    if (status < 0)
        return status;
    // When add refuses the unit, the SimAnalyzer built above is simply dropped.
    const int opened = units_.add(unit->id(), unit);
    if (opened < 0)
        return codes_.deviceNotFound; // open on another handle already
    *handle = opened;
    return status;
}

void SimAnalyzerLibrary::putLoOut(const SimAnalyzer& unit) const
{
    if (!loOffset_)
        return;
    const double centre = unit.centreHz();
    // The LO sits at the centre plus the library's offset for this unit: a 1 GHz centre with a 20
    // MHz offset puts it at 1.02 GHz.
    SimBench::instance().setUnitLo(unit.id(), centre + loOffset_(unit.unit(), centre));
}

void SimAnalyzerLibrary::takeLoIn(const SimAnalyzer& unit) const
{
    if (loOffset_)
        SimBench::instance().clearUnitLo(unit.id());
}

int SimAnalyzerLibrary::close(const char* function, int handle)
{
    // Removing first means no later call finds the handle. A call that already holds the shared
    // pointer keeps the unit alive until it returns.
    const std::shared_ptr<SimAnalyzer> unit = units_.remove(handle);
    if (!unit)
        return codes_.invalidDevice;
    // A call still running on the handle sees the close and ends its wait.
    unit->close();
    if (loOffset_)
        SimBench::instance().clearUnitLo(unit->id());
    // The call is still checked against injected faults, but close reports noError whatever status
    // that check gives.
    SimBench::instance().checkCall(unit->id(), function);
    return codes_.noError;
}

int SimAnalyzerLibrary::firmwareVersion(int handle, const char* function, int* major, int* minor,
                                        int* revision)
{
    // minor and revision are refused before the handle is looked up; major is the pointer that
    // output checks.
    if (minor == nullptr || revision == nullptr)
        return codes_.nullPtr;
    return output(handle, function, major, [&](SimAnalyzer& u) {
        int parts[3] = {0, 0, 0};
        // Only a full three-part "a.b.c" text is used: "1.2" reports 0.0.0, while "1.2.3" reports
        // 1.2.3.
        if (std::sscanf(u.unit().firmware.c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]) !=
            3)
            parts[0] = parts[1] = parts[2] = 0;
        *major = parts[0];
        *minor = parts[1];
        *revision = parts[2];
        return codes_.noError;
    });
}

int SimAnalyzerLibrary::configure(int handle, const char* function, int mode)
{
    return call(handle, function, [&](SimAnalyzer& u) {
        // Mode 1 is valid once the RBW gives at least one point, and mode 3 checks the I/Q
        // bandwidth against the sample rate. Every other mode is an invalid parameter.
        if (mode == 1)
            return u.sweepGeometry().points > 0 ? codes_.noError : codes_.configuration;
        if (mode == 3)
            return u.iqSetUpValid() ? codes_.noError : codes_.configuration;
        return codes_.invalidParameter;
    });
}

int SimAnalyzerLibrary::sweepParameters(int handle, const char* function, double* actualRbw,
                                        double* actualVbw, double* start, double* binSize,
                                        int* sweepLength)
{
    if (actualVbw == nullptr || start == nullptr || binSize == nullptr || sweepLength == nullptr)
        return codes_.nullPtr;
    return output(handle, function, actualRbw, [&](SimAnalyzer& u) {
        // Reports the same geometry that sweep renders with, so a caller who sizes its buffers
        // from sweepLength gets what sweep writes, as long as the set-up does not change in
        // between.
        const SimAnalyzer::SweepGeometry g = u.sweepGeometry();
        *actualRbw = g.rbwHz;
        *actualVbw = g.vbwHz;
        *start = g.startHz;
        *binSize = g.binHz;
        *sweepLength = g.points;
        return codes_.noError;
    });
}

int SimAnalyzerLibrary::sweep(int handle, const char* function, float* min, float* max,
                              long long* timeStamp)
{
    if (max == nullptr)
        return codes_.nullPtr;
    return output(handle, function, min, [&](SimAnalyzer& u) {
        bool overflow = false;
        // A unit gone from the bench reports deviceNotFound. The LO is put out only after a sweep
        // that rendered.
        if (!u.sweep(min, max, &overflow))
            return codes_.deviceNotFound;
        putLoOut(u);
        if (timeStamp != nullptr)
            *timeStamp = 0;
        // Overflow replaces noError. Because the result is then no longer noError, an injected
        // warning in call does not replace it.
        return overflow ? codes_.adcOverflow : codes_.noError;
    });
}

int SimAnalyzerLibrary::sweep64(int handle, const char* function, double* min, double* max,
                                int length)
{
    if (max == nullptr)
        return codes_.nullPtr;
    return output(handle, function, min, [&](SimAnalyzer& u) {
        const int points = u.sweepGeometry().points;
        // With the default length of -1, any sweep length is accepted. A length of 0 or more must
        // equal points, and a set-up with no points fails here either way.
        if (points <= 0 || (length >= 0 && length != points))
            return codes_.invalidParameter;
        // The unit's float trace, kept per thread and never shrunk: a run sweeps hundreds of
        // times, and fresh buffers of a million bins cost more to clear than to fill.
        const auto count = static_cast<std::size_t>(points);
        thread_local std::vector<float> lo;
        thread_local std::vector<float> hi;
        if (lo.size() < count) {
            lo.resize(count);
            hi.resize(count);
        }
        bool overflow = false;
        if (!u.sweep(lo.data(), hi.data(), &overflow))
            return codes_.deviceNotFound;
        putLoOut(u);
        // The float traces are widened into the caller's doubles, min from lo and max from hi.
        vtdsp::widen(lo.data(), min, count);
        vtdsp::widen(hi.data(), max, count);
        return overflow ? codes_.adcOverflow : codes_.noError;
    });
}

int SimAnalyzerLibrary::captureIq(int handle, const char* function, float* iq, int count,
                                  int triggerCount, long long* timeStamp, int* sampleLoss,
                                  int* samplesRemaining)
{
    // Negative counts are refused before the handle is looked up, so they answer invalidParameter
    // even on a closed handle.
    if (count < 0 || triggerCount < 0)
        return codes_.invalidParameter;
    return output(handle, function, iq, [&](SimAnalyzer& u) {
        bool overflow = false;
        if (!u.captureIq(reinterpret_cast<std::complex<float>*>(iq), static_cast<size_t>(count),
                         &overflow, sleep_))
            return codes_.deviceNotFound;
        // The time stamp, sample loss and samples remaining are always reported as 0 when their
        // pointers are given.
        if (timeStamp != nullptr)
            *timeStamp = 0;
        if (sampleLoss != nullptr)
            *sampleLoss = 0;
        if (samplesRemaining != nullptr)
            *samplesRemaining = 0;
        return overflow ? codes_.adcOverflow : codes_.noError;
    });
}

int SimAnalyzerLibrary::gpsState(int handle, const char* function, int* state)
{
    return output(handle, function, state, [&](SimAnalyzer& u) {
        *state = u.gpsState();
        return codes_.noError;
    });
}

int SimAnalyzerLibrary::coarseTune(int handle, const char* function, unsigned short* value)
{
    return output(handle, function, value, [&](SimAnalyzer& u) {
        *value = u.coarseTune();
        return codes_.noError;
    });
}

int SimAnalyzerLibrary::memoryCheck(int handle, const char* function, int* passed)
{
    return output(handle, function, passed, [&](SimAnalyzer& u) {
        *passed = u.memoryCheck(sleep_) ? 1 : 0;
        return codes_.noError;
    });
}

} // namespace vtsim
