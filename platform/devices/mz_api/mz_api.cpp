#include "mz_api.h"

const char* mzGetAPIVersion(void)
{
    return "2.6.0-sim";
}
