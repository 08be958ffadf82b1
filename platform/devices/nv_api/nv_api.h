// Stand-in for the NV device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum NvStatus
{
    nvUsbTransferErr = -10,  // a USB transfer failed
    nvConfigurationErr = -9, // the requested configuration cannot be run
    nvTimeoutErr = -8,       // the unit did not answer in time
    nvInvalidParameterErr = -5,
    nvNullPtrErr = -4,
    nvDeviceNotFoundErr = -3,
    nvInvalidDeviceErr = -2, // the handle names no open unit
    nvUnknownErr = -1,
    nvNoError = 0,
    nvSettingClampedWarn = 1,      // a setting was limited to the unit's range
    nvNoGpsLockWarn = 2,           // GPS data requested without a fix
    nvAdcOverflowWarn = 3,         // the input overdrove the converter
    nvFirmwareUnsupportedWarn = 6, // the unit's firmware is older than the library supports
} NvStatus;

// The library's version as a constant zero-terminated text.
const char* nvGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* nvGetErrorString(int status);

#ifdef __cplusplus
}
#endif
