// What the XKD37A suite's tests share: device waits at time scale 0 on the default bench afresh
// for each test, the shipped limit files, a scripted operator, the unit's id on the bench, and
// faults by name.
#pragma once

#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "SimBench.h"

#include "session/CalTest.h"

#include <gtest/gtest.h>

#include <string>

namespace xkd37 {

constexpr const char* kUnit = "XKD37:37008";
// The status of an "offline" unit that stays connected but takes no command: busy.
constexpr double kBusy = -2.0;

class Xkd37Suite : public SuiteBenchTest
{
protected:
    // A fault of the unit, limited to a band when maxHz is above 0.
    static void unitFault(const char* name, double value, double minHz = 0.0, double maxHz = 0.0)
    {
        vtsim::Fault fault;
        fault.name = name;
        fault.target = kUnit;
        fault.value = value;
        fault.minHz = minHz;
        fault.maxHz = maxHz;
        vtsim::SimBench::instance().setFault(fault);
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

} // namespace xkd37
