// Wrapper of the XKD80A and XKD900A vector signal generators over xkd_api: open and close, the
// serial probe, the outputs the generator tests play, the timebase trim, and the due-date check
// of a unit serving as the phase-noise test system's signal generator.
#pragma once

#include "instruments/dut/Device.h"

#include <QDate>
#include <QString>

#include <complex>
#include <vector>

class XKDDevice : public Device
{
public:
    XKDDevice() = default;
    // Releases the generator in the library when open, so that it can be opened again.
    ~XKDDevice();

    // Opens the first generator not yet open in the program.
    bool open() override;
    // Releases the generator in the library and forgets the handle.
    void close() override;
    // Probes the serial number; a failing probe closes the wrapper.
    bool isConnected() override;
    int32_t serialNumber() override;
    int32_t deviceType() override;

    // The open flag, read without touching the device.
    bool isOpen() const { return opened; }

    // Each gives the status of its library call.
    int setFrequency(double frequencyHz);
    int setLevel(double levelDbm);
    int setSampleRate(double samplesPerSecond);
    int repeatWaveform(const std::vector<std::complex<float>>& samples);
    int abort();
    int recal();

    // An unmodulated carrier at 25e6 samples/s.
    void outputCw(double frequencyHz, double levelDbm);
    // The carrier's feed-through alone: one zero sample repeated, at 25e6 samples/s.
    void outputZeroIq(double frequencyHz, double levelDbm);
    // A tone offset by ratio x 50 MHz from the carrier (offsetTone at 50e6 samples/s).
    void outputOffsetTone(double frequencyHz, double levelDbm, double ratio);
    // Four or eight tones 2.5 MHz apart above the carrier (makeMultiTone at 50e6 samples/s).
    void outputMultiTone(double frequencyHz, double levelDbm, bool fourTones);
    // n samples of a tone at offsetHz for the given rate; frequency and level as set before.
    void outputTone(double offsetHz, double samplesPerSecond, int count);

    // Moves the timebase trim by delta ppm from the offset last set.
    void adjustTimebaseOffset(double deltaPpm);
    // Stores the current trim in flash as the generator's start-up value; the status of the
    // trim's read, else of the flash write (0: stored).
    int storeTimebaseDac();
    // The library's text of a status code.
    static QString statusText(int status);

    // Opens the unit to serve as the phase-noise test system's signal generator, with the lab
    // equipment's due-date check; a refused date releases the unit.
    bool connectAsEquipment();
    QDate calDueDate() const { return calDue; }
    // Set once the generator serves as the session's lab signal generator.
    bool isUsedAsSignalGenerator() const { return usedAsSignalGenerator; }
    void setUsedAsSignalGenerator(bool used) { usedAsSignalGenerator = used; }
    // The model of the generator of the last open; "No Device Attached" before any open.
    QString modelName() const;
    // The firmware version number the generator library reported; 0 before any open.
    int32_t firmwareVersion() const { return firmware; }

    // The 20 samples of four (else eight) tones at bins 1..N, phased by pi (k - 1)^2 / 8 so
    // that the sum stays low; scaled so that the largest |I| or |Q| is exactly 1.
    static std::vector<std::complex<float>> makeMultiTone(bool fourTones);
    // The 50 samples e^(j 2 pi i ratio), i = 0..49: one whole cycle per 50 samples at 0.02.
    static std::vector<std::complex<float>> offsetTone(double ratio);

private:
    // Reads type, serial and firmware of the handle just opened and marks the wrapper open.
    void readIdentity();

    int handle = -1;
    bool opened = false;
    int32_t typeCode = -1; // none opened yet
    int32_t serial = 0;    // none opened yet; -1 after a close
    int32_t firmware = 0;
    QDate calDue;
    bool usedAsSignalGenerator = false;
};
