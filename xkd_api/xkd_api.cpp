#include "xkd_api.h"

const char* xkdGetAPIVersion(void)
{
    return "1.1.0";
}
