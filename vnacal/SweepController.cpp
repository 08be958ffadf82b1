/*
 * Configures the analyzer's sweep through the library calls, keeping the stimulus and port choice
 * it set. It then starts or runs sweeps whose buffers are chosen from that stored state. Each
 * public operation resets the kept status and passes every library result to note().
 */
#include "vnacal/SweepController.h"

#include "core/LogCategories.h"

#include "vt_os.h"
#include "ylm_api.h"

#include <QDebug>

namespace vnacal {

// A handle that is already attached is never replaced, and a later call returns true whatever it
// is passed.
bool SweepController::attach(int newHandle)
{
    if (attached)
        return true;
    if (newHandle < 0)
        return false;
    handle = newHandle;
    attached = true;
    return true;
}

// An error replaces 0 or a warning but no earlier error, and a warning only replaces 0. For
// example, statuses 0, 5, -2 and -7 leave 5, then -2, and -2 stays.
void SweepController::note(int status)
{
    if (status < 0 && m_lastStatus >= 0)
        m_lastStatus = status;
    else if (status > 0 && m_lastStatus == 0)
        m_lastStatus = status;
}

void SweepController::setPower(const Stimulus& s)
{
    // Any PowerConfig other than 1, 2 or 3 falls to the default of 0 dB attenuation.
    switch (s.PowerConfig) {
    case 3:
        note(ylmSweepSetLevel(handle, s.ManualPower));
        break;
    case 1:
        note(ylmSweepSetAtten(handle, 30));
        break;
    case 2:
        // int() truncates toward zero, so ManualAtten 12.7 sets 12 dB.
        note(ylmSweepSetAtten(handle, int(s.ManualAtten)));
        break;
    default:
        note(ylmSweepSetAtten(handle, 0));
        break;
    }
}

bool SweepController::configureTwoPort(const Stimulus& s, bool rfEnabled, bool port1, bool port2,
                                       bool hdr1, bool hdr2)
{
    if (!attached)
        return false;
    beginOperation();
    note(ylmSetDataType(handle, 0));
    note(ylmSweepSetPorts(handle, port1, port2));
    note(ylmSweepSetFreqLinear(handle, 1));
    note(ylmSweepSetPoints(handle, s.SweepPoints));
    note(ylmSweepSetStartStop(handle, s.StartFreq, s.StopFreq));
    note(ylmSweepSetIFBandwidth(handle, s.IFBW));
    note(ylmSweepSetRFEnabled(handle, rfEnabled));
    setPower(s);
    note(ylmSweepSetHDR(handle, hdr1, hdr2));
    // The SOLR model is used only when neither port uses HDR.
    const bool solr = !hdr1 && !hdr2;
    qCDebug(lcVnaCal) << "Use SOLR Model" << solr;
    note(ylmSweepSetSOLRModel(handle, solr));
    note(ylmReconfigure(handle));
    // The stimulus and ports are stored even when a library call failed; lastStatus() shows that
    // the configuration failed.
    stimulus = s;
    port1Enabled = port1;
    port2Enabled = port2;
    return true;
}

bool SweepController::configureOnePort(const Stimulus& s, int port)
{
    if (!attached)
        return false;
    beginOperation();
    note(ylmSetDataType(handle, 1));
    note(ylmSweepSetPorts(handle, port == 0, port == 1));
    note(ylmSweepSetFreqLinear(handle, 1));
    note(ylmSweepSetPoints(handle, s.SweepPoints));
    note(ylmSweepSetStartStop(handle, s.StartFreq, s.StopFreq));
    note(ylmSweepSetIFBandwidth(handle, s.IFBW));
    setPower(s);
    note(ylmSweepSetHDR(handle, false, false));
    note(ylmReconfigure(handle));
    stimulus = s;
    port1Enabled = port == 0;
    port2Enabled = port == 1;
    return true;
}

void SweepController::sweepInto(SweepData& sweep, bool background, bool twoPort)
{
    beginOperation();
    // The record is sized here, whatever the caller sized it for: the library writes the
    // configured points.
    sweep.resize(stimulus.SweepPoints);
    // A configuration the analyzer refused leaves it at other points: it must not write them.
    int points = 0;
    note(ylmSweepGetPoints(handle, &points));
    // If reading the point count fails, nothing is swept and the error stays in lastStatus().
    if (m_lastStatus < 0)
        return;
    if (points != sweep.points()) {
        note(ylmInvalidParameterErr);
        return;
    }
    double* buffers[SweepData::traceCount] = {};
    for (int i = 0; i < SweepData::traceCount; ++i) {
        // Traces 0, 1, 4 and 5 belong to port 1 and the other measured traces to port 2. The
        // traces above measuredTraceCount are requested only in two-port mode.
        const bool port1Trace = i == 0 || i == 1 || i == 4 || i == 5;
        const bool wanted = i < SweepData::measuredTraceCount
                                ? (!twoPort || (port1Trace ? port1Enabled : port2Enabled))
                                : twoPort;
        // A buffer left null tells the library to skip that trace, which then keeps the zeros
        // resize() gave it.
        if (wanted && sweep.traces[size_t(i)].size() > 0)
            buffers[i] = reinterpret_cast<double*>(sweep.traces[size_t(i)].data());
    }
    note(background ? ylmBeginSweep(handle, buffers) : ylmGetSweep(handle, buffers));
}

SweepData SweepController::getSweep()
{
    SweepData sweep;
    sweepInto(sweep, false, true);
    return sweep;
}

void SweepController::getOnePortSweep(SweepData& sweep)
{
    sweepInto(sweep, false, false);
}

void SweepController::beginSweep(SweepData& sweep)
{
    sweepInto(sweep, true, true);
}

void SweepController::beginOnePortSweep(SweepData& sweep)
{
    sweepInto(sweep, true, false);
}

void SweepController::sweepStatus(int& done1, int& done2, double& percent)
{
    beginOperation();
    done1 = 0;
    done2 = 0;
    percent = 0.0;
    note(ylmGetSweepStatus(handle, &done1, &done2, &percent));
    // A port that does not sweep counts as done. For example, with 201 points on both ports and
    // done1 201, done2 100, the percentage is 100 * 301 / 402, about 74.9.
    const int points = stimulus.SweepPoints;
    if (!port1Enabled)
        done1 = points;
    if (!port2Enabled)
        done2 = points;
    if (points <= 0)
        percent = 0.0;
    else if (port1Enabled && port2Enabled)
        percent = 100.0 * (done1 + done2) / (2.0 * points);
    else if (port1Enabled)
        percent = 100.0 * done1 / points;
    else
        percent = 100.0 * done2 / points;
}

void SweepController::finishSweep()
{
    beginOperation();
    note(ylmFinishSweep(handle));
}

void SweepController::abortSweep()
{
    beginOperation();
    note(ylmAbortSweep(handle));
}

void sleepMs(int ms)
{
    // Zero and negative values return without calling the platform sleep.
    if (ms > 0)
        vtos::sleepMs(ms);
}

} // namespace vnacal
