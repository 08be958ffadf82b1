/*
 * Routes a receiver test's calls to the device wrapper of the unit's family on the bench. The
 * constructor keeps a reference to that wrapper as a generic analyzer, plus one typed pointer that
 * is set for its own family and null for the others. Where all families share a call, the method
 * uses the generic wrapper. Where they differ, it tests the typed pointers in turn, mostly QDX
 * first. The QDX path adds the chosen channel to every sweep.
 */
#include "suites/receivers/ReceiverDut.h"

#include "instruments/Bench.h"

namespace {

AnalyzerDevice& wrapperOf(Bench& bench, ReceiverDut::Family family)
{
    // QDX, and any value outside the three named ones, falls through to the QDX wrapper.
    switch (family) {
    case ReceiverDut::Family::MZ:
        return bench.mzDevice;
    case ReceiverDut::Family::NV:
        return bench.nvDevice;
    case ReceiverDut::Family::QDX:
        break;
    }
    return bench.qdxDevice;
}

} // namespace

ReceiverDut::ReceiverDut(Bench& bench, Family family, int channel)
    : analyzer(wrapperOf(bench, family)), mz(family == Family::MZ ? &bench.mzDevice : nullptr),
      nv(family == Family::NV ? &bench.nvDevice : nullptr),
      qdx(family == Family::QDX ? &bench.qdxDevice : nullptr), channel(channel)
{
}

bool ReceiverDut::isPresent(bool probe)
{
    return probe ? analyzer.isConnected() : analyzer.isOpen();
}

int32_t ReceiverDut::serialNumber()
{
    return analyzer.serialNumber();
}

void ReceiverDut::setAttenuation(int index)
{
    // The QDX wrapper has its own attenuation call; the other families use the common one.
    if (qdx != nullptr)
        qdx->setAttenuation(index);
    else
        analyzer.setAttenuator(index);
}

void ReceiverDut::setPreselector(bool on)
{
    if (mz != nullptr)
        mz->setPreselector(on);
}

double ReceiverDut::sweepPeakLevel(const AnalyzerDevice::SweepRequest& request)
{
    return sweepPeak(request).level;
}

Trace::Peak ReceiverDut::sweepPeak(const AnalyzerDevice::SweepRequest& request)
{
    std::pair<double, double> peak;
    if (qdx != nullptr) {
        // The QDX call takes the test's channel and a fixed true, and no sweep speed.
        peak = qdx->sweepPeak(channel, request.centre, request.span, request.rbw, request.vbw,
                              request.referenceLevel, true, request.window, request.detector,
                              request.videoUnits, request.scale);
    } else {
        // This is a copy, so zeroing speed for the NV family leaves the caller's request
        // unchanged.
        AnalyzerDevice::SweepRequest r = request;
        if (mz == nullptr)
            r.speed = 0; // the NV library has no sweep speed
        peak = analyzer.sweepPeak(r);
    }
    Trace::Peak result;
    result.level = peak.first;
    // The pair holds the level first and the frequency second.
    result.frequency = peak.second;
    return result;
}

const Trace& ReceiverDut::sweepTrace(const AnalyzerDevice::SweepRequest& request)
{
    if (qdx != nullptr) {
        qdx->sweepTrace(channel, request.centre, request.span, request.rbw, request.vbw,
                        request.referenceLevel, request.window, request.detector,
                        request.videoUnits, request.scale);
    } else {
        AnalyzerDevice::SweepRequest r = request;
        if (mz == nullptr)
            r.speed = 0;
        analyzer.sweepTrace(r);
    }
    // For the QDX family, analyzer is the same device, so its last trace is the one just swept.
    return analyzer.lastTrace();
}

const Trace& ReceiverDut::phaseNoiseSpectrum(double centre, double referenceLevel, int order,
                                             int rateCode, double bandwidth, double span)
{
    // The dispatch is three-way because each family has its own phase-noise call. nv is the
    // pointer left set when neither mz nor qdx is.
    if (qdx != nullptr)
        qdx->phaseNoiseSpectrum(channel, centre, referenceLevel, order, rateCode, bandwidth, span);
    else if (mz != nullptr)
        mz->phaseNoiseSpectrum(centre, referenceLevel, order, rateCode, bandwidth, span);
    else
        nv->phaseNoiseSpectrum(centre, referenceLevel, order, rateCode, bandwidth, span);
    return analyzer.lastTrace();
}

bool ReceiverDut::adcOverflow() const
{
    return analyzer.adcOverflowed();
}

void ReceiverDut::startSweep(const AnalyzerDevice::SweepRequest& request)
{
    if (qdx != nullptr)
        qdx->startSweep(channel, request.centre, request.span, request.rbw, request.vbw,
                        request.referenceLevel);
}

const Trace& ReceiverDut::fetchSweep()
{
    // The empty trace is static, so the reference returned for the other families stays valid.
    static const Trace none;
    if (qdx == nullptr)
        return none;
    qdx->fetchSweep();
    return qdx->lastTrace();
}

void ReceiverDut::abortIfOpen()
{
    // The NV family has nothing to stop here.
    if (qdx != nullptr)
        qdx->abortIfOpen();
    else if (mz != nullptr)
        mz->abortIfOpen();
}

int ReceiverDut::deviceType()
{
    return analyzer.deviceType();
}

bool ReceiverDut::usesHmc862()
{
    // This is false without asking the unit for every family except MZ.
    return mz != nullptr && mz->usesHmc862();
}

bool ReceiverDut::fullMemoryCheck()
{
    return mz != nullptr && mz->fullMemoryCheck();
}

int ReceiverDut::gpsState()
{
    return analyzer.gpsState();
}

void ReceiverDut::setGpsTimebaseUpdate(bool on)
{
    analyzer.setGpsTimebaseUpdate(on);
}

uint16_t ReceiverDut::coarseTuneValue()
{
    return analyzer.coarseTuneValue();
}

void ReceiverDut::setCoarseTuneValue(uint16_t value)
{
    analyzer.setCoarseTuneValue(value);
}

bool ReceiverDut::reloadStoredTimebase()
{
    // The wrapper's result counts as success only when it is 0.
    return mz != nullptr && mz->loadFlashTimebaseCal() == 0;
}

bool ReceiverDut::storeTimebase(uint16_t value)
{
    return mz != nullptr && mz->writeNewTimebaseCal(value) == 0;
}
