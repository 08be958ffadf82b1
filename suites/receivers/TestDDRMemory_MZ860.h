// The exhaustive DDR memory check of the MZ860B.
#pragma once

#include "suites/receivers/DDRMemoryTest.h"

class TestDDRMemory_MZ860 : public DDRMemoryTest
{
public:
    // The session's record is taken as every receiver test takes it; the test writes none.
    TestDDRMemory_MZ860(Bench* bench, Preferences* prefs, RizovOziData* results)
        : DDRMemoryTest(bench, prefs, results, "TestDDRMemory_MZ860")
    {
    }
};
