#include "xkd_api.h"

#include "StatusTexts.h"

const char* xkdGetAPIVersion(void)
{
    return "1.1.0";
}

const char* xkdGetErrorString(XkdStatus status)
{
    return xkd::statusText(status);
}
