// Stand-in for the KR device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum KrStatus
{
    krDeviceDisconnectedErr = -15, // the unit went away; its handle is dead
    krDeviceNotOpenErr = -14,      // the handle names no open unit
    krTransferTimeoutErr = -13,    // a sweep or capture transfer did not complete in time
    krInvalidParameterErr = -5,
    krNullPtrErr = -4,
    krNoDeviceFoundErr = -3,
    krMaxDevicesOpenErr = -2,
    krUnknownErr = -1,
    krNoError = 0,
    krSettingClampedWarn = 1,     // a setting was outside the unit's range and was limited
    krAdcOverflowWarn = 2,        // the input overdrove the converter
    krUncalibratedDeviceWarn = 9, // the unit's calibration store could not be read
} KrStatus;

// The library's version as a constant zero-terminated text.
const char* krGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* krGetErrorString(int status);

#ifdef __cplusplus
}
#endif
