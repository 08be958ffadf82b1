/*
 * Opens the YLM700 through ylm_api, keeps its serial and firmware, and forwards sweep setup,
 * source, diagnostics and factory-calibration calls to the library on the stored handle.
 * prepareSweep applies data type 0 and a linear sweep, then sizes the eight receiver traces to the
 * unit's point count. getSweep repeats that whenever the traces no longer match the unit, then
 * lets the library write straight into them. close resets handle, serial and firmware to -1, and
 * complexToDb turns a trace into dB.
 */
#include "instruments/dut/YLM700Device.h"

#include "core/PromptService.h"

#include "ylm_api.h"

#include <QApplication>

#include <cmath>
#include <limits>

YLM700Device::~YLM700Device()
{
    if (opened)
        close();
}

bool YLM700Device::open()
{
    int h = -1;
    const int status = ylmOpenDevice(&h);
    if (status != 0) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("YLM700 Device Error"),
                          QStringLiteral("YLM700 Device Open Error %1\n%2")
                              .arg(status)
                              .arg(QString::fromLatin1(ylmGetErrorString(status))));
        // A positive status is only warned about and the open goes on; only a negative one fails.
        if (status < 0) {
            setOpenFailure(QStringLiteral("the YLM700 library refused the open (%1)").arg(status));
            return false;
        }
    }
    m_handle = h;
    // Reset to -1 before each getter, so that one that writes nothing leaves -1 rather than the
    // value read before it.
    int value = -1;
    ylmGetSerial(m_handle, &value);
    serial = value;
    value = -1;
    ylmGetFirmwareVersion(m_handle, &value);
    firmware = value;
    bool present = false;
    int64_t date = 0;
    ylmFactoryCalGetDate(m_handle, &present, &date);
    // Missing factory calibration data only warns; the open still succeeds.
    if (!present) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("YLM700 Device Warning"),
                          QStringLiteral("Device does not contain factory calibration data."));
    }
    setOpenFailure(QString());
    opened = true;
    return true;
}

void YLM700Device::close()
{
    if (opened)
        ylmCloseDevice(m_handle);
    opened = false;
    m_handle = -1;
    serial = -1;
    firmware = -1;
}

bool YLM700Device::isConnected()
{
    return opened;
}

int32_t YLM700Device::serialNumber()
{
    return serial;
}

int32_t YLM700Device::deviceType()
{
    return 0;
}

QString YLM700Device::firmwareString() const
{
    return QString::number(firmware);
}

void YLM700Device::prepareSweep()
{
    ylmSetDataType(m_handle, 0);
    ylmSweepSetFreqLinear(m_handle, 1);
    ylmReconfigure(m_handle);
    int n = 0;
    // A failing read or a negative count leaves all eight traces empty.
    if (ylmSweepGetPoints(m_handle, &n) != 0 || n < 0)
        n = 0;
    for (auto& trace : m_receiverTraces)
        trace.resize(n);
}

int YLM700Device::getSweep()
{
    // A sweep into traces of another size would write past them.
    int n = 0;
    // For example, traces of 201 points after the unit is set to 401 are resized to 401 before the
    // sweep.
    if (m_receiverTraces[0].isEmpty() || ylmSweepGetPoints(m_handle, &n) != 0 ||
        n != m_receiverTraces[0].size())
        prepareSweep();
    // Sixteen slots with only the first eight filled; the rest stay null.
    double* buffers[16] = {};
    for (int i = 0; i < 8; ++i)
        buffers[i] = reinterpret_cast<double*>(m_receiverTraces[size_t(i)].data());
    return ylmGetSweep(m_handle, buffers);
}

int YLM700Device::setSweepStartStop(double startHz, double stopHz)
{
    return ylmSweepSetStartStop(m_handle, startHz, stopHz);
}

int YLM700Device::setSweepPoints(int points)
{
    return ylmSweepSetPoints(m_handle, points);
}

int YLM700Device::setSweepAtten(int attenuationDb)
{
    return ylmSweepSetAtten(m_handle, attenuationDb);
}

int YLM700Device::setSweepIfBandwidth(double ifbwHz)
{
    return ylmSweepSetIFBandwidth(m_handle, ifbwHz);
}

int YLM700Device::setSweepPorts(bool port1, bool port2)
{
    return ylmSweepSetPorts(m_handle, port1, port2);
}

QString YLM700Device::statusText(int status)
{
    return QString::fromLatin1(ylmGetErrorString(status));
}

int YLM700Device::abortSweep()
{
    return ylmAbortSweep(m_handle);
}

int YLM700Device::setGenerator(int port, double frequencyHz, int attenuationDb)
{
    // The library counts ports from 0: port 1 becomes 0.
    return ylmSetGenerator(m_handle, port - 1, frequencyHz, attenuationDb);
}

double YLM700Device::estimatePowerFromAtten(int port, double frequencyHz, int attenuationDb)
{
    float level = 0.0f;
    // Only a negative status gives NaN; zero and positive statuses return the level.
    if (ylmEstimatePowerFromAtten(m_handle, port - 1, frequencyHz, attenuationDb, &level) < 0)
        return std::numeric_limits<double>::quiet_NaN();
    return double(level);
}

double YLM700Device::temperature()
{
    double values[4] = {};
    if (ylmGetDiagnostics(m_handle, &values[0], &values[1], &values[2], &values[3]) < 0)
        return std::numeric_limits<double>::quiet_NaN();
    return values[1];
}

bool YLM700Device::readFactoryCal(std::vector<unsigned char>& buffer)
{
    if (!isConnected())
        return false;
    return ylmFactoryCalRead(m_handle, buffer.data(), int64_t(buffer.size())) == 0;
}

void complexToDb(const QVector<std::complex<double>>& in, QVector<double>& out)
{
    out.resize(in.size());
    for (int i = 0; i < in.size(); ++i) {
        const double power = std::norm(in[i]);
        // Exact zero gives -200 instead of log10(0); 0.1 + 0j has norm 0.01, so 10 log10(0.01) =
        // -20 dB.
        out[i] = in[i] == std::complex<double>() ? -200.0 : 10.0 * std::log10(power);
    }
}
