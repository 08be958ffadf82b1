// What the analyzer library stand-ins (mz_api, nv_api, and the other receiver families') share:
// their one handle table of open units, the open by USB or by address, and the frame of every
// call on a handle (invalid handle, injected status, a silent unit's timeout). Each library maps
// its own status codes in through Codes and keeps its C functions one line each.
#pragma once

#include "SimAnalyzer.h"
#include "SimHandleTable.h"

#include <complex>
#include <functional>
#include <memory>
#include <string>

namespace vtsim {

class SimAnalyzerLibrary
{
public:
    // The library's own status codes.
    struct Codes
    {
        int noError;
        int invalidDevice;
        int deviceNotFound;
        int nullPtr;
        int invalidParameter;
        int timeout;
        int configuration;
        int adcOverflow;
    };
    // The I/Q sample rate of rate code 1 for a unit.
    using BaseRate = std::function<double(const DutUnit&)>;

    SimAnalyzerLibrary(std::string family, Codes codes, SimAnalyzer::Sleep sleep,
                       BaseRate iqBaseRate);

    // Where a unit's LO sits while it sweeps at a centre: the offset (Hz) from the centre. A
    // library that sets one puts the unit's LO out of its input (SimBench::setUnitLo) from each
    // sweep until the next sweep or the close. Set once, before the first open.
    using LoOffset = std::function<double(const DutUnit&, double centreHz)>;
    void setLoOffset(LoOffset offset) { loOffset_ = std::move(offset); }
    // For a library whose unit stays tuned over calls of its own (a started acquisition): the
    // LO out at the unit's present centre, or taken back in (its acquisition stopped).
    void putLoOut(const SimAnalyzer& unit) const;
    void takeLoIn(const SimAnalyzer& unit) const;

    const Codes& codes() const { return codes_; }
    SimAnalyzer::Sleep sleep() const { return sleep_; }

    // Opens the unit an empty address finds on USB, or the networked unit at the address. A
    // positive injected status is returned with the handle; a negative one leaves nothing open.
    int open(const char* function, const std::string& address, int* handle);
    int close(const char* function, int handle);

    // The frame of a call on an open handle: body(unit) runs only when the handle is open and
    // no injected error or silence answers first; its result is the call's status, unless an
    // injected warning replaces a success.
    template <typename Body> int call(int handle, const char* function, Body&& body)
    {
        const std::shared_ptr<SimAnalyzer> unit = units_.find(handle);
        if (!unit)
            return codes_.invalidDevice;
        const int status = unit->enter(function, codes_.timeout, sleep_);
        if (status < 0)
            return status;
        // An injected warning comes after the call's work, as a unit's own warnings do.
        const int result = body(*unit);
        return status != 0 && result == codes_.noError ? status : result;
    }
    // As call, for a function with one pointer to write: a null pointer is refused first.
    template <typename Out, typename Body>
    int output(int handle, const char* function, Out* out, Body&& body)
    {
        if (out == nullptr)
            return units_.find(handle) ? codes_.nullPtr : codes_.invalidDevice;
        return call(handle, function, std::forward<Body>(body));
    }

    // The calls every analyzer library has, with the same arguments in each.
    int firmwareVersion(int handle, const char* function, int* major, int* minor, int* revision);
    // Mode 1: a sweep set-up; mode 3: I/Q streaming.
    int configure(int handle, const char* function, int mode);
    int sweepParameters(int handle, const char* function, double* actualRbw, double* actualVbw,
                        double* start, double* binSize, int* sweepLength);
    int sweep(int handle, const char* function, float* min, float* max, long long* timeStamp);
    // The same into doubles, for the libraries that hand out 64-bit traces; a length of at
    // least 0 must be the sweep's.
    int sweep64(int handle, const char* function, double* min, double* max, int length = -1);
    // iq: count interleaved (I, Q) float pairs.
    int captureIq(int handle, const char* function, float* iq, int count, int triggerCount,
                  long long* timeStamp, int* sampleLoss, int* samplesRemaining);
    int gpsState(int handle, const char* function, int* state);
    int coarseTune(int handle, const char* function, unsigned short* value);
    int memoryCheck(int handle, const char* function, int* passed);

    int openCount() const { return units_.openCount(); }

private:
    std::string family_;
    Codes codes_;
    SimAnalyzer::Sleep sleep_;
    BaseRate iqBaseRate_;
    LoOffset loOffset_;
    SimHandleTable<SimAnalyzer> units_;
};

} // namespace vtsim
