/*
 * Wraps an XKD generator through xkd_api: open and identity reads, the connection probe, and
 * waveforms built here and handed to the library to repeat. Each output sets frequency, level and
 * sample rate before its waveform or mode call, and those statuses are discarded. Waveforms are
 * vectors of std::complex<float>, passed as interleaved floats. connectAsEquipment keeps the unit
 * open only when its calibration-date check passes, and otherwise releases it.
 */
#include "instruments/dut/XKDDevice.h"

#include "core/PromptService.h"
#include "instruments/lab/CTestEquipment.h"

#include "xkd_api.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCwRate = 25e6;
constexpr double kToneRate = 50e6;
constexpr int kMultiToneSamples = 20;
constexpr int kOffsetToneSamples = 50;
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

// The library reads I then Q of each sample, which is how std::complex<float> lies in memory.
const float* interleaved(const std::vector<std::complex<float>>& samples)
{
    // An empty vector gives a null pointer with a count of 0.
    return samples.empty() ? nullptr : reinterpret_cast<const float*>(samples.data());
}

// n samples e^(j 2 pi i cyclesPerSample) in single precision.
std::vector<std::complex<float>> tone(double cyclesPerSample, int count)
{
    // A negative count gives an empty vector.
    std::vector<std::complex<float>> samples(std::size_t(std::max(count, 0)));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The phase is computed in double, and only its cos and sin are narrowed. cyclesPerSample
        // 0.25 gives 1, j, -1, -j.
        const double phase = kTwoPi * double(i) * cyclesPerSample;
        samples[i] = {float(std::cos(phase)), float(std::sin(phase))};
    }
    return samples;
}

} // namespace

XKDDevice::~XKDDevice()
{
    if (opened)
        close();
}

bool XKDDevice::open()
{
    int h = -1;
    const int status = xkdOpenDevice(&h);
    if (status != 0) {
        prompts().warning(QApplication::activeWindow(), QStringLiteral("XKD80A Error"),
                          QStringLiteral("Cannot connect XKD80A"));
        // A positive status has been warned about, but the handle is still taken.
        if (status < 0) {
            setOpenFailure(QStringLiteral("no XKD generator could be opened (%1)").arg(status));
            return false;
        }
    }
    handle = h;
    readIdentity();
    setOpenFailure(QString());
    return true;
}

void XKDDevice::readIdentity()
{
    int value = -1;
    // Each value is reset before its read, so a read that does not write it stores type -1, serial
    // -1 or firmware 0.
    xkdGetDeviceType(handle, &value);
    typeCode = value;
    value = -1;
    xkdGetSerialNumber(handle, &value);
    serial = value;
    value = 0;
    xkdGetFirmwareVersion(handle, &value);
    firmware = value;
    // open and connectAsEquipment both mark the wrapper open through this.
    opened = true;
}

void XKDDevice::close()
{
    // Released in the library too: a generator left open there is never offered again.
    if (opened)
        xkdCloseDevice(handle);
    opened = false;
    handle = -1;
    serial = -1;
}

bool XKDDevice::isConnected()
{
    if (!opened)
        return false;
    int value = -1;
    // Any non-zero status closes the wrapper.
    if (xkdGetSerialNumber(handle, &value) != 0) {
        close();
        return false;
    }
    serial = value;
    return true;
}

int32_t XKDDevice::serialNumber()
{
    return serial;
}

int32_t XKDDevice::deviceType()
{
    // 0 before any open, as every wrapper of a new bench.
    return typeCode < 0 ? 0 : typeCode;
}

int XKDDevice::setFrequency(double frequencyHz)
{
    return xkdSetFrequency(handle, frequencyHz);
}

int XKDDevice::setLevel(double levelDbm)
{
    return xkdSetLevel(handle, levelDbm);
}

int XKDDevice::setSampleRate(double samplesPerSecond)
{
    return xkdSetSampleRate(handle, samplesPerSecond);
}

int XKDDevice::repeatWaveform(const std::vector<std::complex<float>>& samples)
{
    return xkdRepeatWaveform(handle, interleaved(samples), int(samples.size()));
}

int XKDDevice::abort()
{
    return xkdAbort(handle);
}

int XKDDevice::recal()
{
    return xkdRecal(handle);
}

void XKDDevice::outputCw(double frequencyHz, double levelDbm)
{
    setFrequency(frequencyHz);
    setLevel(levelDbm);
    setSampleRate(kCwRate);
    xkdOutputCW(handle);
}

