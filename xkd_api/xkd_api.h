// xkd_api: the device library of the XKD80A and XKD900A USB vector signal generators.
// A flat C interface: devices are small integer handles, every call returns a status code.
#pragma once

#if defined(XKD_API_BUILD)
#define XKD_API __attribute__((visibility("default")))
#else
#define XKD_API
#endif

// In C++ the status has int as its fixed underlying type, so that any int a caller holds is a
// valid XkdStatus value (xkdGetErrorString answers unknown ones too).
#ifdef __cplusplus
#define XKD_STATUS_BASE : int
#else
#define XKD_STATUS_BASE
#endif

// Status of every call: 0 and positive values are success or a warning, negative values errors.
typedef enum XkdStatus XKD_STATUS_BASE
{
    xkdNoError = 0,
    xkdNoPendingOperations = 1,
    xkdSettingsAdjusted = 2,
    xkdUnableToOpenDevice = -1,
    xkdInvalidDeviceIndex = -2,
    xkdNullPointer = -3,
    xkdInvalidParameter = -4,
    xkdUsbTransferError = -5,
    xkdWaveformInactive = -9,
    xkdPatternActive = -10,
    xkdInvalidOperation = -11,
    xkdMemoryError = -999,
    xkdFileIoError = -1000
} XkdStatus;

#undef XKD_STATUS_BASE

#ifdef __cplusplus
extern "C" {
#endif

// The library's version as a constant zero-terminated text.
XKD_API const char* xkdGetAPIVersion(void);

// A constant zero-terminated text for any status; "Unknown status" for values not listed above.
XKD_API const char* xkdGetErrorString(XkdStatus status);

#ifdef __cplusplus
}
#endif
