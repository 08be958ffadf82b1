/*
 * Answers the ZD library calls from the simulated bench. Each call goes first through a shared
 * unit table, which checks the handle and takes the call's text. A unit's output switch, Vcc and
 * Vtune are kept in that table as named values. Every setting call goes through setting(), which
 * range-checks the value, stores it, then republishes both DC nodes so the bench's multimeter sees
 * the new state. Opening finds the COM port among the bench's serial ports and takes the table's
 * next handle.
 */
#include "zd_api.h"

#include "SimBench.h"
#include "UnitTable.h"

#include <cstdio>

namespace {

constexpr const char* kFamily = "ZD";
// Supply current is Vcc over this load: 12 V gives 0.12 A.
constexpr double kLoadOhms = 100.0;
constexpr double kMaxVcc = 16.0;
constexpr double kMinVtune = -1.0;
constexpr double kMaxVtune = 30.0;
constexpr const char* kOn = "output";
constexpr const char* kVcc = "vcc";
constexpr const char* kVtune = "vtune";

vtdev::UnitTable& table()
{
    static vtdev::UnitTable t("zd_api");
    return t;
}

vtsim::SimBench& bench()
{
    return vtsim::SimBench::instance();
}

double supplyAmps(int handle)
{
    // Zero while the output is off; otherwise Vcc / 100 ohms, so 5 V gives 0.05 A, which
    // zdGetDiagnostics reports as 50 mA.
    return table().value(handle, kOn, 0.0) != 0.0 ? table().value(handle, kVcc, 0.0) / kLoadOhms
                                                  : 0.0;
}

// The unit's ports as the multimeter's leads find them.
void publishNodes(int handle, const vtsim::DutUnit& unit)
{
    const bool on = table().value(handle, kOn, 0.0) != 0.0;
    const std::string id = vtdev::unitId(unit);
    bench().setSupply(id, {on ? table().value(handle, kVcc, 0.0) : 0.0, supplyAmps(handle)});
    // The tuning node carries a voltage only, and reads 0 V while the output is off even though
    // the stored Vtune is kept.
    bench().setSupply(id + ".tune", {on ? table().value(handle, kVtune, 0.0) : 0.0, 0.0});
}

// A setting of the unit: entry, range check, the value kept, the ports updated.
int setting(int handle, const char* function, const char* name, double value, double low,
            double high)
{
    vtsim::DutUnit unit;
    if (const int status =
            table().enter(handle, vtdev::callText(function, {value}), zdInvalidHandleErr, &unit);
        status != 0)
        return status;
    // Written as a negated in-range test so that NaN, which fails both comparisons, is refused
    // too; a refused value leaves the stored setting and both nodes as they were.
    if (!(value >= low && value <= high))
        return zdInvalidParameterErr;
    table().setValue(handle, name, value);
    publishNodes(handle, unit);
    return zdNoError;
}

int firmwareNumber(const std::string& text)
{
    // "1.6.0" reads as 10600.
    int parts[3] = {0, 0, 0};
    // Parts the text lacks stay 0, so "2.1" reads as 20100.
    std::sscanf(text.c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

} // namespace

const char* zdGetAPIVersion(void)
{
    return "2.0.7-sim";
}

const char* zdGetErrorString(int status)
{
    switch (status) {
    case zdDeviceBusyErr:
        return "Device is in use";
    case zdDeviceRefusedErr:
        return "Device refused the connection";
    case zdInvalidParameterErr:
        return "Invalid parameter";
    case zdNullPtrErr:
        return "Null pointer argument";
    case zdDeviceNotFoundErr:
        return "No ZD600 device on that port";
    case zdInvalidHandleErr:
        return "Invalid device handle";
    case zdUnknownErr:
        return "Unspecified error";
    case zdNoError:
        return "No error";
    }
    return "Unrecognised status code";
}

int zdOpenDevice(int comPort, int* handle)
{
    if (handle == nullptr)
        return zdNullPtrErr;
    // A comPort of 3 names the bench port "COM3".
    const std::string name = "COM" + std::to_string(comPort);
    for (const vtsim::SerialPortEntry& port : bench().serialPorts()) {
        if (port.name != name)
            continue;
        const auto unit = bench().dutUnit(port.attached);
        // A matching port with no ZD unit behind it, or with the "missing" fault, ends the search
        // as not found without trying further ports.
        if (!unit || unit->family != kFamily || bench().hasFault("missing", name))
            break;
        const int h = table().nextHandle();
        const int status =
            table().open(*unit, h, vtdev::callText("zdOpenDevice", {double(comPort)}),
                         zdDeviceRefusedErr, zdDeviceBusyErr);
        // Any status of zero or above counts as opened; on an error the caller's handle is left
        // untouched.
        if (status >= 0)
            *handle = h;
        return status;
    }
    return zdDeviceNotFoundErr;
}

int zdCloseDevice(int handle)
{
    const int status = table().enter(handle, "zdCloseDevice()", zdInvalidHandleErr);
    // close runs even when enter failed; if close succeeds, the enter status is returned, and if
    // close does not know the handle, zdInvalidHandleErr is.
    return table().close(handle) ? status : zdInvalidHandleErr;
}

int zdGetSerialAndFirmware(int handle, int* serial, int* firmware)
{
    vtsim::DutUnit unit;
    if (const int status =
            table().enter(handle, "zdGetSerialAndFirmware()", zdInvalidHandleErr, &unit);
        status != 0)
        return status;
    // Pointers are checked only after the handle, so a bad handle is reported ahead of a null
    // pointer.
    if (serial == nullptr || firmware == nullptr)
        return zdNullPtrErr;
    *serial = int(unit.serial);
    *firmware = firmwareNumber(unit.firmware);
    return zdNoError;
}

int zdEnableOutput(int handle, int on)
{
    // Any nonzero on is stored as 1, so the 0 to 1 range check passes for every value of on.
    return setting(handle, "zdEnableOutput", kOn, on != 0 ? 1.0 : 0.0, 0.0, 1.0);
}

int zdSetVcc(int handle, double volts)
{
    return setting(handle, "zdSetVcc", kVcc, volts, 0.0, kMaxVcc);
}

int zdSetVtune(int handle, double volts)
{
    return setting(handle, "zdSetVtune", kVtune, volts, kMinVtune, kMaxVtune);
}

int zdGetDiagnostics(int handle, double* reserved1, double* reserved2, double* supplyVolts,
                     double* supplyMilliamps)
{
    if (const int status = table().enter(handle, "zdGetDiagnostics()", zdInvalidHandleErr);
        status != 0)
        return status;
    if (reserved1 == nullptr || reserved2 == nullptr || supplyVolts == nullptr ||
        supplyMilliamps == nullptr)
        return zdNullPtrErr;
    *reserved1 = 0.0;
    *reserved2 = 0.0;
    *supplyVolts = table().value(handle, kVcc, 0.0);
    *supplyMilliamps = supplyAmps(handle) * 1000.0;
    return zdNoError;
}
