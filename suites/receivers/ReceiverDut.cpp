#include "suites/receivers/ReceiverDut.h"

#include "instruments/Bench.h"

namespace {

AnalyzerDevice& wrapperOf(Bench& bench, ReceiverDut::Family family)
{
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
    if (qdx != nullptr)
        return qdx
            ->sweepPeak(channel, request.centre, request.span, request.rbw, request.vbw,
                        request.referenceLevel, true, request.window, request.detector,
                        request.videoUnits, request.scale)
            .first;
    AnalyzerDevice::SweepRequest r = request;
    if (mz == nullptr)
        r.speed = 0; // the NV library has no sweep speed
    return analyzer.sweepPeak(r).first;
}
