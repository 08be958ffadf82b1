// Stand-in for the MZ device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum MzStatus
{
    mzNetworkErr = -11,      // the network connection to the unit failed
    mzUsbTransferErr = -10,  // a USB transfer failed
    mzConfigurationErr = -9, // the requested configuration cannot be run
    mzTimeoutErr = -8,       // the unit did not answer in time
    mzInvalidParameterErr = -5,
    mzNullPtrErr = -4,
    mzDeviceNotFoundErr = -3,
    mzInvalidDeviceErr = -2, // the handle names no open unit
    mzUnknownErr = -1,
    mzNoError = 0,
    mzSettingClampedWarn = 1,     // a setting was limited to the unit's range
    mzAdcOverflowWarn = 2,        // the input overdrove the converter
    mzNoGpsLockWarn = 3,          // GPS data requested without a fix
    mzUncalibratedDeviceWarn = 9, // the unit's calibration store could not be read
} MzStatus;

// The library's version as a constant zero-terminated text.
const char* mzGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* mzGetErrorString(int status);

#ifdef __cplusplus
}
#endif
