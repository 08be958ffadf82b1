// A bench of simulated XKD generators for the USB tests, and the hand-built stream words they
// send: front-end control words, LO registers, sample blocks.
#pragma once

#include "ControlWords.h"
#include "LoSynthWords.h"
#include "RegisterWords.h"
#include "UsbLink.h"
#include "XkdCalData.h"

#include <SimBench.h>
#include <vt_os.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace xkdtest {

constexpr int kXkd900 = 20010001; // port "xkdA"
constexpr int kXkd80 = 20010002;  // port "xkdB", reports -25 C
constexpr int kSpare900 = 20010003;

inline const char* kBench = R"json({
  "duts": { "XKD": [
    { "serial": 20010001, "type": 1, "firmware": "1030", "port": "xkdA" },
    { "serial": 20010002, "type": 0, "firmware": "770", "port": "xkdB",
      "properties": { "temperatureC": -25, "iqGain": 0.99, "iqPhaseRad": -0.004 } },
    { "serial": 20010003, "type": 1, "firmware": "1030", "port": "xkdC" }
  ] }
})json";

class XkdUsbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scale = vtos::timeScale();
        vtos::setTimeScale(0.0);
        std::string error;
        ASSERT_TRUE(vtsim::SimBench::instance().load(kBench, &error)) << error;
    }
    void TearDown() override
    {
        vtsim::SimBench::instance().reset();
        vtos::setTimeScale(m_scale);
    }

    static vtsim::SimXkdSnapshot unit(int serial)
    {
        const auto s = vtsim::SimBench::instance().xkdUnit(serial);
        return s ? *s : vtsim::SimXkdSnapshot{};
    }

private:
    double m_scale = 1.0;
};

inline xkd::FrontEndState frontEnd(double hz, int gain, int step, bool rfOff = false,
                                   bool lowClock = false)
{
    xkd::FrontEndState s;
    s.frequencyHz = hz;
    s.gainIndex = gain;
    s.attenuatorStep = step;
    s.rfOff = rfOff;
    s.lowClock = lowClock;
    return s;
}

// A retune as the stream thread writes it: control word(s), LO registers (no digital tuning,
// so the LO lands on the frequency), control word(s) again.
inline void appendTune(std::vector<uint32_t>& words, bool xkd900, const xkd::FrontEndState& fe)
{
    uint32_t buffer[xkd::maxControlWordsXkd900 + xkd::maxLoSynthWords];
    int n = 0;
    if (xkd900)
        xkd::controlWordsXkd900(n, buffer, fe);
    else
        buffer[n++] = xkd::controlWord(fe);
    double mhz = fe.frequencyHz / 1e6;
    xkd::loSynthWords(n, buffer, mhz, false, xkd900);
    words.insert(words.end(), buffer, buffer + n);
}

// Sample blocks of count samples, sample k = amplitude x e^(j 2 pi cycles k) plus the offsets.
inline void appendSamples(std::vector<uint32_t>& words, int count, double amplitude,
                          double cycles = 0.0, int offsetI = 0, int offsetQ = 0)
{
    constexpr double kPi = 3.14159265358979323846;
    for (int done = 0; done < count;) {
        const int c = std::min(count - done, 16383);
        words.push_back((uint32_t(c) << 16) | 0x0Bu);
        for (int k = done; k < done + c; ++k) {
            const std::complex<double> x = std::polar(amplitude * 32768.0, 2 * kPi * cycles * k);
            const auto i = static_cast<int16_t>(std::lround(x.real()) + offsetI);
            const auto q = static_cast<int16_t>(std::lround(x.imag()) + offsetQ);
            words.push_back((uint32_t(uint16_t(i)) | uint32_t(uint16_t(q)) << 16) & ~1u);
        }
        done += c;
    }
}

// Sends words through the link in slot-sized pieces and drains it.
inline void play(xkd::UsbLink& link, const std::vector<uint32_t>& words)
{
    for (std::size_t at = 0; at < words.size(); at += 262144)
        link.sendWords(words.data() + at, int(std::min<std::size_t>(262144, words.size() - at)));
    link.drain();
}

// Reads bytes of the device's flash at a byte offset of the calibration image (page 512 on).
inline std::vector<uint8_t> readImageBytes(xkd::UsbLink& link, std::size_t offset, std::size_t size)
{
    std::vector<uint8_t> out;
    uint8_t page[1024];
    for (std::size_t p = offset / 1024; out.size() < size + offset % 1024; ++p) {
        if (link.readFlashPage(int(512 + p), page) != xkdNoError)
            return {};
        out.insert(out.end(), page, page + 1024);
    }
    return std::vector<uint8_t>(out.begin() + long(offset % 1024),
                                out.begin() + long(offset % 1024 + size));
}

template <class T> T imageValue(xkd::UsbLink& link, std::size_t offset)
{
    const std::vector<uint8_t> bytes = readImageBytes(link, offset, sizeof(T));
    T value{};
    if (bytes.size() == sizeof(T))
        std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

} // namespace xkdtest
