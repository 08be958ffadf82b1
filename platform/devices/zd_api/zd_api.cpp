#include "zd_api.h"

const char* zdGetAPIVersion(void)
{
    return "2.0.7-sim";
}
