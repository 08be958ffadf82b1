/*
 * Finds the ZD600 by the USB identity of its serial port, opens it on that port and forwards
 * output, supply and tuning commands to zd_api on the stored handle. Output and supply changes
 * sleep 6 s after the command, while powerDown parks tuning and supply before a 3 s wait and
 * switches the output off last. isConnected and the supply readbacks share one diagnostics call: a
 * failure closes the wrapper in isConnected and gives NaN in the readbacks.
 */
#include "instruments/dut/ZDDevice.h"

#include "core/PromptService.h"

#include "vt_os.h"
#include "vt_serial.h"
#include "zd_api.h"

#include <QApplication>
#include <QString>

#include <limits>

namespace {

constexpr double kOutputSettleMs = 6000.0;
constexpr double kSupplySettleMs = 6000.0;
constexpr double kPowerDownSettleMs = 3000.0;
constexpr double kParkedTuneVolts = -1.0;
constexpr double kParkedSupplyVolts = 0.5;

// The four diagnostics values; the status is the caller's business.
struct Diagnostics
{
    int status = 0;
    double values[4] = {};
};

Diagnostics diagnostics(int handle)
{
    Diagnostics d;
    d.status = zdGetDiagnostics(handle, &d.values[0], &d.values[1], &d.values[2], &d.values[3]);
    return d;
}

} // namespace

int findZdComPort()
{
    for (const vtos::SerialPortInfo& port : vtos::serialPorts()) {
        if (port.vendorId == kZdUsbVendorId && port.productId == kZdUsbProductId)
            return QString::fromStdString(port.name).remove(QStringLiteral("COM")).toInt();
    }
    return -1;
}

ZDDevice::~ZDDevice()
{
    if (opened)
        close();
}

bool ZDDevice::open()
{
    // Each refusal warns, records its reason for setOpenFailure and returns false.
    const auto refuse = [this](const QString& text, const QString& reason) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("ZD600 Device Open Error"),
                          text);
        setOpenFailure(reason);
        return false;
    };
    const int port = findZdComPort();
    if (port < 0)
        return refuse(QStringLiteral("No device detected"),
                      QStringLiteral("no serial port of a ZD600 was found"));
    int h = -1;
    const int status = zdOpenDevice(port, &h);
    if (status != 0)
        return refuse(QStringLiteral("Device failed to open"),
                      QStringLiteral("the ZD600 on COM%1 did not open (%2: %3)")
                          .arg(port)
                          .arg(status)
                          .arg(QString::fromLatin1(zdGetErrorString(status))));
    handle = h;
    int s = 0;
    int f = 0;
    // s and f start at 0, so a call that writes nothing stores 0.
    zdGetSerialAndFirmware(handle, &s, &f);
    serial = s;
    firmware = f;
    setOpenFailure(QString());
    opened = true;
    return true;
}

void ZDDevice::close()
{
    // The library close runs only for an open unit; the fields are reset either way.
    if (opened)
        zdCloseDevice(handle);
    handle = -1;
    serial = 0;
    firmware = 0;
    opened = false;
}

bool ZDDevice::isConnected()
{
    if (diagnostics(handle).status == 0)
        return true;
    // Any nonzero diagnostics status closes the wrapper, so isOpen turns false as well.
    close();
    return false;
}

int32_t ZDDevice::serialNumber()
{
    return serial;
}

int32_t ZDDevice::deviceType()
{
    return 0;
}

void ZDDevice::setOutputEnabled(bool on)
{
    zdEnableOutput(handle, on ? 1 : 0);
    vtos::sleepMs(kOutputSettleMs);
}

void ZDDevice::setSupplyVoltage(double volts)
{
    zdSetVcc(handle, volts);
    vtos::sleepMs(kSupplySettleMs);
}

void ZDDevice::setTuningVoltage(double volts)
{
    zdSetVtune(handle, volts);
}

void ZDDevice::powerDown()
{
    zdSetVtune(handle, kParkedTuneVolts);
    zdSetVcc(handle, kParkedSupplyVolts);
    vtos::sleepMs(kPowerDownSettleMs);
    zdEnableOutput(handle, 0);
}

double ZDDevice::supplyVoltage()
{
    const Diagnostics d = diagnostics(handle);
    // The third diagnostics value is the supply voltage and the fourth (in supplyCurrent) the
    // current; a failed read gives NaN.
    return d.status == 0 ? d.values[2] : std::numeric_limits<double>::quiet_NaN();
}

double ZDDevice::supplyCurrent()
{
    const Diagnostics d = diagnostics(handle);
    return d.status == 0 ? d.values[3] : std::numeric_limits<double>::quiet_NaN();
}
