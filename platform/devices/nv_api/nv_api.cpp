#include "nv_api.h"

const char* nvGetAPIVersion(void)
{
    return "1.0.9-sim";
}
