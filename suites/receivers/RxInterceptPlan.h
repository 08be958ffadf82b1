// What one receiver intercept class does, as data: the intercept run (ReceiverInterceptTest) over
// these rows. Two generator tones, f - 1 MHz and f + 2 MHz, reach the receiver through a
// directional coupler (later the high-range coupler or a power divider, after the operator's
// swap); the receiver reads the tones and their products, and the intercept is judged strictly
// above the limit of its band.
#pragma once

#include "suites/receivers/ReceiverDut.h"

#include <vector>

struct RxInterceptPlan
{
    enum class Order
    {
        Second, // IP2: the product f1 + f2
        Third,  // IP3: the products 2 f1 - f2 and 2 f2 - f1
    };
    // How the tones are levelled at the receiver.
    enum class Levelling
    {
        PerPoint, // each point from the start levels, one levelling sweep, then the readings
        Running,  // one correction carried from point to point (the MZ860)
    };
    // The tone centres f of point i.
    enum class Centres
    {
        Fine25, // 25 MHz + 5 MHz i (15), 100 MHz + 20 MHz (15), then 400 MHz + 100 MHz steps
        Fine20, // 20 MHz + 5 MHz i (16), 100 MHz + 20 MHz (15), then 400 MHz + 100 MHz steps
        Coarse, // 100 MHz + 100 MHz i
    };
    // What the operator swaps at 2 GHz.
    enum class Swap
    {
        Coupler, // the high-range directional coupler
        Divider, // the power divider
    };

    const char* className = nullptr;
    ReceiverDut::Family family = ReceiverDut::Family::MZ;
    Order order = Order::Second;
    Levelling levelling = Levelling::PerPoint;
    Centres centres = Centres::Fine25;
    int points = 0;
    int optionPoints = 0; // with the IF-output option; 0: no option
    // The upper edges (Hz, strict) of the bands of limits[0], [1], ...; the last limit takes
    // the rest. The band frequency is the product 2f + 1 MHz for IP2, f for IP3.
    std::vector<double> bandEdges;
    double hmc862Edge = 0.0;     // the last edge on units with the HMC862 part; 0: the same
    bool exceptionLimit = false; // limits[1] is 50 dBm on the units of the exception serials
    // Tone levels (dBm) the levelling starts from, and the level it aims at the receiver.
    double tone1Dbm = 0.0;
    double tone2Dbm = 0.0;
    double targetDbm = 0.0;
    double interceptOffsetDb = 0.0; // added to P1 + P2 - Pim2 (IP2)
    Swap swap = Swap::Coupler;
    bool swapAtProduct = false; // the swap comes at the product 2f + 1 MHz near 2 GHz, not f
    bool preselector = false;   // on for the run
    bool productionPlusOne = true;

    double centre(int i) const
    {
        switch (centres) {
        case Centres::Fine25:
            return i < 15   ? 25e6 + 5e6 * i
                   : i < 30 ? 100e6 + 20e6 * (i - 15)
                            : 400e6 + 100e6 * (i - 30);
        case Centres::Fine20:
            return i < 16   ? 20e6 + 5e6 * i
                   : i < 31 ? 100e6 + 20e6 * (i - 16)
                            : 400e6 + 100e6 * (i - 31);
        case Centres::Coarse:
            break;
        }
        return 100e6 + 100e6 * i;
    }
};

// The row of a class; a class without one is a fault of the build (fatal).
const RxInterceptPlan& rxInterceptPlan(const char* className);
