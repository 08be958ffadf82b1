// Wrapper of the YLM700 network analyzer over the family's library: open and close, identity,
// diagnostics, the factory calibration, the source of each port, and a simple sweep into its
// eight receiver traces. The sweep controller of the calibration engine drives its own sweeps
// on this wrapper's handle; whoever sweeps the analyzer holds sweepLock() meanwhile.
#pragma once

#include "instruments/dut/Device.h"

#include <QString>
#include <QVector>

#include <array>
#include <complex>
#include <mutex>
#include <vector>

class YLM700Device : public Device
{
public:
    YLM700Device() = default;
    ~YLM700Device();

    bool open() override;
    void close() override;
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }
    // The library handle of the open unit; -1 while closed.
    int handle() const { return m_handle; }
    // The firmware version number of the open unit in decimal; "-1" when none is open.
    QString firmwareString() const;

    // Data type 0, linear sweep, applied; the eight receiver traces sized to the unit's points.
    void prepareSweep();
    // One sweep into the receiver traces (prepared first when they are not); the library status.
    int getSweep();
    int setSweepStartStop(double startHz, double stopHz);
    int setSweepPoints(int points);
    int setSweepAtten(int attenuationDb);
    int setSweepIfBandwidth(double ifbwHz);
    int setSweepPorts(bool port1, bool port2);
    // Ends a sweep in progress; allowed from any thread (Abort ends a worker's sweep with it).
    int abortSweep();
    // Port counted from 1.
    int setGenerator(int port, double frequencyHz, int attenuationDb);
    double estimatePowerFromAtten(int port, double frequencyHz, int attenuationDb);
    // Degrees C; NaN when the unit does not answer.
    double temperature();
    // The factory calibration image into the whole buffer; false when not connected or the
    // library fails.
    bool readFactoryCal(std::vector<unsigned char>& buffer);

    // The library's text for one of its status codes.
    static QString statusText(int status);

    // S11, S21, S12, S22, then the same from the high-dynamic-range receivers.
    const std::array<QVector<std::complex<double>>, 8>& receiverTraces() const
    {
        return m_receiverTraces;
    }
    // Held by everyone who sweeps the analyzer, so that sweeps never interleave.
    std::mutex& sweepLock() { return m_sweepLock; }

private:
    std::array<QVector<std::complex<double>>, 8> m_receiverTraces;
    int m_handle = -1;
    bool opened = false;
    int32_t serial = -1;
    int32_t firmware = -1;
    std::mutex m_sweepLock;
};

// dB of each complex value: 10 log10(re^2 + im^2), -200 for exactly 0 + 0j; out takes the input's
// size.
void complexToDb(const QVector<std::complex<double>>& in, QVector<double>& out);
