#include "kr_api.h"

const char* krGetAPIVersion(void)
{
    return "1.4.2-sim";
}
