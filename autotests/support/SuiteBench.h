// The fixture every suite test starts from: runs at time scale 0 on a freshly reset default bench;
// after each case the time scale is put back and the bench reset again, so no fault, plug or
// cable of one case reaches the next.
#pragma once

#include "SimBench.h"
#include "vt_os.h"

#include <gtest/gtest.h>

class SuiteBenchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedScale = vtos::timeScale();
        vtos::setTimeScale(0.0);
        vtsim::SimBench::instance().reset();
    }
    void TearDown() override
    {
        vtos::setTimeScale(m_savedScale);
        vtsim::SimBench::instance().reset();
    }

private:
    double m_savedScale = 1.0;
};
