// A reading of the default bench's power meter over VISA, for tests that check what a source
// puts at the meter.
#pragma once

#include <gtest/gtest.h>
#include <visa.h>

#include <cmath>

inline double benchPowerMeterDbm()
{
    ViSession rm = VI_NULL;
    ViSession meter = VI_NULL;
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    EXPECT_EQ(viOpen(rm, "GPIB0::13::INSTR", VI_NO_LOCK, 0, &meter), VI_SUCCESS);
    double dbm = NAN;
    EXPECT_EQ(viQueryf(meter, "MEAS? %.2f\r\n", "%lf", -10.0, &dbm), VI_SUCCESS);
    viClose(rm);
    return dbm;
}
