// Stand-in for the EJ device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The library's version as a constant zero-terminated text.
const char* ejGetAPIVersion(void);

#ifdef __cplusplus
}
#endif
