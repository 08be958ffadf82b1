// The application a suite-run benchmark runs its tests in: offscreen, its home, settings and
// results in a temporary folder, the set-up pictures and the shipped test limits loaded, every
// prompt answered by default, every device wait at time scale 0. Made once per program.
#pragma once

#include "core/DeviceName.h"

#include <benchmark/benchmark.h>

#include <functional>

class CalTest;
class SuiteRun;

void ensureSuiteRunApplication(const char* programName);

// What a benchmark changes around a class's run, outside the timed part.
struct SuiteRunSteps
{
    std::function<void()> prepareBench;           // after the bench's reset, before the session
    std::function<CalTest*(SuiteRun&)> pickTest;  // default: the session's test of the class
    std::function<void(SuiteRun&)> beforeRun;     // after the session is made
    int timeoutMs = 120000;                       // the run's hang guard
};

// Times one class's full run per iteration, as Start runs it: the bench's reset and the session
// are not timed. A run that does not pass stops the benchmark with its missing text and first
// output line.
void timeSuiteRun(benchmark::State& state, DeviceName kind, const char* className,
                  const SuiteRunSteps& steps = {});

// Registers a suite run with the suites' settings: one run per repetition, three repetitions,
// milliseconds of wall time.
void registerSuiteRun(const char* programName, const char* name,
                      const std::function<void(benchmark::State&)>& body);
