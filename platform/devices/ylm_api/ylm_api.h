// Stand-in for the YLM device library: the functions the program calls, answered by the
// simulated bench.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The library's version as a constant zero-terminated text.
const char* ylmGetAPIVersion(void);

#ifdef __cplusplus
}
#endif
