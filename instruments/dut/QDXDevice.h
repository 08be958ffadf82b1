// Wrapper of the QDX7800, a networked four-channel phase-coherent receiver with a built-in
// generator, over the qdx_api library: swept measurements on one channel (in one call, or
// started and fetched later), I/Q of all four channels, a phase-noise spectrum, the generator,
// the sweep attenuation and GPS.
#pragma once

#include "instruments/dut/AnalyzerDevice.h"

#include <array>

class QDXDevice : public AnalyzerDevice
{
public:
    QDXDevice();
    ~QDXDevice();

    bool open() override;
    void close() override;
    // The library's diagnostics; a failure closes (also asked when no connection is open).
    bool isConnected() override;
    int32_t deviceType() override { return 0; }

    // Sweeps on one channel (0-3); see the sweep codes of the library.
    std::pair<double, double> sweepPeak(int channel, double centre, double span, double rbw,
                                        double vbw, double referenceLevel, bool abortAfter,
                                        int window, int detector, int videoUnits, int scale);
    double* sweepTrace(int channel, double centre, double span, double rbw, double vbw,
                       double referenceLevel, int window, int detector, int videoUnits, int scale);
    // A sweep started now and read later with fetchSweep.
    void startSweep(int channel, double centre, double span, double rbw, double vbw,
                    double referenceLevel);
    double* fetchSweep();

    // n samples of every channel into the four channel buffers; the enabled channels land in
    // them in channel order, so the one enabled channel is in buffer 0 (lastCapture's samples).
    void captureIq(int n) override;
    const IqStorage& channelBuffer(int index) const { return channelBuffers.at(index); }
    double* phaseNoiseSpectrum(int channel, double centre, double referenceLevel, int order,
                               int rateCode, double bandwidth, double span);

    // The built-in generator puts out a carrier until another set-up reconfigures the unit or
    // an abort; returns after the 10 ms the output takes to settle.
    void startGeneratorOutput(double frequency, double level);
    void setAttenuation(int code);
    int32_t abort();
    void abortIfOpen();

    // The networked unit's addresses: texts handed to the library, no socket is opened here.
    static constexpr const char* kDeviceAddress = "192.168.2.10";
    static constexpr const char* kHostAddress = "192.168.2.1";
    static constexpr int kPort = 51665;
    static constexpr double kSettleMs = 10.0;

private:
    // The one channel enabled; sweepChannel the channel sweeps read, -1 for streaming.
    void selectChannel(int channel, int sweepChannel);
    // Steps up to the start of a sweep on a channel.
    void start(int channel, const SweepRequest& request);

    std::array<IqStorage, 4> channelBuffers;
    std::array<float*, 4> channelPointers{};
    // How many channels the unit streams (-1: not known until one is selected): the library
    // fills that many buffers, and the others read zero.
    int streamedChannels = -1;
    // The leading samples of each buffer known to be zero, so that a buffer no channel fills is
    // cleared once, not on every capture.
    std::array<std::size_t, 4> zeroedLength{};
};
