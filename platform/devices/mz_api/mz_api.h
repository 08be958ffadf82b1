// Stand-in for the MZ device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The library's version as a constant zero-terminated text.
const char* mzGetAPIVersion(void);

#ifdef __cplusplus
}
#endif
