/*
 * Drives a GPIB power meter through CTestEquipment's writeCommand and readReading, with commands
 * built by formatCommand. measurePower and fetchPower both set the frequency correction first.
 * fetchPower reads the meter's running average and uses the shared lastFetchBurstTick to decide on
 * a three-pass burst.
 */
#include "instruments/lab/CPowerMeter.h"

#include "vt_os.h"

#include <cmath>

uint32_t lastFetchBurstTick = 0;

namespace {

constexpr uint32_t kBurstIntervalMs = 10001;
constexpr int kBurstPasses = 3;
constexpr int kSettleReads = 5;
constexpr double kSettledDb = 0.1;

} // namespace

CPowerMeter::CPowerMeter(const QString& displayName) : CTestEquipment(displayName) {}

void CPowerMeter::setFrequency(double frequencyHz)
{
    // Hz are sent as MHz: 2.4e9 gives "SENS:FREQ 2400.000 MHZ".
    writeCommand(formatCommand("SENS:FREQ %.3f MHZ\r\n", frequencyHz / 1e6));
}

double CPowerMeter::measure(double expectedDbm)
{
    writeCommand(formatCommand("MEAS? %.2f\r\n", expectedDbm));
    return readReading(100);
}

double CPowerMeter::measurePower(int /*channel*/, double frequencyHz, double expectedDbm,
                                 bool settle)
{
    setFrequency(frequencyHz);
    double reading = measure(expectedDbm);
    if (!settle)
        return reading;
    // With readings -10.00, -10.30, -10.35, the third is within 0.1 dB of the second and is
    // returned; never settling returns the last of six.
    for (int i = 0; i < kSettleReads; ++i) {
        const double next = measure(expectedDbm);
        if (std::fabs(reading - next) < kSettledDb)
            return next;
        reading = next;
    }
    return reading;
}

double CPowerMeter::fetchPower(int /*channel*/, double frequencyHz, double /*expectedDbm*/)
{
    // Unsigned difference: right across the wrap of the 32-bit tick count.
    const uint32_t now = vtos::tickMs();
    int passes = 1;
    // With the last burst at 5000 ms, a fetch at 15001 makes three passes and a fetch at 15000
    // makes one.
    if (uint32_t(now - lastFetchBurstTick) >= kBurstIntervalMs) {
        lastFetchBurstTick = now;
        passes = kBurstPasses;
    }
    double reading = std::nan("");
    for (int i = 0; i < passes; ++i) {
        setFrequency(frequencyHz);
        writeCommand(QByteArrayLiteral("FETC1:POW:AC?\r\n"));
        reading = readReading(100);
    }
    return reading;
}

void CPowerMeter::setAveraging(bool automatic, int count)
{
    writeCommand(formatCommand("AVERAGE:COUNT:AUTO %s\r\n", automatic ? "1" : "0"));
    if (!automatic)
        writeCommand(formatCommand("AVERAGE:COUNT %d\r\n", count));
}

bool CPowerMeter::zeroAndCalibrate()
{
    writeCommand(QByteArrayLiteral("CAL1:ALL?\r\n"));
    // A failed calibration returns at once, without the 30 s wait.
    if (!calibrationPassed())
        return false;
    return vtos::sleepMs(30000);
}
