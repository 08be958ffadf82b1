/*
 * Wraps an XKD37A generator through ej_api. open warns the operator about any non-zero status but
 * refuses only negative ones, then stores the handle, the serial and a fixed firmware number.
 * isConnected re-reads the serial and closes the wrapper on the statuses meansGone lists. Each
 * output call sets frequency and amplitude first and then switches the mode. Their statuses are
 * discarded.
 */
#include "instruments/dut/XKD37Device.h"

#include "core/PromptService.h"

#include "ej_api.h"

#include <QApplication>

namespace {

// The firmware number of every XKD37A: its library reports none.
constexpr int32_t kFirmware = 1;

// Serial-probe statuses that mean the unit is gone (unknown, not found, USB, timeout, removed).
bool meansGone(int status)
{
    // -1 and -3 to -6 count as gone. -2, other negatives and positives leave the wrapper open.
    return status == -1 || (status >= -6 && status <= -3);
}

constexpr double kPskSymbolRateHz = 10e6;
constexpr int kPskPoints = 2;
constexpr int kPskFilter = 1;
constexpr double kPskRollOff = 0.35;

} // namespace

// clang-format off
const std::array<int, 128> XKD37Device::pskPattern = {
    1,1,1,1,0,0,1,1,1,0,1,1,1,1,1,0, 1,1,1,1,0,1,1,0,0,0,0,1,0,1,1,0,
    0,1,0,1,0,0,1,0,0,0,1,1,1,1,1,1, 1,1,0,0,0,1,0,0,1,0,0,1,1,0,0,1,
    0,1,0,1,1,1,1,1,1,0,1,0,0,0,0,1, 1,1,0,0,1,1,1,0,1,0,1,0,0,0,0,0,
    0,1,0,0,1,0,0,1,1,0,0,1,0,0,1,1, 1,1,0,1,0,1,0,0,1,1,0,1,1,1,1,0,
};
// clang-format on

XKD37Device::~XKD37Device()
{
    if (opened)
        close();
}

bool XKD37Device::open()
{
    int h = -1;
    const int status = ejOpenDevice(&h);
    if (status != 0) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("XKD37A Error"),
                          QStringLiteral("XKD37A Open Error %1\n%2\nTry cycling power")
                              .arg(status)
                              .arg(QString::fromLatin1(ejGetStatusString(status))));
        // A positive status has been warned about but still opens the unit.
        if (status < 0) {
            setOpenFailure(QStringLiteral("the XKD37A library refused the open (%1)").arg(status));
            return false;
        }
    }
    handle = h;
    int value = -1;
    // The status of this serial read is not used.
    ejGetSerialNumber(handle, &value);
    serial = value;
    firmware = kFirmware;
    setOpenFailure(QString());
    opened = true;
    return true;
}

void XKD37Device::close()
{
    // Only an open handle reaches the library. serial becomes -1, which marks a closed wrapper.
    if (opened)
        ejCloseDevice(handle);
    opened = false;
    handle = -1;
    serial = -1;
}

bool XKD37Device::isConnected()
{
    if (!opened)
        return false;
    int value = -1;
    const int status = ejGetSerialNumber(handle, &value);
    if (meansGone(status)) {
        close();
        return false;
    }
    // A status that is non-zero but not gone keeps the wrapper open and the last known serial.
    if (status == 0)
        serial = value;
    return true;
}

int32_t XKD37Device::serialNumber()
{
    return serial;
}

int32_t XKD37Device::deviceType()
{
    return 0;
}

void XKD37Device::outputCw(double frequencyHz, double amplitudeDbm)
{
    // In every output call, frequency and amplitude are set before the mode call.
    ejSetFrequencyAmplitude(handle, frequencyHz, amplitudeDbm);
    ejSetCW(handle);
}

void XKD37Device::outputAm(double frequencyHz, double amplitudeDbm, double rateHz,
                           double depthPercent, int waveform)
{
    ejSetFrequencyAmplitude(handle, frequencyHz, amplitudeDbm);
    ejSetAM(handle, rateHz, depthPercent, waveform);
}

void XKD37Device::outputFm(double frequencyHz, double amplitudeDbm, double rateHz,
                           double deviationHz, int waveform)
{
    ejSetFrequencyAmplitude(handle, frequencyHz, amplitudeDbm);
    ejSetFM(handle, rateHz, deviationHz, waveform);
}

void XKD37Device::outputPulse(double frequencyHz, double amplitudeDbm, double periodS,
                              double widthS)
{
    ejSetFrequencyAmplitude(handle, frequencyHz, amplitudeDbm);
    ejSetPulse(handle, periodS, widthS);
}

void XKD37Device::outputPsk(double frequencyHz, double amplitudeDbm)
{
    ejSetFrequencyAmplitude(handle, frequencyHz, amplitudeDbm);
    // The 128 pattern entries go out with their count, together with the module's rate, point
    // count, filter code and roll-off.
    ejSetPSK(handle, kPskSymbolRateHz, kPskPoints, kPskFilter, kPskRollOff, pskPattern.data(),
             int(pskPattern.size()));
}