void XKDDevice::outputZeroIq(double frequencyHz, double levelDbm)
{
    setFrequency(frequencyHz);
    setLevel(levelDbm);
    setSampleRate(kCwRate);
    // A single zero sample, played repeatedly.
    repeatWaveform({std::complex<float>(0.0f, 0.0f)});
}

void XKDDevice::outputOffsetTone(double frequencyHz, double levelDbm, double ratio)
{
    setFrequency(frequencyHz);
    setLevel(levelDbm);
    setSampleRate(kToneRate);
    repeatWaveform(offsetTone(ratio));
}

void XKDDevice::outputMultiTone(double frequencyHz, double levelDbm, bool fourTones)
{
    setFrequency(frequencyHz);
    setLevel(levelDbm);
    setSampleRate(kToneRate);
    repeatWaveform(makeMultiTone(fourTones));
}

void XKDDevice::outputTone(double offsetHz, double samplesPerSecond, int count)
{
    setSampleRate(samplesPerSecond);
    // Cycles per sample is offsetHz divided by the rate: 1 MHz at 50 MS/s gives 0.02, so 50
    // samples hold one cycle. Frequency and level are left as they were.
    repeatWaveform(tone(offsetHz / samplesPerSecond, count));
}

void XKDDevice::adjustTimebaseOffset(double deltaPpm)
{
    double ppm = 0.0;
    // The change is relative: the current offset is read and deltaPpm added, so 0.5 plus -0.2
    // writes 0.3.
    xkdGetTimebaseOffset(handle, &ppm);
    xkdSetTimebaseOffset(handle, ppm + deltaPpm);
}

int XKDDevice::storeTimebaseDac()
{
    unsigned short word = 0;
    // A trim that could not be read must not be written as the start-up value.
    const int read = xkdCalGetDAC(handle, &word);
    // Only a read status of zero or above reaches the flash write.
    if (read < 0)
        return read;
    return xkdWriteNewDACToFlash(handle, word);
}

QString XKDDevice::statusText(int status)
{
    return QString::fromLatin1(xkdGetErrorString(static_cast<XkdStatus>(status)));
}

bool XKDDevice::connectAsEquipment()
{
    // A handle still held would be lost by the next open.
    close();
    int h = -1;
    if (xkdOpenDevice(&h) < 0)
        return false;
    handle = h;
    readIdentity();
    const QString serialText = QString::number(serialNumber());
    // The serial as text and the model name are handed to the check together with calDue.
    if (checkUnitCalDueDate(serialText, QStringLiteral("XKD80A"), calDue)) {
        usedAsSignalGenerator = true;
        return true;
    }
    // The unit is not used: released in the library, so that a later Connect finds it.
    close();
    return false;
}

QString XKDDevice::modelName() const
{
    // Any other code, including -1 from an unwritten read, gives the no-device text.
    switch (typeCode) {
    case 0:
        return QStringLiteral("XKD80A");
    case 1:
        return QStringLiteral("XKD900A");
    default:
        return QStringLiteral("No Device Attached");
    }
}

std::vector<std::complex<float>> XKDDevice::makeMultiTone(bool fourTones)
{
    // true gives four tones and false gives eight.
    const int tones = fourTones ? 4 : 8;
    std::vector<std::complex<float>> samples(kMultiToneSamples);
    float largest = 0.0f;
    for (int i = 0; i < kMultiToneSamples; ++i) {
        float sumI = 0.0f;
        float sumQ = 0.0f;
        for (int k = 1; k <= tones; ++k) {
            // Tone k runs k cycles per 20 samples, with a start phase of pi (k-1)^2 / 8; for k = 3
            // that is pi/2.
            const float a = float(kTwoPi * i * k / kMultiToneSamples) +
                            float(kTwoPi / 2.0 * (k - 1) * (k - 1) * 0.125);
            sumI += std::cos(a);
            sumQ += std::sin(a);
        }
        samples[std::size_t(i)] = {sumI, sumQ};
        // largest tracks the biggest |I| or |Q| over all samples.
        largest = std::max({largest, std::fabs(sumI), std::fabs(sumQ)});
    }
    // Dividing every sample by it makes the largest component exactly 1 or -1.
    for (std::complex<float>& s : samples)
        s = {s.real() / largest, s.imag() / largest};
    return samples;
}

std::vector<std::complex<float>> XKDDevice::offsetTone(double ratio)
{
    // 50 samples at ratio cycles per sample.
    return tone(ratio, kOffsetToneSamples);
}
