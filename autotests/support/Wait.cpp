#include "Wait.h"

int testSlowdown()
{
    return VT_TEST_SLOWDOWN;
}
