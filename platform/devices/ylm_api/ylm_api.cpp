#include "ylm_api.h"

const char* ylmGetAPIVersion(void)
{
    return "1.3.5-sim";
}
