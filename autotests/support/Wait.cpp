#include "Wait.h"

// The test build sets the factor; the benchmarks that borrow the suite runner run unsanitized.
#ifndef VT_TEST_SLOWDOWN
#define VT_TEST_SLOWDOWN 1
#endif

int testSlowdown()
{
    return VT_TEST_SLOWDOWN;
}
