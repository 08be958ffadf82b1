/*
 * Maps each session kind to the bench device that serves its DUT by returning a reference into the
 * bench. Kinds of one family get the same device object, so they share its connection and its
 * serial number.
 */
#include "session/DutWrapper.h"

#include "session/Bench.h"

Device& dutWrapper(Bench& bench, DeviceName kind)
{
    switch (kind) {
    case DeviceName::KR80A:
    case DeviceName::KR80C:
    case DeviceName::KR80D:
        return bench.krDevice;
    case DeviceName::QDX7800:
        return bench.qdxDevice;
    case DeviceName::ZD600:
    case DeviceName::PhaseNoiseTestSystem:
        return bench.zdDevice;
    case DeviceName::JDLT7:
        return bench.jdltDevice;
    case DeviceName::TWX3:
    case DeviceName::TWX70:
        return bench.twxDevice;
    case DeviceName::LT12A:
    case DeviceName::LT12B:
    case DeviceName::LT390A:
    case DeviceName::LT390B:
        return bench.ltDevice;
    case DeviceName::MZ700A:
    case DeviceName::MZ700B:
    case DeviceName::MZ700C:
    case DeviceName::MZ860B:
    case DeviceName::MZ860BOptIF:
    case DeviceName::MZ860C:
    case DeviceName::MZ860COptIF:
        return bench.mzDevice;
    case DeviceName::NV290:
        return bench.nvDevice;
    case DeviceName::HW17A:
    case DeviceName::HW380A:
        return bench.hwDevice;
    case DeviceName::YLM700:
        return bench.ylm700Device;
    case DeviceName::XKD37A:
        return bench.xkd37Device;
    case DeviceName::XKD80A:
    case DeviceName::XKD900A:
        return bench.xkdDevice;
    // These cases break out instead of returning, which puts them on the same path as a value that
    // matches no case.
    case DeviceName::VortaForward:
    case DeviceName::VortaReverse:
    case DeviceName::SP6TMZ700:
    case DeviceName::Agilent8769MMZ860:
    case DeviceName::Agilent8769MMZ700:
    case DeviceName::SP6TXKD900:
        break;
    }
    // Reached only through the break above or by a kind outside the listed cases.
    return bench.noDevice;
}
