// Drives the network analyzer's sweeps through its library on the handle of an analyzer the
// YLM700 wrapper opened: configures a two-port or one-port sweep from a stimulus, sweeps
// blocking or in the background with progress, and hands out the raw traces.
//
// It runs on its caller's thread and holds no lock: whoever sweeps holds the wrapper's sweep
// lock. A background sweep writes into the caller's record until finishSweep or abortSweep
// returns; the record must stay alive and untouched until then. Every library status is kept:
// lastStatus() is the first error (else the first warning, else 0) of the latest operation.
#pragma once

#include "vnacal/Stimulus.h"
#include "vnacal/SweepData.h"

#include <cstdint>

namespace vnacal {

class SweepController
{
public:
    SweepController() = default;

    // Takes the first valid handle; later calls keep it. False for a negative handle (an
    // analyzer that is not open).
    bool attach(int handle);
    // False when not attached; otherwise configures the analyzer and keeps the stimulus and
    // which ports sweep. The library's statuses go to lastStatus().
    bool configureTwoPort(const Stimulus& stimulus, bool rfEnabled, bool port1, bool port2,
                          bool hdr1, bool hdr2);
    // Port 0 (port 1) or 1 (port 2) drives; the sweep delivers the waves (data type 1).
    bool configureOnePort(const Stimulus& stimulus, int port);

    // One blocking sweep into a record of the configured points (zeros where nothing came).
    SweepData getSweep();
    // A blocking sweep into traces 0-7 of the record, sized to the configured points first.
    void getOnePortSweep(SweepData& sweep);
    // Starts a background sweep into the record, sized to the configured points first.
    void beginSweep(SweepData& sweep);
    // The same for a one-port configuration: traces 0-7 receive the driving port's waves.
    void beginOnePortSweep(SweepData& sweep);
    // Points done on each port (a port that does not sweep counts as done) and the percentage.
    void sweepStatus(int& done1, int& done2, double& percent);
    void finishSweep();
    void abortSweep();

    int lastStatus() const { return m_lastStatus; }
    bool isAttached() const { return attached; }
    int deviceHandle() const { return handle; }
    const Stimulus& configuredStimulus() const { return stimulus; }

private:
    // Buffers of the record: traces of a port that does not sweep are left out.
    void sweepInto(SweepData& sweep, bool background, bool twoPort);
    // Keeps the first error, else the first warning, of one operation's calls.
    void note(int status);
    void beginOperation() { m_lastStatus = 0; }
    void setPower(const Stimulus& s);

    bool attached = false;
    int32_t handle = -1;
    Stimulus stimulus;
    bool port1Enabled = true;
    bool port2Enabled = false;
    int m_lastStatus = 0;
};

// The calling thread sleeps ms milliseconds (at the station's time scale); a negative value
// returns at once.
void sleepMs(int ms);

} // namespace vnacal
