// The simulated YLM700 of the default bench, opened through its wrapper, for the tests of the
// sweep controller and the factory calibration.
#pragma once

#include "SimBench.h"
#include "instruments/dut/YLM700Device.h"
#include "vt_os.h"

#include <gtest/gtest.h>

#include <string>

class VnaBench : public ::testing::Test
{
protected:
    static constexpr const char* unit = "YLM700:70015";

    void SetUp() override
    {
        vtsim::SimBench::instance().reset();
        timeScale = vtos::timeScale();
        ASSERT_TRUE(analyzer.open());
        vtsim::SimBench::instance().clearCommands();
    }
    void TearDown() override
    {
        analyzer.close();
        vtos::setTimeScale(timeScale);
        vtsim::SimBench::instance().reset();
    }

    static std::vector<std::string> commands()
    {
        return vtsim::SimBench::instance().commands(unit);
    }
    static void connect(const std::string& text)
    {
        ASSERT_TRUE(vtsim::SimBench::instance().setVnaConnection(unit, text));
    }

    YLM700Device analyzer;
    double timeScale = 0.0;
};
