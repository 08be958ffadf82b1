/*
 * A C entry to the bench's call check; a null argument returns 0 without counting the call.
 */
#include "SimCallStatus.h"

#include "SimBench.h"

extern "C" int vtSimCallStatus(const char* target, const char* function)
{
    if (target == nullptr || function == nullptr)
        return 0;
    return vtsim::SimBench::instance().checkCall(target, function);
}
