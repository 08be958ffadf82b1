#include "lt_api.h"

const char* ltGetAPIVersion(void)
{
    return "3.2.1-sim";
}
