/*
 * Drives device 0 of the HW library: open reads the serial and type code, close sets the device
 * number and the serial to -1, and the tone and timebase calls pass their values to the unit. The
 * tone and timebase calls do not test the open flag.
 */
#include "instruments/dut/HWDevice.h"

#include "core/PromptService.h"

#include "hw_api.h"
#include "vt_os.h"

#include <QApplication>

namespace {

// hwAdjustTimebase's answer for a correction the unit took.
constexpr int kAdjustDone = 1;
constexpr double kSettleMs = 100.0;

} // namespace

HWDevice::~HWDevice()
{
    if (opened)
        close();
}

bool HWDevice::open()
{
    // Reset to 0 because a close leaves it at -1.
    deviceNumber = 0;
    const int status = hwOpenDevice(deviceNumber);
    if (status != 0) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("HW Device Error"),
                          QStringLiteral("HW Device Open Error \nTry cycling power"));
        setOpenFailure(QStringLiteral("the HW library refused the open (%1: %2)")
                           .arg(status)
                           .arg(QString::fromLatin1(hwGetErrorString(status))));
        return false;
    }
    // These reads' statuses are not checked; the presets are what stays if a read writes nothing.
    int value = -1;
    hwGetSerialNumber(deviceNumber, &value);
    serial = value;
    value = 0;
    hwGetDeviceType(deviceNumber, &value);
    typeCode = value;
    setOpenFailure(QString());
    opened = true;
    return true;
}

void HWDevice::close()
{
    if (opened)
        hwCloseDevice(deviceNumber);
    opened = false;
    deviceNumber = -1;
    serial = -1;
}

bool HWDevice::isConnected()
{
    return opened && hwStatusCheck(deviceNumber) == 0;
}

int32_t HWDevice::serialNumber()
{
    return serial;
}

int32_t HWDevice::deviceType()
{
    return typeCode;
}

void HWDevice::setFrequencyAmplitude(double frequencyHz, double amplitudeDbm)
{
    hwSetFreqAmp(deviceNumber, frequencyHz, amplitudeDbm);
    vtos::sleepMs(kSettleMs);
}

bool HWDevice::adjustTimebase(double nominalHz, double offsetHz)
{
    double correction = 0.0;
    if (hwGetTimebaseCorrection(deviceNumber, &correction) != 0)
        return false;
    // A correction or measured frequency that is not above 0 would write a negative, infinite
    // or undefined correction into the unit.
    const double measuredHz = nominalHz + offsetHz;
    // The negated comparisons also reject NaN, for which every comparison is false.
    if (!(correction > 0.0) || !(measuredHz > 0.0) || !(nominalHz > 0.0))
        return false;
    // For example, f = 10 MHz, e = 1 Hz and c = 1.0 give 10e6 / 10000001, about 0.9999999.
    return hwAdjustTimebase(deviceNumber, nominalHz / (measuredHz / correction)) == kAdjustDone;
}
