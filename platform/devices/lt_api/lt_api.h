// Stand-in for the LT device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Every call returns one of these: 0 success, negative an error, positive a warning.
typedef enum LtStatus
{
    ltTimeoutErr = -8,     // the unit did not answer in time
    ltUsbCommErr = -7,     // a USB transfer failed
    ltInvalidModeErr = -6, // the call does not fit the configured mode
    ltInvalidParameterErr = -5,
    ltNullPtrErr = -4,
    ltDeviceNotFoundErr = -3,
    ltInvalidDeviceErr = -2, // the handle names no open unit
    ltUnknownErr = -1,
    ltNoError = 0,
    ltParameterClampedWarn = 1, // a setting was limited to the unit's range
    ltAdcOverflowWarn = 2,      // the input overdrove the converter
    ltNoCalibrationWarn = 3,    // no calibration data; readings are uncorrected
    ltTemperatureDriftWarn = 4, // the unit's temperature moved since its last alignment
} LtStatus;

// The library's version as a constant zero-terminated text.
const char* ltGetAPIVersion(void);
// A constant zero-terminated text for a status; a text for unknown codes too, never null.
const char* ltGetErrorString(int status);

#ifdef __cplusplus
}
#endif
