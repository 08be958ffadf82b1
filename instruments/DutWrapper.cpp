#include "instruments/DutWrapper.h"

#include "instruments/Bench.h"

namespace {

// What visit gives for the kind's family wrapper, or what none gives for the kinds without one.
template <typename BenchType, typename Visit, typename None>
decltype(auto) withDutWrapper(BenchType& bench, DeviceName kind, Visit visit, None none)
{
    switch (kind) {
    case DeviceName::KR80A:
    case DeviceName::KR80C:
    case DeviceName::KR80D:
        return visit(bench.krDevice);
    case DeviceName::QDX7800:
        return visit(bench.qdxDevice);
    case DeviceName::ZD600:
    case DeviceName::PhaseNoiseTestSystem:
        return visit(bench.zdDevice);
    case DeviceName::JDLT7:
        return visit(bench.jdltDevice);
    case DeviceName::TWX3:
    case DeviceName::TWX70:
        return visit(bench.twxDevice);
    case DeviceName::LT12A:
    case DeviceName::LT12B:
    case DeviceName::LT390A:
    case DeviceName::LT390B:
        return visit(bench.ltDevice);
    case DeviceName::MZ700A:
    case DeviceName::MZ700B:
    case DeviceName::MZ700C:
    case DeviceName::MZ860B:
    case DeviceName::MZ860BOptIF:
    case DeviceName::MZ860C:
    case DeviceName::MZ860COptIF:
        return visit(bench.mzDevice);
    case DeviceName::NV290:
        return visit(bench.nvDevice);
    case DeviceName::HW17A:
    case DeviceName::HW380A:
        return visit(bench.hwDevice);
    case DeviceName::YLM700:
        return visit(bench.ylm700Device);
    case DeviceName::XKD37A:
        return visit(bench.xkd37Device);
    case DeviceName::XKD80A:
    case DeviceName::XKD900A:
        return visit(bench.xkdDevice);
    default:
        return none();
    }
}

} // namespace

Device& dutWrapperFor(Bench& bench, DeviceName kind)
{
    return withDutWrapper(
        bench, kind, [](Device& wrapper) -> Device& { return wrapper; },
        [&bench]() -> Device& { return bench.noDevice; });
}

bool isDutOpen(const Bench& bench, DeviceName kind)
{
    return withDutWrapper(
        bench, kind, [](const auto& wrapper) { return wrapper.isOpen(); }, [] { return false; });
}
