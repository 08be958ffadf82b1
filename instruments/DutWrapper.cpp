/*
 * Maps each DUT kind to the bench wrapper of its family through one switch that the lookups share,
 * so dutWrapperFor, isDutOpen and setupDutBox always agree on the family. Chamber-line kinds are
 * answered by their fixture first and reach the wrapper switch only when chamberFixtureOpen gives
 * nothing. plugInDut hands the kind's rack model name to the simulated bench singleton.
 */
#include "instruments/DutWrapper.h"

#include "instruments/Bench.h"

#include "SimBench.h"

#include <optional>
#include <string>
#include <utility>

namespace {

// What visit gives for the kind's family wrapper, or what none gives for the kinds without one.
template <typename BenchType, typename Visit, typename None>
decltype(auto) withDutWrapper(BenchType& bench, DeviceName kind, Visit visit, None none)
{
    // Under decltype(auto) every return in this switch must deduce the same type, so visit and
    // none have to agree: a Device reference in dutWrapperFor, bool in isDutOpen, a pointer in
    // setupDutBox. Visit receives the member with its own type, so a generic lambda reaches each
    // wrapper's own methods.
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

// The fixture that is a chamber line's device under test; nothing for the other kinds.
std::optional<bool> chamberFixtureOpen(const Bench& bench, DeviceName kind)
{
    // The optional tells a closed fixture (false) apart from a kind with no fixture at all
    // (nullopt), and only nullopt sends the callers on to the wrapper switch.
    switch (kind) {
    case DeviceName::VortaForward:
    case DeviceName::VortaReverse:
        return bench.switchMatrix.FTDIInitialized();
    case DeviceName::SP6TMZ700:
    case DeviceName::SP6TXKD900:
        return bench.sixWaySwitch.FTDIInitialized();
    case DeviceName::Agilent8769MMZ860:
    case DeviceName::Agilent8769MMZ700:
        return bench.ag8769mSwitch.isOpen();
    default:
        return std::nullopt;
    }
}

// The model an operator picks from the rack for a kind: the menu's name of the unit.
std::string rackModel(DeviceName kind)
{
    switch (kind) {
    case DeviceName::PhaseNoiseTestSystem:
        return "ZD600"; // the system's unit under test is its ZD600
    case DeviceName::MZ860BOptIF:
        return "MZ860B Opt. IF Output";
    case DeviceName::MZ860COptIF:
        return "MZ860C Opt. IF Output";
    default:
        return deviceModelName(kind).toStdString();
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
    // Fixture kinds are settled here; every other kind, including values with no family, reaches
    // the wrapper switch, whose fallback gives false.
    if (const auto fixture = chamberFixtureOpen(bench, kind))
        return *fixture;
    return withDutWrapper(
        bench, kind, [](const auto& wrapper) { return wrapper.isOpen(); }, [] { return false; });
}

bool isDutConnected(Bench& bench, DeviceName kind)
{
    if (const auto fixture = chamberFixtureOpen(bench, kind))
        return *fixture;
    return dutWrapperFor(bench, kind).isConnected();
}

QString setupDutBox(const Bench& bench, DeviceName kind)
{
    // The families as the simulated bench names them, by the wrapper that drives each.
    const std::pair<const Device*, const char*> families[] = {
        {&bench.krDevice, "KR"},         {&bench.qdxDevice, "QDX"},     {&bench.zdDevice, "ZD"},
        {&bench.jdltDevice, "JDLT"},     {&bench.twxDevice, "TWX"},     {&bench.ltDevice, "LT"},
        {&bench.mzDevice, "MZ"},         {&bench.nvDevice, "NV"},       {&bench.hwDevice, "HW"},
        {&bench.ylm700Device, "YLM700"}, {&bench.xkd37Device, "XKD37"}, {&bench.xkdDevice, "XKD"}};
    // Families are matched by wrapper address, not by kind: MZ860C, for example, yields
    // &bench.mzDevice, which matches the "MZ" entry and gives "@MZ". A kind with no family yields
    // nullptr, which no entry holds, so the result is empty.
    const Device* wrapper = withDutWrapper(
        bench, kind, [](const Device& w) { return &w; }, []() -> const Device* { return nullptr; });
    for (const auto& [device, family] : families) {
        if (device == wrapper)
            return QLatin1Char('@') + QLatin1String(family);
    }
    return {};
}

bool plugInDut(DeviceName kind)
{
    // Invalid values and every kind from VortaForward on return true without touching the
    // simulated bench. PhaseNoiseTestSystem, for example, passes and plugs in the model "ZD600"
    // through rackModel.
    if (!isValidDeviceName(static_cast<int>(kind)) ||
        static_cast<int>(kind) >= static_cast<int>(DeviceName::VortaForward))
        return true;
    // The simulated bench stands in for the operator's hands.
    return vtsim::SimBench::instance().plugIn(rackModel(kind));
}
