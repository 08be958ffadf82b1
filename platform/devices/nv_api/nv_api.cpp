#include "nv_api.h"

const char* nvGetAPIVersion(void)
{
    return "1.0.9-sim";
}

const char* nvGetErrorString(int status)
{
    switch (status) {
    case nvUsbTransferErr:
        return "USB transfer failed";
    case nvConfigurationErr:
        return "Configuration cannot be applied";
    case nvTimeoutErr:
        return "Device did not respond in time";
    case nvInvalidParameterErr:
        return "Invalid parameter";
    case nvNullPtrErr:
        return "Null pointer argument";
    case nvDeviceNotFoundErr:
        return "No NV290 device found";
    case nvInvalidDeviceErr:
        return "Invalid device handle";
    case nvUnknownErr:
        return "Unspecified error";
    case nvNoError:
        return "No error";
    case nvSettingClampedWarn:
        return "Setting limited to the device's range";
    case nvNoGpsLockWarn:
        return "GPS has no fix";
    case nvAdcOverflowWarn:
        return "ADC overflow";
    case nvFirmwareUnsupportedWarn:
        return "Device firmware is not supported by this library version";
    }
    return "Unrecognised status code";
}
