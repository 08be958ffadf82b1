#include "lt_api.h"

const char* ltGetAPIVersion(void)
{
    return "3.2.1-sim";
}

const char* ltGetErrorString(int status)
{
    switch (status) {
    case ltTimeoutErr:
        return "Device did not respond in time";
    case ltUsbCommErr:
        return "USB communication error";
    case ltInvalidModeErr:
        return "Call not valid in the configured mode";
    case ltInvalidParameterErr:
        return "Invalid parameter";
    case ltNullPtrErr:
        return "Null pointer argument";
    case ltDeviceNotFoundErr:
        return "No LT device found";
    case ltInvalidDeviceErr:
        return "Invalid device handle";
    case ltUnknownErr:
        return "Unspecified error";
    case ltNoError:
        return "No error";
    case ltParameterClampedWarn:
        return "Parameter limited to the device's range";
    case ltAdcOverflowWarn:
        return "ADC overflow";
    case ltNoCalibrationWarn:
        return "No calibration data: readings are uncorrected";
    case ltTemperatureDriftWarn:
        return "Device temperature has drifted since alignment";
    }
    return "Unrecognised status code";
}
