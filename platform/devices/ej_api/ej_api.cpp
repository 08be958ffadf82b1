#include "ej_api.h"

const char* ejGetAPIVersion(void)
{
    return "1.2.4-sim";
}
