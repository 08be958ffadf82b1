// A bench of simulated XKD generators for the tests of the library's exports, and what they look
// at on the units: the unit's journal of requests and stream words, the blocks it played.
#pragma once

#include "Wait.h"
#include "xkd_api.h"

#include <SimBench.h>
#include <vt_os.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace xkdapitest {

constexpr int kUnit900 = 20030001; // port "xkdA"
constexpr int kUnit80 = 20030002;  // port "xkdB"
constexpr int kSpare = 20030003;   // port "xkdC"

inline const char* kApiBench = R"json({
  "duts": { "XKD": [
    { "serial": 20030001, "type": 1, "firmware": "1030", "port": "xkdA" },
    { "serial": 20030002, "type": 0, "firmware": "770", "port": "xkdB" },
    { "serial": 20030003, "type": 1, "firmware": "1031", "port": "xkdC" }
  ] }
})json";

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline std::shared_ptr<vtsim::SimXkdGenerator> simUnit(int serial)
{
    return vtsim::SimBench::instance().xkdGenerator(serial);
}

inline vtsim::SimXkdSnapshot unit(int serial)
{
    const auto s = vtsim::SimBench::instance().xkdUnit(serial);
    return s ? *s : vtsim::SimXkdSnapshot{};
}

inline std::string unitId(int serial)
{
    return vtsim::dutId("XKD", serial);
}

// Interleaved I/Q floats of a tone: amplitude x e^(j 2 pi cycles k).
inline std::vector<float> toneIq(int count, double cycles, double amplitude = 0.5)
{
    std::vector<float> iq(2 * static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const auto x = std::polar(amplitude, 2 * 3.14159265358979323846 * cycles * k);
        iq[2 * std::size_t(k)] = float(x.real());
        iq[2 * std::size_t(k) + 1] = float(x.imag());
    }
    return iq;
}

// Waits (real time) until done says so; see pollUntil.
inline bool waitFor(const std::function<bool()>& done, double limit = 20.0)
{
    return pollUntil(done, limit, 2);
}

// The sample words a unit played, grouped by the pattern bit of their block headers.
struct PlayedRuns
{
    std::vector<uint32_t> samples[2];
    std::vector<long long> headerEnds[2]; // running sample count at the end of each header
};

inline PlayedRuns playedRuns(const std::vector<vtsim::SimXkdEvent>& events)
{
    PlayedRuns runs;
    int bit = 0;
    long long total[2] = {0, 0};
    for (const vtsim::SimXkdEvent& e : events) {
        if (e.kind == vtsim::SimXkdEvent::Word && (e.value & 0xCF) == 0x0B) {
            bit = int((e.value >> 4) & 1);
            total[bit] += (e.value >> 16) & 0x3FFF;
            runs.headerEnds[bit].push_back(total[bit]);
        } else if (e.kind == vtsim::SimXkdEvent::Sample) {
            runs.samples[bit].push_back(e.value);
        }
    }
    return runs;
}

// Whether two sample words are within one LSB of each other in I and in Q.
inline bool nearWord(uint32_t a, uint32_t b)
{
    const int di = int(int16_t(a & 0xFFFF)) - int(int16_t(b & 0xFFFF));
    const int dq = int(int16_t(a >> 16)) - int(int16_t(b >> 16));
    return std::abs(di) <= 1 && std::abs(dq) <= 1;
}

// Opens a unit by serial; the handle, or -1.
inline int openUnit(int serial)
{
    int handle = -1;
    EXPECT_EQ(xkdOpenDeviceBySerial(&handle, serial), xkdNoError) << serial;
    return handle;
}

class XkdApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scale = vtos::timeScale();
        vtos::setTimeScale(0.0);
        std::string error;
        ASSERT_TRUE(vtsim::SimBench::instance().load(benchText(), &error)) << error;
    }
    void TearDown() override
    {
        vtos::setTimeScale(0.0);
        for (int h = 0; h < 8; ++h)
            xkdCloseDevice(h);
        xkdEnablePowerSavingCpuMode(0);
        vtsim::SimBench::instance().reset();
        vtos::setTimeScale(m_scale);
    }
    virtual const char* benchText() const { return kApiBench; }

private:
    double m_scale = 1.0;
};

} // namespace xkdapitest
