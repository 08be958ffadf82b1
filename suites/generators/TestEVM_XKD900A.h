// The XKD900A's EVM test.
#pragma once

#include "suites/generators/XkdEvmTest.h"

class TestEVM_XKD900A : public XkdEvmTest
{
    Q_OBJECT

public:
    // Only forwards the bench, preferences and results record to XkdEvmTest, with its class name.
    TestEVM_XKD900A(Bench* bench, Preferences* prefs, RizovOziData* results)
        : XkdEvmTest(bench, prefs, results, "TestEVM_XKD900A")
    {
    }
};
