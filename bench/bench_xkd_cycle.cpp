// The generator library as the XKD suites use it, at time scale 0 on the simulated bench: a CW
// output started (to the unit's acknowledge) and aborted again, a hundred times, with the
// median wall and CPU time of each step; and what an open costs: its time (calibration image
// from the cache) and the memory one and eight idle open units keep resident.
//
// Run pinned to one core (taskset -c N) for figures that compare: the library's own threads
// then share that core with the caller, as they do beside a suite's worker.
#include "xkd_api.h"

#include <SimBench.h>
#include <vt_os.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The units' calibration caches go to a folder of the run's own, never the user's.
const bool programDataSet = [] {
    char folder[] = "/tmp/bench_xkd_cycle.XXXXXX";
    if (mkdtemp(folder) != nullptr)
        setenv("VT_PROGRAMDATA", folder, 1);
    return true;
}();

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Resident memory of the process in MB.
double residentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

struct Step
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

template <class Call> void timed(Step& step, Call call)
{
    const double cpu0 = cpuMs();
    const auto t0 = Clock::now();
    call();
    step.wall.push_back(msSince(t0));
    step.cpu.push_back(cpuMs() - cpu0);
}

// A hundred CW outputs of one unit, as XKDDevice::outputCw plays them, each held `holdMs`.
void cwStartAndAbort(benchmark::State& state, int serial)
{
    vtos::setTimeScale(0.0);
    vtsim::SimBench::instance().reset();
    int handle = -1;
    if (xkdOpenDeviceBySerial(&handle, serial) != xkdNoError) {
        state.SkipWithError("no such XKD generator on the default bench");
        return;
    }
    const int holdMs = static_cast<int>(state.range(0));
    Step start;
    Step abort;
    for (auto _ : state) {
        double hz = 50e6;
        for (int cycle = 0; cycle < 100; ++cycle) {
            xkdSetFrequency(handle, hz);
            xkdSetLevel(handle, -10.0);
            xkdSetSampleRate(handle, 25e6);
            timed(start, [&] { xkdOutputCW(handle); });
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            timed(abort, [&] { xkdAbort(handle); });
            hz += 37e6;
        }
    }
    xkdCloseDevice(handle);
    state.counters["startWallMs"] = median(start.wall);
    state.counters["startCpuMs"] = median(start.cpu);
    state.counters["abortWallMs"] = median(abort.wall);
    state.counters["abortCpuMs"] = median(abort.cpu);
}

// A bench of eight generators alone.
std::string eightUnitBench()
{
    std::ostringstream text;
    text << R"({ "duts": { "XKD": [)";
    for (int k = 0; k < 8; ++k)
        text << (k ? "," : "") << R"({ "serial": )" << 30040001 + k << R"(, "type": )" << (k % 2)
             << R"(, "firmware": "1030", "port": "xkd)" << k << R"(" })";
    text << "] } }";
    return text.str();
}

// Opens `count` units, lets them idle, and reports the open time and the memory they keep.
void idleOpenUnits(benchmark::State& state)
{
    vtos::setTimeScale(0.0);
    const int count = static_cast<int>(state.range(0));
    std::string error;
    if (!vtsim::SimBench::instance().load(eightUnitBench(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // A first open reads the whole calibration image from the unit's flash and keeps it in the
    // cache; the opens measured find it there, as every open after a unit's first does.
    for (int k = 0; k < count; ++k) {
        int handle = -1;
        if (xkdOpenDeviceBySerial(&handle, 30040001 + k) == xkdNoError)
            xkdCloseDevice(handle);
    }
    std::vector<double> openMs;
    double grown = 0.0;
    for (auto _ : state) {
        const double before = residentMb();
        std::vector<int> handles;
        for (int k = 0; k < count; ++k) {
            int handle = -1;
            const auto t0 = Clock::now();
            if (xkdOpenDeviceBySerial(&handle, 30040001 + k) != xkdNoError) {
                state.SkipWithError("open failed");
                break;
            }
            openMs.push_back(msSince(t0));
            handles.push_back(handle);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        grown = residentMb() - before;
        for (const int h : handles)
            xkdCloseDevice(h);
    }
    vtsim::SimBench::instance().reset();
    state.counters["openMs"] = median(openMs);
    state.counters["openMaxMs"] = openMs.empty() ? 0.0 : *std::max_element(openMs.begin(), openMs.end());
    state.counters["residentMb"] = grown;
}

} // namespace

BENCHMARK_CAPTURE(cwStartAndAbort, XKD900A, 90080027)
    ->Arg(20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cwStartAndAbort, XKD80A, 80080014)
    ->Arg(20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(idleOpenUnits)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
