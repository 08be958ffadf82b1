/*
 * Puts the bench's MZ or NV analyzer behind one receiver interface. The constructor picks the
 * device by family and keeps mz null for NV, so the MZ-only calls are skipped or stripped on NV.
 */
#include "tests/receivers/ReceiverDut.h"

#include "instruments/Bench.h"

ReceiverDut::ReceiverDut(Bench& bench, Family family)
    : analyzer(family == Family::MZ ? static_cast<AnalyzerDevice&>(bench.mzDevice)
                                    : static_cast<AnalyzerDevice&>(bench.nvDevice)),
      mz(family == Family::MZ ? &bench.mzDevice : nullptr)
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
    analyzer.setAttenuator(index);
}

void ReceiverDut::setPreselector(bool on)
{
    if (mz != nullptr)
        mz->setPreselector(on);
}

double ReceiverDut::sweepPeakLevel(const AnalyzerDevice::SweepRequest& request)
{
    // A copy, so the caller's request keeps its speed for the next device it is handed to.
    AnalyzerDevice::SweepRequest r = request;
    if (mz == nullptr)
        r.speed = 0; // the NV library has no sweep speed
    return analyzer.sweepPeak(r).first;
}
