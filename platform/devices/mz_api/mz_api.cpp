#include "mz_api.h"

const char* mzGetAPIVersion(void)
{
    return "2.6.0-sim";
}

const char* mzGetErrorString(int status)
{
    switch (status) {
    case mzNetworkErr:
        return "Network connection to the device failed";
    case mzUsbTransferErr:
        return "USB transfer failed";
    case mzConfigurationErr:
        return "Configuration cannot be applied";
    case mzTimeoutErr:
        return "Device did not respond in time";
    case mzInvalidParameterErr:
        return "Invalid parameter";
    case mzNullPtrErr:
        return "Null pointer argument";
    case mzDeviceNotFoundErr:
        return "No MZ device found";
    case mzInvalidDeviceErr:
        return "Invalid device handle";
    case mzUnknownErr:
        return "Unspecified error";
    case mzNoError:
        return "No error";
    case mzSettingClampedWarn:
        return "Setting limited to the device's range";
    case mzAdcOverflowWarn:
        return "ADC overflow";
    case mzNoGpsLockWarn:
        return "GPS has no fix";
    case mzUncalibratedDeviceWarn:
        return "Calibration data could not be read from the device";
    }
    return "Unrecognised status code";
}
