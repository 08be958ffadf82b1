// xkd_api: the device library of the XKD80A and XKD900A USB vector signal generators.
// A flat C interface: devices are small integer handles, every call returns a status code.
#pragma once

#if defined(XKD_API_BUILD)
#define XKD_API __attribute__((visibility("default")))
#else
#define XKD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The library's version as a constant zero-terminated text.
XKD_API const char* xkdGetAPIVersion(void);

#ifdef __cplusplus
}
#endif
